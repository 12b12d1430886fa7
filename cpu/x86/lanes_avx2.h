// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lane type for AVX2: four doubles a vector. A kernel's body is written once against
// these names (see lanes_avx512.h for the same names eight lanes wide) and included by one
// thin file per instruction set. Every function carries its target attribute and has
// internal linkage, so no copy compiled here can stand in for another file's.
//
// Doubles  kLanes doubles. Floats are widened to double exactly; arithmetic is lane by lane
//          and never fused (MulAdd excepted, for products that are exact in double).
// Mask     kLanes truth values, from a comparison of Doubles or of Counters.
// Counters kLanes int32 values.
// Floats   2 * kLanes floats, for the loops whose arithmetic is float throughout.
// Words    kWordLanes (16) int16 samples.
#include <immintrin.h>

#include <cstdint>
#include <limits>

#define QUELMORA_AVX2 __attribute__((target("avx2")))
#define QUELMORA_AVX2_FMA __attribute__((target("avx2,fma")))

namespace quelmora::lanes_avx2 {
namespace {

constexpr int kLanes = 4;
constexpr int kFloatLanes = 2 * kLanes;
constexpr int kWordLanes = 16;
// Bits(m) when every lane is set.
constexpr uint32_t kAllBits = (1u << kLanes) - 1;

struct Doubles {
  __m256d v;
};
struct Mask {
  __m256d v;  // all ones or all zeros per lane
};
struct Counters {
  __m256i v;  // each int32 sign-extended into a 64-bit lane, as the masks' lanes are wide
};
struct Floats {
  __m256 v;
};
struct Words {
  __m256i v;
};

// ---- Doubles
QUELMORA_AVX2 inline Doubles Set(double x) {
  return {_mm256_set1_pd(x)};
}
QUELMORA_AVX2 inline Doubles Zero() {
  return {_mm256_setzero_pd()};
}
QUELMORA_AVX2 inline Doubles Load(const double* p) {
  return {_mm256_loadu_pd(p)};
}
// p aligned to the vector's size.
QUELMORA_AVX2 inline Doubles LoadAligned(const double* p) {
  return {_mm256_load_pd(p)};
}
QUELMORA_AVX2 inline void Store(double* p, Doubles x) {
  _mm256_storeu_pd(p, x.v);
}
QUELMORA_AVX2 inline void StoreAligned(double* p, Doubles x) {
  _mm256_store_pd(p, x.v);
}
// kLanes floats, each widened to double.
QUELMORA_AVX2 inline Doubles LoadFloats(const float* p) {
  return {_mm256_cvtps_pd(_mm_loadu_ps(p))};
}
// Each lane rounded to float.
QUELMORA_AVX2 inline void StoreFloats(float* p, Doubles x) {
  _mm_storeu_ps(p, _mm256_cvtpd_ps(x.v));
}
// Each lane rounded to float and back, as a store to a float and a reload would.
QUELMORA_AVX2 inline Doubles ToFloat(Doubles x) {
  return {_mm256_cvtps_pd(_mm256_cvtpd_ps(x.v))};
}
// kLanes 16-bit samples, each as double.
QUELMORA_AVX2 inline Doubles LoadSamples(const int16_t* p) {
  const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return {_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(samples))};
}

QUELMORA_AVX2 inline Doubles operator+(Doubles a, Doubles b) {
  return {_mm256_add_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Doubles operator-(Doubles a, Doubles b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Doubles operator*(Doubles a, Doubles b) {
  return {_mm256_mul_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Doubles operator/(Doubles a, Doubles b) {
  return {_mm256_div_pd(a.v, b.v)};
}
// a * b + c rounded once: only where a * b is exact in double (a product of two floats).
QUELMORA_AVX2_FMA inline Doubles MulAdd(Doubles a, Doubles b, Doubles c) {
  return {_mm256_fmadd_pd(a.v, b.v, c.v)};
}
// a > b ? a : b, lane by lane: b where either is NaN.
QUELMORA_AVX2 inline Doubles Max(Doubles a, Doubles b) {
  return {_mm256_max_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Doubles Abs(Doubles x) {
  return {_mm256_and_pd(x.v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF)))};
}
// re * re + im * im of the kLanes complex values held as pairs in low, then high.
QUELMORA_AVX2 inline Doubles PairPowers(Doubles low, Doubles high) {
  const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(low.v, low.v), _mm256_mul_pd(high.v, high.v));
  return {_mm256_permute4x64_pd(sums, _MM_SHUFFLE(3, 1, 2, 0))};
}
// Each lane twice: lanes 0 .. kLanes/2 - 1 into low, the others into high.
QUELMORA_AVX2 inline void Twice(Doubles x, Doubles& low, Doubles& high) {
  low.v = _mm256_permute4x64_pd(x.v, _MM_SHUFFLE(1, 1, 0, 0));
  high.v = _mm256_permute4x64_pd(x.v, _MM_SHUFFLE(3, 3, 2, 2));
}

// Comparisons, with C++'s meaning for NaN: only Unequal and NotGreaterEqual hold for it.
QUELMORA_AVX2 inline Mask Less(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_LT_OQ)};
}
QUELMORA_AVX2 inline Mask Greater(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GT_OQ)};
}
QUELMORA_AVX2 inline Mask GreaterEqual(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_GE_OQ)};
}
QUELMORA_AVX2 inline Mask NotGreaterEqual(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_NGE_UQ)};
}
QUELMORA_AVX2 inline Mask Equal(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_EQ_OQ)};
}
QUELMORA_AVX2 inline Mask Unequal(Doubles a, Doubles b) {
  return {_mm256_cmp_pd(a.v, b.v, _CMP_NEQ_UQ)};
}
// a[i] >= b[i] for the kLanes floats at a and at b: the comparison of their doubles, made
// on the floats themselves.
QUELMORA_AVX2 inline Mask GreaterEqualAt(const float* a, const float* b) {
  const __m128 lanes = _mm_cmpge_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
  return {_mm256_castsi256_pd(_mm256_cvtepi32_epi64(_mm_castps_si128(lanes)))};
}
// whenSet where m is set, else whenClear.
QUELMORA_AVX2 inline Doubles Select(Mask m, Doubles whenClear, Doubles whenSet) {
  return {_mm256_blendv_pd(whenClear.v, whenSet.v, m.v)};
}
// x where m is set, else +0.
QUELMORA_AVX2 inline Doubles KeepWhere(Mask m, Doubles x) {
  return {_mm256_and_pd(m.v, x.v)};
}

