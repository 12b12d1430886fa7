// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lane type for AVX as far as the transform needs it: Complexes of lanes_sse2.h, two
// complex values a vector.
#include <immintrin.h>

#include "denoise/real_fft_plan_kernels.h"

// Implements the transform's vector steps on 256-bit registers laid out re0, im0, re1, im1. Loads
// and stores need no alignment. The operators act on each double separately, so a complex product
// has to be built from duplicated twiddle parts, SwapParts and a sign flip. The attribute enables
// AVX per function, so these may run only on a processor that has it.
#define QUELMORA_AVX __attribute__((target("avx")))

namespace quelmora::lanes_avx {
namespace {

constexpr int kComplexLanes = 2;

struct Complexes {
  __m256d v;
};

QUELMORA_AVX inline Complexes Load(const double* p) {
  return {_mm256_loadu_pd(p)};
}
QUELMORA_AVX inline void Store(double* p, Complexes x) {
  _mm256_storeu_pd(p, x.v);
}
// Swaps the two complex values but keeps each one's parts in order: re1, im1, re0, im0.
QUELMORA_AVX inline Complexes LoadReversed(const double* p) {
  const __m256d x = _mm256_loadu_pd(p);
  return {_mm256_permute2f128_pd(x, x, 0x01)};
}
QUELMORA_AVX inline void StoreReversed(double* p, Complexes x) {
  _mm256_storeu_pd(p, _mm256_permute2f128_pd(x.v, x.v, 0x01));
}
QUELMORA_AVX inline Complexes Parts(double re, double im) {
  return {_mm256_set_pd(im, re, im, re)};
}
QUELMORA_AVX inline Complexes TwiddleReals(const FftTwiddle* w) {
  // _mm256_set_pd takes the highest element first, so w[0].re fills both parts of the first value.
  return {_mm256_set_pd(w[1].re, w[1].re, w[0].re, w[0].re)};
}
QUELMORA_AVX inline Complexes TwiddleImags(const FftTwiddle* w) {
  return {_mm256_set_pd(w[1].im, w[1].im, w[0].im, w[0].im)};
}
QUELMORA_AVX inline Complexes operator+(Complexes a, Complexes b) {
  return {_mm256_add_pd(a.v, b.v)};
}
QUELMORA_AVX inline Complexes operator-(Complexes a, Complexes b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
QUELMORA_AVX inline Complexes operator*(Complexes a, Complexes b) {
  return {_mm256_mul_pd(a.v, b.v)};
}
QUELMORA_AVX inline Complexes SwapParts(Complexes x) {
  return {_mm256_permute_pd(x.v, 0x5)};
}
QUELMORA_AVX inline Complexes NegateReal(Complexes x) {
  // XOR with -0.0 flips just the sign bit, here of elements 0 and 2.
  return {_mm256_xor_pd(x.v, _mm256_set_pd(0.0, -0.0, 0.0, -0.0))};
}
QUELMORA_AVX inline Complexes NegateImag(Complexes x) {
  return {_mm256_xor_pd(x.v, _mm256_set_pd(-0.0, 0.0, -0.0, 0.0))};
}
QUELMORA_AVX inline Complexes Negate(Complexes x) {
  return {_mm256_xor_pd(x.v, _mm256_set1_pd(-0.0))};
}
QUELMORA_AVX inline Complexes RoundToFloat(Complexes x) {
  return {_mm256_cvtps_pd(_mm256_cvtpd_ps(x.v))};
}
QUELMORA_AVX inline Complexes RoundImag(Complexes x) {
  // Mask 0xA (binary 1010) takes elements 1 and 3 from the rounded copy; the real parts keep
  // double precision.
  return {_mm256_blend_pd(x.v, RoundToFloat(x).v, 0xA)};
}
QUELMORA_AVX inline Complexes RealOf(Complexes realFrom, Complexes rest) {
  return {_mm256_blend_pd(rest.v, realFrom.v, 0x5)};
}
QUELMORA_AVX inline Complexes DuplicateReal(Complexes x) {
  return {_mm256_unpacklo_pd(x.v, x.v)};
}

}  // namespace
}  // namespace quelmora::lanes_avx
