// SPDX-License-Identifier: GPL-3.0-or-later
// The spectral analysis' per-bin loops four doubles (eight floats) at a time. Floats are widened
// to double exactly, so choices between float values are made on their doubles and rounded back
// unchanged; nothing here fuses a multiply with an add.
#include <immintrin.h>

#include <bit>
#include <cstring>
#include <limits>

#include "denoise/spectral_analysis.h"
#include "denoise/spectral_analysis_simd.h"
#include "denoise/spectral_constants.h"

// Provides the per-bin kernels in AVX2 form and hands them out through the table at the end.
// Samples pass through WindowInput into a one-based spectrum, and Periodogram turns its pairs into
// powers. SmoothedMeans and UpdatePowers smooth powers over bins and frames, and EstimateSnrBins
// derives the SNRs from the averages. UpdateLowSnrRuns turns the SNRs into run counters, which
// UpdateNoiseEstimateBins reads to pick each bin's mode, so the SNRs and counters must be current
// before it runs. State lives in the caller's arrays and SuppressorState. The target attribute
// permits AVX2 in these functions alone, so they may run only on a CPU that has it.
#define QUELMORA_AVX2 __attribute__((target("avx2")))

namespace quelmora {
namespace {

using namespace spectral;

// Loops that step by this without a tail work in whole vectors, so their bin or sample counts must
// be multiples of four; otherwise they would read and write past the last element.
constexpr int32_t kLanes = 4;

// The load is unaligned because the bin arrays are used from index 1, which puts the vectors off a
// 16-byte boundary.
QUELMORA_AVX2 inline __m256d LoadFloats(const float* source) {
  return _mm256_cvtps_pd(_mm_loadu_ps(source));
}

QUELMORA_AVX2 inline void StoreFloats(float* destination, __m256d value) {
  _mm_storeu_ps(destination, _mm256_cvtpd_ps(value));
}

// Rounds each lane to float and back, as a store to a float array and a reload would.
QUELMORA_AVX2 inline __m256d ToFloat(__m256d value) {
  return _mm256_cvtps_pd(_mm256_cvtpd_ps(value));
}

QUELMORA_AVX2 inline __m128i LoadCounters(const int32_t* source) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}

QUELMORA_AVX2 inline void StoreCounters(int32_t* destination, __m128i value) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), value);
}

// A lane mask of four int32 lanes as one of four double lanes.
QUELMORA_AVX2 inline __m256d Widen(__m128i mask) {
  // Sign extension turns -1 into 64 set bits and leaves 0 as 0, so a full mask stays full.
  return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(mask));
}

// A lane mask of four double lanes as one of four int32 lanes.
QUELMORA_AVX2 inline __m128i Narrow(__m256d mask) {
  // Both 32-bit halves of a double mask are equal, so taking the even half of each lane loses
  // nothing and keeps the lanes in order.
  const __m256 lanes = _mm256_castpd_ps(mask);
  return _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(lanes),
                                         _mm256_extractf128_ps(lanes, 1), _MM_SHUFFLE(2, 0, 2, 0)));
}

// The blend goes byte by byte on each byte's top bit, so mask lanes must be all ones or all zeros.
// The value for clear lanes comes first.
QUELMORA_AVX2 inline __m128i Select(__m128i mask, __m128i whenClear, __m128i whenSet) {
  return _mm_blendv_epi8(whenClear, whenSet, mask);
}

// Counts up the lanes in `lanes` that are not yet at the largest int32.
QUELMORA_AVX2 inline __m128i SaturatingIncrement(__m128i count, __m128i lanes) {
  const __m128i largest = _mm_set1_epi32(std::numeric_limits<int32_t>::max());
  const __m128i atLargest = _mm_cmpeq_epi32(count, largest);
  // The step is 1 in chosen lanes with room left and 0 elsewhere: a count of 7 becomes 8, while
  // 2147483647 stays put instead of wrapping negative.
  const __m128i step = _mm_and_si128(_mm_andnot_si128(atLargest, lanes), _mm_set1_epi32(1));
  return _mm_add_epi32(count, step);
}

