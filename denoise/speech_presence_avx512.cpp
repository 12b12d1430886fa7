// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "denoise/speech_presence.h"
#include "denoise/speech_presence_simd.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

constexpr int kLanes = 8;
static_assert(BinSet::kWordBins % kLanes == 0);
constexpr __mmask8 kAllLanes = 0xff;

// The conversions through their masked forms: the unmasked ones trip GCC's uninitialised-value
// warning inside its own header.
QUELMORA_AVX512 inline __m512d Widen(__m256 x) {
  return _mm512_maskz_cvtps_pd(kAllLanes, x);
}
QUELMORA_AVX512 inline __m256 Narrow(__m512d x) {
  return _mm512_maskz_cvtpd_ps(kAllLanes, x);
}
// Rounds each lane to float and back, as a store to a float and a reload would.
QUELMORA_AVX512 inline __m512d RoundToFloat(__m512d x) {
  return Widen(Narrow(x));
}

// The ramp's value where no logarithm is needed: 0 below the low end, 1 above the high one.
QUELMORA_AVX512 inline __m512d RampEnds(__mmask8 below, __mmask8 above) {
  return _mm512_mask_blend_pd(__mmask8(above & ~below), _mm512_setzero_pd(), _mm512_set1_pd(1.0));
}

}  // namespace

QUELMORA_AVX512 void PrepareSpeechAbsenceAvx512(double lowValue, double highValue,
                                                const float* average, AbsenceScratch& scratch) {
  // Leading +0 terms leave a sum that starts at +0 unchanged, and trailing ones add nothing to a
  // sum that can never be -0: every lane adds five terms in the plain loop's order, whatever
  // its neighbourhood's width.
  double* padded = scratch.padded;
  padded[0] = padded[1] = 0.0;
  padded[kNeighbourReach + kPresenceBins] = padded[kNeighbourReach + kPresenceBins + 1] = 0.0;
  for (int i = 0; i < kPresenceBins; i += kLanes)
    _mm512_storeu_pd(padded + kNeighbourReach + i, Widen(_mm256_loadu_ps(average + 1 + i)));

  const __m512d low = _mm512_set1_pd(lowValue);
  const __m512d high = _mm512_set1_pd(highValue);
  const __m512d five = _mm512_set1_pd(5.0);
  // The neighbourhood's width at the two ends of the spectrum.
  const __m512d firstWidths = _mm512_setr_pd(3.0, 4.0, 5.0, 5.0, 5.0, 5.0, 5.0, 5.0);
  const __m512d lastWidths = _mm512_setr_pd(5.0, 5.0, 5.0, 5.0, 5.0, 5.0, 4.0, 3.0);
  for (int w = 0; w < BinSet::kWords; ++w) {
    uint64_t localBits = 0;
    uint64_t nearBits = 0;
    for (int b = 0; b < BinSet::kWordBins; b += kLanes) {
      const int i = w * BinSet::kWordBins + b;
      const __m512d x = _mm512_loadu_pd(padded + kNeighbourReach + i);
      const __mmask8 below = _mm512_cmp_pd_mask(x, low, _CMP_LT_OQ);
      const __mmask8 above = _mm512_cmp_pd_mask(x, high, _CMP_GT_OQ);
      _mm512_storeu_pd(scratch.local + i, RampEnds(below, above));
      localBits |= uint64_t(uint8_t(~(below | above))) << b;

      __m512d sum = _mm512_setzero_pd();
      for (int k = 0; k <= 2 * kNeighbourReach; ++k)
        sum = _mm512_add_pd(sum, _mm512_loadu_pd(padded + i + k));
      const __m512d width =
          i == 0 ? firstWidths : (i + kLanes == kPresenceBins ? lastWidths : five);
      const __m512d mean = RoundToFloat(_mm512_div_pd(sum, width));
      const __mmask8 meanBelow = _mm512_cmp_pd_mask(mean, low, _CMP_LT_OQ);
      const __mmask8 meanAbove = _mm512_cmp_pd_mask(mean, high, _CMP_GT_OQ);
      _mm512_storeu_pd(scratch.near + i, RampEnds(meanBelow, meanAbove));
      _mm512_storeu_pd(scratch.neighbourhood + i, mean);
      nearBits |= uint64_t(uint8_t(~(meanBelow | meanAbove))) << b;
    }
    scratch.localInRamp.words[w] = localBits;
    scratch.nearInRamp.words[w] = nearBits;
  }
}

