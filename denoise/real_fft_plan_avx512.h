// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/fft_twiddle.h"

namespace quelmora {

// The complex transforms the AVX-512 butterflies take: at least sixteen values (four
// registers of four), and at most as many as their scratch buffer on the stack holds.
constexpr uint32_t kAvx512MinComplexCount = 16;
constexpr uint32_t kAvx512MaxComplexCount = 512;

// Bit reversal and every butterfly stage of RealFftPlan's complex transform of `count`
// values at data[1..2 count], four complex values per register. realTwice and imagTwice hold
// the stages' twiddles (span 2, 4, ... back to back) with each part written twice.
void ComplexFftAvx512(double* data, uint32_t count, const double* realTwice,
                      const double* imagTwice);

// The real transform's split passes k, k + 1, ... four at a time, while four remain before
// n / 4; split[k - 1] is pass k's twiddle. Returns the first pass left undone.
uint32_t SplitPassesAvx512(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k);

}  // namespace quelmora