// re * re + im * im of the four bins whose pairs are low (bins 0, 1) and high (bins 2, 3).
QUELMORA_AVX2 inline __m256d PairPowers(__m256d low, __m256d high) {
  // The horizontal add works within 128-bit halves and yields bins 0, 2, 1, 3; the permute below
  // swaps the middle two back into order.
  const __m256d sums = _mm256_hadd_pd(_mm256_mul_pd(low, low), _mm256_mul_pd(high, high));
  return _mm256_permute4x64_pd(sums, _MM_SHUFFLE(3, 1, 2, 0));
}

// Sample j lands in spectrum[j + 1] because the spectrum is one-based. The second loop carries on
// from the same j and zero-pads up to n, so length has to be a multiple of four for the padding to
// start in the right place.
QUELMORA_AVX2 void WindowInput(const int16_t* input, const float* window, double* spectrum,
                               int32_t length, int32_t n) {
  int32_t j = 0;
  for (; j < length; j += kLanes) {
    // Loads just 64 bits, the four int16 samples of this step, so the read does not run past the
    // block's end. Widening them to double is exact.
    const __m128i samples = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(input + j));
    const __m256d x = _mm256_cvtepi32_pd(_mm_cvtepi16_epi32(samples));
    _mm256_storeu_pd(spectrum + j + 1, _mm256_mul_pd(LoadFloats(window + j), x));
  }
  for (; j < n; j += kLanes)
    _mm256_storeu_pd(spectrum + j + 1, _mm256_setzero_pd());
}

QUELMORA_AVX2 void Periodogram(const double* spectrum, float* periodogram, int32_t m) {
  for (int32_t l = 1; l <= m; l += kLanes) {
    // Bin l keeps its pair at spectrum[2l - 1] and spectrum[2l]: l = 1 starts at index 1 and l = 5
    // at index 9. Eight doubles therefore feed four powers.
    const double* pairs = spectrum + 2 * l - 1;
    StoreFloats(periodogram + l,
                PairPowers(_mm256_loadu_pd(pairs), _mm256_loadu_pd(pairs + kLanes)));
  }
}

// Averages 2 * reach + 1 neighbours for the bins from..to, both ends included, so source must be
// readable from from - reach to to + reach. The vector loop and the tail add in the same order, in
// float, from zero, which keeps their results bit-identical.
QUELMORA_AVX2 void SmoothedMeans(const float* source, float* destination, int32_t from, int32_t to,
                                 int32_t reach) {
  const float count = float(2 * reach + 1);
  const __m256 divisor = _mm256_set1_ps(count);
  int32_t j = from;
  // Runs while eight whole bins remain. With from = 10 and to = 20 it covers bins 10 to 17 and
  // leaves 18 to 20 to the scalar loop.
  for (; j + 7 <= to; j += 8) {
    __m256 sum = _mm256_setzero_ps();
    for (int32_t k = -reach; k <= reach; ++k)
      sum = _mm256_add_ps(sum, _mm256_loadu_ps(source + j + k));
    _mm256_storeu_ps(destination + j, _mm256_div_ps(sum, divisor));
  }
  for (; j <= to; ++j) {
    float sum = 0.0f;
    for (int32_t k = -reach; k <= reach; ++k)
      sum += source[j + k];
    destination[j] = sum / count;
  }
}

// Adds terms[0..kChangeBlock-1] to change one after another, each step
// change = float(double(change) + term) as in the plain loop. That chain of conversions is
// three times longer than a float addition, so a guess runs first: float additions of the
// terms rounded to float, which almost always round the same. Every step of the guess is then
// checked in vectors against the exact step from the guess's previous value; a guess whose
// every step is exact is the exact sum, and from the first step that is not the exact chain
// takes over.
QUELMORA_AVX2 float AddChanges(float change, const double* terms) {
  float rounded[kChangeBlock];
  for (int32_t v = 0; v < kChangeBlock; v += kLanes)
    _mm_storeu_ps(rounded + v, _mm256_cvtpd_ps(_mm256_loadu_pd(terms + v)));
  // guess[i] is the running sum before term i and guess[i + 1] the sum after it, hence the extra
  // element.
  float guess[kChangeBlock + 1];
  guess[0] = change;
  for (int32_t i = 0; i < kChangeBlock; ++i)
    guess[i + 1] = guess[i] + rounded[i];
  for (int32_t v = 0; v < kChangeBlock; v += kLanes) {
    const __m128 exact =
        _mm256_cvtpd_ps(_mm256_add_pd(LoadFloats(guess + v), _mm256_loadu_pd(terms + v)));
    // Compares bit patterns rather than float values, so identical NaNs count as equal and zeros
    // of opposite sign do not.
    const __m128i same =
        _mm_cmpeq_epi32(_mm_castps_si128(exact), _mm_castps_si128(_mm_loadu_ps(guess + v + 1)));
    const uint32_t sameLanes = uint32_t(_mm_movemask_ps(_mm_castsi128_ps(same)));
    if (sameLanes != 0xF) {
      // The trailing ones count the steps that are right before the first wrong one. With
      // sameLanes = 0b1011 that is 2, so guess[v + 2] is still exact and the chain resumes at term
      // v + 2. The match in lane 3 is ignored because it started from a wrong sum.
      float sum = guess[v + std::countr_one(sameLanes)];
      for (int32_t i = v + std::countr_one(sameLanes); i < kChangeBlock; ++i)
        sum = static_cast<float>(double(sum) + terms[i]);
      return sum;
    }
  }
  return guess[kChangeBlock];
}

