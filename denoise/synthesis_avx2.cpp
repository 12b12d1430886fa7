// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <cstdint>

#include "denoise/synthesis_simd.h"

#define QUELMORA_AVX2 __attribute__((target("avx2")))

namespace quelmora {
namespace {

constexpr int kLanes = 4;
constexpr int kBins = kSynthesisSize / 2;
static_assert(kBins % kLanes == 0 && kSynthesisSize % kOverlapBlock == 0);

// Four doubles truncated to int32.
QUELMORA_AVX2 inline __m128i Truncate(const double* samples, __m256d scale) {
  return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_loadu_pd(samples), scale));
}

// Eight int32 wrapped to their low sixteen bits, in order.
QUELMORA_AVX2 inline __m128i Wrap(__m128i low, __m128i high) {
  const __m128i lowBits = _mm_set1_epi32(0xffff);
  // Each value is in 0..65535 after the mask, so the saturating pack keeps it as is.
  return _mm_packus_epi32(_mm_and_si128(low, lowBits), _mm_and_si128(high, lowBits));
}

}  // namespace

QUELMORA_AVX2 void ApplyGainAvx2(const float* gain, double* synthesis, float* clean,
                                 bool removeNoise) {
  // Bin l's gain goes to slots 2l - 1 and 2l: four gains cover eight slots.
  for (int l = 1; l <= kBins; l += kLanes) {
    const __m256d gains = _mm256_cvtps_pd(_mm_loadu_ps(gain + l));
    double* slots = synthesis + 2 * l - 1;
    float* cleanSlots = clean + 2 * l - 1;
    const __m256d low = _mm256_loadu_pd(slots);
    const __m256d high = _mm256_loadu_pd(slots + kLanes);
    const __m256d lowGains = _mm256_permute4x64_pd(gains, _MM_SHUFFLE(1, 1, 0, 0));
    const __m256d highGains = _mm256_permute4x64_pd(gains, _MM_SHUFFLE(3, 3, 2, 2));
    if (removeNoise) {
      const __m256d gainedLow = _mm256_mul_pd(low, lowGains);
      const __m256d gainedHigh = _mm256_mul_pd(high, highGains);
      _mm256_storeu_pd(slots, gainedLow);
      _mm256_storeu_pd(slots + kLanes, gainedHigh);
      _mm_storeu_ps(cleanSlots, _mm256_cvtpd_ps(gainedLow));
      _mm_storeu_ps(cleanSlots + kLanes, _mm256_cvtpd_ps(gainedHigh));
    } else {
      _mm_storeu_ps(cleanSlots, _mm256_cvtpd_ps(_mm256_mul_pd(lowGains, low)));
      _mm_storeu_ps(cleanSlots + kLanes, _mm256_cvtpd_ps(_mm256_mul_pd(highGains, high)));
    }
  }
}

QUELMORA_AVX2 void OverlapAddAvx2(const double* synthesis, int16_t* overlap, int16_t* output,
                                  int32_t hop) {
  const __m256d scale = _mm256_set1_pd(2.0 / double(kSynthesisSize));
  // Sample j's sum goes out when j < hop, else to j - hop in the shifted buffer: a block is
  // read before the blocks it is written over, hop being at least one block.
  for (int j = 0; j < kSynthesisSize; j += kOverlapBlock) {
    const double* samples = synthesis + j + 1;
    const __m256i contribution = _mm256_setr_m128i(
        Wrap(Truncate(samples, scale), Truncate(samples + kLanes, scale)),
        Wrap(Truncate(samples + 2 * kLanes, scale), Truncate(samples + 3 * kLanes, scale)));
    const __m256i sum = _mm256_add_epi16(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(overlap + j)), contribution);
    int16_t* target = j < hop ? output + j : overlap + j - hop;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), sum);
  }
  for (int j = kSynthesisSize - hop; j < kSynthesisSize; j += kOverlapBlock)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(overlap + j), _mm256_setzero_si256());
}

}  // namespace quelmora
