// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every operation of an eight-lane type on edge values, its results kept as bits: run on
// lanes_emulated.h (the meanings), on lanes_avx512.h over emulated intrinsics, and on
// lanes_avx512.h itself where the processor has AVX-512, the three logs must agree bit for bit.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace quelmora {

struct LaneRecord {
  std::string operation;  // with the case, e.g. "Max 3/5"
  int lane;
  uint64_t bits;
};

class LaneLog {
 public:
  template <typename T>
  void Add(const std::string& operation, const T* values, int count) {
    for (int i = 0; i < count; ++i) {
      uint64_t bits = 0;
      std::memcpy(&bits, &values[i], sizeof(T));
      records_.push_back({operation, i, bits});
    }
  }
  void Add(const std::string& operation, uint64_t value) {
    records_.push_back({operation, 0, value});
  }

  const std::vector<LaneRecord>& Records() const { return records_; }

 private:
  std::vector<LaneRecord> records_;
};

// The battery on each lane type.
LaneLog LaneBatteryOnEmulatedLanes();
LaneLog LaneBatteryOnEmulatedIntrinsics();
// Only where the processor has AVX-512F; an empty log elsewhere.
LaneLog LaneBatteryOnAvx512();

}  // namespace quelmora
