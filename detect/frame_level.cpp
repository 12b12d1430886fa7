// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/frame_level.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "detect/frame_source.h"

namespace quelmora {
namespace {

constexpr float kFrameMeanFactor = 1.0f / kFrameLength;
static_assert(kFrameMeanFactor == 0.00625f);
constexpr float kLevelDecay = 0.9f;

// Integer sums are exact in any order, so eight samples per register give the plain loop's
// results. A block of 4096 samples leaves each 32-bit lane at most 1024 * 32768 in size.
int64_t SumOf(const int16_t* samples, size_t count) {
  int64_t sum = 0;
  size_t i = 0;
#if defined(__SSE2__)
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
#endif
  for (; i < count; ++i)
    sum += samples[i];
  return sum;
}

// A pair of squares is at most 2^31: it fits a 32-bit lane read as unsigned.
int64_t FrameEnergy(const int16_t* frame) {
#if defined(__SSE2__)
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
#else
  int64_t energy = 0;
  for (int i = 0; i < kFrameLength; ++i)
    energy += int64_t{frame[i]} * frame[i];
  return energy;
#endif
}

// The low 16 bits of a difference depend only on the low 16 bits of its terms.
void SubtractWrapped(int16_t* samples, size_t count, int32_t value) {
  const int16_t low = Wrap16(value);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i subtrahend = _mm_set1_epi16(low);
  for (; i + 8 <= count; i += 8) {
    auto* at = reinterpret_cast<__m128i*>(samples + i);
    _mm_storeu_si128(at, _mm_sub_epi16(_mm_loadu_si128(at), subtrahend));
  }
#endif
  for (; i < count; ++i)
    samples[i] = Wrap16(int32_t{samples[i]} - low);
}

}  // namespace

int32_t TruncatedMean(int64_t sum, float factor) {
  const float product = static_cast<float>(double(sum) * double(factor));
  return static_cast<int32_t>(product);
}

void RemoveTruncatedMean(std::span<int16_t> samples, float factor) {
  const int32_t mean = TruncatedMean(SumOf(samples.data(), samples.size()), factor);
  SubtractWrapped(samples.data(), samples.size(), mean);
}

float NextLevel(float previous, int16_t* cleanedFrame) {
  RemoveTruncatedMean(std::span<int16_t>(cleanedFrame, kFrameLength), kFrameMeanFactor);
  const int64_t energy = FrameEnergy(cleanedFrame);
  return static_cast<float>(std::log10(double(energy) * double(kFrameMeanFactor) + 1.0) +
                            double(kLevelDecay) * double(previous));
}

}  // namespace quelmora
