// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/capture_device.h"

namespace quelmora {

// When the first of a run of delivered samples was captured, on the capture clock, and at what
// rate the rest followed. A rate of 0: the device does not know.
struct CaptureStamp {
  int64_t firstSampleUs = 0;
  int32_t sampleRate = 0;
};

// When Fill wakes a reader that sleeps on a buffer it completes.
enum class ReaderWake {
  kAtOnce,
  // Not for a buffer completed alone: that wake is held until the run that completes the buffer
  // after it, or until the device releases it, so a source that delivers one buffer at a time
  // wakes the reader once per two buffers.
  kInPairs,
};

// The device's side of the ring: buffers queued by the reading thread and filled, oldest first,
// by the device's own thread. One producer and one consumer, no lock.
class CaptureBufferQueue {
 public:
  explicit CaptureBufferQueue(ReaderWake wake = ReaderWake::kAtOnce) : wake_(wake) {}

  // Reading thread. False when every slot is taken.
  bool Push(CaptureBuffer& buffer);

  // Device thread. Copies the samples into the oldest queued buffers, running on from one to the
  // next; a buffer is marked done as soon as it is full, and the reader, when it sleeps on one of
  // them, is woken once all the samples are in, so that one wake-up covers every buffer they
  // fill (in pairs: see ReaderWake). Samples that find no queued buffer are dropped. Returns how
  // many were dropped. Each buffer marked done carries the capture time of its last sample, from
  // `stamp`.
  size_t Fill(std::span<const int16_t> samples, CaptureStamp stamp = {});

  // Device thread. Whether a reader sleeps on a done buffer whose wake Fill held back; the
  // device must release it within the delay it allows a lone buffer.
  bool HoldsWake() const { return held_ != nullptr; }
  void ReleaseWake();

  // Device thread. How many times the reader was woken.
  uint64_t WakeUps() const { return wakeUps_; }
  // Device thread. How many buffers Fill has completed so far.
  uint64_t Completed() const { return completed_; }

 private:
  static constexpr uint32_t kSlots = 256;  // a power of two at least kCaptureBufferCount
  static_assert(kSlots >= kCaptureBufferCount && (kSlots & (kSlots - 1)) == 0);

  void Wake(CaptureBuffer& buffer);

  std::array<CaptureBuffer*, kSlots> slots_{};
  std::atomic<uint32_t> head_{0};     // next slot the device takes
  std::atomic<uint32_t> tail_{0};     // next slot the reader fills
  CaptureBuffer* filling_ = nullptr;  // taken from the queue, not yet full
  int32_t filled_ = 0;                // samples of filling_ already written
  const ReaderWake wake_;
  CaptureBuffer* held_ = nullptr;  // done, its reader asleep and not yet woken
  uint64_t wakeUps_ = 0;
  uint64_t completed_ = 0;
};

}  // namespace quelmora
