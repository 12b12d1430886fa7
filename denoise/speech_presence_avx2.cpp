// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <cmath>
#include <cstdint>

#include "denoise/speech_presence.h"
#include "denoise/speech_presence_simd.h"

#define QUELMORA_AVX2 __attribute__((target("avx2")))

namespace quelmora {
namespace {

constexpr int kLanes = 4;
static_assert(kPresenceBins % kLanes == 0);
// Two bins either side of each: the five-bin neighbourhood.
constexpr int kReach = 2;

// Rounds each lane to float and back, as a store to a float and a reload would.
QUELMORA_AVX2 inline __m256d RoundToFloat(__m256d x) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(x));
}

// A block's lanes as an all-ones or all-zeros mask per lane, from bin l at bit l - 1.
QUELMORA_AVX2 inline __m256d LaneMask(const BinSet& set, int firstBin) {
  const int bit = firstBin - 1;
  const auto bits = int64_t(set.words[bit / 64] >> (bit % 64));
  const __m256i select = _mm256_setr_epi64x(1, 2, 4, 8);
  const __m256i lanes = _mm256_and_si256(_mm256_set1_epi64x(bits), select);
  return _mm256_castsi256_pd(_mm256_cmpeq_epi64(lanes, select));
}

// The ramp's value where no logarithm is needed: 0 below the low end, 1 above the high one.
QUELMORA_AVX2 inline __m256d RampEnds(__m256d below, __m256d above) {
  return _mm256_and_pd(_mm256_andnot_pd(below, above), _mm256_set1_pd(1.0));
}

QUELMORA_AVX2 inline uint32_t InRamp(__m256d below, __m256d above) {
  return uint32_t(~_mm256_movemask_pd(_mm256_or_pd(below, above))) & 0xfu;
}

}  // namespace

