// SPDX-License-Identifier: GPL-3.0-or-later
// The spectral analysis' per-bin loops eight doubles (sixteen floats) at a time. Floats are
// widened to double exactly, so choices between float values are made on their doubles and
// rounded back unchanged; nothing here fuses a multiply with an add.
#include <immintrin.h>

#include <bit>
#include <cstring>
#include <limits>

#include "denoise/spectral_analysis.h"
#include "denoise/spectral_analysis_simd.h"
#include "denoise/spectral_constants.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

using namespace spectral;

constexpr int32_t kLanes = 8;
constexpr __mmask8 kAllLanes = 0xFF;
// Sixteen int32 counters or floats.
constexpr __mmask16 kAllBins = 0xFFFF;

// The conversions are written with an all-lanes zero mask: the same instruction, but GCC's
// unmasked forms start from an undefined register it then warns about.
QUELMORA_AVX512 inline __m512d Widen(__m256 value) {
  return _mm512_maskz_cvtps_pd(kAllLanes, value);
}

QUELMORA_AVX512 inline __m256 Round(__m512d value) {
  return _mm512_maskz_cvtpd_ps(kAllLanes, value);
}

QUELMORA_AVX512 inline __m512d LoadFloats(const float* source) {
  return Widen(_mm256_loadu_ps(source));
}

QUELMORA_AVX512 inline void StoreFloats(float* destination, __m512d value) {
  _mm256_storeu_ps(destination, Round(value));
}

// a > b ? a : b, lane by lane: b where either is NaN.
QUELMORA_AVX512 inline __m512d Max(__m512d a, __m512d b) {
  return _mm512_maskz_max_pd(kAllLanes, a, b);
}

// Rounds each lane to float and back, as a store to a float array and a reload would.
QUELMORA_AVX512 inline __m512d ToFloat(__m512d value) {
  return Widen(Round(value));
}

// Counts up the lanes in `lanes` that are not yet at the largest int32.
QUELMORA_AVX512 inline __m512i SaturatingIncrement(__m512i count, __mmask16 lanes) {
  const __m512i largest = _mm512_set1_epi32(std::numeric_limits<int32_t>::max());
  const __mmask16 room = _mm512_mask_cmpneq_epi32_mask(lanes, count, largest);
  return _mm512_mask_add_epi32(count, room, count, _mm512_set1_epi32(1));
}

// re * re + im * im of the eight bins whose pairs start at pairs[0].
QUELMORA_AVX512 inline __m512d PairPowers(__m512d low, __m512d high) {
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  const __m512d lowSquares = _mm512_mul_pd(low, low);
  const __m512d highSquares = _mm512_mul_pd(high, high);
  return _mm512_add_pd(_mm512_permutex2var_pd(lowSquares, even, highSquares),
                       _mm512_permutex2var_pd(lowSquares, odd, highSquares));
}

QUELMORA_AVX512 void WindowInput(const int16_t* input, const float* window, double* spectrum,
                                 int32_t length, int32_t n) {
  int32_t j = 0;
  for (; j < length; j += kLanes) {
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + j));
    const __m512d x = _mm512_maskz_cvtepi32_pd(kAllLanes, _mm256_cvtepi16_epi32(samples));
    _mm512_storeu_pd(spectrum + j + 1, _mm512_mul_pd(LoadFloats(window + j), x));
  }
  for (; j < n; j += kLanes)
    _mm512_storeu_pd(spectrum + j + 1, _mm512_setzero_pd());
}

QUELMORA_AVX512 void Periodogram(const double* spectrum, float* periodogram, int32_t m) {
  for (int32_t l = 1; l <= m; l += kLanes) {
    const double* pairs = spectrum + 2 * l - 1;
    StoreFloats(periodogram + l,
                PairPowers(_mm512_loadu_pd(pairs), _mm512_loadu_pd(pairs + kLanes)));
  }
}

