// SPDX-License-Identifier: GPL-3.0-or-later
// The transform's SSE2 kernel, the x86-64 baseline: one complex value a register.
#include <immintrin.h>

#include "denoise/x86/fft_x86.h"

namespace quelmora {

// x - y is x + (-y) to the bit, so flipping the sign of b's real lanes turns one add into
// t_re's subtraction and t_im's addition; then only the imaginary lanes are rounded to float.
void ComplexFftSse2(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                    const FftStages& stages) {
  for (uint32_t index = 0; index < swapCount; ++index) {
    const FftSwap& s = swaps[index];
    const __m128d a = _mm_loadu_pd(data + s.i);
    _mm_storeu_pd(data + s.i, _mm_loadu_pd(data + s.j));
    _mm_storeu_pd(data + s.j, a);
  }
  const __m128d negateReal = _mm_set_pd(0.0, -0.0);
  const uint32_t length = n;
  const FftTwiddle* stage = stages.twiddles;
  for (uint32_t span = 2; length > span; span *= 2) {
    for (uint32_t block = 1; block <= length; block += 2 * span) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        const __m128d h = _mm_loadu_pd(hi + 2 * m);
        const __m128d a = _mm_mul_pd(_mm_set1_pd(stage[m].re), h);
        const __m128d b = _mm_mul_pd(_mm_set1_pd(stage[m].im), _mm_shuffle_pd(h, h, 1));
        const __m128d t = _mm_add_pd(a, _mm_xor_pd(b, negateReal));
        const __m128d rounded = _mm_move_sd(_mm_cvtps_pd(_mm_cvtpd_ps(t)), t);
        const __m128d l = _mm_loadu_pd(lo + 2 * m);
        _mm_storeu_pd(hi + 2 * m, _mm_sub_pd(l, rounded));
        _mm_storeu_pd(lo + 2 * m, _mm_add_pd(l, rounded));
      }
    }
    stage += span / 2;
  }
}

// Frequency k's (re, im) and frequency n/2 - k's in one register each; every lane does the
// plain pass's own operations, and the shuffles only pick operands.
uint32_t SplitPassesSse2(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k) {
  const __m128d negateLow = _mm_set_pd(0.0, -0.0);
  const __m128d negateHigh = _mm_set_pd(-0.0, 0.0);
  const __m128d negateBoth = _mm_set_pd(-0.0, -0.0);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d factors = _mm_set_pd(double(c), -double(c));
  for (; k < n / 4; ++k) {
    double* low = data + 2 * k + 1;
    double* high = data + n - 2 * k + 1;
    const __m128d a = _mm_loadu_pd(low);
    const __m128d b = _mm_loadu_pd(high);
    const __m128d e =
        _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(half, _mm_add_pd(a, _mm_xor_pd(b, negateHigh)))));
    const __m128d crossed =
        _mm_add_pd(_mm_shuffle_pd(a, a, 1), _mm_xor_pd(_mm_shuffle_pd(b, b, 1), negateHigh));
    const __m128d o = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(factors, crossed)));
    const __m128d p = _mm_mul_pd(_mm_set1_pd(split[k - 1].re), o);
    const __m128d q = _mm_mul_pd(_mm_set1_pd(split[k - 1].im), _mm_shuffle_pd(o, o, 1));
    // l1 = (eRe + wr oRe, wr oIm + wi oRe)
    const __m128d l1 = _mm_add_pd(_mm_move_sd(p, e), _mm_move_sd(q, p));
    // (l1 - wi oIm, eIm + l1)
    const __m128d r1 = _mm_add_pd(l1, _mm_xor_pd(_mm_move_sd(e, q), negateLow));
    // (eRe - wr oRe, l1 - eIm)
    const __m128d l2 = _mm_add_pd(_mm_move_sd(l1, e), _mm_xor_pd(_mm_move_sd(e, p), negateBoth));
    // (l2 + wi oIm, l2)
    const __m128d r2 = _mm_move_sd(l2, _mm_add_pd(l2, _mm_unpacklo_pd(q, q)));
    _mm_storeu_pd(low, r1);
    _mm_storeu_pd(high, r2);
  }
  return k;
}

const FftKernels kFftKernelsSse2 = {ComplexFftSse2, SplitPassesSse2};

}  // namespace quelmora
