// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "audio/capture_buffer.h"

namespace quelmora {

inline constexpr int kCaptureBufferCount = 200;

// Mono signed 16-bit PCM at sampleRate.
struct CaptureFormat {
  int32_t channels = 1;
  int32_t sampleRate = 0;
  int32_t avgBytesPerSec = 0;
  int32_t blockAlign = 2;
  int32_t bitsPerSample = 16;
};

// The three steps of opening a device, each with a console message of its own.
enum class CaptureOpenStep { kOpenDevice, kPrepareBuffers, kQueueBuffers };

struct CaptureOpenResult {
  CaptureOpenStep step = CaptureOpenStep::kOpenDevice;
  int error = 0;  // 0 on success, else the device's error number for the failed step
};

// The default audio input behind the capture ring. Buffers are filled in the order they were
// queued; samples that arrive while no buffer is queued are lost.
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;
  // Connects to the default input in the given format, ready to record but not recording.
  virtual CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) = 0;
  // Hands a buffer (done cleared) to the device; 0 or the device's error number.
  // Called only from the reading thread.
  virtual int Queue(CaptureBuffer& buffer) = 0;
  // Starts recording into the queued buffers.
  virtual void Start() = 0;
  // Reading thread: returns once `buffer`, queued, is done. A device whose recording runs on
  // its own thread just sleeps on the buffer; one that records on the reading thread records
  // here.
  virtual void AwaitBuffer(CaptureBuffer& buffer) { buffer.WaitUntilDone(); }
};

}  // namespace quelmora
