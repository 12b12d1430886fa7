// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "audio/capture_buffer_queue.h"
#include "audio/capture_device.h"

namespace quelmora {

// A capture device driven by a test: the test decides when queued buffers are filled and with
// what, and which calls fail. Deliver may run on another thread than the reader's.
class ScriptedCaptureDevice final : public CaptureDevice {
 public:
  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) override;
  int Queue(CaptureBuffer& buffer) override;
  void Start() override;

  // Open fails at this step with this error number.
  void FailOpen(CaptureOpenStep step, int error);
  // From now on every Queue returns this error number; 0 accepts buffers again.
  void FailQueue(int error);

  // Captures these samples: they fill the oldest queued buffers, each marked done once full;
  // samples that find no queued buffer are dropped. Returns how many were dropped.
  size_t Deliver(std::span<const int16_t> samples, CaptureStamp stamp = {});

  int QueueCalls() const;
  bool Started() const;
  const CaptureFormat& OpenedFormat() const { return format_; }
  int32_t OpenedSamplesPerBuffer() const { return samplesPerBuffer_; }

 private:
  mutable std::mutex mutex_;
  CaptureBufferQueue queue_;
  CaptureOpenResult openResult_;
  int queueError_ = 0;
  int queueCalls_ = 0;
  bool started_ = false;
  CaptureFormat format_;
  int32_t samplesPerBuffer_ = 0;
};

}  // namespace quelmora
