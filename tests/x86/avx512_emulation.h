// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Plain C++ stand-ins for the AVX-512F intrinsics (and the few 128- and 256-bit ones beside
// them) that lanes_avx512.h uses, with the instructions' own meanings: lane i at the lowest
// address and at mask bit i; a maskz form gives +0 bits in the lanes its mask clears; a masked
// load or store reads or writes only the lanes its mask sets; blend(k, a, b) takes b where k is
// set; comparisons follow their predicate's ordered or unordered rule; max returns its second
// operand when either is NaN or both are zero; the truncating conversion gives 0x80000000 for
// NaN and out-of-range values; the narrowing move keeps the low 16 bits. The bits a cast leaves
// undefined are filled with a pattern, so a kernel that looked at them would show it. An
// aligned access that is not aligned stops the test, as the instruction would fault.
//
// Compiled in place of <immintrin.h> (see emulated_intrinsics/immintrin.h), so the AVX-512
// lanes and kernels run unchanged on a processor without AVX-512. Arithmetic is the host's
// IEEE double and float arithmetic, each lane one operation, never contracted.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

using __mmask8 = unsigned char;
using __mmask16 = unsigned short;

// A vector of `Bytes` bytes, read and written as lanes of any width.
template <int Bytes>
struct alignas(Bytes) EmulatedVector {
  unsigned char bytes[Bytes];

  template <typename T>
  T Lane(int i) const {
    T value;
    std::memcpy(&value, bytes + i * int(sizeof(T)), sizeof(T));
    return value;
  }
  template <typename T>
  void SetLane(int i, T value) {
    std::memcpy(bytes + i * int(sizeof(T)), &value, sizeof(T));
  }
};

struct __m128i : EmulatedVector<16> {};
struct __m256i : EmulatedVector<32> {};
struct __m256 : EmulatedVector<32> {};
struct __m512i : EmulatedVector<64> {};
struct __m512d : EmulatedVector<64> {};
struct __m512 : EmulatedVector<64> {};

// The comparison predicates, with their encodings.
#define _CMP_EQ_OQ 0x00
#define _CMP_LT_OS 0x01
#define _CMP_LE_OS 0x02
#define _CMP_UNORD_Q 0x03
#define _CMP_NEQ_UQ 0x04
#define _CMP_NLT_US 0x05
#define _CMP_NLE_US 0x06
#define _CMP_ORD_Q 0x07
#define _CMP_EQ_UQ 0x08
#define _CMP_NGE_US 0x09
#define _CMP_NGT_US 0x0a
#define _CMP_FALSE_OQ 0x0b
#define _CMP_NEQ_OQ 0x0c
#define _CMP_GE_OS 0x0d
#define _CMP_GT_OS 0x0e
#define _CMP_TRUE_UQ 0x0f
#define _CMP_EQ_OS 0x10
#define _CMP_LT_OQ 0x11
#define _CMP_LE_OQ 0x12
#define _CMP_UNORD_S 0x13
#define _CMP_NEQ_US 0x14
#define _CMP_NLT_UQ 0x15
#define _CMP_NLE_UQ 0x16
#define _CMP_ORD_S 0x17
#define _CMP_EQ_US 0x18
#define _CMP_NGE_UQ 0x19
#define _CMP_NGT_UQ 0x1a
#define _CMP_FALSE_OS 0x1b
#define _CMP_NEQ_OS 0x1c
#define _CMP_GE_OQ 0x1d
#define _CMP_GT_OQ 0x1e
#define _CMP_TRUE_US 0x1f

