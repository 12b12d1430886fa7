// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include "denoise/x86/fft_x86.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

// All lanes, for the masked forms of the conversions and shuffles (the unmasked ones trip
// GCC 12's uninitialised-value warning inside its own header).
constexpr __mmask8 kAllLanes = 0xFF;

// Every lane rounded to float and widened back.
QUELMORA_AVX512 inline __m512d RoundToFloat(__m512d v) {
  return _mm512_maskz_cvtps_pd(kAllLanes, _mm512_maskz_cvtpd_ps(kAllLanes, v));
}

// Eight complex values in planar form: their real parts in one register, imaginary in another.
struct Planar {
  __m512d re;
  __m512d im;
};

QUELMORA_AVX512 inline Planar LoadPlanar(const double* re, const double* im, uint32_t at) {
  return {_mm512_loadu_pd(re + at), _mm512_loadu_pd(im + at)};
}

QUELMORA_AVX512 inline void StorePlanar(double* re, double* im, uint32_t at, Planar v) {
  _mm512_storeu_pd(re + at, v.re);
  _mm512_storeu_pd(im + at, v.im);
}

// a's four interleaved complex values, then b's, as planar values.
QUELMORA_AVX512 inline Planar ToPlanar(__m512d a, __m512d b) {
  return {_mm512_permutex2var_pd(a, _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0), b),
          _mm512_permutex2var_pd(a, _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1), b)};
}

// Eight complex values written interleaved from out.
QUELMORA_AVX512 inline void StoreInterleaved(double* out, Planar v) {
  _mm512_storeu_pd(out,
                   _mm512_permutex2var_pd(v.re, _mm512_set_epi64(11, 3, 10, 2, 9, 1, 8, 0), v.im));
  _mm512_storeu_pd(
      out + 8, _mm512_permutex2var_pd(v.re, _mm512_set_epi64(15, 7, 14, 6, 13, 5, 12, 4), v.im));
}

// Eight butterflies on planar values, w their twiddles.
QUELMORA_AVX512 inline void PlanarButterflies(Planar& l, Planar& h, Planar w) {
  const __m512d tRe = _mm512_sub_pd(_mm512_mul_pd(w.re, h.re), _mm512_mul_pd(w.im, h.im));
  const __m512d tIm =
      RoundToFloat(_mm512_add_pd(_mm512_mul_pd(w.re, h.im), _mm512_mul_pd(w.im, h.re)));
  h = {_mm512_sub_pd(l.re, tRe), _mm512_sub_pd(l.im, tIm)};
  l = {_mm512_add_pd(l.re, tRe), _mm512_add_pd(l.im, tIm)};
}

// The stages of spans 2 half and 4 half (in doubles) in one pass over the planar buffers:
// each value goes through both before it is stored, which halves the stores. The second
// span's results go back into the buffers, or interleaved into data when it is the last.
template <bool kIntoData>
QUELMORA_AVX512 void TwoSpans(double* re, double* im, double* values, uint32_t count, uint32_t half,
                              const double* real, const double* imag) {
  for (uint32_t m = 0; m < half; m += 8) {
    const Planar first = LoadPlanar(real, imag, half - 1 + m);
    const Planar secondLow = LoadPlanar(real, imag, 2 * half - 1 + m);
    const Planar secondHigh = LoadPlanar(real, imag, 3 * half - 1 + m);
    for (uint32_t p = m; p < count; p += 4 * half) {
      Planar v[4];
#pragma GCC unroll 4
      for (uint32_t i = 0; i < 4; ++i)
        v[i] = LoadPlanar(re, im, p + i * half);
      PlanarButterflies(v[0], v[1], first);
      PlanarButterflies(v[2], v[3], first);
      PlanarButterflies(v[0], v[2], secondLow);
      PlanarButterflies(v[1], v[3], secondHigh);
#pragma GCC unroll 4
      for (uint32_t i = 0; i < 4; ++i) {
        if (kIntoData) {
          StoreInterleaved(values + 2 * (p + i * half), v[i]);
        } else {
          StorePlanar(re, im, p + i * half, v[i]);
        }
      }
    }
  }
}

// The last stage alone, interleaved into data.
QUELMORA_AVX512 void LastSpan(const double* re, const double* im, double* values, uint32_t half,
                              const double* real, const double* imag) {
  for (uint32_t lo = 0; lo < half; lo += 8) {
    Planar l = LoadPlanar(re, im, lo);
    Planar h = LoadPlanar(re, im, lo + half);
    PlanarButterflies(l, h, LoadPlanar(real, imag, half - 1 + lo));
    StoreInterleaved(values + 2 * lo, l);
    StoreInterleaved(values + 2 * (lo + half), h);
  }
}

// Spans 2 and 4 between four registers holding values 0 .. 3 of their groups.
QUELMORA_AVX512 inline void SpansTwoAndFour(Planar v[4], Planar w2, const Planar w4[2]) {
  PlanarButterflies(v[0], v[1], w2);
  PlanarButterflies(v[2], v[3], w2);
  PlanarButterflies(v[0], v[2], w4[0]);
  PlanarButterflies(v[1], v[3], w4[1]);
}

