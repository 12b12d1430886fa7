// SPDX-License-Identifier: GPL-3.0-or-later
// The lane battery on lanes_emulated.h: the meanings the other runs must give.
#include <algorithm>
#include <bit>
#include <limits>

#include "tests/lanes_emulated.h"
#include "tests/x86/lane_battery.h"

namespace quelmora {
namespace {

using namespace lanes_emulated;

#include "tests/x86/lane_battery.inc"

}  // namespace

LaneLog LaneBatteryOnEmulatedLanes() {
  return RunLaneBattery();
}

}  // namespace quelmora
