// SPDX-License-Identifier: GPL-3.0-or-later
// The lane battery on lanes_avx512.h itself, run only where the processor has AVX-512F: there
// it proves the emulation's meanings against the instructions.
#include "tests/x86/lane_battery.h"

#if defined(QUELMORA_X86_KERNELS)
#include <algorithm>
#include <bit>
#include <limits>

#include "cpu/isa.h"
#include "cpu/x86/lanes_avx512.h"

#define QUELMORA_KERNEL QUELMORA_AVX512

namespace quelmora {
namespace {

using namespace lanes_avx512;

#include "tests/x86/lane_battery.inc"

}  // namespace

LaneLog LaneBatteryOnAvx512() {
  return HostHas(Isa::kAvx512) ? RunLaneBattery() : LaneLog{};
}

}  // namespace quelmora
#else
namespace quelmora {

LaneLog LaneBatteryOnAvx512() {
  return {};
}

}  // namespace quelmora
#endif