// Moves three running powers one frame on: slow and fast with fixed weights, averaged with a
// per-bin factor, where 1 keeps the old value and 0 takes the new power. It also returns the sum
// of the slow powers and the sum of |fast - slow|. Work goes in blocks of kChangeBlock bins, so m
// must be a multiple of that.
QUELMORA_AVX2 PowerSums UpdatePowers(const float* smoothed, const float* factor, float* slow,
                                     float* averaged, float* fast, int32_t m) {
  const __m256d slowNew = _mm256_set1_pd(kSlowNewWeight);
  const __m256d slowOld = _mm256_set1_pd(kSlowOldWeight);
  const __m256d fastNew = _mm256_set1_pd(kFastNewWeight);
  const __m256d fastOld = _mm256_set1_pd(kFastOldWeight);
  const __m256d one = _mm256_set1_pd(1.0);
  // Clears the sign bit, which gives the absolute value.
  const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
  PowerSums sums{0.0f, 0.0f};
  for (int32_t block = 1; block <= m; block += kChangeBlock) {
    double changes[kChangeBlock];
    for (int32_t v = 0; v < kChangeBlock; v += kLanes) {
      const int32_t l = block + v;
      const __m256d power = LoadFloats(smoothed + l);
      const __m256d f = LoadFloats(factor + l);
      // Rounded here because the change below must be the difference of the stored floats; the
      // unrounded doubles would give other bits.
      const __m256d newSlow = ToFloat(_mm256_add_pd(_mm256_mul_pd(slowNew, power),
                                                    _mm256_mul_pd(slowOld, LoadFloats(slow + l))));
      const __m256d newAveraged = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, f), power),
                                                _mm256_mul_pd(f, LoadFloats(averaged + l)));
      const __m256d newFast = ToFloat(_mm256_add_pd(_mm256_mul_pd(fastNew, power),
                                                    _mm256_mul_pd(fastOld, LoadFloats(fast + l))));
      StoreFloats(slow + l, newSlow);
      StoreFloats(averaged + l, newAveraged);
      StoreFloats(fast + l, newFast);
      _mm256_storeu_pd(changes + v, _mm256_and_pd(_mm256_sub_pd(newFast, newSlow), magnitude));
    }
    // Added one bin at a time, since float addition depends on order and a vector sum could round
    // differently.
    for (int32_t i = 0; i < kChangeBlock; ++i)
      sums.slowSum += slow[block + i];
    sums.change = AddChanges(sums.change, changes);
  }
  return sums;
}

// Copies older into noise for bins whose speechRun is exactly 1, the first frame of a speech run,
// and leaves the others untouched. The range is 1 to m - 1; bin m is not restored.
QUELMORA_AVX2 void RestoreNoise(const int32_t* speechRun, const float* older, float* noise,
                                int32_t m) {
  const __m256i starting = _mm256_set1_epi32(1);
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int32_t l = 1; l < m; l += 8) {
    // Masks off lanes at or beyond bin m. With m = 128 the last pass has l = 121 and m - l = 7, so
    // lanes 0 to 6 stay on for bins 121 to 127.
    const __m256i inRange = _mm256_cmpgt_epi32(_mm256_set1_epi32(m - l), lane);
    const __m256i run = _mm256_maskload_epi32(speechRun + l, inRange);
    const __m256i take = _mm256_and_si256(inRange, _mm256_cmpeq_epi32(run, starting));
    _mm256_maskstore_ps(noise + l, take, _mm256_maskload_ps(older + l, take));
  }
}

