// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The lane type for AVX-512F: eight doubles a vector, with the same names and meanings as
// lanes_avx2.h's. Masks are mask registers; Counters hold their eight int32 in the low half
// of a vector, so their masks are the doubles' masks. Conversions and moves use their masked
// forms with every lane set: the same instructions, but GCC's unmasked forms start from an
// undefined register it then warns about.
#include <immintrin.h>

#include <cstdint>
#include <limits>

// Wraps 512-bit intrinsics in small value types so that a kernel can load, compute, compare and
// store without naming an instruction. Floats and 16-bit samples widen to Doubles on loading,
// comparisons yield one bit per lane, and those bits steer selection, counting and partial moves
// before results are narrowed again on storing. The functions share no state and do not test the
// processor, so code built on them must run only where AVX-512F is present.
#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora::lanes_avx512 {
namespace {

constexpr int kLanes = 8;
constexpr int kFloatLanes = 2 * kLanes;
// Words stay in a 256-bit vector because AVX-512F has no 16-bit arithmetic on 512-bit ones;
// sixteen of them therefore match two vectors of Doubles.
constexpr int kWordLanes = 16;
constexpr uint32_t kAllBits = (1u << kLanes) - 1;
constexpr __mmask8 kAll = 0xFF;

struct Doubles {
  __m512d v;
};
struct Mask {
  __mmask8 v;
};
struct Counters {
  __m512i v;  // lanes 0 .. 7; the others are never looked at
};
struct Floats {
  __m512 v;
};
struct Words {
  __m256i v;
};

// ---- Doubles
QUELMORA_AVX512 inline Doubles Set(double x) {
  return {_mm512_set1_pd(x)};
}
QUELMORA_AVX512 inline Doubles Zero() {
  return {_mm512_setzero_pd()};
}
QUELMORA_AVX512 inline Doubles Load(const double* p) {
  return {_mm512_loadu_pd(p)};
}
// p must be 64-byte aligned, or the load faults; the 32 bytes that suffice for AVX2 are not enough
// here. StoreAligned has the same rule.
QUELMORA_AVX512 inline Doubles LoadAligned(const double* p) {
  return {_mm512_load_pd(p)};
}
QUELMORA_AVX512 inline void Store(double* p, Doubles x) {
  _mm512_storeu_pd(p, x.v);
}
QUELMORA_AVX512 inline void StoreAligned(double* p, Doubles x) {
  _mm512_store_pd(p, x.v);
}
QUELMORA_AVX512 inline Doubles LoadFloats(const float* p) {
  return {_mm512_maskz_cvtps_pd(kAll, _mm256_loadu_ps(p))};
}
QUELMORA_AVX512 inline void StoreFloats(float* p, Doubles x) {
  _mm256_storeu_ps(p, _mm512_maskz_cvtpd_ps(kAll, x.v));
}
QUELMORA_AVX512 inline Doubles ToFloat(Doubles x) {
  return {_mm512_maskz_cvtps_pd(kAll, _mm512_maskz_cvtpd_ps(kAll, x.v))};
}
// Reads exactly eight samples (16 bytes), sign-extends them to int32 and converts; every int16 is
// exact in double.
QUELMORA_AVX512 inline Doubles LoadSamples(const int16_t* p) {
  const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return {_mm512_maskz_cvtepi32_pd(kAll, _mm256_cvtepi16_epi32(samples))};
}

QUELMORA_AVX512 inline Doubles operator+(Doubles a, Doubles b) {
  return {_mm512_add_pd(a.v, b.v)};
}
QUELMORA_AVX512 inline Doubles operator-(Doubles a, Doubles b) {
  return {_mm512_sub_pd(a.v, b.v)};
}
QUELMORA_AVX512 inline Doubles operator*(Doubles a, Doubles b) {
  return {_mm512_mul_pd(a.v, b.v)};
}
QUELMORA_AVX512 inline Doubles operator/(Doubles a, Doubles b) {
  return {_mm512_div_pd(a.v, b.v)};
}
// The fused form is part of AVX-512F itself, so no separate FMA target is needed. The result
// matches a separate multiply and add only while a * b is exact.
QUELMORA_AVX512 inline Doubles MulAdd(Doubles a, Doubles b, Doubles c) {
  return {_mm512_fmadd_pd(a.v, b.v, c.v)};
}
// Operand order matters: b is returned where either lane is NaN and also where both are zeros, so
// swapping the arguments can change the bits.
QUELMORA_AVX512 inline Doubles Max(Doubles a, Doubles b) {
  return {_mm512_maskz_max_pd(kAll, a.v, b.v)};
}
QUELMORA_AVX512 inline Doubles Abs(Doubles x) {
  return {_mm512_abs_pd(x.v)};
}
// Indices 0..7 pick from lowSquares and 8..15 from highSquares, and _mm512_set_epi64 lists the
// highest lane first. Lane 0 thus adds elements 0 and 1 of low, and lane 4 elements 0 and 1 of
// high: a first pair (3, 4) in low gives 9 + 16 = 25 in lane 0.
QUELMORA_AVX512 inline Doubles PairPowers(Doubles low, Doubles high) {
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  const __m512d lowSquares = _mm512_mul_pd(low.v, low.v);
  const __m512d highSquares = _mm512_mul_pd(high.v, high.v);
  return {_mm512_add_pd(_mm512_permutex2var_pd(lowSquares, even, highSquares),
                        _mm512_permutex2var_pd(lowSquares, odd, highSquares))};
}
// Spreads one factor per complex value over its (re, im) pair, in the lane order PairPowers reads:
// lane 3 of x lands in lanes 6 and 7 of low, lane 4 in lanes 0 and 1 of high.
QUELMORA_AVX512 inline void Twice(Doubles x, Doubles& low, Doubles& high) {
  low.v = _mm512_maskz_permutexvar_pd(kAll, _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3), x.v);
  high.v = _mm512_maskz_permutexvar_pd(kAll, _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7), x.v);
}

