// SPDX-License-Identifier: GPL-3.0-or-later
// The frequency smoothing's inner bins four floats a register, for processors with SSE2 alone:
// the suppressor's SSE2 kernel is the plain loops with this one. The loop is
// bin_smoothing_lanes.inc, the same as the wider kernels'.
#include <cstdint>

#include "cpu/x86/lanes_sse2.h"
#include "denoise/x86/suppressor_x86.h"

#define QUELMORA_KERNEL QUELMORA_SSE2

namespace quelmora {
namespace {

using namespace lanes_sse2;

#include "denoise/x86/bin_smoothing_lanes.inc"

}  // namespace

const BinSmoothingKernels kBinSmoothingKernelsSse2 = kBinSmoothingKernels;

}  // namespace quelmora