QUELMORA_AVX512 void SmoothedMeans(const float* source, float* destination, int32_t from,
                                   int32_t to, int32_t reach) {
  const float count = float(2 * reach + 1);
  const __m512 divisor = _mm512_set1_ps(count);
  int32_t j = from;
  for (; j + 15 <= to; j += 16) {
    __m512 sum = _mm512_setzero_ps();
    for (int32_t k = -reach; k <= reach; ++k)
      sum = _mm512_add_ps(sum, _mm512_loadu_ps(source + j + k));
    _mm512_storeu_ps(destination + j, _mm512_div_ps(sum, divisor));
  }
  if (j <= to) {
    const __mmask16 rest = __mmask16((1u << (to - j + 1)) - 1);
    __m512 sum = _mm512_setzero_ps();
    for (int32_t k = -reach; k <= reach; ++k)
      sum = _mm512_add_ps(sum, _mm512_maskz_loadu_ps(rest, source + j + k));
    _mm512_mask_storeu_ps(destination + j, rest, _mm512_div_ps(sum, divisor));
  }
}

// Adds terms[0..kChangeBlock-1] to change one after another, each step
// change = float(double(change) + term) as in the plain loop. That chain of conversions is
// three times longer than a float addition, so a guess runs first: float additions of the
// terms rounded to float, which almost always round the same. Every step of the guess is then
// checked in vectors against the exact step from the guess's previous value; a guess whose
// every step is exact is the exact sum, and from the first step that is not the exact chain
// takes over.
QUELMORA_AVX512 float AddChanges(float change, const double* terms) {
  float rounded[kChangeBlock];
  for (int32_t v = 0; v < kChangeBlock; v += kLanes)
    _mm256_storeu_ps(rounded + v, Round(_mm512_loadu_pd(terms + v)));
  float guess[kChangeBlock + 1];
  guess[0] = change;
  for (int32_t i = 0; i < kChangeBlock; ++i)
    guess[i + 1] = guess[i] + rounded[i];
  for (int32_t v = 0; v < kChangeBlock; v += kLanes) {
    const __m256 exact =
        Round(_mm512_add_pd(Widen(_mm256_loadu_ps(guess + v)), _mm512_loadu_pd(terms + v)));
    const __m256i same = _mm256_cmpeq_epi32(_mm256_castps_si256(exact),
                                            _mm256_castps_si256(_mm256_loadu_ps(guess + v + 1)));
    const uint32_t sameLanes = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
    if (sameLanes != 0xFF) {
      float sum = guess[v + std::countr_one(sameLanes)];
      for (int32_t i = v + std::countr_one(sameLanes); i < kChangeBlock; ++i)
        sum = static_cast<float>(double(sum) + terms[i]);
      return sum;
    }
  }
  return guess[kChangeBlock];
}

QUELMORA_AVX512 PowerSums UpdatePowers(const float* smoothed, const float* factor, float* slow,
                                       float* averaged, float* fast, int32_t m) {
  const __m512d slowNew = _mm512_set1_pd(kSlowNewWeight);
  const __m512d slowOld = _mm512_set1_pd(kSlowOldWeight);
  const __m512d fastNew = _mm512_set1_pd(kFastNewWeight);
  const __m512d fastOld = _mm512_set1_pd(kFastOldWeight);
  const __m512d one = _mm512_set1_pd(1.0);
  PowerSums sums{0.0f, 0.0f};
  for (int32_t block = 1; block <= m; block += kChangeBlock) {
    double changes[kChangeBlock];
    for (int32_t v = 0; v < kChangeBlock; v += kLanes) {
      const int32_t l = block + v;
      const __m512d power = LoadFloats(smoothed + l);
      const __m512d f = LoadFloats(factor + l);
      const __m512d newSlow = ToFloat(_mm512_add_pd(_mm512_mul_pd(slowNew, power),
                                                    _mm512_mul_pd(slowOld, LoadFloats(slow + l))));
      const __m512d newAveraged = _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(one, f), power),
                                                _mm512_mul_pd(f, LoadFloats(averaged + l)));
      const __m512d newFast = ToFloat(_mm512_add_pd(_mm512_mul_pd(fastNew, power),
                                                    _mm512_mul_pd(fastOld, LoadFloats(fast + l))));
      StoreFloats(slow + l, newSlow);
      StoreFloats(averaged + l, newAveraged);
      StoreFloats(fast + l, newFast);
      _mm512_storeu_pd(changes + v, _mm512_abs_pd(_mm512_sub_pd(newFast, newSlow)));
    }
    for (int32_t i = 0; i < kChangeBlock; ++i)
      sums.slowSum += slow[block + i];
    sums.change = AddChanges(sums.change, changes);
  }
  return sums;
}