// ---- Mask
QUELMORA_AVX2 inline Mask AllLanes() {
  return {_mm256_castsi256_pd(_mm256_set1_epi64x(-1))};
}
QUELMORA_AVX2 inline Mask NoLanes() {
  return {_mm256_setzero_pd()};
}
// Lanes 0 .. n - 1.
QUELMORA_AVX2 inline Mask FirstLanes(int n) {
  const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
  return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(n), lane))};
}
QUELMORA_AVX2 inline Mask operator&(Mask a, Mask b) {
  return {_mm256_and_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Mask operator|(Mask a, Mask b) {
  return {_mm256_or_pd(a.v, b.v)};
}
QUELMORA_AVX2 inline Mask operator~(Mask a) {
  return {_mm256_xor_pd(a.v, AllLanes().v)};
}
// a and not b.
QUELMORA_AVX2 inline Mask AndNot(Mask a, Mask b) {
  return {_mm256_andnot_pd(b.v, a.v)};
}
// Lane i at bit i.
QUELMORA_AVX2 inline uint32_t Bits(Mask m) {
  return uint32_t(_mm256_movemask_pd(m.v));
}
QUELMORA_AVX2 inline bool Any(Mask m) {
  return Bits(m) != 0;
}

// ---- Counters
QUELMORA_AVX2 inline Counters SetCounters(int32_t x) {
  return {_mm256_set1_epi64x(x)};
}
QUELMORA_AVX2 inline Counters LoadCounters(const int32_t* p) {
  return {_mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
}
QUELMORA_AVX2 inline void StoreCounters(int32_t* p, Counters x) {
  const __m256i low = _mm256_permutevar8x32_epi32(x.v, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(low));
}
// first, first + 1, ...: the bin numbers of a vector.
QUELMORA_AVX2 inline Counters CountFrom(int32_t first) {
  return {_mm256_add_epi64(_mm256_set1_epi64x(first), _mm256_setr_epi64x(0, 1, 2, 3))};
}
QUELMORA_AVX2 inline Mask Greater(Counters a, Counters b) {
  return {_mm256_castsi256_pd(_mm256_cmpgt_epi64(a.v, b.v))};
}
QUELMORA_AVX2 inline Mask Equal(Counters a, Counters b) {
  return {_mm256_castsi256_pd(_mm256_cmpeq_epi64(a.v, b.v))};
}
QUELMORA_AVX2 inline Counters Select(Mask m, Counters whenClear, Counters whenSet) {
  return {_mm256_castpd_si256(
      _mm256_blendv_pd(_mm256_castsi256_pd(whenClear.v), _mm256_castsi256_pd(whenSet.v), m.v))};
}
QUELMORA_AVX2 inline Counters KeepWhere(Mask m, Counters x) {
  return {_mm256_and_si256(_mm256_castpd_si256(m.v), x.v)};
}
// Counts up the lanes in m that are not yet at the largest int32.
QUELMORA_AVX2 inline Counters SaturatingIncrement(Counters count, Mask m) {
  const __m256i atLargest =
      _mm256_cmpeq_epi64(count.v, _mm256_set1_epi64x(std::numeric_limits<int32_t>::max()));
  const __m256i step = _mm256_and_si256(_mm256_andnot_si256(atLargest, _mm256_castpd_si256(m.v)),
                                        _mm256_set1_epi64x(1));
  return {_mm256_add_epi64(count.v, step)};
}

// Copies the floats in m's lanes from `from` to `to`, bits unchanged; nothing else is read or
// written.
QUELMORA_AVX2 inline void MoveFloatsWhere(Mask m, const float* from, float* to) {
  const __m256 lanes = _mm256_castpd_ps(m.v);
  const __m128i narrow = _mm_castps_si128(_mm_shuffle_ps(
      _mm256_castps256_ps128(lanes), _mm256_extractf128_ps(lanes, 1), _MM_SHUFFLE(2, 0, 2, 0)));
  _mm_maskstore_ps(to, narrow, _mm_maskload_ps(from, narrow));
}

// ---- Floats
QUELMORA_AVX2 inline Floats SetFloats(float x) {
  return {_mm256_set1_ps(x)};
}
QUELMORA_AVX2 inline Floats ZeroFloats() {
  return {_mm256_setzero_ps()};
}
QUELMORA_AVX2 inline Floats LoadFloatLanes(const float* p) {
  return {_mm256_loadu_ps(p)};
}
QUELMORA_AVX2 inline void StoreFloatLanes(float* p, Floats x) {
  _mm256_storeu_ps(p, x.v);
}
QUELMORA_AVX2 inline __m256i FirstFloatLanes(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
// The first n floats (n < kFloatLanes), +0 in the others; nothing past them is read.
QUELMORA_AVX2 inline Floats LoadFirstFloats(const float* p, int n) {
  return {_mm256_maskload_ps(p, FirstFloatLanes(n))};
}
QUELMORA_AVX2 inline void StoreFirstFloats(float* p, int n, Floats x) {
  _mm256_maskstore_ps(p, FirstFloatLanes(n), x.v);
}
QUELMORA_AVX2 inline Floats operator+(Floats a, Floats b) {
  return {_mm256_add_ps(a.v, b.v)};
}
QUELMORA_AVX2 inline Floats operator/(Floats a, Floats b) {
  return {_mm256_div_ps(a.v, b.v)};
}

// ---- Words
QUELMORA_AVX2 inline Words LoadWords(const int16_t* p) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
QUELMORA_AVX2 inline void StoreWords(int16_t* p, Words x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x.v);
}
QUELMORA_AVX2 inline Words ZeroWords() {
  return {_mm256_setzero_si256()};
}
// Lane by lane, keeping the low 16 bits.
QUELMORA_AVX2 inline Words AddWrapped(Words a, Words b) {
  return {_mm256_add_epi16(a.v, b.v)};
}
// samples[0 .. kWordLanes - 1] times scale, truncated to int32 and kept to their low 16 bits.
QUELMORA_AVX2 inline Words TruncatedWords(const double* samples, Doubles scale) {
  const auto truncate = [&](int at) QUELMORA_AVX2 {
    return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_loadu_pd(samples + at), scale.v));
  };
  const __m128i lowBits = _mm_set1_epi32(0xffff);
  // Each value is in 0..65535 after the mask, so the saturating pack keeps it as is.
  const auto wrap = [&](__m128i low, __m128i high) QUELMORA_AVX2 {
    return _mm_packus_epi32(_mm_and_si128(low, lowBits), _mm_and_si128(high, lowBits));
  };
  return {_mm256_setr_m128i(wrap(truncate(0), truncate(kLanes)),
                            wrap(truncate(2 * kLanes), truncate(3 * kLanes)))};
}

}  // namespace
}  // namespace quelmora::lanes_avx2
