// SPDX-License-Identifier: GPL-3.0-or-later
// The level's integer loops eight samples a register. Integer sums are exact in any order, so
// these give the plain loops' results.
#include <emmintrin.h>

#include <algorithm>

#include "detect/frame_source.h"
#include "detect/x86/frame_level_x86.h"

namespace quelmora {
namespace {

// A block of 4096 samples leaves each 32-bit lane at most 1024 * 32768 in size.
int64_t SumOf(const int16_t* samples, size_t count) {
  int64_t sum = 0;
  size_t i = 0;
  const __m128i ones = _mm_set1_epi16(1);
  while (count - i >= 8) {
    const size_t end = i + std::min<size_t>((count - i) & ~size_t{7}, 4096);
    __m128i lanes = _mm_setzero_si128();
    for (; i < end; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
      lanes = _mm_add_epi32(lanes, _mm_madd_epi16(v, ones));
    }
    alignas(16) int32_t parts[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
    sum += int64_t{parts[0]} + parts[1] + parts[2] + parts[3];
  }
  for (; i < count; ++i)
    sum += samples[i];
  return sum;
}

// A pair of squares is at most 2^31: it fits a 32-bit lane read as unsigned.
int64_t FrameEnergy(const int16_t* frame) {
  static_assert(kFrameLength % 8 == 0);
  __m128i lanes = _mm_setzero_si128();
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < kFrameLength; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
    const __m128i pairs = _mm_madd_epi16(v, v);
    lanes = _mm_add_epi64(lanes, _mm_unpacklo_epi32(pairs, zero));
    lanes = _mm_add_epi64(lanes, _mm_unpackhi_epi32(pairs, zero));
  }
  alignas(16) uint64_t parts[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(parts), lanes);
  return static_cast<int64_t>(parts[0] + parts[1]);
}

void SubtractWrapped(int16_t* samples, size_t count, int32_t value) {
  const int16_t low = Wrap16(value);
  size_t i = 0;
  const __m128i subtrahend = _mm_set1_epi16(low);
  for (; i + 8 <= count; i += 8) {
    auto* at = reinterpret_cast<__m128i*>(samples + i);
    _mm_storeu_si128(at, _mm_sub_epi16(_mm_loadu_si128(at), subtrahend));
  }
  for (; i < count; ++i)
    samples[i] = Wrap16(int32_t{samples[i]} - low);
}

}  // namespace

const FrameLevelKernels kFrameLevelKernelsSse2 = {Isa::kSse2, SumOf, FrameEnergy, SubtractWrapped};

}  // namespace quelmora