namespace quelmora::avx512_emulation {

// The bits a cast's undefined upper part holds here.
constexpr unsigned char kUndefinedByte = 0xA5;

template <typename V>
V Filled(unsigned char byte) {
  V v;
  std::memset(v.bytes, byte, sizeof v.bytes);
  return v;
}

inline bool MaskBit(unsigned k, int i) {
  return ((k >> i) & 1u) != 0;
}

inline void RequireAligned(const void* p, std::size_t alignment, const char* name) {
  if (reinterpret_cast<std::uintptr_t>(p) % alignment != 0) {
    std::fputs(name, stderr);
    std::fputs(": an address not aligned to the vector's size\n", stderr);
    std::abort();
  }
}

// The result of predicate `predicate` (0 .. 31) for a and b; bit 4 only chooses whether a quiet
// NaN signals, which changes no result.
template <typename T>
bool Compare(T a, T b, int predicate) {
  const bool unordered = std::isnan(a) || std::isnan(b);
  switch (predicate & 0x0f) {
    case 0x00:  // EQ, ordered
      return !unordered && a == b;
    case 0x01:  // LT
      return !unordered && a < b;
    case 0x02:  // LE
      return !unordered && a <= b;
    case 0x03:  // UNORD
      return unordered;
    case 0x04:  // NEQ, unordered
      return unordered || a != b;
    case 0x05:  // NLT
      return unordered || !(a < b);
    case 0x06:  // NLE
      return unordered || !(a <= b);
    case 0x07:  // ORD
      return !unordered;
    case 0x08:  // EQ, unordered
      return unordered || a == b;
    case 0x09:  // NGE
      return unordered || !(a >= b);
    case 0x0a:  // NGT
      return unordered || !(a > b);
    case 0x0b:  // FALSE
      return false;
    case 0x0c:  // NEQ, ordered
      return !unordered && a != b;
    case 0x0d:  // GE
      return !unordered && a >= b;
    case 0x0e:  // GT
      return !unordered && a > b;
    default:  // TRUE
      return true;
  }
}

// The truncating conversion to int32: the "integer indefinite" 0x80000000 for NaN and for
// values whose truncation is out of range.
inline int32_t Truncate(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

}  // namespace quelmora::avx512_emulation

// ---- 128- and 256-bit
inline __m128i _mm_loadu_si128(const __m128i* p) {
  __m128i r;
  std::memcpy(r.bytes, static_cast<const void*>(p), sizeof r.bytes);
  return r;
}
inline __m256i _mm256_loadu_si256(const __m256i* p) {
  __m256i r;
  std::memcpy(r.bytes, static_cast<const void*>(p), sizeof r.bytes);
  return r;
}
inline void _mm256_storeu_si256(__m256i* p, __m256i a) {
  std::memcpy(static_cast<void*>(p), a.bytes, sizeof a.bytes);
}
inline __m256i _mm256_setzero_si256() {
  return quelmora::avx512_emulation::Filled<__m256i>(0);
}
inline __m256i _mm256_add_epi16(__m256i a, __m256i b) {
  __m256i r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<uint16_t>(i, uint16_t(a.Lane<uint16_t>(i) + b.Lane<uint16_t>(i)));
  return r;
}
// Sign-extends the eight int16 of a.
inline __m256i _mm256_cvtepi16_epi32(__m128i a) {
  __m256i r;
  for (int i = 0; i < 8; ++i)
    r.SetLane<int32_t>(i, a.Lane<int16_t>(i));
  return r;
}
inline __m256 _mm256_loadu_ps(const float* p) {
  __m256 r;
  std::memcpy(r.bytes, p, sizeof r.bytes);
  return r;
}
inline void _mm256_storeu_ps(float* p, __m256 a) {
  std::memcpy(p, a.bytes, sizeof a.bytes);
}

// ---- Setting
inline __m512d _mm512_set1_pd(double x) {
  __m512d r;
  for (int i = 0; i < 8; ++i)
    r.SetLane<double>(i, x);
  return r;
}
inline __m512d _mm512_setzero_pd() {
  return quelmora::avx512_emulation::Filled<__m512d>(0);
}
inline __m512 _mm512_set1_ps(float x) {
  __m512 r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<float>(i, x);
  return r;
}
inline __m512 _mm512_setzero_ps() {
  return quelmora::avx512_emulation::Filled<__m512>(0);
}
inline __m512i _mm512_set1_epi32(int x) {
  __m512i r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<int32_t>(i, x);
  return r;
}
// The first argument is the highest lane.
inline __m512i _mm512_set_epi64(long long e7, long long e6, long long e5, long long e4,
                                long long e3, long long e2, long long e1, long long e0) {
  const long long lanes[8] = {e0, e1, e2, e3, e4, e5, e6, e7};
  __m512i r;
  std::memcpy(r.bytes, lanes, sizeof lanes);
  return r;
}
// The first argument is lane 0.
inline __m512i _mm512_setr_epi64(long long e0, long long e1, long long e2, long long e3,
                                 long long e4, long long e5, long long e6, long long e7) {
  return _mm512_set_epi64(e7, e6, e5, e4, e3, e2, e1, e0);
}
inline __m512i _mm512_setr_epi32(int e0, int e1, int e2, int e3, int e4, int e5, int e6, int e7,
                                 int e8, int e9, int e10, int e11, int e12, int e13, int e14,
                                 int e15) {
  const int lanes[16] = {e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15};
  __m512i r;
  std::memcpy(r.bytes, lanes, sizeof lanes);
  return r;
}

// ---- Loads and stores
inline __m512d _mm512_loadu_pd(const void* p) {
  __m512d r;
  std::memcpy(r.bytes, p, sizeof r.bytes);
  return r;
}
inline __m512d _mm512_load_pd(const void* p) {
  quelmora::avx512_emulation::RequireAligned(p, 64, "_mm512_load_pd");
  return _mm512_loadu_pd(p);
}
inline void _mm512_storeu_pd(void* p, __m512d a) {
  std::memcpy(p, a.bytes, sizeof a.bytes);
}
inline void _mm512_store_pd(void* p, __m512d a) {
  quelmora::avx512_emulation::RequireAligned(p, 64, "_mm512_store_pd");
  _mm512_storeu_pd(p, a);
}
inline __m512 _mm512_loadu_ps(const void* p) {
  __m512 r;
  std::memcpy(r.bytes, p, sizeof r.bytes);
  return r;
}
inline void _mm512_storeu_ps(void* p, __m512 a) {
  std::memcpy(p, a.bytes, sizeof a.bytes);
}
// Lane i from p[i] where k is set, +0 elsewhere; nothing is read for a clear lane.
inline __m512 _mm512_maskz_loadu_ps(__mmask16 k, const void* p) {
  __m512 r = _mm512_setzero_ps();
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      std::memcpy(r.bytes + 4 * i, static_cast<const unsigned char*>(p) + 4 * i, 4);
  }
  return r;
}
inline __m512i _mm512_maskz_loadu_epi32(__mmask16 k, const void* p) {
  __m512i r = quelmora::avx512_emulation::Filled<__m512i>(0);
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      std::memcpy(r.bytes + 4 * i, static_cast<const unsigned char*>(p) + 4 * i, 4);
  }
  return r;
}
// Writes lane i to p[i] where k is set; nothing else is written.
inline void _mm512_mask_storeu_ps(void* p, __mmask16 k, __m512 a) {
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      std::memcpy(static_cast<unsigned char*>(p) + 4 * i, a.bytes + 4 * i, 4);
  }
}
inline void _mm512_mask_storeu_epi32(void* p, __mmask16 k, __m512i a) {
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      std::memcpy(static_cast<unsigned char*>(p) + 4 * i, a.bytes + 4 * i, 4);
  }
}

