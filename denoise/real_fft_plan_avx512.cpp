// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include "denoise/real_fft_plan_kernels.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

// All lanes, for the masked forms of the conversions and shuffles (the unmasked ones trip
// GCC 12's uninitialised-value warning inside its own header).
constexpr __mmask8 kAllLanes = 0xFF;
// A register holds four complex values: real parts in the even lanes, imaginary in the odd.
constexpr __mmask8 kRealLanes = 0x55;
constexpr __mmask8 kImagLanes = 0xAA;
// Swaps the two parts of every complex value.
constexpr int kSwapParts = 0x55;

// Every lane rounded to float and widened back.
QUELMORA_AVX512 inline __m512d RoundToFloat(__m512d v) {
  return _mm512_maskz_cvtps_pd(kAllLanes, _mm512_maskz_cvtpd_ps(kAllLanes, v));
}

// Four butterflies: l and h hold four complex values each, wr and wi their twiddles twice.
// Differences are true subtractions (not additions of a negated value), so even a NaN keeps
// the sign the plain butterfly gives it.
QUELMORA_AVX512 inline void Butterflies(__m512d& l, __m512d& h, __m512d wr, __m512d wi) {
  const __m512d a = _mm512_mul_pd(wr, h);
  const __m512d b = _mm512_mul_pd(wi, _mm512_maskz_permute_pd(kAllLanes, h, kSwapParts));
  // (wr hRe - wi hIm, wr hIm + wi hRe)
  const __m512d t = _mm512_mask_sub_pd(_mm512_add_pd(a, b), kRealLanes, a, b);
  const __m512d rounded = _mm512_mask_cvtps_pd(t, kImagLanes, _mm512_maskz_cvtpd_ps(kAllLanes, t));
  h = _mm512_sub_pd(l, rounded);
  l = _mm512_add_pd(l, rounded);
}

// Lane s of the result is (a.s, b.s, c.s, d.s): a 4 x 4 transpose of complex values.
struct Transposed {
  __m512d lane[4];
};
QUELMORA_AVX512 inline Transposed Transpose(__m512d a, __m512d b, __m512d c, __m512d d) {
  const __m512d abLow = _mm512_maskz_shuffle_f64x2(kAllLanes, a, b, 0x44);
  const __m512d abHigh = _mm512_maskz_shuffle_f64x2(kAllLanes, a, b, 0xEE);
  const __m512d cdLow = _mm512_maskz_shuffle_f64x2(kAllLanes, c, d, 0x44);
  const __m512d cdHigh = _mm512_maskz_shuffle_f64x2(kAllLanes, c, d, 0xEE);
  return {{_mm512_maskz_shuffle_f64x2(kAllLanes, abLow, cdLow, 0x88),
           _mm512_maskz_shuffle_f64x2(kAllLanes, abLow, cdLow, 0xDD),
           _mm512_maskz_shuffle_f64x2(kAllLanes, abHigh, cdHigh, 0x88),
           _mm512_maskz_shuffle_f64x2(kAllLanes, abHigh, cdHigh, 0xDD)}};
}

}  // namespace

// The bit reversal is read out of place. With count = 4 quarter values, position 4 P + s
// lands on quarter rev2(s) + rev(P) (rev2 swapping two bits, rev reversing log2(quarter)
// bits), so the four registers loaded from 4 rev(g) + quarter rev2(r), r = 0..3, hold in lane
// s the four values of group g + quarter rev2(s) / 4: spans 2 and 4 run between whole
// registers, and a transpose puts each group's four results next to each other.
QUELMORA_AVX512 void ComplexFftAvx512(double* data, uint32_t count, const double* realTwice,
                                      const double* imagTwice) {
  double* values = data + 1;
  alignas(64) double scratch[2 * kFftBufferCount];
  const uint32_t quarter = count / 4;
  const uint32_t groups = count / 16;
  // Span 2's twiddle is the first; span 4's two follow.
  const __m512d wr2 = _mm512_set1_pd(realTwice[0]);
  const __m512d wi2 = _mm512_set1_pd(imagTwice[0]);
  const __m512d wr4First = _mm512_set1_pd(realTwice[2]);
  const __m512d wi4First = _mm512_set1_pd(imagTwice[2]);
  const __m512d wr4Second = _mm512_set1_pd(realTwice[4]);
  const __m512d wi4Second = _mm512_set1_pd(imagTwice[4]);
  uint32_t reversed = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    const double* in = values + 8 * reversed;
    __m512d r0 = _mm512_loadu_pd(in);
    __m512d r1 = _mm512_loadu_pd(in + 4 * quarter);
    __m512d r2 = _mm512_loadu_pd(in + 2 * quarter);
    __m512d r3 = _mm512_loadu_pd(in + 6 * quarter);
    Butterflies(r0, r1, wr2, wi2);
    Butterflies(r2, r3, wr2, wi2);
    Butterflies(r0, r2, wr4First, wi4First);
    Butterflies(r1, r3, wr4Second, wi4Second);
    const Transposed out = Transpose(r0, r1, r2, r3);
    double* group = scratch + 8 * g;
    _mm512_storeu_pd(group, out.lane[0]);
    _mm512_storeu_pd(group + 4 * quarter, out.lane[1]);
    _mm512_storeu_pd(group + 2 * quarter, out.lane[2]);
    _mm512_storeu_pd(group + 6 * quarter, out.lane[3]);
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
    const double* wrStage = realTwice + 2 * stageStart;
    const double* wiStage = imagTwice + 2 * stageStart;
    for (uint32_t m = 0; m < half; m += 4) {
      const __m512d wr = _mm512_loadu_pd(wrStage + 2 * m);
      const __m512d wi = _mm512_loadu_pd(wiStage + 2 * m);
      for (uint32_t block = 0; block < count; block += 2 * half) {
        const uint32_t lo = 2 * (block + m);
        const uint32_t hi = lo + 2 * half;
        __m512d l = _mm512_loadu_pd(scratch + lo);
        __m512d h = _mm512_loadu_pd(scratch + hi);
        Butterflies(l, h, wr, wi);
        _mm512_storeu_pd(out + lo, l);
        _mm512_storeu_pd(out + hi, h);
      }
    }
    stageStart += half;
  }
}

