// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lane type for SSE2, the x86-64 baseline, as far as a kernel needs it: the Floats of
// lanes_avx2.h, four a vector. (The suppressor's double loops have no SSE2 kernel: two doubles
// a vector gain little over the plain loops.)
#include <emmintrin.h>

#include <cstring>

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

}  // namespace
}  // namespace quelmora::lanes_sse2
