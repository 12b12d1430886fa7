// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "denoise/speech_presence.h"
#include "denoise/speech_presence_simd.h"

#define QUELMORA_AVX2 __attribute__((target("avx2")))

namespace quelmora {
namespace {

constexpr int kLanes = 4;
static_assert(BinSet::kWordBins % kLanes == 0);

// Rounds each lane to float and back, as a store to a float and a reload would.
QUELMORA_AVX2 inline __m256d RoundToFloat(__m256d x) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// The ramp's value where no logarithm is needed: 0 below the low end, 1 above the high one.
QUELMORA_AVX2 inline __m256d RampEnds(__m256d below, __m256d above) {
  return _mm256_and_pd(_mm256_andnot_pd(below, above), _mm256_set1_pd(1.0));
}

// The lanes inside the ramp, as bits.
QUELMORA_AVX2 inline uint64_t InRamp(__m256d below, __m256d above) {
  return uint64_t(~_mm256_movemask_pd(_mm256_or_pd(below, above)) & 0xf);
}

}  // namespace

QUELMORA_AVX2 void PrepareSpeechAbsenceAvx2(double lowValue, double highValue, const float* average,
                                            AbsenceScratch& scratch) {
  // Leading +0 terms leave a sum that starts at +0 unchanged, and trailing ones add nothing to a
  // sum that can never be -0: every lane adds five terms in the plain loop's order, whatever
  // its neighbourhood's width.
  double* padded = scratch.padded;
  padded[0] = padded[1] = 0.0;
  padded[kNeighbourReach + kPresenceBins] = padded[kNeighbourReach + kPresenceBins + 1] = 0.0;
  for (int i = 0; i < kPresenceBins; i += kLanes)
    _mm256_storeu_pd(padded + kNeighbourReach + i, _mm256_cvtps_pd(_mm_loadu_ps(average + 1 + i)));

  const __m256d low = _mm256_set1_pd(lowValue);
  const __m256d high = _mm256_set1_pd(highValue);
  const __m256d five = _mm256_set1_pd(5.0);
  // The neighbourhood's width at the two ends of the spectrum.
  const __m256d firstWidths = _mm256_setr_pd(3.0, 4.0, 5.0, 5.0);
  const __m256d lastWidths = _mm256_setr_pd(5.0, 5.0, 4.0, 3.0);
  for (int w = 0; w < BinSet::kWords; ++w) {
    uint64_t localBits = 0;
    uint64_t nearBits = 0;
    for (int b = 0; b < BinSet::kWordBins; b += kLanes) {
      const int i = w * BinSet::kWordBins + b;
      const __m256d x = _mm256_loadu_pd(padded + kNeighbourReach + i);
      const __m256d below = _mm256_cmp_pd(x, low, _CMP_LT_OQ);
      const __m256d above = _mm256_cmp_pd(x, high, _CMP_GT_OQ);
      _mm256_storeu_pd(scratch.local + i, RampEnds(below, above));
      localBits |= InRamp(below, above) << b;

      __m256d sum = _mm256_setzero_pd();
      for (int k = 0; k <= 2 * kNeighbourReach; ++k)
        sum = _mm256_add_pd(sum, _mm256_loadu_pd(padded + i + k));
      const __m256d width =
          i == 0 ? firstWidths : (i + kLanes == kPresenceBins ? lastWidths : five);
      const __m256d mean = RoundToFloat(_mm256_div_pd(sum, width));
      const __m256d meanBelow = _mm256_cmp_pd(mean, low, _CMP_LT_OQ);
      const __m256d meanAbove = _mm256_cmp_pd(mean, high, _CMP_GT_OQ);
      _mm256_storeu_pd(scratch.near + i, RampEnds(meanBelow, meanAbove));
      _mm256_storeu_pd(scratch.neighbourhood + i, mean);
      nearBits |= InRamp(meanBelow, meanAbove) << b;
    }
    scratch.localInRamp.words[w] = localBits;
    scratch.nearInRamp.words[w] = nearBits;
  }
}

QUELMORA_AVX2 void FinishSpeechAbsenceAvx2(double frameTermValue, const AbsenceScratch& scratch,
                                           float* absence) {
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d frameTerm = _mm256_set1_pd(frameTermValue);
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const __m256d local = _mm256_loadu_pd(scratch.local + i);
    const __m256d product =
        _mm256_mul_pd(_mm256_mul_pd(frameTerm, _mm256_loadu_pd(scratch.near + i)), local);
    const __m256d noLocal = _mm256_cmp_pd(local, _mm256_setzero_pd(), _CMP_EQ_OQ);
    const __m256d value = _mm256_blendv_pd(_mm256_sub_pd(one, product), one, noLocal);
    _mm_storeu_ps(absence + 1 + i, _mm256_cvtpd_ps(value));
  }
}