QUELMORA_AVX2 void EstimateSpeechAbsenceAvx2(const AbsenceRamp& ramp, const float* average,
                                             float* absence) {
  // average[1..m] as double with +0 on either side: leading +0 terms leave a sum that starts at
  // +0 unchanged, and trailing ones add nothing to a sum that can never be -0, so every lane
  // adds five terms in the plain loop's order whatever its neighbourhood's width.
  double padded[kReach + kPresenceBins + kReach];
  padded[0] = padded[1] = 0.0;
  padded[kReach + kPresenceBins] = padded[kReach + kPresenceBins + 1] = 0.0;
  for (int i = 0; i < kPresenceBins; i += kLanes)
    _mm256_storeu_pd(padded + kReach + i, _mm256_cvtps_pd(_mm_loadu_ps(average + 1 + i)));

  const __m256d low = _mm256_set1_pd(ramp.low);
  const __m256d high = _mm256_set1_pd(ramp.high);
  const __m256d five = _mm256_set1_pd(5.0);
  // The neighbourhood's width at the two ends of the spectrum.
  const __m256d firstWidths = _mm256_setr_pd(3.0, 4.0, 5.0, 5.0);
  const __m256d lastWidths = _mm256_setr_pd(5.0, 5.0, 4.0, 3.0);

  // Index i holds bin i + 1.
  double neighbourhood[kPresenceBins];
  double local[kPresenceBins];
  double near[kPresenceBins];
  BinSet localInRamp;
  BinSet nearInRamp;
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const __m256d x = _mm256_loadu_pd(padded + kReach + i);
    const __m256d below = _mm256_cmp_pd(x, low, _CMP_LT_OQ);
    const __m256d above = _mm256_cmp_pd(x, high, _CMP_GT_OQ);
    _mm256_storeu_pd(local + i, RampEnds(below, above));
    localInRamp.Add(i + 1, InRamp(below, above));

    __m256d sum = _mm256_setzero_pd();
    for (int k = 0; k <= 2 * kReach; ++k)
      sum = _mm256_add_pd(sum, _mm256_loadu_pd(padded + i + k));
    const __m256d width = i == 0 ? firstWidths : (i + kLanes == kPresenceBins ? lastWidths : five);
    const __m256d mean = RoundToFloat(_mm256_div_pd(sum, width));
    const __m256d meanBelow = _mm256_cmp_pd(mean, low, _CMP_LT_OQ);
    const __m256d meanAbove = _mm256_cmp_pd(mean, high, _CMP_GT_OQ);
    _mm256_storeu_pd(near + i, RampEnds(meanBelow, meanAbove));
    _mm256_storeu_pd(neighbourhood + i, mean);
    nearInRamp.Add(i + 1, InRamp(meanBelow, meanAbove));
  }

  // The ramp's logarithmic part, for the bins inside it only: the division is cheaper there
  // than for every bin in vectors.
  const auto inside = [&ramp](double x) {
    return std::log((x + ramp.epsilon) / ramp.low) / ramp.scale;
  };
  localInRamp.ForEach([&](int l) { local[l - 1] = inside(padded[kReach + l - 1]); });
  // The neighbourhood's ramp counts only where the local one is not zero.
  nearInRamp.ForEach([&](int l) {
    if (local[l - 1] != 0.0) near[l - 1] = inside(neighbourhood[l - 1]);
  });

  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d frameTerm = _mm256_set1_pd(ramp.frameTerm);
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const __m256d localTerm = _mm256_loadu_pd(local + i);
    const __m256d product =
        _mm256_mul_pd(_mm256_mul_pd(frameTerm, _mm256_loadu_pd(near + i)), localTerm);
    const __m256d noLocal = _mm256_cmp_pd(localTerm, _mm256_setzero_pd(), _CMP_EQ_OQ);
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

  // Index i holds bin i + 1.
  double exponent[kPresenceBins];
  double wiener[kPresenceBins];
  double denominator[kPresenceBins];
  double presenceRatio[kPresenceBins];
  BinSet likely;
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    _mm_storeu_ps(gainPrev + l, _mm_loadu_ps(gain + l));
    const __m256d absence = _mm256_cvtps_pd(_mm_loadu_ps(absenceProb + l));
    const __m256d presence = RoundToFloat(_mm256_sub_pd(one, absence));
    const __m256d x = _mm256_div_pd(_mm256_cvtps_pd(_mm_loadu_ps(priorSnr + l)),
                                    _mm256_add_pd(presence, epsilon));
    const __m256d d = RoundToFloat(_mm256_add_pd(one, x));
    const __m256d w = _mm256_div_pd(x, d);
    __m256d v = RoundToFloat(_mm256_mul_pd(w, _mm256_cvtps_pd(_mm_loadu_ps(postSnr + l))));
    likely.Add(l,
               uint32_t(_mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(presence, zero, _CMP_NEQ_UQ),
                                                         _mm256_cmp_pd(v, zero, _CMP_GT_OQ)))));
    v = _mm256_blendv_pd(v, exponentCap, _mm256_cmp_pd(v, exponentLimit, _CMP_GT_OQ));
    _mm256_storeu_pd(exponent + i, v);
    _mm256_storeu_pd(wiener + i, w);
    _mm256_storeu_pd(denominator + i, d);
    _mm256_storeu_pd(presenceRatio + i, _mm256_div_pd(presence, _mm256_add_pd(absence, epsilon)));
  }

  likely.ForEach([&](int l) { exponent[l - 1] = std::exp(exponent[l - 1]); });

  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    const __m256d lanes = LaneMask(likely, l);
    const __m256d likelihood =
        _mm256_mul_pd(_mm256_div_pd(_mm256_maskload_pd(exponent + i, _mm256_castpd_si256(lanes)),
                                    _mm256_loadu_pd(denominator + i)),
                      _mm256_loadu_pd(presenceRatio + i));
    const __m256d probability = _mm256_div_pd(likelihood, _mm256_add_pd(one, likelihood));
    const __m256d value =
        _mm256_and_pd(_mm256_mul_pd(_mm256_loadu_pd(wiener + i), probability), lanes);
    _mm_storeu_ps(rawGain + l, _mm256_cvtpd_ps(value));
  }
}

}  // namespace quelmora
