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

// The device's side of the ring: buffers queued by the reading thread and filled, oldest first,
// by the device's own thread. One producer and one consumer, no lock.
class CaptureBufferQueue {
 public:
  // Reading thread. False when every slot is taken.
  bool Push(CaptureBuffer& buffer);

  // Device thread. Copies the samples into the oldest queued buffers, running on from one to the
  // next; a buffer is marked done as soon as it is full, and the reader, when it sleeps on one of
  // them, is woken once all the samples are in, so that one wake-up covers every buffer they
  // fill. Samples that find no queued buffer are dropped. Returns how many were dropped. Each
  // buffer marked done carries the capture time of its last sample, from `stamp`.
  size_t Fill(std::span<const int16_t> samples, CaptureStamp stamp = {});

 private:
  static constexpr uint32_t kSlots = 256;  // a power of two at least kCaptureBufferCount
  static_assert(kSlots >= kCaptureBufferCount && (kSlots & (kSlots - 1)) == 0);

  std::array<CaptureBuffer*, kSlots> slots_{};
  std::atomic<uint32_t> head_{0};     // next slot the device takes
  std::atomic<uint32_t> tail_{0};     // next slot the reader fills
  CaptureBuffer* filling_ = nullptr;  // taken from the queue, not yet full
  int32_t filled_ = 0;                // samples of filling_ already written
};

}  // namespace quelmora