QUELMORA_AVX512 void RestoreNoise(const int32_t* speechRun, const float* older, float* noise,
                                  int32_t m) {
  const __m512i starting = _mm512_set1_epi32(1);
  for (int32_t l = 1; l < m; l += 16) {
    const __mmask16 inRange = l + 16 <= m ? __mmask16(0xFFFF) : __mmask16((1u << (m - l)) - 1);
    const __m512i run = _mm512_maskz_loadu_epi32(inRange, speechRun + l);
    const __mmask16 take = _mm512_mask_cmpeq_epi32_mask(inRange, run, starting);
    _mm512_mask_storeu_ps(noise + l, take, _mm512_maskz_loadu_ps(take, older + l));
  }
}

QUELMORA_AVX512 void EstimateSnrBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double weight = params.priorSnrWeight;
  const __m512d epsilon = _mm512_set1_pd(params.epsilon);
  const __m512d priorWeight = _mm512_set1_pd(weight);
  const __m512d otherWeight = _mm512_set1_pd(1.0 - weight);
  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d half = _mm512_set1_pd(0.5);
  const float* bias = state.noiseBias.data();
  const float* noise = state.noisePower.data();
  const float* averaged = state.averagedPower.data();
  const float* clean = state.cleanSpectrum.data();
  float* postSnr = state.postSnr.data();
  float* priorSnr = state.priorSnr.data();
  float* priorSnrAvg = state.priorSnrAvg.data();
  for (int32_t l = 1; l <= m; l += kLanes) {
    const __m512d divisor = _mm512_mul_pd(LoadFloats(bias + l), LoadFloats(noise + l));
    const __m512d post = ToFloat(_mm512_div_pd(LoadFloats(averaged + l), divisor));
    StoreFloats(postSnr + l, post);
    // epsilon > d ? epsilon : d, a NaN d kept.
    const __m512d d = Max(epsilon, _mm512_sub_pd(post, one));
    StoreFloats(
        priorSnrAvg + l,
        _mm512_mul_pd(_mm512_add_pd(LoadFloats(priorSnrAvg + l), LoadFloats(priorSnr + l)), half));
    const float* pairs = clean + 2 * l - 1;
    const __m512d power = PairPowers(LoadFloats(pairs), LoadFloats(pairs + kLanes));
    StoreFloats(priorSnr + l,
                _mm512_add_pd(_mm512_div_pd(_mm512_mul_pd(priorWeight, power), divisor),
                              _mm512_mul_pd(otherWeight, d)));
  }
}

// Lanes of post SNR bins j..j+7 above their margin over the mean, or unordered.
QUELMORA_AVX512 inline __mmask16 PostSnrAbove(const NoiseTrackingArrays& arrays, int32_t j) {
  const __m512d bound =
      _mm512_add_pd(LoadFloats(arrays.postSnrMargin + j), LoadFloats(arrays.postSnrMean + j));
  return _mm512_cmp_pd_mask(bound, LoadFloats(arrays.postSnr + j), _CMP_NGE_UQ);
}

// Sixteen bins a pass, so the counters move in whole registers.
QUELMORA_AVX512 void UpdateLowSnrRuns(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const NoiseTrackingArrays arrays(state);
  for (int32_t l = 1; l <= m; l += 2 * kLanes) {
    const __mmask16 priorHigh =
        _mm512_cmp_ps_mask(_mm512_loadu_ps(arrays.priorSnr + l),
                           _mm512_loadu_ps(arrays.priorSnrLimit + l), _CMP_GE_OQ);
    const __mmask16 postHigh =
        __mmask16(PostSnrAbove(arrays, l) | (PostSnrAbove(arrays, l + kLanes) << kLanes));
    const __m512i run = SaturatingIncrement(_mm512_loadu_si512(arrays.lowSnrRun + l), kAllBins);
    _mm512_storeu_si512(arrays.lowSnrRun + l,
                        _mm512_maskz_mov_epi32(__mmask16(~(priorHigh | postHigh)), run));
  }
}

