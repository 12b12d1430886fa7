// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capture_buffer_queue.h"

#include <algorithm>
#include <cstring>

namespace quelmora {

// Passes buffers from the reading thread to the device thread through a ring of slots. Push
// publishes at tail_; Fill takes at head_ and keeps a partly filled buffer in filling_ between
// calls.
bool CaptureBufferQueue::Push(CaptureBuffer& buffer) {
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  // The counters run on and wrap; unsigned subtraction still counts right: tail 2 minus head
  // 4294967295 is 3.
  if (tail - head_.load(std::memory_order_acquire) == kSlots) return false;
  slots_[tail % kSlots] = &buffer;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

size_t CaptureBufferQueue::Fill(std::span<const int16_t> samples, CaptureStamp stamp) {
  CaptureBuffer* sleeper = nullptr;  // the reader sleeps on at most one buffer
  bool completed = false;            // this run completed a buffer
  bool completedAfterSleeper = false;
  int64_t taken = 0;  // samples of this run written so far
  while (!samples.empty()) {
    if (filling_ == nullptr) {
      const uint32_t head = head_.load(std::memory_order_relaxed);
      if (head == tail_.load(std::memory_order_acquire)) break;
      filling_ = slots_[head % kSlots];
      filled_ = 0;
      // Released only after the slot is read, since Push may then reuse it.
      head_.store(head + 1, std::memory_order_release);
    }
    const size_t room = static_cast<size_t>(filling_->SampleCount() - filled_);
    const size_t take = std::min(room, samples.size());
    std::memcpy(filling_->data + filled_, samples.data(), take * sizeof(int16_t));
    filled_ += static_cast<int32_t>(take);
    samples = samples.subspan(take);
    taken += static_cast<int64_t>(take);
    if (filled_ == filling_->SampleCount()) {
      // Minus one gives the last sample's own time: first at 1000000, rate 8000, taken 80 gives
      // 1000000 + 79 * 1000000 / 8000 = 1009875.
      filling_->capturedAtUs =
          stamp.sampleRate == 0
              ? 0
              : stamp.firstSampleUs + (taken - 1) * kMicrosecondsPerSecond / stamp.sampleRate;
      if (filling_->MarkDoneQuietly()) {
        sleeper = filling_;
      } else if (sleeper != nullptr) {
        completedAfterSleeper = true;
      }
      completed = true;
      ++completed_;
      filling_ = nullptr;
    }
  }
  // Must precede the assignment to held_ below, which would otherwise overwrite a wake still owed.
  if (completed) ReleaseWake();  // the held buffer has the one after it
  if (sleeper != nullptr) {
    // In pairs, a run that completes only the sleeper's buffer holds the wake; one that also
    // completes the next wakes now.
    if (wake_ == ReaderWake::kInPairs && !completedAfterSleeper) {
      held_ = sleeper;
    } else {
      Wake(*sleeper);
    }
  }
  return samples.size();
}

void CaptureBufferQueue::ReleaseWake() {
  if (held_ == nullptr) return;
  Wake(*held_);
  held_ = nullptr;
}

void CaptureBufferQueue::Wake(CaptureBuffer& buffer) {
  buffer.WakeReader();
  ++wakeUps_;
}

}  // namespace quelmora