// Column c of the result is (rows[0].c, ..., rows[7].c): an 8 x 8 transpose.
QUELMORA_AVX512 inline void Transpose8(const __m512d rows[8], __m512d columns[8]) {
  __m512d pairs[2][4];  // [odd columns][row pair]
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    pairs[0][p] = _mm512_maskz_unpacklo_pd(kAllLanes, rows[2 * p], rows[2 * p + 1]);
    pairs[1][p] = _mm512_maskz_unpackhi_pd(kAllLanes, rows[2 * p], rows[2 * p + 1]);
  }
#pragma GCC unroll 2
  for (int odd = 0; odd < 2; ++odd) {
    const __m512d* q = pairs[odd];
    const __m512d top0 = _mm512_maskz_shuffle_f64x2(kAllLanes, q[0], q[1], 0x44);
    const __m512d top4 = _mm512_maskz_shuffle_f64x2(kAllLanes, q[0], q[1], 0xEE);
    const __m512d bottom0 = _mm512_maskz_shuffle_f64x2(kAllLanes, q[2], q[3], 0x44);
    const __m512d bottom4 = _mm512_maskz_shuffle_f64x2(kAllLanes, q[2], q[3], 0xEE);
    columns[odd] = _mm512_maskz_shuffle_f64x2(kAllLanes, top0, bottom0, 0x88);
    columns[odd + 2] = _mm512_maskz_shuffle_f64x2(kAllLanes, top0, bottom0, 0xDD);
    columns[odd + 4] = _mm512_maskz_shuffle_f64x2(kAllLanes, top4, bottom4, 0x88);
    columns[odd + 6] = _mm512_maskz_shuffle_f64x2(kAllLanes, top4, bottom4, 0xDD);
  }
}

// The bit reversal is read out of place. With count = 4 quarter values, position 4 P + s
// lands on quarter rev2(s) + rev(P) (rev2 swapping two bits, rev reversing log2(quarter)
// bits), so the four registers loaded from 4 rev(g) + quarter rev2(r), r = 0..3, hold in lane
// s value r of group g + quarter rev2(s) / 4. Groups g .. g + 3 (g a multiple of 4) are
// loaded at once and split into planar registers, x[r] holding groups g and g + 2 and y[r]
// groups g + 1 and g + 3: spans 2 and 4 run between the x (and the y) registers, span 8
// between x[r] and y[r]. Transposed, each lane's eight values are consecutive positions of
// the planar buffers, where the later spans run eight butterflies at a time.
QUELMORA_AVX512 void ComplexPlanar(double* data, uint32_t count, const double* real,
                                   const double* imag) {
  double* values = data + 1;
  alignas(64) double re[kFftBufferCount];
  alignas(64) double im[kFftBufferCount];
  const uint32_t quarter = count / 4;
  const uint32_t quads = count / 64;
  // The stages' twiddles back to back: span 2's one, span 4's two, span 8's four, ...
  const Planar w2 = {_mm512_set1_pd(real[0]), _mm512_set1_pd(imag[0])};
  Planar w4[2];
  Planar w8[4];
  for (int m = 0; m < 2; ++m)
    w4[m] = {_mm512_set1_pd(real[1 + m]), _mm512_set1_pd(imag[1 + m])};
  for (int m = 0; m < 4; ++m)
    w8[m] = {_mm512_set1_pd(real[3 + m]), _mm512_set1_pd(imag[3 + m])};
  // Where group g + j's registers start, past g's (in doubles); and where lane s's values go.
  const uint32_t setOffset[4] = {0, quarter, quarter / 2, 3 * quarter / 2};
  const uint32_t laneStart[4] = {0, 2 * quarter, quarter, 3 * quarter};
  uint32_t reversed = 0;
  for (uint32_t quad = 0; quad < quads; ++quad) {
    const double* in = values + 8 * reversed;
    Planar x[4];
    Planar y[4];
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r) {
      const uint32_t at = laneStart[r] * 2;
      x[r] = ToPlanar(_mm512_loadu_pd(in + setOffset[0] + at),
                      _mm512_loadu_pd(in + setOffset[2] + at));
      y[r] = ToPlanar(_mm512_loadu_pd(in + setOffset[1] + at),
                      _mm512_loadu_pd(in + setOffset[3] + at));
    }
    SpansTwoAndFour(x, w2, w4);
    SpansTwoAndFour(y, w2, w4);
#pragma GCC unroll 4
    for (int r = 0; r < 4; ++r)
      PlanarButterflies(x[r], y[r], w8[r]);
    const __m512d reRows[8] = {x[0].re, x[1].re, x[2].re, x[3].re,
                               y[0].re, y[1].re, y[2].re, y[3].re};
    const __m512d imRows[8] = {x[0].im, x[1].im, x[2].im, x[3].im,
                               y[0].im, y[1].im, y[2].im, y[3].im};
    __m512d reColumns[8];
    __m512d imColumns[8];
    Transpose8(reRows, reColumns);
    Transpose8(imRows, imColumns);
    // Lanes 4 .. 7 are groups g + 2 and g + 3, eight positions on.
    const uint32_t position = 16 * quad;
#pragma GCC unroll 8
    for (int lane = 0; lane < 8; ++lane) {
      const uint32_t at = position + laneStart[lane % 4] + 8 * (lane / 4);
      StorePlanar(re, im, at, {reColumns[lane], imColumns[lane]});
    }
    // The next quad, bit-reversed: a carry that runs from the top bit down.
    uint32_t bit = quads >> 1;
    for (; reversed & bit; bit >>= 1)
      reversed ^= bit;
    reversed |= bit;
  }
  // Spans 16 and up on the planar values, two at a time; the last writes into data.
  uint32_t half = 8;
  for (; 4 * half < count; half *= 4)
    TwoSpans<false>(re, im, values, count, half, real, imag);
  if (2 * half < count) {
    TwoSpans<true>(re, im, values, count, half, real, imag);
  } else {
    LastSpan(re, im, values, half, real, imag);
  }
}