// The a posteriori SNR is averagedPower over the biased noise. The a priori SNR mixes the clean
// spectrum's power over the same divisor with max(post - 1, epsilon). With weight 0.9, a clean
// ratio of 4 and post = 3, it is 0.9 * 4 + 0.1 * 2 = 3.8.
QUELMORA_AVX2 void EstimateSnrBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double weight = params.priorSnrWeight;
  const __m256d epsilon = _mm256_set1_pd(params.epsilon);
  const __m256d priorWeight = _mm256_set1_pd(weight);
  const __m256d otherWeight = _mm256_set1_pd(1.0 - weight);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const float* bias = state.noiseBias.data();
  const float* noise = state.noisePower.data();
  const float* averaged = state.averagedPower.data();
  const float* clean = state.cleanSpectrum.data();
  float* postSnr = state.postSnr.data();
  float* priorSnr = state.priorSnr.data();
  float* priorSnrAvg = state.priorSnrAvg.data();
  for (int32_t l = 1; l <= m; l += kLanes) {
    const __m256d divisor = _mm256_mul_pd(LoadFloats(bias + l), LoadFloats(noise + l));
    const __m256d post = ToFloat(_mm256_div_pd(LoadFloats(averaged + l), divisor));
    StoreFloats(postSnr + l, post);
    // epsilon > d ? epsilon : d, a NaN d kept.
    const __m256d d = _mm256_max_pd(epsilon, _mm256_sub_pd(post, one));
    // Must come before priorSnr is overwritten below: the average takes in the previous a priori
    // SNR, with half the weight going to the old average.
    StoreFloats(
        priorSnrAvg + l,
        _mm256_mul_pd(_mm256_add_pd(LoadFloats(priorSnrAvg + l), LoadFloats(priorSnr + l)), half));
    const float* pairs = clean + 2 * l - 1;
    const __m256d power = PairPowers(LoadFloats(pairs), LoadFloats(pairs + kLanes));
    StoreFloats(priorSnr + l,
                _mm256_add_pd(_mm256_div_pd(_mm256_mul_pd(priorWeight, power), divisor),
                              _mm256_mul_pd(otherWeight, d)));
  }
}

// Counts consecutive frames in which a bin stays below its a priori limit and no higher than its a
// posteriori bound; failing either test sets the count back to 0.
QUELMORA_AVX2 void UpdateLowSnrRuns(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const NoiseTrackingArrays arrays(state);
  const __m128i all = _mm_set1_epi32(-1);
  for (int32_t l = 1; l <= m; l += kLanes) {
    // An ordered comparison, so a NaN a priori SNR does not reset the run.
    const __m128i priorHigh = _mm_castps_si128(
        _mm_cmpge_ps(_mm_loadu_ps(arrays.priorSnr + l), _mm_loadu_ps(arrays.priorSnrLimit + l)));
    const __m256d bound =
        _mm256_add_pd(LoadFloats(arrays.postSnrMargin + l), LoadFloats(arrays.postSnrMean + l));
    // Means "not bound >= postSnr", which also holds for NaN, so an unordered a posteriori SNR
    // resets the run.
    const __m128i postHigh =
        Narrow(_mm256_cmp_pd(bound, LoadFloats(arrays.postSnr + l), _CMP_NGE_UQ));
    const __m128i reset = _mm_or_si128(priorHigh, postHigh);
    const __m128i run = SaturatingIncrement(LoadCounters(arrays.lowSnrRun + l), all);
    StoreCounters(arrays.lowSnrRun + l, _mm_andnot_si128(reset, run));
  }
}

