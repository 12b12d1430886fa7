// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

#include "detect/meter_change_signal.h"

namespace quelmora {

// A progress meter shared by the worker (sets and reads the position) and the UI thread
// (sets the range, shows the position). Like a progress bar, it holds a position only within
// its range. Lock-free: the worker never waits for the UI thread. Every change of position or
// range notifies `changes`, when given.
class MeterModel {
 public:
  MeterModel(int32_t minimum, int32_t maximum, MeterChangeSignal* changes = nullptr);
  MeterModel(const MeterModel&) = delete;
  MeterModel& operator=(const MeterModel&) = delete;

  // Clamps to the range; returns the position held.
  int32_t SetPosition(int32_t position);
  int32_t Position() const;
  // Sets the range and clamps the held position into it.
  void SetRange(int32_t minimum, int32_t maximum);
  int32_t Minimum() const;
  int32_t Maximum() const;
  MeterChangeSignal* Changes() const { return changes_; }

 private:
  struct Snapshot {
    int32_t minimum;
    int32_t maximum;
    int32_t position;
  };
  static uint64_t Pack(const Snapshot& s);
  static Snapshot Unpack(uint64_t bits);

  // Range and position change together: 16-bit minimum, 16-bit maximum, 32-bit position.
  std::atomic<uint64_t> bits_;
  MeterChangeSignal* changes_;
};

}  // namespace quelmora
