// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <cstdint>

#include "denoise/synthesis_simd.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

constexpr int kLanes = 8;
constexpr __mmask8 kAllLanes = 0xff;
constexpr int kBins = kSynthesisSize / 2;
static_assert(kBins % kLanes == 0 && kSynthesisSize % kOverlapBlock == 0);

// Conversions and permutes through their masked forms: the unmasked ones trip GCC's
// uninitialised-value warning inside its own header.
QUELMORA_AVX512 inline __m512d Widen(__m256 x) {
  return _mm512_maskz_cvtps_pd(kAllLanes, x);
}
QUELMORA_AVX512 inline __m256 Narrow(__m512d x) {
  return _mm512_maskz_cvtpd_ps(kAllLanes, x);
}

// Sixteen doubles truncated to int32, then wrapped to their low sixteen bits.
QUELMORA_AVX512 inline __m256i TruncateAndWrap(__m512d low, __m512d high) {
  const __m256i lowWords = _mm512_maskz_cvttpd_epi32(kAllLanes, low);
  const __m256i highWords = _mm512_maskz_cvttpd_epi32(kAllLanes, high);
  const __m512i words =
      _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(lowWords), highWords, 1);
  return _mm512_maskz_cvtepi32_epi16(0xffff, words);
}

}  // namespace

QUELMORA_AVX512 void ApplyGainAvx512(const float* gain, double* synthesis, float* clean,
                                     bool removeNoise) {
  // Bin l's gain goes to slots 2l - 1 and 2l: eight gains cover sixteen slots.
  const __m512i firstHalf = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i secondHalf = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  for (int l = 1; l <= kBins; l += kLanes) {
    const __m512d gains = Widen(_mm256_loadu_ps(gain + l));
    double* slots = synthesis + 2 * l - 1;
    float* cleanSlots = clean + 2 * l - 1;
    const __m512d low = _mm512_loadu_pd(slots);
    const __m512d high = _mm512_loadu_pd(slots + kLanes);
    const __m512d lowGains = _mm512_maskz_permutexvar_pd(kAllLanes, firstHalf, gains);
    const __m512d highGains = _mm512_maskz_permutexvar_pd(kAllLanes, secondHalf, gains);
    if (removeNoise) {
      const __m512d gainedLow = _mm512_mul_pd(low, lowGains);
      const __m512d gainedHigh = _mm512_mul_pd(high, highGains);
      _mm512_storeu_pd(slots, gainedLow);
      _mm512_storeu_pd(slots + kLanes, gainedHigh);
      _mm256_storeu_ps(cleanSlots, Narrow(gainedLow));
      _mm256_storeu_ps(cleanSlots + kLanes, Narrow(gainedHigh));
    } else {
      _mm256_storeu_ps(cleanSlots, Narrow(_mm512_mul_pd(lowGains, low)));
      _mm256_storeu_ps(cleanSlots + kLanes, Narrow(_mm512_mul_pd(highGains, high)));
    }
  }
}

QUELMORA_AVX512 void OverlapAddAvx512(const double* synthesis, int16_t* overlap, int16_t* output,
                                      int32_t hop) {
  const __m512d scale = _mm512_set1_pd(2.0 / double(kSynthesisSize));
  // Sample j's sum goes out when j < hop, else to j - hop in the shifted buffer: a block is
  // read before the blocks it is written over, hop being at least one block.
  for (int j = 0; j < kSynthesisSize; j += kOverlapBlock) {
    const __m512d low = _mm512_mul_pd(_mm512_loadu_pd(synthesis + j + 1), scale);
    const __m512d high = _mm512_mul_pd(_mm512_loadu_pd(synthesis + j + 1 + kLanes), scale);
    const __m256i sum =
        _mm256_add_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(overlap + j)),
                         TruncateAndWrap(low, high));
    int16_t* target = j < hop ? output + j : overlap + j - hop;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), sum);
  }
  for (int j = kSynthesisSize - hop; j < kSynthesisSize; j += kOverlapBlock)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(overlap + j), _mm256_setzero_si256());
}

}  // namespace quelmora