QUELMORA_AVX512 inline Mask Less(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_LT_OQ)};
}
QUELMORA_AVX512 inline Mask Greater(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GT_OQ)};
}
QUELMORA_AVX512 inline Mask GreaterEqual(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_GE_OQ)};
}
// Differs from Less for NaN only: this is !(a >= b), so an unordered lane is set here and clear
// there.
QUELMORA_AVX512 inline Mask NotGreaterEqual(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_NGE_UQ)};
}
QUELMORA_AVX512 inline Mask Equal(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_EQ_OQ)};
}
QUELMORA_AVX512 inline Mask Unequal(Doubles a, Doubles b) {
  return {_mm512_cmp_pd_mask(a.v, b.v, _CMP_NEQ_UQ)};
}
// Comparing 256-bit vectors into a mask register would need AVX-512VL, so the floats sit in the
// low half of a 512-bit one. The masked loads touch only eight floats at each pointer, and kAll
// keeps the zeroed upper lanes, which would compare as equal, out of the result.
QUELMORA_AVX512 inline Mask GreaterEqualAt(const float* a, const float* b) {
  return {__mmask8(_mm512_mask_cmp_ps_mask(kAll, _mm512_maskz_loadu_ps(kAll, a),
                                           _mm512_maskz_loadu_ps(kAll, b), _CMP_GE_OQ))};
}
QUELMORA_AVX512 inline Doubles Select(Mask m, Doubles whenClear, Doubles whenSet) {
  return {_mm512_mask_blend_pd(m.v, whenClear.v, whenSet.v)};
}
QUELMORA_AVX512 inline Doubles KeepWhere(Mask m, Doubles x) {
  return {_mm512_maskz_mov_pd(m.v, x.v)};
}

// ---- Mask
QUELMORA_AVX512 inline Mask AllLanes() {
  return {kAll};
}
QUELMORA_AVX512 inline Mask NoLanes() {
  return {0};
}
// n = 3 gives 0b111, n = 0 no lane and n = 8 all of them (0x100 - 1 = 0xFF). n must not be
// negative, since the shift is then undefined.
QUELMORA_AVX512 inline Mask FirstLanes(int n) {
  return {__mmask8((1u << n) - 1u)};
}
QUELMORA_AVX512 inline Mask operator&(Mask a, Mask b) {
  return {__mmask8(a.v & b.v)};
}
QUELMORA_AVX512 inline Mask operator|(Mask a, Mask b) {
  return {__mmask8(a.v | b.v)};
}
// ~ works on a promoted int, so the cast is what drops the bits above lane 7: 0x0F becomes 0xF0.
QUELMORA_AVX512 inline Mask operator~(Mask a) {
  return {__mmask8(~a.v)};
}
QUELMORA_AVX512 inline Mask AndNot(Mask a, Mask b) {
  return {__mmask8(a.v & ~b.v)};
}
QUELMORA_AVX512 inline uint32_t Bits(Mask m) {
  return m.v;
}
QUELMORA_AVX512 inline bool Any(Mask m) {
  return m.v != 0;
}

