// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/capture_device.h"

namespace quelmora {

// A ring of kCaptureBufferCount buffers kept queued to a capture device, read out in capture
// order. Opened once; it has no close: the device records until the process ends.
struct WaveCapture {
  std::unique_ptr<int16_t[]> samples;  // every buffer's samples, buffer after buffer
  std::array<CaptureBuffer, kCaptureBufferCount> buffers;
  CaptureDevice* device = nullptr;
  CaptureFormat format;
  int16_t ringIndex = 0;              // the oldest buffer not yet read to its end
  int16_t readOffset = 0;             // samples of buffers[ringIndex] already delivered
  bool giveBackPending = false;       // buffers[ringIndex] was read out but the device refused it
  int64_t deliveredCapturedAtUs = 0;  // capture time of the buffer last read from; 0: unknown
};

// Opens the device and queues every buffer of samplesPerBuffer samples (at most 32 767).
// Returns 0; on failure prints the device's error and ends the process through FatalExit(-1).
// The device must keep running no longer than capture lives.
int OpenCapture(WaveCapture& capture, CaptureDevice& device, int32_t samplesPerBuffer,
                int32_t sampleRate);

// The line OpenCapture prints when the given step fails with the device's error number, without
// its line end: a program that shows the failure in a window says it in the same words.
std::string CaptureOpenFailureLine(CaptureOpenStep step, int error);

// Delivers the next count samples, oldest first, blocking until they are captured. Returns 0,
// or -1 when the device refused a buffer given back to it; the samples copied before that are
// in samples, and the next read gives the buffer back again before it reads on.
int ReadCapture(int16_t* samples, WaveCapture& capture, int32_t count);

// How long ago, in microseconds, the audio last delivered was captured, as its device told;
// -1 when the device did not say.
int64_t DeliveredAudioAgeUs(const WaveCapture& capture);

}  // namespace quelmora
