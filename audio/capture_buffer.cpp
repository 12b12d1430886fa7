// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capture_buffer.h"

#include <chrono>

#include "audio/address_wait.h"

namespace quelmora {

// Times captures and hands a buffer from device to reader through one atomic word, which also
// records whether the reader sleeps.
int64_t CaptureClockNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CaptureBuffer::MarkDoneQuietly() {
  // The old value shows whether a wake-up is owed; release publishes the samples and capturedAtUs.
  return done.exchange(kDone, std::memory_order_release) == kReaderAsleep;
}

void CaptureBuffer::WakeReader() {
  WakeOneWaiter(done);
}

void CaptureBuffer::WaitUntilDone() {
  uint32_t state = done.load(std::memory_order_acquire);
  while (state != kDone) {
    if (state == kQueued &&
        !done.compare_exchange_weak(state, kReaderAsleep, std::memory_order_acquire)) {
      continue;  // state now holds what the device wrote
    }
    // If the device finishes just before this, the word no longer matches and the wait returns at
    // once.
    WaitWhileEqual(done, kReaderAsleep);
    state = done.load(std::memory_order_acquire);
  }
}

void CaptureBuffer::MarkDone() {
  if (MarkDoneQuietly()) WakeReader();
}

}  // namespace quelmora
