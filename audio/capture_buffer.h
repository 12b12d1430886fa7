// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

namespace quelmora {

inline constexpr int64_t kMicrosecondsPerSecond = 1000000;

// Now on the clock that capture times are told on: microseconds of the monotonic clock.
int64_t CaptureClockNowUs();

// One buffer of the capture ring. While queued the device owns it and fills it; once full the
// device marks it done and the ring owns it until it queues it again.
struct CaptureBuffer {
  int16_t* data = nullptr;
  int32_t byteLength = 0;
  // When its last sample was captured (CaptureClockNowUs); 0 when the device does not know.
  // Written by the device before MarkDone.
  int64_t capturedAtUs = 0;

  int32_t SampleCount() const { return byteLength / int32_t{sizeof(int16_t)}; }
  bool IsDone() const { return done.load(std::memory_order_relaxed) == kDone; }
  // Ring side, before the buffer is queued again.
  void ClearDone() { done.store(kQueued, std::memory_order_relaxed); }
  // Device side: the samples written before this are the reader's after WaitUntilDone.
  void MarkDone();
  // Device side: MarkDone in two halves, so that one wake-up can cover several buffers. True
  // when the reader sleeps on this buffer; then WakeReader must follow.
  bool MarkDoneQuietly();
  void WakeReader();
  // Ring side: sleeps until the buffer is done, woken once, without polling or spinning.
  void WaitUntilDone();

  static constexpr uint32_t kQueued = 0;
  static constexpr uint32_t kDone = 1;
  static constexpr uint32_t kReaderAsleep = 2;  // queued, and the ring sleeps on it
  std::atomic<uint32_t> done{kQueued};
};

}  // namespace quelmora