QUELMORA_AVX2 void ComputeGainAvx2(double epsilonValue, const float* absenceProb,
                                   const float* priorSnr, const float* postSnr, float* gain,
                                   float* gainPrev, float* rawGain) {
  const __m256d zero = _mm256_setzero_pd();
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d epsilon = _mm256_set1_pd(epsilonValue);
  const __m256d exponentLimit = _mm256_set1_pd(kLikelihoodExponentLimit);
  const __m256d exponentCap = _mm256_set1_pd(double(kExponentCap));
  const auto presenceOf = [&](__m256d absence)
                              QUELMORA_AVX2 { return RoundToFloat(_mm256_sub_pd(one, absence)); };

  // Index i holds bin i + 1.
  double exponent[kPresenceBins];
  double wiener[kPresenceBins];
  double denominator[kPresenceBins];
  // The bins that take the exponential: as all-ones lanes, and as bits four at a time. A block
  // without one needs no division: in silence and steady noise most blocks have no presence.
  double likelyLanes[kPresenceBins];
  uint8_t likely[kPresenceBins / kLanes];
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    _mm_storeu_ps(gainPrev + l, _mm_loadu_ps(gain + l));
    const __m256d presence = presenceOf(_mm256_cvtps_pd(_mm_loadu_ps(absenceProb + l)));
    const __m256d present = _mm256_cmp_pd(presence, zero, _CMP_NEQ_UQ);
    likely[i / kLanes] = 0;
    if (_mm256_movemask_pd(present) == 0) continue;
    const __m256d x = _mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(priorSnr + l)),
                                    _mm256_add_pd(presence, epsilon));
    const __m256d d = RoundToFloat(_mm256_add_pd(one, x));
    const __m256d w = _mm256_div_pd(x, d);
    __m256d v = RoundToFloat(_mm256_mul_pd(w, _mm256_cvtps_pd(_mm_loadu_ps(postSnr + l))));
    const __m256d lanes = _mm256_and_pd(present, _mm256_cmp_pd(v, zero, _CMP_GT_OQ));
    _mm256_storeu_pd(likelyLanes + i, lanes);
    likely[i / kLanes] = uint8_t(_mm256_movemask_pd(lanes));
    v = _mm256_blendv_pd(v, exponentCap, _mm256_cmp_pd(v, exponentLimit, _CMP_GT_OQ));
    _mm256_storeu_pd(exponent + i, v);
    _mm256_storeu_pd(wiener + i, w);
    _mm256_storeu_pd(denominator + i, d);
  }

  for (int i = 0; i < kPresenceBins; i += kLanes) {
    for (unsigned bits = likely[i / kLanes]; bits != 0; bits &= bits - 1) {
      double& e = exponent[i + std::countr_zero(bits)];
      e = std::exp(e);
    }
  }

  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    if (likely[i / kLanes] == 0) {
      _mm_storeu_ps(rawGain + l, _mm_setzero_ps());
      continue;
    }
    const __m256d lanes = _mm256_loadu_pd(likelyLanes + i);
    const __m256d absence = _mm256_cvtps_pd(_mm_loadu_ps(absenceProb + l));
    const __m256d presenceRatio =
        _mm256_div_pd(presenceOf(absence), _mm256_add_pd(absence, epsilon));
    // Where no exponential was taken the lane is +0, and its result is masked off below.
    const __m256d e = _mm256_and_pd(_mm256_loadu_pd(exponent + i), lanes);
    const __m256d likelihood =
        _mm256_mul_pd(_mm256_div_pd(e, _mm256_loadu_pd(denominator + i)), presenceRatio);
    const __m256d probability = _mm256_div_pd(likelihood, _mm256_add_pd(one, likelihood));
    const __m256d value =
        _mm256_and_pd(_mm256_mul_pd(_mm256_loadu_pd(wiener + i), probability), lanes);
    _mm_storeu_ps(rawGain + l, _mm256_cvtpd_ps(value));
  }
}

}  // namespace quelmora