// Gives each bin noise mode, speech mode or neither, computes the results of all the branches and
// blends them by mask. Bins in neither mode get their old values written back, apart from the gain
// floor, which applies in all modes.
QUELMORA_AVX2 void UpdateNoiseEstimateBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const bool startUp = state.frameNumber <= kStartUpFrames;
  const bool stationary = state.stationaryRun > kStationaryRunForNoise;
  // The older copy moves first; in the other order both history arrays would end up holding the
  // current noise.
  std::memcpy(&state.noisePowerPrev2[1], &state.noisePowerPrev[1], sizeof(float) * size_t(m));
  std::memcpy(&state.noisePowerPrev[1], &state.noisePower[1], sizeof(float) * size_t(m));
  const NoiseTrackingArrays arrays(state);

  const __m128i all = _mm_set1_epi32(-1);
  const __m128i none = _mm_setzero_si128();
  const __m128i lowSnrRunForNoise = _mm_set1_epi32(kLowSnrRunForNoise);
  // SSE has no integer >=, so "at least kSlowAdaptRuns" is tested as greater than one less.
  const __m128i belowSlowAdapt = _mm_set1_epi32(kSlowAdaptRuns - 1);
  const __m128i firstBin = _mm_setr_epi32(0, 1, 2, 3);
  const __m128i lowBiasBins = _mm_set1_epi32(kLowBiasBins);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d noiseFloor = _mm256_set1_pd(kNoisePowerFloor);
  const __m256d gainFloor = _mm256_set1_pd(kGainFloor);

  for (int32_t l = 1; l <= m; l += kLanes) {
    // Noise mode, speech mode, or (in start-up) neither.
    __m128i noiseMode = stationary ? all : none;
    // A stationary signal puts all bins in noise mode, even in start-up. Otherwise start-up leaves
    // the mask empty, and later frames decide bin by bin from the low-SNR run.
    if (!startUp && !stationary) {
      noiseMode = _mm_cmpgt_epi32(LoadCounters(arrays.lowSnrRun + l), lowSnrRunForNoise);
    }
    const __m128i speechMode = startUp ? none : _mm_andnot_si128(noiseMode, all);
    const __m256d noiseLanes = Widen(noiseMode);
    const __m256d speechLanes = Widen(speechMode);

    // Read before this frame is counted, so 0 in noise mode marks the first frame of a noise run,
    // and the choice between slow and fast weights rests on the frames already completed.
    const __m128i noiseRun = LoadCounters(arrays.noiseRun + l);
    const __m256d fastAdapt = Widen(_mm_cmpgt_epi32(noiseRun, belowSlowAdapt));
    const __m256d restart = Widen(_mm_and_si128(_mm_cmpeq_epi32(noiseRun, none), noiseMode));

    const __m256d noise = LoadFloats(arrays.noisePower + l);
    const __m256d averaged = LoadFloats(arrays.averagedPower + l);
    const __m256d fastUpdate =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kFastNoiseKeep), noise),
                      _mm256_mul_pd(_mm256_set1_pd(kFastNoiseNew), averaged));
    const __m256d slowUpdate =
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kSlowNoiseKeep), noise),
                      _mm256_mul_pd(_mm256_set1_pd(kSlowNoiseNew), averaged));
    // updated > floor ? updated : floor, a NaN update giving the floor.
    const __m256d updated =
        _mm256_max_pd(ToFloat(_mm256_blendv_pd(slowUpdate, fastUpdate, fastAdapt)), noiseFloor);
    StoreFloats(arrays.noisePower + l, _mm256_blendv_pd(noise, updated, noiseLanes));

    const __m256d smoothing = LoadFloats(arrays.gainSmoothing + l);
    const __m256d gain = LoadFloats(arrays.gain + l);
    // Uses the smoothing weight from before this frame's update; the squared weight below takes
    // effect on the next noise frame.
    const __m256d smoothedGain = ToFloat(
        _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, smoothing), LoadFloats(arrays.gainPrev + l)),
                      _mm256_mul_pd(smoothing, gain)));
    // std::max(0.01f, gain): gain > 0.01f ? gain : 0.01f.
    StoreFloats(arrays.gain + l,
                _mm256_max_pd(_mm256_blendv_pd(gain, smoothedGain, noiseLanes), gainFloor));

    // Squaring makes the weight of the current gain shrink faster with each noise frame: 0.5 goes
    // to 0.25, then 0.0625. Once the square drops under kGainSmoothingMinimum, kGainSmoothingFloor
    // replaces it.
    const __m256d square = _mm256_mul_pd(smoothing, smoothing);
    const __m256d squareKept =
        _mm256_cmp_pd(square, _mm256_set1_pd(kGainSmoothingMinimum), _CMP_GE_OQ);
    const __m256d noiseSmoothing =
        _mm256_blendv_pd(_mm256_set1_pd(kGainSmoothingFloor), square, squareKept);
    __m256d newSmoothing = _mm256_blendv_pd(smoothing, noiseSmoothing, noiseLanes);
    newSmoothing =
        _mm256_blendv_pd(newSmoothing, _mm256_set1_pd(kSpeechGainSmoothing), speechLanes);
    StoreFloats(arrays.gainSmoothing + l, newSmoothing);

    __m256d factor = LoadFloats(arrays.averagingFactor + l);
    factor = _mm256_blendv_pd(factor, _mm256_set1_pd(kNoiseAveragingFactor), noiseLanes);
    factor = _mm256_blendv_pd(factor, _mm256_set1_pd(kSpeechAveragingFactor), speechLanes);
    StoreFloats(arrays.averagingFactor + l, factor);

    const __m256d postSnr = LoadFloats(arrays.postSnr + l);
    // A new noise run starts from a fixed mean instead of the one left by earlier frames, and both
    // the bias choice and the mean update below use this value.
    const __m256d mean = _mm256_blendv_pd(LoadFloats(arrays.postSnrMean + l),
                                          _mm256_set1_pd(kRestartPostSnrMean), restart);
    const __m256d lowBias =
        _mm256_cmp_pd(_mm256_sub_pd(postSnr, mean), _mm256_set1_pd(kBiasSnrStep), _CMP_GE_OQ);
    const __m256d noiseBias =
        _mm256_blendv_pd(_mm256_set1_pd(kHighNoiseBias), _mm256_set1_pd(kLowNoiseBias), lowBias);
    // Lane k holds bin l + k, so the low-bin limit is applied per bin even when it falls inside a
    // vector.
    const __m128i bin = _mm_add_epi32(firstBin, _mm_set1_epi32(l));
    const __m256d highBin = Widen(_mm_cmpgt_epi32(bin, lowBiasBins));
    const __m256d speechBias = _mm256_blendv_pd(_mm256_set1_pd(kLowBinsSpeechNoiseBias),
                                                _mm256_set1_pd(kSpeechNoiseBias), highBin);
    __m256d bias = LoadFloats(arrays.noiseBias + l);
    bias = _mm256_blendv_pd(bias, noiseBias, noiseLanes);
    bias = _mm256_blendv_pd(bias, speechBias, speechLanes);
    StoreFloats(arrays.noiseBias + l, bias);

    // Computed from the mean that the bias test used, so the current frame's SNR does not shift
    // the threshold it is judged by.
    const __m256d noiseMean = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(kPostSnrMeanNew), postSnr),
                                            _mm256_mul_pd(_mm256_set1_pd(kPostSnrMeanKeep), mean));
    __m256d newMean = _mm256_blendv_pd(mean, noiseMean, noiseLanes);
    newMean = _mm256_blendv_pd(newMean, _mm256_set1_pd(kSpeechPostSnrMean), speechLanes);
    StoreFloats(arrays.postSnrMean + l, newMean);

    // Noise mode clears the speech run, speech mode counts it up, and a bin in neither mode keeps
    // its count.
    const __m128i speechRun = SaturatingIncrement(
        _mm_andnot_si128(noiseMode, LoadCounters(arrays.speechRun + l)), speechMode);
    StoreCounters(arrays.speechRun + l, speechRun);
    // The mirror image: speech mode clears the noise run and noise mode counts it up, so a bin in
    // noise mode at 0 restarts now and holds 1 on the next frame.
    StoreCounters(arrays.noiseRun + l,
                  Select(speechMode, SaturatingIncrement(noiseRun, noiseMode), none));
  }
}

}  // namespace

// Initialised by position, so the entries must follow the member order of SpectralKernels. The
// kernels are local to this file and are reached through this table.
const SpectralKernels kSpectralKernelsAvx2 = {
    WindowInput,  Periodogram,     SmoothedMeans,    UpdatePowers,
    RestoreNoise, EstimateSnrBins, UpdateLowSnrRuns, UpdateNoiseEstimateBins,
};

}  // namespace quelmora
