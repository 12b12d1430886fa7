// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/real_fft_plan_kernels.h"

namespace quelmora {

// The transform's x86 kernel tables, each compiled in its own file for its instruction set;
// pick one only where the processor has that set (RealFftPlan does).
extern const FftKernels kFftKernelsSse2;
extern const FftKernels kFftKernelsAvx;
extern const FftKernels kFftKernelsAvx512;

// The pieces a wider kernel hands over to, for sizes or passes it does not take.
void ComplexFftSse2(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                    const FftStages& stages);
void ComplexFftAvx(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                   const FftStages& stages);
uint32_t SplitPassesSse2(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k);
uint32_t SplitPassesAvx(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k);

}  // namespace quelmora