// Which of eight bins take the noise or the speech update, and how.
struct NoiseModes {
  __mmask8 noise;
  __mmask8 speech;
  __mmask8 fastAdapt;
  __mmask8 restart;
  __mmask8 lowBin;
};

// The float arrays' part of the noise update for bins j..j+7.
QUELMORA_AVX512 inline void UpdateNoiseFloats(const NoiseTrackingArrays& arrays, int32_t j,
                                              const NoiseModes& modes) {
  const __m512d one = _mm512_set1_pd(1.0);

  const __m512d noise = LoadFloats(arrays.noisePower + j);
  const __m512d averaged = LoadFloats(arrays.averagedPower + j);
  const __m512d fastUpdate = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(kFastNoiseKeep), noise),
                                           _mm512_mul_pd(_mm512_set1_pd(kFastNoiseNew), averaged));
  const __m512d slowUpdate = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(kSlowNoiseKeep), noise),
                                           _mm512_mul_pd(_mm512_set1_pd(kSlowNoiseNew), averaged));
  // updated > floor ? updated : floor, a NaN update giving the floor.
  const __m512d updated =
      Max(ToFloat(_mm512_mask_blend_pd(modes.fastAdapt, slowUpdate, fastUpdate)),
          _mm512_set1_pd(kNoisePowerFloor));
  StoreFloats(arrays.noisePower + j, _mm512_mask_blend_pd(modes.noise, noise, updated));

  const __m512d smoothing = LoadFloats(arrays.gainSmoothing + j);
  const __m512d gain = LoadFloats(arrays.gain + j);
  const __m512d smoothedGain = ToFloat(
      _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(one, smoothing), LoadFloats(arrays.gainPrev + j)),
                    _mm512_mul_pd(smoothing, gain)));
  // std::max(0.01f, gain): gain > 0.01f ? gain : 0.01f.
  StoreFloats(arrays.gain + j, Max(_mm512_mask_blend_pd(modes.noise, gain, smoothedGain),
                                   _mm512_set1_pd(kGainFloor)));

  const __m512d square = _mm512_mul_pd(smoothing, smoothing);
  const __mmask8 squareKept =
      _mm512_cmp_pd_mask(square, _mm512_set1_pd(kGainSmoothingMinimum), _CMP_GE_OQ);
  const __m512d noiseSmoothing =
      _mm512_mask_blend_pd(squareKept, _mm512_set1_pd(kGainSmoothingFloor), square);
  __m512d newSmoothing = _mm512_mask_blend_pd(modes.noise, smoothing, noiseSmoothing);
  newSmoothing =
      _mm512_mask_blend_pd(modes.speech, newSmoothing, _mm512_set1_pd(kSpeechGainSmoothing));
  StoreFloats(arrays.gainSmoothing + j, newSmoothing);

  __m512d factor = LoadFloats(arrays.averagingFactor + j);
  factor = _mm512_mask_blend_pd(modes.noise, factor, _mm512_set1_pd(kNoiseAveragingFactor));
  factor = _mm512_mask_blend_pd(modes.speech, factor, _mm512_set1_pd(kSpeechAveragingFactor));
  StoreFloats(arrays.averagingFactor + j, factor);

  const __m512d postSnr = LoadFloats(arrays.postSnr + j);
  const __m512d mean = _mm512_mask_blend_pd(modes.restart, LoadFloats(arrays.postSnrMean + j),
                                            _mm512_set1_pd(kRestartPostSnrMean));
  const __mmask8 lowBias =
      _mm512_cmp_pd_mask(_mm512_sub_pd(postSnr, mean), _mm512_set1_pd(kBiasSnrStep), _CMP_GE_OQ);
  const __m512d noiseBias =
      _mm512_mask_blend_pd(lowBias, _mm512_set1_pd(kHighNoiseBias), _mm512_set1_pd(kLowNoiseBias));
  const __m512d speechBias = _mm512_mask_blend_pd(modes.lowBin, _mm512_set1_pd(kSpeechNoiseBias),
                                                  _mm512_set1_pd(kLowBinsSpeechNoiseBias));
  __m512d bias = LoadFloats(arrays.noiseBias + j);
  bias = _mm512_mask_blend_pd(modes.noise, bias, noiseBias);
  bias = _mm512_mask_blend_pd(modes.speech, bias, speechBias);
  StoreFloats(arrays.noiseBias + j, bias);

  const __m512d noiseMean = _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(kPostSnrMeanNew), postSnr),
                                          _mm512_mul_pd(_mm512_set1_pd(kPostSnrMeanKeep), mean));
  __m512d newMean = _mm512_mask_blend_pd(modes.noise, mean, noiseMean);
  newMean = _mm512_mask_blend_pd(modes.speech, newMean, _mm512_set1_pd(kSpeechPostSnrMean));
  StoreFloats(arrays.postSnrMean + j, newMean);
}

