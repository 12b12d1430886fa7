// SPDX-License-Identifier: GPL-3.0-or-later
// The classifier's wide loops on the emulated eight-lane type, with the AVX-512 kernel's
// five vectors of inverse-filter outputs a pass.
#include <algorithm>

#include "detect/voicing/voicing_lane_schedule.h"
#include "detect/voicing/voicing_sizes.h"
#include "tests/eight_lane_kernels.h"
#include "tests/lanes_emulated.h"

namespace quelmora {
namespace {

namespace lanes = lanes_emulated;
using namespace lanes;

constexpr int kInverseFilterVectors = 5;

#include "detect/voicing/x86/voicing_kernels_lanes.inc"

}  // namespace

const VoicingKernels& EightLaneVoicingKernels() {
  static const VoicingKernels kernels = {"emulated8", Isa::kAvx512, Autocorrelate, InverseFilter};
  return kernels;
}

}  // namespace quelmora