// Passes k .. k + 7 together in planar form: frequencies k .. k + 7 from one side, and
// n/2 - k - 7 .. n/2 - k from the other turned round so the lanes pair up. Every lane does the
// plain pass's own operations in its order.
QUELMORA_AVX512 uint32_t SplitPassesPlanar(double* data, uint32_t n, float c,
                                           const FftTwiddle* split, uint32_t k) {
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d plusC = _mm512_set1_pd(double(c));
  const __m512d minusC = _mm512_set1_pd(-double(c));
  // The high side's values run from frequency k + 7 down to k: these pick its real and
  // imaginary parts in frequency order, and interleave the results back in memory order.
  const __m512i reversedRe = _mm512_set_epi64(0, 2, 4, 6, 8, 10, 12, 14);
  const __m512i reversedIm = _mm512_set_epi64(1, 3, 5, 7, 9, 11, 13, 15);
  const __m512i reversedFirst = _mm512_set_epi64(12, 4, 13, 5, 14, 6, 15, 7);
  const __m512i reversedSecond = _mm512_set_epi64(8, 0, 9, 1, 10, 2, 11, 3);
  for (; k + 7 < n / 4; k += 8) {
    double* low = data + 2 * k + 1;
    double* high = data + n - 2 * k - 13;
    const Planar a = ToPlanar(_mm512_loadu_pd(low), _mm512_loadu_pd(low + 8));
    const __m512d highFirst = _mm512_loadu_pd(high);
    const __m512d highSecond = _mm512_loadu_pd(high + 8);
    const Planar b = {_mm512_permutex2var_pd(highFirst, reversedRe, highSecond),
                      _mm512_permutex2var_pd(highFirst, reversedIm, highSecond)};
    const __m512d eRe = RoundToFloat(_mm512_mul_pd(half, _mm512_add_pd(a.re, b.re)));
    const __m512d eIm = RoundToFloat(_mm512_mul_pd(half, _mm512_sub_pd(a.im, b.im)));
    const __m512d oRe = RoundToFloat(_mm512_mul_pd(minusC, _mm512_add_pd(a.im, b.im)));
    const __m512d oIm = RoundToFloat(_mm512_mul_pd(plusC, _mm512_sub_pd(a.re, b.re)));
    const Planar w = ToPlanar(_mm512_loadu_pd(&split[k - 1].re), _mm512_loadu_pd(&split[k + 3].re));
    const __m512d wrORe = _mm512_mul_pd(w.re, oRe);
    const __m512d wiOIm = _mm512_mul_pd(w.im, oIm);
    const __m512d cross = _mm512_add_pd(_mm512_mul_pd(w.re, oIm), _mm512_mul_pd(w.im, oRe));
    StoreInterleaved(low,
                     {_mm512_sub_pd(_mm512_add_pd(eRe, wrORe), wiOIm), _mm512_add_pd(eIm, cross)});
    const __m512d highRe = _mm512_add_pd(_mm512_sub_pd(eRe, wrORe), wiOIm);
    const __m512d highIm = _mm512_sub_pd(cross, eIm);
    _mm512_storeu_pd(high, _mm512_permutex2var_pd(highRe, reversedFirst, highIm));
    _mm512_storeu_pd(high + 8, _mm512_permutex2var_pd(highRe, reversedSecond, highIm));
  }
  return k;
}

// Sizes the planar kernel does not take go to the AVX one, as do the passes it leaves.
void ComplexFftAvx512(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                      const FftStages& stages) {
  if (n / 2 >= kAvx512MinComplexCount && n / 2 <= kFftBufferCount) {
    ComplexPlanar(data, n / 2, stages.real, stages.imag);
    return;
  }
  ComplexFftAvx(data, n, swaps, swapCount, stages);
}

uint32_t SplitPassesAvx512(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k) {
  return SplitPassesAvx(data, n, c, split, SplitPassesPlanar(data, n, c, split, k));
}

}  // namespace

const FftKernels kFftKernelsAvx512 = {ComplexFftAvx512, SplitPassesAvx512};

}  // namespace quelmora
