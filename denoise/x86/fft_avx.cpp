// SPDX-License-Identifier: GPL-3.0-or-later
// The transform's AVX kernel: two complex values a register.
#include <immintrin.h>

#include "denoise/x86/fft_x86.h"

#define QUELMORA_AVX __attribute__((target("avx")))

namespace quelmora {
namespace {

// Two butterflies: h and l each hold two complex values, wr and wi their twiddles twice.
QUELMORA_AVX inline void AvxButterflies(__m256d& l, __m256d& h, __m256d wr, __m256d wi) {
  const __m256d negateReal = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d a = _mm256_mul_pd(wr, h);
  const __m256d b = _mm256_mul_pd(wi, _mm256_permute_pd(h, 0x5));
  const __m256d t = _mm256_add_pd(a, _mm256_xor_pd(b, negateReal));
  const __m256d rounded = _mm256_blend_pd(t, _mm256_cvtps_pd(_mm256_cvtpd_ps(t)), 0xA);
  h = _mm256_sub_pd(l, rounded);
  l = _mm256_add_pd(l, rounded);
}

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
  const __m256d wr2 = _mm256_set1_pd(stages.twiddles[0].re);
  const __m256d wi2 = _mm256_set1_pd(stages.twiddles[0].im);
  const __m256d wr4First = _mm256_set1_pd(stages.twiddles[1].re);
  const __m256d wi4First = _mm256_set1_pd(stages.twiddles[1].im);
  const __m256d wr4Second = _mm256_set1_pd(stages.twiddles[2].re);
  const __m256d wi4Second = _mm256_set1_pd(stages.twiddles[2].im);
  uint32_t reversed = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    const double* in = values + 4 * reversed;
    __m256d r0 = _mm256_loadu_pd(in);
    __m256d r1 = _mm256_loadu_pd(in + 4 * quarter);
    __m256d r2 = _mm256_loadu_pd(in + 2 * quarter);
    __m256d r3 = _mm256_loadu_pd(in + 6 * quarter);
    AvxButterflies(r0, r1, wr2, wi2);
    AvxButterflies(r2, r3, wr2, wi2);
    AvxButterflies(r0, r2, wr4First, wi4First);
    AvxButterflies(r1, r3, wr4Second, wi4Second);
    double* group = scratch + 8 * g;
    _mm256_storeu_pd(group, _mm256_permute2f128_pd(r0, r1, 0x20));
    _mm256_storeu_pd(group + 4, _mm256_permute2f128_pd(r2, r3, 0x20));
    _mm256_storeu_pd(group + count, _mm256_permute2f128_pd(r0, r1, 0x31));
    _mm256_storeu_pd(group + count + 4, _mm256_permute2f128_pd(r2, r3, 0x31));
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
      const __m256d wr = _mm256_loadu_pd(wrStage + 2 * m);
      const __m256d wi = _mm256_loadu_pd(wiStage + 2 * m);
      for (uint32_t block = 0; block < count; block += 2 * half) {
        const uint32_t lo = 2 * (block + m);
        const uint32_t hi = lo + 2 * half;
        __m256d l = _mm256_loadu_pd(scratch + lo);
        __m256d h = _mm256_loadu_pd(scratch + hi);
        AvxButterflies(l, h, wr, wi);
        _mm256_storeu_pd(out + lo, l);
        _mm256_storeu_pd(out + hi, h);
      }
    }
    stageStart += half;
  }
}

// Split passes k and k + 1 together: the SSE2 pass's lane operations on both halves of a
// 256-bit register. Returns the first pass left undone.
QUELMORA_AVX uint32_t SplitPassesAvx(double* data, uint32_t n, float c, const FftTwiddle* split,
                                     uint32_t k) {
  const __m256d negateLow = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d negateHigh = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
  const __m256d negateBoth = _mm256_set1_pd(-0.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d factors = _mm256_set_pd(double(c), -double(c), double(c), -double(c));
  for (; k + 1 < n / 4; k += 2) {
    double* low = data + 2 * k + 1;
    double* high = data + n - 2 * k - 1;
    const __m256d a = _mm256_loadu_pd(low);
    const __m256d highPair = _mm256_loadu_pd(high);
    const __m256d b = _mm256_permute2f128_pd(highPair, highPair, 0x01);
    const __m256d e = _mm256_cvtps_pd(
        _mm256_cvtpd_ps(_mm256_mul_pd(half, _mm256_add_pd(a, _mm256_xor_pd(b, negateHigh)))));
    const __m256d crossed = _mm256_add_pd(_mm256_permute_pd(a, 0x5),
                                          _mm256_xor_pd(_mm256_permute_pd(b, 0x5), negateHigh));
    const __m256d o = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(factors, crossed)));
    const FftTwiddle& w0 = split[k - 1];
    const FftTwiddle& w1 = split[k];
    const __m256d p = _mm256_mul_pd(_mm256_set_pd(w1.re, w1.re, w0.re, w0.re), o);
    const __m256d q =
        _mm256_mul_pd(_mm256_set_pd(w1.im, w1.im, w0.im, w0.im), _mm256_permute_pd(o, 0x5));
    const __m256d l1 = _mm256_add_pd(_mm256_blend_pd(p, e, 0x5), _mm256_blend_pd(q, p, 0x5));
    const __m256d r1 = _mm256_add_pd(l1, _mm256_xor_pd(_mm256_blend_pd(e, q, 0x5), negateLow));
    const __m256d l2 = _mm256_add_pd(_mm256_blend_pd(l1, e, 0x5),
                                     _mm256_xor_pd(_mm256_blend_pd(e, p, 0x5), negateBoth));
    const __m256d r2 = _mm256_blend_pd(l2, _mm256_add_pd(l2, _mm256_unpacklo_pd(q, q)), 0x5);
    _mm256_storeu_pd(low, r1);
    _mm256_storeu_pd(high, _mm256_permute2f128_pd(r2, r2, 0x01));
  }
  return SplitPassesSse2(data, n, c, split, k);
}

const FftKernels kFftKernelsAvx = {ComplexFftAvx, SplitPassesAvx};

}  // namespace quelmora
