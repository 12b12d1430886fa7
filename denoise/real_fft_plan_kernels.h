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

// One bit-reversal exchange of the complex values at data[i], data[j].
struct FftSwap {
  uint32_t i;
  uint32_t j;
};

// One direction's butterfly twiddles: per stage (span 2, 4, ...) the span/2 factors in offset
// order, back to back; the same with each part written twice (for two complex values a
// register), and each part in an array of its own (for planar registers).
struct FftStages {
  const FftTwiddle* twiddles;
  const double* realTwice;
  const double* imagTwice;
  const double* real;
  const double* imag;
};

// The plan's kernels for one instruction set; every set gives the plain loops' bits.
struct FftKernels {
  // Bit reversal and every butterfly stage of the complex transform of n / 2 values at
  // data[1..n].
  void (*complex)(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                  const FftStages& stages);
  // The real transform's split passes k, k + 1, ... as far as the kernel goes before n / 4;
  // split[k - 1] is pass k's twiddle. Returns the first pass left undone, which the plain
  // loop then finishes.
  uint32_t (*splitPasses)(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k);
};

// The largest complex transform the AVX and AVX-512 kernels take: they read the bit reversal
// out of place into a buffer of this many values on the stack.
constexpr uint32_t kFftBufferCount = 512;
// The smallest the AVX-512 kernel takes: its first pass works on 64 values at once.
constexpr uint32_t kAvx512MinComplexCount = 64;

}  // namespace quelmora