// ---- Double arithmetic
namespace quelmora::avx512_emulation {
template <typename F>
__m512d MapDoubles(F f) {
  __m512d r;
  for (int i = 0; i < 8; ++i)
    r.SetLane<double>(i, f(i));
  return r;
}
template <typename F>
__m512d MapDoublesMaskZ(__mmask8 k, F f) {
  __m512d r = _mm512_setzero_pd();
  for (int i = 0; i < 8; ++i) {
    if (MaskBit(k, i)) r.SetLane<double>(i, f(i));
  }
  return r;
}
}  // namespace quelmora::avx512_emulation

inline __m512d _mm512_add_pd(__m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles(
      [&](int i) { return a.Lane<double>(i) + b.Lane<double>(i); });
}
inline __m512d _mm512_sub_pd(__m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles(
      [&](int i) { return a.Lane<double>(i) - b.Lane<double>(i); });
}
inline __m512d _mm512_mul_pd(__m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles(
      [&](int i) { return a.Lane<double>(i) * b.Lane<double>(i); });
}
inline __m512d _mm512_div_pd(__m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles(
      [&](int i) { return a.Lane<double>(i) / b.Lane<double>(i); });
}
// a * b + c, rounded once.
inline __m512d _mm512_fmadd_pd(__m512d a, __m512d b, __m512d c) {
  return quelmora::avx512_emulation::MapDoubles(
      [&](int i) { return std::fma(a.Lane<double>(i), b.Lane<double>(i), c.Lane<double>(i)); });
}
// a > b ? a : b: the second operand when either is NaN, and when both are zeros of any sign.
inline __m512d _mm512_maskz_max_pd(__mmask8 k, __m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoublesMaskZ(k, [&](int i) {
    const double x = a.Lane<double>(i);
    const double y = b.Lane<double>(i);
    return x > y ? x : y;
  });
}
// The sign bit cleared, every other bit (a NaN's payload too) kept.
inline __m512d _mm512_abs_pd(__m512d a) {
  __m512d r;
  for (int i = 0; i < 8; ++i)
    r.SetLane<uint64_t>(i, a.Lane<uint64_t>(i) & 0x7FFFFFFFFFFFFFFFull);
  return r;
}
// Lane i from a (index bit 3 clear) or b (set), at the lane the index's bits 2:0 give.
inline __m512d _mm512_permutex2var_pd(__m512d a, __m512i idx, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles([&](int i) {
    const uint64_t index = idx.Lane<uint64_t>(i);
    const int from = int(index & 7u);
    return (index & 8u) != 0 ? b.Lane<double>(from) : a.Lane<double>(from);
  });
}
// Lane i from a at the lane the index's bits 2:0 give; +0 where k is clear.
inline __m512d _mm512_maskz_permutexvar_pd(__mmask8 k, __m512i idx, __m512d a) {
  return quelmora::avx512_emulation::MapDoublesMaskZ(
      k, [&](int i) { return a.Lane<double>(int(idx.Lane<uint64_t>(i) & 7u)); });
}
inline __mmask8 _mm512_cmp_pd_mask(__m512d a, __m512d b, int predicate) {
  unsigned bits = 0;
  for (int i = 0; i < 8; ++i) {
    if (quelmora::avx512_emulation::Compare(a.Lane<double>(i), b.Lane<double>(i), predicate))
      bits |= 1u << i;
  }
  return __mmask8(bits);
}
// a where k is clear, b where it is set.
inline __m512d _mm512_mask_blend_pd(__mmask8 k, __m512d a, __m512d b) {
  return quelmora::avx512_emulation::MapDoubles([&](int i) {
    return quelmora::avx512_emulation::MaskBit(k, i) ? b.Lane<double>(i) : a.Lane<double>(i);
  });
}
inline __m512d _mm512_maskz_mov_pd(__mmask8 k, __m512d a) {
  return quelmora::avx512_emulation::MapDoublesMaskZ(k, [&](int i) { return a.Lane<double>(i); });
}

