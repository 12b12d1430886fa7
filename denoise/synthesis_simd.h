// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/signal_sizes.h"

namespace quelmora {

// The synthesis loops' wide kernels, written for a kFftSize transform; call each only where
// the processor has its instruction set.
inline constexpr int kSynthesisSize = kFftSize;
// OverlapAdd's kernels take sixteen samples at a time: the hop must be a multiple of that.
inline constexpr int kOverlapBlock = 16;

// AVX2:
void ApplyGainAvx2(const float* gain, double* synthesis, float* clean, bool removeNoise);
void OverlapAddAvx2(const double* synthesis, int16_t* overlap, int16_t* output, int32_t hop);
// AVX-512F:
void ApplyGainAvx512(const float* gain, double* synthesis, float* clean, bool removeNoise);
void OverlapAddAvx512(const double* synthesis, int16_t* overlap, int16_t* output, int32_t hop);

}  // namespace quelmora