// ---- Counters
QUELMORA_AVX512 inline Counters SetCounters(int32_t x) {
  return {_mm512_set1_epi32(x)};
}
// The mask limits the access to eight int32, so p may point at the last eight of an array; the
// upper lanes become zero.
QUELMORA_AVX512 inline Counters LoadCounters(const int32_t* p) {
  return {_mm512_maskz_loadu_epi32(kAll, p)};
}
QUELMORA_AVX512 inline void StoreCounters(int32_t* p, Counters x) {
  _mm512_mask_storeu_epi32(p, kAll, x.v);
}
// CountFrom(9) holds 9..16 in lanes 0..7. The zeros only fill the unused upper half.
QUELMORA_AVX512 inline Counters CountFrom(int32_t first) {
  return {_mm512_add_epi32(_mm512_set1_epi32(first),
                           _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0))};
}
QUELMORA_AVX512 inline Mask Greater(Counters a, Counters b) {
  return {__mmask8(_mm512_mask_cmpgt_epi32_mask(kAll, a.v, b.v))};
}
QUELMORA_AVX512 inline Mask Equal(Counters a, Counters b) {
  return {__mmask8(_mm512_mask_cmpeq_epi32_mask(kAll, a.v, b.v))};
}
// m's eight bits widen with zeros, so the unused upper lanes come from whenClear.
QUELMORA_AVX512 inline Counters Select(Mask m, Counters whenClear, Counters whenSet) {
  return {_mm512_mask_blend_epi32(m.v, whenClear.v, whenSet.v)};
}
QUELMORA_AVX512 inline Counters KeepWhere(Mask m, Counters x) {
  return {_mm512_maskz_mov_epi32(m.v, x.v)};
}
QUELMORA_AVX512 inline Counters SaturatingIncrement(Counters count, Mask m) {
  const __m512i largest = _mm512_set1_epi32(std::numeric_limits<int32_t>::max());
  // Compares only the lanes in m, so a bit survives where the lane is to be counted and is still
  // below the limit.
  const __mmask16 room = _mm512_mask_cmpneq_epi32_mask(m.v, count.v, largest);
  // Lanes without room pass through from count: with its bit in m set, 4 becomes 5 while
  // 2147483647 stays.
  return {_mm512_mask_add_epi32(count.v, room, count.v, _mm512_set1_epi32(1))};
}

// Masked-off elements are neither read nor written and cannot fault, so from and to need to be
// valid only at the lanes in m.
QUELMORA_AVX512 inline void MoveFloatsWhere(Mask m, const float* from, float* to) {
  _mm512_mask_storeu_ps(to, m.v, _mm512_maskz_loadu_ps(m.v, from));
}

// ---- Floats
QUELMORA_AVX512 inline Floats SetFloats(float x) {
  return {_mm512_set1_ps(x)};
}
QUELMORA_AVX512 inline Floats ZeroFloats() {
  return {_mm512_setzero_ps()};
}
QUELMORA_AVX512 inline Floats LoadFloatLanes(const float* p) {
  return {_mm512_loadu_ps(p)};
}
QUELMORA_AVX512 inline void StoreFloatLanes(float* p, Floats x) {
  _mm512_storeu_ps(p, x.v);
}
// n = 5 gives the mask 0x1F, so five floats are read and eleven lanes are +0; n = 0 reads nothing.
QUELMORA_AVX512 inline Floats LoadFirstFloats(const float* p, int n) {
  return {_mm512_maskz_loadu_ps(__mmask16((1u << n) - 1u), p)};
}
QUELMORA_AVX512 inline void StoreFirstFloats(float* p, int n, Floats x) {
  _mm512_mask_storeu_ps(p, __mmask16((1u << n) - 1u), x.v);
}
QUELMORA_AVX512 inline Floats operator+(Floats a, Floats b) {
  return {_mm512_add_ps(a.v, b.v)};
}
QUELMORA_AVX512 inline Floats operator/(Floats a, Floats b) {
  return {_mm512_div_ps(a.v, b.v)};
}

// ---- Words
QUELMORA_AVX512 inline Words LoadWords(const int16_t* p) {
  return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
QUELMORA_AVX512 inline void StoreWords(int16_t* p, Words x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x.v);
}
QUELMORA_AVX512 inline Words ZeroWords() {
  return {_mm256_setzero_si256()};
}
QUELMORA_AVX512 inline Words AddWrapped(Words a, Words b) {
  return {_mm256_add_epi16(a.v, b.v)};
}
// Works in two halves of eight samples. A product that is NaN or outside int32 converts to
// 0x80000000, whose low 16 bits are 0.
QUELMORA_AVX512 inline Words TruncatedWords(const double* samples, Doubles scale) {
  const __m256i low =
      _mm512_maskz_cvttpd_epi32(kAll, _mm512_mul_pd(_mm512_loadu_pd(samples), scale.v));
  const __m256i high =
      _mm512_maskz_cvttpd_epi32(kAll, _mm512_mul_pd(_mm512_loadu_pd(samples + kLanes), scale.v));
  // The first eight values must stay in the lower half for the words to come out in sample order.
  const __m512i words = _mm512_maskz_inserti64x4(kAll, _mm512_castsi256_si512(low), high, 1);
  // This narrowing drops the high bits instead of saturating: 40000.7 truncates to 40000 and is
  // stored as -25536.
  return {_mm512_maskz_cvtepi32_epi16(0xffff, words)};
}

}  // namespace
}  // namespace quelmora::lanes_avx512