// Passes k .. k + 3 together: frequencies k .. k + 3 in one register, n/2 - k - 3 .. n/2 - k
// in another, turned round so the lanes pair up. Every lane does the plain pass's own
// operations in its order; the blends and shuffles only pick operands.
QUELMORA_AVX512 uint32_t SplitPassesAvx512(double* data, uint32_t n, float c,
                                           const FftTwiddle* split, uint32_t k) {
  const __m512d half = _mm512_set1_pd(0.5);
  const double cd = double(c);
  const __m512d factors = _mm512_set_pd(cd, -cd, cd, -cd, cd, -cd, cd, -cd);
  constexpr int kReverseValues = 0x1B;
  for (; k + 3 < n / 4; k += 4) {
    double* low = data + 2 * k + 1;
    double* high = data + n - 2 * k - 5;
    const __m512d a = _mm512_loadu_pd(low);
    const __m512d highValues = _mm512_loadu_pd(high);
    const __m512d b = _mm512_maskz_shuffle_f64x2(kAllLanes, highValues, highValues, kReverseValues);
    // (aRe + bRe, aIm - bIm)
    const __m512d sum = _mm512_mask_sub_pd(_mm512_add_pd(a, b), kImagLanes, a, b);
    const __m512d e = RoundToFloat(_mm512_mul_pd(half, sum));
    const __m512d aSwapped = _mm512_maskz_permute_pd(kAllLanes, a, kSwapParts);
    const __m512d bSwapped = _mm512_maskz_permute_pd(kAllLanes, b, kSwapParts);
    // (aIm + bIm, aRe - bRe)
    const __m512d crossed =
        _mm512_mask_sub_pd(_mm512_add_pd(aSwapped, bSwapped), kImagLanes, aSwapped, bSwapped);
    const __m512d o = RoundToFloat(_mm512_mul_pd(factors, crossed));
    const __m512d w = _mm512_loadu_pd(&split[k - 1].re);
    const __m512d p = _mm512_mul_pd(_mm512_maskz_unpacklo_pd(kAllLanes, w, w), o);
    const __m512d q = _mm512_mul_pd(_mm512_maskz_unpackhi_pd(kAllLanes, w, w),
                                    _mm512_maskz_permute_pd(kAllLanes, o, kSwapParts));
    // (eRe + wr oRe, wr oIm + wi oRe)
    const __m512d x = _mm512_add_pd(_mm512_mask_blend_pd(kImagLanes, e, p),
                                    _mm512_mask_blend_pd(kImagLanes, p, q));
    // (x - wi oIm, eIm + x)
    const __m512d lowOut = _mm512_mask_add_pd(_mm512_sub_pd(x, q), kImagLanes, e, x);
    // (eRe - wr oRe, x - eIm)
    const __m512d y = _mm512_mask_sub_pd(_mm512_sub_pd(e, p), kImagLanes, x, e);
    // (y + wi oIm, y)
    const __m512d highOut = _mm512_mask_add_pd(y, kRealLanes, y, q);
    _mm512_storeu_pd(low, lowOut);
    _mm512_storeu_pd(high, _mm512_maskz_shuffle_f64x2(kAllLanes, highOut, highOut, kReverseValues));
  }
  return k;
}

}  // namespace quelmora
