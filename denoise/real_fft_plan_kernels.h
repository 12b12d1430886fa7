// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quelmora {

// One twiddle factor as the plan's tables hold it: the real part, then the imaginary part,
// so a run of them is a run of interleaved complex values.
struct FftTwiddle {
  double re;
  double im;
};
static_assert(sizeof(FftTwiddle) == 2 * sizeof(double), "twiddles pack as complex values");

// The largest complex transform the AVX and AVX-512 kernels take: they read the bit reversal
// out of place into a buffer of this many values on the stack.
constexpr uint32_t kFftBufferCount = 512;
// The smallest the AVX-512 kernel takes: its first pass works on 64 values at once.
constexpr uint32_t kAvx512MinComplexCount = 64;

// Bit reversal and every butterfly stage of the plan's complex transform of `count` values
// at data[1..2 count], eight complex values at a time in planar form (real parts in one
// register, imaginary parts in another). real and imag hold the stages' twiddles (span 2,
// 4, ... back to back).
void ComplexFftAvx512(double* data, uint32_t count, const double* real, const double* imag);

// The real transform's split passes k, k + 1, ... eight at a time, while eight remain before
// n / 4; split[k - 1] is pass k's twiddle. Returns the first pass left undone.
uint32_t SplitPassesAvx512(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k);

}  // namespace quelmora
