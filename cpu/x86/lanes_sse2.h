// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lane type for SSE2, the x86-64 baseline, as far as a kernel needs it: the Floats of
// lanes_avx2.h, four a vector, and Complexes, one complex value (re, im) a vector, for the
// transform (see lanes_avx.h for two). (The suppressor's double loops have no SSE2 kernel:
// two doubles a vector gain little over the plain loops.)
#include <emmintrin.h>

#include <cstring>

#include "denoise/real_fft_plan_kernels.h"

#define QUELMORA_SSE2 __attribute__((target("sse2")))

namespace quelmora::lanes_sse2 {
namespace {

constexpr int kFloatLanes = 4;

struct Floats {
  __m128 v;
};

QUELMORA_SSE2 inline Floats SetFloats(float x) {
  return {_mm_set1_ps(x)};
}
QUELMORA_SSE2 inline Floats ZeroFloats() {
  return {_mm_setzero_ps()};
}
QUELMORA_SSE2 inline Floats LoadFloatLanes(const float* p) {
  return {_mm_loadu_ps(p)};
}
QUELMORA_SSE2 inline void StoreFloatLanes(float* p, Floats x) {
  _mm_storeu_ps(p, x.v);
}
// The first n floats (n < kFloatLanes), +0 in the others; nothing past them is read.
QUELMORA_SSE2 inline Floats LoadFirstFloats(const float* p, int n) {
  float lanes[kFloatLanes] = {};
  std::memcpy(lanes, p, sizeof(float) * size_t(n));
  return {_mm_loadu_ps(lanes)};
}
QUELMORA_SSE2 inline void StoreFirstFloats(float* p, int n, Floats x) {
  float lanes[kFloatLanes];
  _mm_storeu_ps(lanes, x.v);
  std::memcpy(p, lanes, sizeof(float) * size_t(n));
}
QUELMORA_SSE2 inline Floats operator+(Floats a, Floats b) {
  return {_mm_add_ps(a.v, b.v)};
}
QUELMORA_SSE2 inline Floats operator/(Floats a, Floats b) {
  return {_mm_div_ps(a.v, b.v)};
}

// ---- Complexes: kComplexLanes complex values, each its real part then its imaginary part.
constexpr int kComplexLanes = 1;

struct Complexes {
  __m128d v;
};

QUELMORA_SSE2 inline Complexes Load(const double* p) {
  return {_mm_loadu_pd(p)};
}
QUELMORA_SSE2 inline void Store(double* p, Complexes x) {
  _mm_storeu_pd(p, x.v);
}
// The kComplexLanes values at p in reverse order (one value: as it is).
QUELMORA_SSE2 inline Complexes LoadReversed(const double* p) {
  return Load(p);
}
QUELMORA_SSE2 inline void StoreReversed(double* p, Complexes x) {
  Store(p, x);
}
// Every real part re, every imaginary part im.
QUELMORA_SSE2 inline Complexes Parts(double re, double im) {
  return {_mm_set_pd(im, re)};
}
// Both parts of value i the real part of w[i]; of w[i]'s imaginary part.
QUELMORA_SSE2 inline Complexes TwiddleReals(const FftTwiddle* w) {
  return {_mm_set1_pd(w[0].re)};
}
QUELMORA_SSE2 inline Complexes TwiddleImags(const FftTwiddle* w) {
  return {_mm_set1_pd(w[0].im)};
}
QUELMORA_SSE2 inline Complexes operator+(Complexes a, Complexes b) {
  return {_mm_add_pd(a.v, b.v)};
}
QUELMORA_SSE2 inline Complexes operator-(Complexes a, Complexes b) {
  return {_mm_sub_pd(a.v, b.v)};
}
QUELMORA_SSE2 inline Complexes operator*(Complexes a, Complexes b) {
  return {_mm_mul_pd(a.v, b.v)};
}
// (im, re) of each value.
QUELMORA_SSE2 inline Complexes SwapParts(Complexes x) {
  return {_mm_shuffle_pd(x.v, x.v, 1)};
}
// Sign flips, bit for bit: of the real parts, of the imaginary parts, of both.
QUELMORA_SSE2 inline Complexes NegateReal(Complexes x) {
  return {_mm_xor_pd(x.v, _mm_set_pd(0.0, -0.0))};
}
QUELMORA_SSE2 inline Complexes NegateImag(Complexes x) {
  return {_mm_xor_pd(x.v, _mm_set_pd(-0.0, 0.0))};
}
QUELMORA_SSE2 inline Complexes Negate(Complexes x) {
  return {_mm_xor_pd(x.v, _mm_set1_pd(-0.0))};
}
// Every part rounded to float and back; only the imaginary parts.
QUELMORA_SSE2 inline Complexes RoundToFloat(Complexes x) {
  return {_mm_cvtps_pd(_mm_cvtpd_ps(x.v))};
}
QUELMORA_SSE2 inline Complexes RoundImag(Complexes x) {
  return {_mm_move_sd(RoundToFloat(x).v, x.v)};
}
// The real parts of realFrom with the imaginary parts of rest.
QUELMORA_SSE2 inline Complexes RealOf(Complexes realFrom, Complexes rest) {
  return {_mm_move_sd(rest.v, realFrom.v)};
}
// Each value's real part in both its parts.
QUELMORA_SSE2 inline Complexes DuplicateReal(Complexes x) {
  return {_mm_unpacklo_pd(x.v, x.v)};
}

}  // namespace
}  // namespace quelmora::lanes_sse2
