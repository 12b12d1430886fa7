// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "denoise/suppressor_kernels.h"

namespace quelmora {

// The per-bin loops' x86 tables, each compiled in its own file for its instruction set; pick
// one only where the processor has that set (PickSuppressorKernels does).
// SSE2 has the bin smoothing only; its table is the plain loops with it.
extern const BinSmoothingKernels kBinSmoothingKernelsSse2;
extern const SuppressorKernels kSuppressorKernelsAvx2;
extern const SuppressorKernels kSuppressorKernelsAvx512;

}  // namespace quelmora
