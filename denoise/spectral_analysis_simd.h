// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_state.h"

namespace quelmora {

// The two float sums the power update carries across bins, in bin order.
struct PowerSums {
  float slowSum;
  float change;
};

// Bins a wide power update adds to the spectral change at a time.
inline constexpr int32_t kChangeBlock = 32;

// One wide variant of the spectral analysis' per-bin loops. Each gives the plain loop's bits:
// the same double and float operations lane by lane, and sums across bins that end where
// adding one bin after another ends. They need whole vectors: fftSize a multiple of 64,
// windowLength of 16.
struct SpectralKernels {
  // spectrum[1..n]: the windowed input, then zeros.
  void (*windowInput)(const int16_t* input, const float* window, double* spectrum, int32_t length,
                      int32_t n);
  // periodogram[1..m] from the packed spectrum's pairs.
  void (*periodogram)(const double* spectrum, float* periodogram, int32_t m);
  // destination[from..to], each the mean of source[j-reach..j+reach]; any range.
  void (*smoothedMeans)(const float* source, float* destination, int32_t from, int32_t to,
                        int32_t reach);
  // The slow, averaged and fast powers of bins 1..m.
  PowerSums (*updatePowers)(const float* smoothed, const float* factor, float* slow,
                            float* averaged, float* fast, int32_t m);
  // Bins 1..m-1: a bin whose speech run is just starting takes back the older noise estimate.
  void (*restoreNoise)(const int32_t* speechRun, const float* older, float* noise, int32_t m);
  void (*estimateSnr)(const SuppressorParams& params, SuppressorState& state);
  // The per-bin low-SNR runs only.
  void (*updateLowSnrRuns)(const SuppressorParams& params, SuppressorState& state);
  void (*updateNoiseEstimate)(const SuppressorParams& params, SuppressorState& state);
};

// The per-bin arrays the noise tracking loops use, fetched once before a loop: as far as the
// compiler knows, a vector store could change the pointers held in the state's vectors.
struct NoiseTrackingArrays {
  explicit NoiseTrackingArrays(SuppressorState& state)
      : noisePower(state.noisePower.data()),
        averagedPower(state.averagedPower.data()),
        gainSmoothing(state.gainSmoothing.data()),
        gain(state.gain.data()),
        gainPrev(state.gainPrev.data()),
        averagingFactor(state.averagingFactor.data()),
        postSnr(state.postSnr.data()),
        postSnrMean(state.postSnrMean.data()),
        postSnrMargin(state.postSnrMargin.data()),
        priorSnr(state.priorSnr.data()),
        priorSnrLimit(state.priorSnrLimit.data()),
        noiseBias(state.noiseBias.data()),
        speechRun(state.speechRun.data()),
        noiseRun(state.noiseRun.data()),
        lowSnrRun(state.lowSnrRun.data()) {}

  float* noisePower;
  const float* averagedPower;
  float* gainSmoothing;
  float* gain;
  const float* gainPrev;
  float* averagingFactor;
  const float* postSnr;
  float* postSnrMean;
  const float* postSnrMargin;
  const float* priorSnr;
  const float* priorSnrLimit;
  float* noiseBias;
  int32_t* speechRun;
  int32_t* noiseRun;
  int32_t* lowSnrRun;
};

extern const SpectralKernels kSpectralKernelsAvx2;
extern const SpectralKernels kSpectralKernelsAvx512;

}  // namespace quelmora
