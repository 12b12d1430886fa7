// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/meter_model.h"

#include <algorithm>

namespace quelmora {
namespace {

// Keeps a meter's range and position in one atomic 64-bit word, so a reader never sees a position
// paired with another moment's range. Both setters unpack the word, clamp the position, and swap
// the result in, retrying if the other thread got there first. The change signal is notified only
// after a successful swap that altered the word.
int32_t Clamp(int32_t position, int32_t minimum, int32_t maximum) {
  return std::max(minimum, std::min(position, maximum));
}

}  // namespace

uint64_t MeterModel::Pack(const Snapshot& s) {
  // Going through uint16_t stops a negative minimum or maximum from sign-extending over the
  // neighbouring fields. Both must fit in 16 signed bits.
  return (uint64_t{static_cast<uint16_t>(s.minimum)} << 48) |
         (uint64_t{static_cast<uint16_t>(s.maximum)} << 32) | static_cast<uint32_t>(s.position);
}

MeterModel::Snapshot MeterModel::Unpack(uint64_t bits) {
  return {static_cast<int16_t>(static_cast<uint16_t>(bits >> 48)),
          static_cast<int16_t>(static_cast<uint16_t>(bits >> 32)),
          static_cast<int32_t>(static_cast<uint32_t>(bits))};
}

MeterModel::MeterModel(int32_t minimum, int32_t maximum, MeterChangeSignal* changes)
    : bits_(Pack({minimum, maximum, minimum})), changes_(changes) {}

int32_t MeterModel::SetPosition(int32_t position) {
  uint64_t old = bits_.load(std::memory_order_relaxed);
  Snapshot next{};
  do {
    next = Unpack(old);
    next.position = Clamp(position, next.minimum, next.maximum);
    // On a failed swap `old` holds the fresh word, so the clamp is redone against the current
    // range.
    if (Pack(next) == old) return next.position;  // unchanged: nothing to store or show
  } while (!bits_.compare_exchange_weak(old, Pack(next), std::memory_order_relaxed));
  if (changes_ != nullptr) changes_->Notify();
  return next.position;
}

int32_t MeterModel::Position() const {
  return Unpack(bits_.load(std::memory_order_relaxed)).position;
}
int32_t MeterModel::Minimum() const {
  return Unpack(bits_.load(std::memory_order_relaxed)).minimum;
}
int32_t MeterModel::Maximum() const {
  return Unpack(bits_.load(std::memory_order_relaxed)).maximum;
}

void MeterModel::SetRange(int32_t minimum, int32_t maximum) {
  uint64_t old = bits_.load(std::memory_order_relaxed);
  Snapshot next{};
  do {
    next = Unpack(old);
    next.minimum = minimum;
    next.maximum = maximum;
    // Narrowing a range of 1 to 300 down to 1 to 100 pulls a held 250 to 100.
    next.position = Clamp(next.position, minimum, maximum);
    if (Pack(next) == old) return;
  } while (!bits_.compare_exchange_weak(old, Pack(next), std::memory_order_relaxed));
  if (changes_ != nullptr) changes_->Notify();
}

}  // namespace quelmora
