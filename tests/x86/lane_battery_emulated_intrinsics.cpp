// SPDX-License-Identifier: GPL-3.0-or-later
// The lane battery on lanes_avx512.h over the emulated intrinsics (this file's <immintrin.h> is
// emulated_intrinsics/immintrin.h).
#include <algorithm>
#include <bit>
#include <limits>

#include "cpu/x86/lanes_avx512.h"
#include "tests/x86/lane_battery.h"

#define QUELMORA_KERNEL QUELMORA_AVX512

namespace quelmora {
namespace {

using namespace lanes_avx512;

#include "tests/x86/lane_battery.inc"

}  // namespace

LaneLog LaneBatteryOnEmulatedIntrinsics() {
  return RunLaneBattery();
}

}  // namespace quelmora