QUELMORA_AVX512 void FinishSpeechAbsenceAvx512(double frameTermValue, const AbsenceScratch& scratch,
                                               float* absence) {
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d frameTerm = _mm512_set1_pd(frameTermValue);
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const __m512d local = _mm512_loadu_pd(scratch.local + i);
    const __m512d product =
        _mm512_mul_pd(_mm512_mul_pd(frameTerm, _mm512_loadu_pd(scratch.near + i)), local);
    const __mmask8 noLocal = _mm512_cmp_pd_mask(local, _mm512_setzero_pd(), _CMP_EQ_OQ);
    const __m512d value = _mm512_mask_blend_pd(noLocal, _mm512_sub_pd(one, product), one);
    _mm256_storeu_ps(absence + 1 + i, Narrow(value));
  }
}

QUELMORA_AVX512 void ComputeGainAvx512(double epsilonValue, const float* absenceProb,
                                       const float* priorSnr, const float* postSnr, float* gain,
                                       float* gainPrev, float* rawGain) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d epsilon = _mm512_set1_pd(epsilonValue);
  const __m512d exponentLimit = _mm512_set1_pd(kLikelihoodExponentLimit);
  const __m512d exponentCap = _mm512_set1_pd(double(kExponentCap));
  const auto presenceOf = [&](__m512d absence)
                              QUELMORA_AVX512 { return RoundToFloat(_mm512_sub_pd(one, absence)); };

  // Index i holds bin i + 1.
  double exponent[kPresenceBins];
  double wiener[kPresenceBins];
  double denominator[kPresenceBins];
  // The bins that take the exponential, eight at a time. A block without one needs no
  // division: in silence and steady noise most blocks have no presence at all.
  __mmask8 likely[kPresenceBins / kLanes];
  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    _mm256_storeu_ps(gainPrev + l, _mm256_loadu_ps(gain + l));
    const __m512d presence = presenceOf(Widen(_mm256_loadu_ps(absenceProb + l)));
    const __mmask8 present = _mm512_cmp_pd_mask(presence, zero, _CMP_NEQ_UQ);
    likely[i / kLanes] = 0;
    if (present == 0) continue;
    const __m512d x =
        _mm512_div_pd(Widen(_mm256_loadu_ps(priorSnr + l)), _mm512_add_pd(presence, epsilon));
    const __m512d d = RoundToFloat(_mm512_add_pd(one, x));
    const __m512d w = _mm512_div_pd(x, d);
    __m512d v = RoundToFloat(_mm512_mul_pd(w, Widen(_mm256_loadu_ps(postSnr + l))));
    likely[i / kLanes] = present & _mm512_cmp_pd_mask(v, zero, _CMP_GT_OQ);
    v = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, exponentLimit, _CMP_GT_OQ), v, exponentCap);
    _mm512_storeu_pd(exponent + i, v);
    _mm512_storeu_pd(wiener + i, w);
    _mm512_storeu_pd(denominator + i, d);
  }

  for (int i = 0; i < kPresenceBins; i += kLanes) {
    for (unsigned bits = likely[i / kLanes]; bits != 0; bits &= bits - 1) {
      double& e = exponent[i + std::countr_zero(bits)];
      e = std::exp(e);
    }
  }

  for (int i = 0; i < kPresenceBins; i += kLanes) {
    const int l = i + 1;
    const __mmask8 lanes = likely[i / kLanes];
    if (lanes == 0) {
      _mm256_storeu_ps(rawGain + l, _mm256_setzero_ps());
      continue;
    }
    const __m512d absence = Widen(_mm256_loadu_ps(absenceProb + l));
    const __m512d presenceRatio =
        _mm512_div_pd(presenceOf(absence), _mm512_add_pd(absence, epsilon));
    const __m512d likelihood = _mm512_mul_pd(
        _mm512_div_pd(_mm512_maskz_loadu_pd(lanes, exponent + i), _mm512_loadu_pd(denominator + i)),
        presenceRatio);
    const __m512d probability = _mm512_div_pd(likelihood, _mm512_add_pd(one, likelihood));
    const __m512d value = _mm512_maskz_mul_pd(lanes, _mm512_loadu_pd(wiener + i), probability);
    _mm256_storeu_ps(rawGain + l, Narrow(value));
  }
}

}  // namespace quelmora
