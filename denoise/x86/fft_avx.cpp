// SPDX-License-Identifier: GPL-3.0-or-later
// The transform's AVX kernel: two complex values a register.
#include <immintrin.h>

#include <cstdint>

#include "cpu/x86/lanes_avx.h"
#include "denoise/x86/fft_x86.h"

#define QUELMORA_KERNEL QUELMORA_AVX

namespace quelmora {
namespace {

using namespace lanes_avx;

#include "denoise/x86/fft_lanes.inc"

}  // namespace

// The bit reversal is read out of place. With count = 4 quarter values, position 2 P + s
// lands on 2 quarter s + rev(P) (rev reversing log2(2 quarter) bits), so the four registers
// loaded from 2 rev(g) + quarter rev2(r), r = 0..3 (rev2 swapping two bits), hold in lane s
// the four values of group g + quarter s / 2: spans 2 and 4 run between whole registers,
// and a transpose puts each group's four results next to each other.
QUELMORA_AVX void ComplexFftAvx(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                                const FftStages& stages) {
  const uint32_t count = n / 2;
  if (count < 8 || count > kFftBufferCount) {
    ComplexFftSse2(data, n, swaps, swapCount, stages);
    return;
  }
  double* values = data + 1;
  alignas(32) double scratch[2 * kFftBufferCount];
  const uint32_t quarter = count / 4;
  const uint32_t groups = count / 8;
  // Span 2's twiddle is the first; span 4's two follow.
  const Complexes wr2 = Parts(stages.twiddles[0].re, stages.twiddles[0].re);
  const Complexes wi2 = Parts(stages.twiddles[0].im, stages.twiddles[0].im);
  const Complexes wr4First = Parts(stages.twiddles[1].re, stages.twiddles[1].re);
  const Complexes wi4First = Parts(stages.twiddles[1].im, stages.twiddles[1].im);
  const Complexes wr4Second = Parts(stages.twiddles[2].re, stages.twiddles[2].re);
  const Complexes wi4Second = Parts(stages.twiddles[2].im, stages.twiddles[2].im);
  uint32_t reversed = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    const double* in = values + 4 * reversed;
    Complexes r0 = Load(in);
    Complexes r1 = Load(in + 4 * quarter);
    Complexes r2 = Load(in + 2 * quarter);
    Complexes r3 = Load(in + 6 * quarter);
    Butterflies(r0, r1, wr2, wi2);
    Butterflies(r2, r3, wr2, wi2);
    Butterflies(r0, r2, wr4First, wi4First);
    Butterflies(r1, r3, wr4Second, wi4Second);
    double* group = scratch + 8 * g;
    _mm256_storeu_pd(group, _mm256_permute2f128_pd(r0.v, r1.v, 0x20));
    _mm256_storeu_pd(group + 4, _mm256_permute2f128_pd(r2.v, r3.v, 0x20));
    _mm256_storeu_pd(group + count, _mm256_permute2f128_pd(r0.v, r1.v, 0x31));
    _mm256_storeu_pd(group + count + 4, _mm256_permute2f128_pd(r2.v, r3.v, 0x31));
    // The next g, bit-reversed: a carry that runs from the top bit down.
    uint32_t bit = groups >> 1;
    for (; reversed & bit; bit >>= 1)
      reversed ^= bit;
    reversed |= bit;
  }
  // Spans 8 and up in the scratch buffer; the last writes the results back into data.
  uint32_t stageStart = 3;
  for (uint32_t half = 4; half < count; half *= 2) {
    double* out = 2 * half == count ? values : scratch;
    const double* wrStage = stages.realTwice + 2 * stageStart;
    const double* wiStage = stages.imagTwice + 2 * stageStart;
    for (uint32_t m = 0; m < half; m += 2) {
      const Complexes wr = Load(wrStage + 2 * m);
      const Complexes wi = Load(wiStage + 2 * m);
      for (uint32_t block = 0; block < count; block += 2 * half) {
        const uint32_t lo = 2 * (block + m);
        const uint32_t hi = lo + 2 * half;
        Complexes l = Load(scratch + lo);
        Complexes h = Load(scratch + hi);
        Butterflies(l, h, wr, wi);
        Store(out + lo, l);
        Store(out + hi, h);
      }
    }
    stageStart += half;
  }
}

// Split passes two at a time, the last one or none left to the SSE2 kernel.
QUELMORA_AVX uint32_t SplitPassesAvx(double* data, uint32_t n, float c, const FftTwiddle* split,
                                     uint32_t k) {
  return SplitPassesSse2(data, n, c, split, SplitPassesLanes(data, n, c, split, k));
}

const FftKernels kFftKernelsAvx = {ComplexFftAvx, SplitPassesAvx};

}  // namespace quelmora