// Sixteen bins a pass: the counters in whole registers, the floats in two halves of eight.
QUELMORA_AVX512 void UpdateNoiseEstimateBins(const SuppressorParams& params,
                                             SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const bool startUp = state.frameNumber <= kStartUpFrames;
  const bool stationary = state.stationaryRun > kStationaryRunForNoise;
  std::memcpy(&state.noisePowerPrev2[1], &state.noisePowerPrev[1], sizeof(float) * size_t(m));
  std::memcpy(&state.noisePowerPrev[1], &state.noisePower[1], sizeof(float) * size_t(m));
  const NoiseTrackingArrays arrays(state);
  const __m512i binOffsets =
      _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int32_t l = 1; l <= m; l += 2 * kLanes) {
    // Noise mode, speech mode, or (in start-up) neither.
    __mmask16 noiseMode = stationary ? kAllBins : 0;
    if (!startUp && !stationary) {
      noiseMode = _mm512_cmpgt_epi32_mask(_mm512_loadu_si512(arrays.lowSnrRun + l),
                                          _mm512_set1_epi32(kLowSnrRunForNoise));
    }
    const __mmask16 speechMode = startUp ? __mmask16(0) : __mmask16(~noiseMode);
    const __m512i noiseRuns = _mm512_loadu_si512(arrays.noiseRun + l);
    const __mmask16 fastAdapt =
        _mm512_cmpge_epi32_mask(noiseRuns, _mm512_set1_epi32(kSlowAdaptRuns));
    const __mmask16 restart =
        _mm512_mask_cmpeq_epi32_mask(noiseMode, noiseRuns, _mm512_setzero_si512());
    const __mmask16 lowBin = _mm512_cmple_epi32_mask(
        _mm512_add_epi32(binOffsets, _mm512_set1_epi32(l)), _mm512_set1_epi32(kLowBiasBins));
    for (int32_t half = 0; half < 2; ++half) {
      const int32_t shift = half * kLanes;
      const NoiseModes modes = {__mmask8(noiseMode >> shift), __mmask8(speechMode >> shift),
                                __mmask8(fastAdapt >> shift), __mmask8(restart >> shift),
                                __mmask8(lowBin >> shift)};
      UpdateNoiseFloats(arrays, l + shift, modes);
    }

    const __m512i speechRuns =
        _mm512_maskz_mov_epi32(__mmask16(~noiseMode), _mm512_loadu_si512(arrays.speechRun + l));
    _mm512_storeu_si512(arrays.speechRun + l, SaturatingIncrement(speechRuns, speechMode));
    _mm512_storeu_si512(
        arrays.noiseRun + l,
        _mm512_maskz_mov_epi32(__mmask16(~speechMode), SaturatingIncrement(noiseRuns, noiseMode)));
  }
}

}  // namespace

const SpectralKernels kSpectralKernelsAvx512 = {
    WindowInput,  Periodogram,     SmoothedMeans,    UpdatePowers,
    RestoreNoise, EstimateSnrBins, UpdateLowSnrRuns, UpdateNoiseEstimateBins,
};

}  // namespace quelmora
