// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/spectral_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "denoise/spectral_analysis_simd.h"
#include "denoise/spectral_constants.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelmora {
namespace {

using namespace spectral;

// Single-precision 1/32000, slightly above it: 3.1250001e-05.
constexpr float kBandScale = 1.0f / 32000.0f;
// Upper edges of the three smoothing bands. SmoothAcrossBins scales them by n / 32000 to get each
// band's last bin.
constexpr double kLowBandEdge = 100.0;
constexpr double kMidBandEdge = 2200.0;
constexpr double kHighBandEdge = 16000.0;

// The wide loops run whole vectors of bins and of window samples.
constexpr int32_t kWideFftMultiple = 2 * kChangeBlock;
// A 400-sample window passes, being 25 x 16; a length that does not divide sends every
// size-checked loop back to the plain ones.
constexpr int32_t kWideWindowMultiple = 16;

// Float + float and float / small integer round the same whether done in float or in double
// and then stored, so the smoothing runs in float: the sum is still rounded after every addition.
inline void SmoothedMean(const float* source, float* destination, int32_t j, int32_t first,
                         int32_t last, int32_t m) {
  // Taps outside 1..m are dropped and the divisor shrinks with them: bin 2 with reach 2 averages
  // bins 1..4 and divides by 4, not 5.
  if (first < 1) first = 1;
  if (last > m) last = m;
  float sum = 0.0f;
  for (int32_t k = first; k <= last; ++k)
    sum += source[k];
  destination[j] = sum / float(last - first + 1);
}

// Bins from..to of a band whose taps j-reach..j+reach all lie in 1..m; tap by tap across the
// bins, so each bin still adds its taps in ascending order.
void SmoothedMeans(const float* __restrict source, float* __restrict destination, int32_t from,
                   int32_t to, int32_t reach) {
  // No tap is clipped here, so one divisor serves the whole range: reach 4 gives 9.
  const float count = float(2 * reach + 1);
  int32_t j = from;
#if defined(__SSE2__)
  // Four bins per register; lane by lane the same additions in the same order.
  const __m128 divisor = _mm_set1_ps(count);
  // Whole groups of four only; the one to three bins left over fall to the scalar loop below,
  // which gives the same bits.
  for (; j + 3 <= to; j += 4) {
    __m128 sum = _mm_setzero_ps();
    for (int32_t k = -reach; k <= reach; ++k)
      sum = _mm_add_ps(sum, _mm_loadu_ps(source + j + k));
    _mm_storeu_ps(destination + j, _mm_div_ps(sum, divisor));
  }
#endif
  for (; j <= to; ++j) {
    float sum = 0.0f;
    for (int32_t k = -reach; k <= reach; ++k)
      sum += source[j + k];
    destination[j] = sum / count;
  }
}

// Bins first..last, each the mean of source bins j-below..j+above that lie in 1..m.
void SmoothBand(const float* source, float* destination, int32_t first, int32_t last, int32_t below,
                int32_t above, int32_t m, const SpectralKernels& kernels) {
  // Uneven reaches, as in the lowest band, go bin by bin, since the kernel takes a single reach
  // for both sides.
  if (below != above) {
    for (int32_t j = first; j <= last; ++j) {
      SmoothedMean(source, destination, j, j - below, j + above, m);
    }
    return;
  }
  // With m = 256 and reach 4, the band 36..256 has inner bins 36..252; bins 253..256 lose taps at
  // the top and take the clipped path. In a band too narrow for inner bins the two edge loops may
  // overlap, which only writes the same means twice.
  const int32_t innerFirst = std::max(first, 1 + below);
  const int32_t innerLast = std::min(last, m - above);
  for (int32_t j = first; j <= last && j < innerFirst; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
  if (innerFirst <= innerLast) {
    kernels.smoothedMeans(source, destination, innerFirst, innerLast, below);
  }
  for (int32_t j = std::max(first, innerLast + 1); j <= last; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
}

// Fills spectrum[1..n] in the one-based layout the transform expects. The tail must be zeroed on
// each call because the transform works in place and leaves the last frame's results there: length
// 400 with n = 512 clears slots 401..512.
void WindowInput(const int16_t* input, const float* window, double* spectrum, int32_t length,
                 int32_t n) {
  for (int32_t j = 0; j < length; ++j)
    spectrum[j + 1] = double(window[j]) * double(input[j]);
  for (int32_t j = length; j < n; ++j)
    spectrum[j + 1] = 0.0;
}

// Bin l is the pair at 2l - 1 and 2l. Frequency k starts at data[2k + 1] in the transform's
// output, so bin l holds frequency l - 1.
void Periodogram(const double* spectrum, float* periodogram, int32_t m) {
  for (int32_t l = 1; l <= m; ++l) {
    const double re = spectrum[2 * l - 1];
    const double im = spectrum[2 * l];
    periodogram[l] = static_cast<float>(re * re + im * im);
  }
}

// The spectral-change sum rides along: only the start-up phase changes slowPower later on, and
// it does not use the sum. Both float sums stay in bin order.
PowerSums UpdatePowers(const float* smoothed, const float* factor, float* slow, float* averaged,
                       float* fast, int32_t m) {
  // The factor is the share of the old average that is kept, as the last noise update set it per
  // bin. The change sum compares the fast and slow averages after both have taken in this frame.
  PowerSums sums{0.0f, 0.0f};
  for (int32_t l = 1; l <= m; ++l) {
    const double power = smoothed[l];
    slow[l] = static_cast<float>(kSlowNewWeight * power + kSlowOldWeight * double(slow[l]));
    sums.slowSum += slow[l];
    averaged[l] = static_cast<float>((1.0 - double(factor[l])) * power +
                                     double(factor[l]) * double(averaged[l]));
    fast[l] = static_cast<float>(kFastNewWeight * power + kFastOldWeight * double(fast[l]));
    sums.change =
        static_cast<float>(double(sums.change) + std::fabs(double(fast[l]) - double(slow[l])));
  }
  return sums;
}

// A run of exactly 1 means the last noise update was the first to take the bin for speech. That
// update had already shifted the history, so older holds the noise from before the preceding
// update, and copying it back undoes that update. Longer runs must not restore again.
void RestoreNoise(const int32_t* speechRun, const float* older, float* noise, int32_t m) {
  for (int32_t l = 1; l < m; ++l)
    noise[l] = speechRun[l] == 1 ? older[l] : noise[l];
}

void EstimateSnrBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double epsilon = params.epsilon;
  const double weight = params.priorSnrWeight;
  const double otherWeight = 1.0 - weight;
  const float* clean = state.cleanSpectrum.data();
  for (int32_t l = 1; l <= m; ++l) {
    // Both ratios below share this biased noise power, so the bias moves the posterior and the
    // prior estimate together.
    const double divisor = double(state.noiseBias[l]) * double(state.noisePower[l]);
    state.postSnr[l] = static_cast<float>(double(state.averagedPower[l]) / divisor);
    // The excess over the noise, held at epsilon or above: postSnr 3 gives 2, while postSnr 0.4
    // gives -0.6 and is raised to epsilon when that is larger.
    double d = double(state.postSnr[l]) - 1.0;
    if (epsilon > d) d = epsilon;
    // Must come before priorSnr is overwritten below, since it averages in the previous frame's
    // value.
    state.priorSnrAvg[l] =
        static_cast<float>((double(state.priorSnrAvg[l]) + double(state.priorSnr[l])) * 0.5);
    const double re = clean[2 * l - 1];
    const double im = clean[2 * l];
    state.priorSnr[l] =
        static_cast<float>(weight * (re * re + im * im) / divisor + otherWeight * d);
  }
}

void UpdateLowSnrRuns(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  for (int32_t l = 1; l <= m; ++l) {
    if (state.priorSnr[l] >= state.priorSnrLimit[l]) {
      state.lowSnrRun[l] = 0;
    } else {
      SaturatingIncrement(state.lowSnrRun[l]);
    }
    // Written as a negated >= so that a NaN also clears the run. A posterior ratio above its mean
    // plus margin ends the run even when the prior ratio is low.
    if (!(double(state.postSnrMargin[l]) + double(state.postSnrMean[l]) >=
          double(state.postSnr[l]))) {
      state.lowSnrRun[l] = 0;
    }
  }
}

// Sorts each bin into noise or speech and sets the factors the next frame's analysis and SNR
// estimate use. A long stationary run forces the noise branch even during start-up; otherwise
// start-up frames only shift the noise history and apply the gain floor.
void UpdateNoiseEstimateBins(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const bool startUp = state.frameNumber <= kStartUpFrames;
  const bool stationary = state.stationaryRun > kStationaryRunForNoise;
  for (int32_t l = 1; l <= m; ++l) {
    // Oldest first, and before noisePower changes: RestoreNoise relies on this two-step history.
    state.noisePowerPrev2[l] = state.noisePowerPrev[l];
    state.noisePowerPrev[l] = state.noisePower[l];
    if ((!startUp && state.lowSnrRun[l] > kLowSnrRunForNoise) || stationary) {
      state.speechRun[l] = 0;
      const double noise = state.noisePower[l];
      const double averaged = state.averagedPower[l];
      float updated;
      if (state.noiseRun[l] >= kSlowAdaptRuns) {
        updated = static_cast<float>(kFastNoiseKeep * noise + kFastNoiseNew * averaged);
      } else {
        // First noise frame after speech: the mean restarts here, before the bias test below
        // compares against it.
        if (state.noiseRun[l] == 0) state.postSnrMean[l] = kRestartPostSnrMean;
        updated = static_cast<float>(kSlowNoiseKeep * noise + kSlowNoiseNew * averaged);
      }
      // The comparison also turns a NaN into the floor, which keeps the divisor in EstimateSnrBins
      // from being reached by a bad estimate.
      state.noisePower[l] = updated > kNoisePowerFloor ? updated : kNoisePowerFloor;
      const double smoothing = state.gainSmoothing[l];
      state.gain[l] = static_cast<float>((1.0 - smoothing) * double(state.gainPrev[l]) +
                                         smoothing * double(state.gain[l]));
      // Squaring each noise frame shrinks the current gain's weight quickly, 0.9 to 0.81 to
      // 0.6561, so the gain leans more and more on gainPrev until the floor is reached.
      const double square = smoothing * smoothing;
      state.gainSmoothing[l] =
          square >= kGainSmoothingMinimum ? static_cast<float>(square) : kGainSmoothingFloor;
      state.averagingFactor[l] = kNoiseAveragingFactor;
      // Uses the mean from before this frame; it is updated only afterwards.
      state.noiseBias[l] = double(state.postSnr[l]) - double(state.postSnrMean[l]) >= kBiasSnrStep
                               ? kLowNoiseBias
                               : kHighNoiseBias;
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = static_cast<float>(kPostSnrMeanNew * double(state.postSnr[l]) +
                                                kPostSnrMeanKeep * double(state.postSnrMean[l]));
    } else if (!startUp) {
      // Speech leaves noisePower alone. Clearing noiseRun makes the next noise frame restart the
      // mean, and speechRun reaching 1 triggers RestoreNoise in the next analysis.
      state.postSnrMean[l] = kSpeechPostSnrMean;
      SaturatingIncrement(state.speechRun[l]);
      state.noiseRun[l] = 0;
      state.gainSmoothing[l] = kSpeechGainSmoothing;
      state.averagingFactor[l] = kSpeechAveragingFactor;
      state.noiseBias[l] = l <= kLowBiasBins ? kLowBinsSpeechNoiseBias : kSpeechNoiseBias;
    }
    // No float lies between 0.01f and the double 0.01, so "gain >= 0.01, else 0.01f" is
    // max(0.01f, gain), NaN included (it yields 0.01f).
    state.gain[l] = std::max(kGainFloor, state.gain[l]);
  }
}

// Filled by position, so the order must follow the fields of SpectralKernels.
const SpectralKernels kPlainKernels = {
    WindowInput,  Periodogram,     SmoothedMeans,    UpdatePowers,
    RestoreNoise, EstimateSnrBins, UpdateLowSnrRuns, UpdateNoiseEstimateBins,
};

// The loops state.kernel names, where this build has them.
const SpectralKernels& KernelsFor(SuppressorKernel kernel) {
#if defined(QUELMORA_SUPPRESSOR_SIMD)
  switch (kernel) {
    case SuppressorKernel::kAvx2:
      return kSpectralKernelsAvx2;
    case SuppressorKernel::kAvx512:
      return kSpectralKernelsAvx512;
    case SuppressorKernel::kPlain:
      break;
  }
#else
  (void)kernel;
#endif
  return kPlainKernels;
}

// The same, the plain loops where the sizes do not fill the wide loops' vectors.
const SpectralKernels& KernelsFor(SuppressorKernel kernel, const SuppressorParams& params) {
  // SmoothAcrossBins skips this check, so a kernel's smoothedMeans has to accept ranges of any
  // length, such as the 33 bins 3..35 at n = 512.
  if (params.fftSize % kWideFftMultiple != 0 || params.windowLength % kWideWindowMultiple != 0) {
    return kPlainKernels;
  }
  return KernelsFor(kernel);
}

}  // namespace

// Holds at the maximum: signed overflow is undefined, and a wrapped negative count would fail the
// run-length thresholds.
void SaturatingIncrement(int32_t& count) {
  if (count < std::numeric_limits<int32_t>::max()) ++count;
}

void SmoothAcrossBins(const float* source, float* destination, int32_t n, SuppressorKernel kernel) {
  const SpectralKernels& kernels = KernelsFor(kernel);
  // For n = 512 the products are about 1.6, 35.2 and just over 256, truncated to 1, 35 and 256.
  // The scale being slightly above 1/32000 keeps the last from dropping to 255 and leaving bin m
  // unsmoothed.
  const double x = double(n) * double(kBandScale);
  const int32_t e1 = static_cast<int32_t>(x * kLowBandEdge);
  const int32_t e2 = static_cast<int32_t>(x * kMidBandEdge);
  const int32_t e3 = static_cast<int32_t>(x * kHighBandEdge);
  const int32_t m = n / 2;
  SmoothBand(source, destination, 1, e1, 0, 1, m, kernels);
  SmoothBand(source, destination, e1 + 1, e2, 2, 2, m, kernels);
  SmoothBand(source, destination, e2 + 1, e3, 4, 4, m, kernels);
}

void AnalyzeSpectrum(const int16_t* input, const SuppressorParams& params, SuppressorState& state) {
  const SpectralKernels& kernels = KernelsFor(state.kernel, params);
  const int32_t n = params.fftSize;
  const int32_t m = n / 2;
  double* spectrum = state.spectrum.data();
  kernels.windowInput(input, state.window.data(), spectrum, params.windowLength, n);
  state.fftPlan.Transform(spectrum, 1);

  float* periodogram = state.periodogram.data();
  kernels.periodogram(spectrum, periodogram, m);
  SmoothAcrossBins(periodogram, state.smoothedPower.data(), n, state.kernel);

  float* slow = state.slowPower.data();
  float* averaged = state.averagedPower.data();
  const PowerSums sums =
      kernels.updatePowers(state.smoothedPower.data(), state.averagingFactor.data(), slow, averaged,
                           state.fastPower.data(), m);
  // Taken before the start-up branch overwrites the slow powers.
  state.slowPowerSum = sums.slowSum;

  std::copy(spectrum + 1, spectrum + n + 1, state.synthesisSpectrum.begin() + 1);

  float* noise = state.noisePower.data();
  kernels.restoreNoise(state.speechRun.data(), state.noisePowerPrev2.data(), noise, m);

  const int32_t frame = state.frameNumber;
  if (frame > kStartUpFrames) {
    // Keeps the division away from zero on silent input.
    const float divisor = sums.slowSum > kSlowPowerSumFloor ? sums.slowSum : kSlowPowerSumFloor;
    state.spectralChange = static_cast<float>(double(sums.change) / double(divisor));
  } else {
    // Running mean of the start-up frames: frame 3 gives (2 x noise + averaged) / 3. Frame numbers
    // must start at 1; there the stored noise is added whole, with divisor 1. spectralChange keeps
    // its old value in this phase.
    const double previous = double(frame - 1 > 1 ? frame - 1 : 1);
    for (int32_t l = 1; l <= m; ++l) {
      SaturatingIncrement(state.noiseRun[l]);
      state.postSnrMean[l] = kStartUpPostSnrMean;
      noise[l] =
          static_cast<float>((previous * double(noise[l]) + double(averaged[l])) / double(frame));
      // The slow average leaves start-up from the noise mean rather than from its own history.
      slow[l] = noise[l];
    }
  }
}

// Needs this frame's averagedPower and noisePower, so it follows AnalyzeSpectrum.
void EstimateSnr(const SuppressorParams& params, SuppressorState& state) {
  KernelsFor(state.kernel, params).estimateSnr(params, state);
}

// Reads the spectral change from AnalyzeSpectrum and both ratios from EstimateSnr, so it runs
// after them. One frame at or above the threshold restarts the stationary count.
void UpdateRunCounters(const SuppressorParams& params, SuppressorState& state) {
  if (double(state.spectralChange) >= kStationaryChange) {
    state.stationaryRun = 0;
  } else {
    SaturatingIncrement(state.stationaryRun);
  }
  KernelsFor(state.kernel, params).updateLowSnrRuns(params, state);
}

// Comes after UpdateRunCounters, whose stationary and low-SNR runs choose the branch for each bin.
void UpdateNoiseEstimate(const SuppressorParams& params, SuppressorState& state) {
  KernelsFor(state.kernel, params).updateNoiseEstimate(params, state);
}

}  // namespace quelmora