// ---- Conversions
// Each float widened exactly.
inline __m512d _mm512_maskz_cvtps_pd(__mmask8 k, __m256 a) {
  return quelmora::avx512_emulation::MapDoublesMaskZ(
      k, [&](int i) { return double(a.Lane<float>(i)); });
}
// Each double rounded to float, to nearest even.
inline __m256 _mm512_maskz_cvtpd_ps(__mmask8 k, __m512d a) {
  __m256 r = quelmora::avx512_emulation::Filled<__m256>(0);
  for (int i = 0; i < 8; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      r.SetLane<float>(i, static_cast<float>(a.Lane<double>(i)));
  }
  return r;
}
inline __m512d _mm512_maskz_cvtepi32_pd(__mmask8 k, __m256i a) {
  return quelmora::avx512_emulation::MapDoublesMaskZ(
      k, [&](int i) { return double(a.Lane<int32_t>(i)); });
}
inline __m256i _mm512_maskz_cvttpd_epi32(__mmask8 k, __m512d a) {
  __m256i r = _mm256_setzero_si256();
  for (int i = 0; i < 8; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      r.SetLane<int32_t>(i, quelmora::avx512_emulation::Truncate(a.Lane<double>(i)));
  }
  return r;
}
// The low 16 bits of each int32 (truncation, not saturation).
inline __m256i _mm512_maskz_cvtepi32_epi16(__mmask16 k, __m512i a) {
  __m256i r = _mm256_setzero_si256();
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      r.SetLane<uint16_t>(i, uint16_t(a.Lane<uint32_t>(i) & 0xFFFFu));
  }
  return r;
}
// a in the low half; the upper half is undefined.
inline __m512i _mm512_castsi256_si512(__m256i a) {
  __m512i r =
      quelmora::avx512_emulation::Filled<__m512i>(quelmora::avx512_emulation::kUndefinedByte);
  std::memcpy(r.bytes, a.bytes, sizeof a.bytes);
  return r;
}
// a with its 256-bit half imm & 1 replaced by b; 64-bit lanes where k is clear are +0.
inline __m512i _mm512_maskz_inserti64x4(__mmask8 k, __m512i a, __m256i b, int imm) {
  __m512i r = a;
  std::memcpy(r.bytes + 32 * (imm & 1), b.bytes, sizeof b.bytes);
  for (int i = 0; i < 8; ++i) {
    if (!quelmora::avx512_emulation::MaskBit(k, i)) r.SetLane<uint64_t>(i, 0);
  }
  return r;
}

