// SPDX-License-Identifier: GPL-3.0-or-later
// The classifier's kernels for AVX2 with FMA: four doubles a vector, four vectors of outputs a
// pass. The loops are in voicing_kernels_lanes.inc, written once for every width; this file gives
// them their lane type and target, inside an anonymous namespace so that nothing compiled here is
// shared.
#include <algorithm>

#include "cpu/x86/lanes_avx2.h"
#include "detect/voicing/voicing_lane_schedule.h"
#include "detect/voicing/voicing_sizes.h"
#include "detect/voicing/x86/voicing_x86.h"

#define QUELMORA_KERNEL QUELMORA_AVX2_FMA

namespace quelmora {
namespace {

namespace lanes = lanes_avx2;
using namespace lanes;

constexpr int kInverseFilterVectors = 4;

#include "detect/voicing/x86/voicing_kernels_lanes.inc"

}  // namespace

const VoicingKernels kVoicingKernelsAvx2 = {"avx2", Isa::kAvx2, Autocorrelate, InverseFilter};

}  // namespace quelmora