// ---- Int32 lanes
inline __m512i _mm512_add_epi32(__m512i a, __m512i b) {
  __m512i r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<uint32_t>(i, a.Lane<uint32_t>(i) + b.Lane<uint32_t>(i));
  return r;
}
// a + b where k is set, src elsewhere; wrapping.
inline __m512i _mm512_mask_add_epi32(__m512i src, __mmask16 k, __m512i a, __m512i b) {
  __m512i r = src;
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i))
      r.SetLane<uint32_t>(i, a.Lane<uint32_t>(i) + b.Lane<uint32_t>(i));
  }
  return r;
}
inline __m512i _mm512_mask_blend_epi32(__mmask16 k, __m512i a, __m512i b) {
  __m512i r = a;
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i)) r.SetLane<uint32_t>(i, b.Lane<uint32_t>(i));
  }
  return r;
}
inline __m512i _mm512_maskz_mov_epi32(__mmask16 k, __m512i a) {
  return _mm512_mask_blend_epi32(k, quelmora::avx512_emulation::Filled<__m512i>(0), a);
}

namespace quelmora::avx512_emulation {
template <typename F>
__mmask16 CompareInt32(__mmask16 k, __m512i a, __m512i b, F holds) {
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) {
    if (MaskBit(k, i) && holds(a.Lane<int32_t>(i), b.Lane<int32_t>(i))) bits |= 1u << i;
  }
  return __mmask16(bits);
}
}  // namespace quelmora::avx512_emulation

// Signed.
inline __mmask16 _mm512_mask_cmpgt_epi32_mask(__mmask16 k, __m512i a, __m512i b) {
  return quelmora::avx512_emulation::CompareInt32(k, a, b,
                                                  [](int32_t x, int32_t y) { return x > y; });
}
inline __mmask16 _mm512_mask_cmpeq_epi32_mask(__mmask16 k, __m512i a, __m512i b) {
  return quelmora::avx512_emulation::CompareInt32(k, a, b,
                                                  [](int32_t x, int32_t y) { return x == y; });
}
inline __mmask16 _mm512_mask_cmpneq_epi32_mask(__mmask16 k, __m512i a, __m512i b) {
  return quelmora::avx512_emulation::CompareInt32(k, a, b,
                                                  [](int32_t x, int32_t y) { return x != y; });
}

// ---- Float lanes
inline __m512 _mm512_add_ps(__m512 a, __m512 b) {
  __m512 r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<float>(i, a.Lane<float>(i) + b.Lane<float>(i));
  return r;
}
inline __m512 _mm512_div_ps(__m512 a, __m512 b) {
  __m512 r;
  for (int i = 0; i < 16; ++i)
    r.SetLane<float>(i, a.Lane<float>(i) / b.Lane<float>(i));
  return r;
}
inline __mmask16 _mm512_mask_cmp_ps_mask(__mmask16 k, __m512 a, __m512 b, int predicate) {
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) {
    if (quelmora::avx512_emulation::MaskBit(k, i) &&
        quelmora::avx512_emulation::Compare(a.Lane<float>(i), b.Lane<float>(i), predicate))
      bits |= 1u << i;
  }
  return __mmask16(bits);
}
