// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "denoise/real_fft_plan.h"
#include "denoise/suppressor_kernels.h"

namespace quelmora {

// Per-bin arrays hold fftSize + 1 elements and are used from index 1: element 0 is never
// touched. Bin l (1..fftSize/2) is the pair of packed-spectrum slots 2l-1 and 2l.
struct SuppressorParams {
  float priorSnrWeight;
  float epsilon;
  int32_t fftSize;
  int32_t hopSize;
  int32_t windowLength;
  float snrRampLow;
  float snrRampHigh;
};

struct SuppressorState {
  std::vector<double> spectrum;
  std::vector<float> smoothedPower;
  std::vector<float> slowPower;
  float slowPowerSum;
  std::vector<float> averagedPower;
  std::vector<float> fastPower;
  std::vector<float> averagingFactor;
  std::vector<float> gainSmoothing;
  float spectralChange;
  std::vector<int32_t> speechRun;
  std::vector<int32_t> noiseRun;
  std::vector<float> noisePower;
  std::vector<float> noisePowerPrev;
  std::vector<float> noisePowerPrev2;
  std::vector<float> rawGain;
  std::vector<float> gain;
  std::vector<float> gainPrev;
  std::vector<double> synthesisSpectrum;
  std::vector<float> cleanSpectrum;
  // Used from index 0 to fftSize - 1.
  std::vector<int16_t> overlapBuffer;
  // windowLength elements from index 0.
  std::vector<float> window;
  std::vector<float> noiseBias;
  std::vector<float> postSnr;
  std::vector<float> postSnrMean;
  std::vector<float> priorSnr;
  std::vector<float> priorSnrAvg;
  std::vector<float> absenceProb;
  std::vector<int32_t> lowSnrRun;
  std::vector<float> postSnrMargin;
  std::vector<float> priorSnrLimit;
  int32_t stationaryRun;
  int32_t frameNumber;
  int32_t removeNoise;

  // Set-up-time working storage, so that no frame allocates.
  std::vector<float> periodogram;
  RealFftPlan fftPlan;
  // The per-bin loops' kernels, picked at set-up for the sizes (UseSuppressorKernels): the
  // widest the processor has unless set, the plain loops before any set-up.
  SuppressorKernels kernels = PickSuppressorKernels(Isa::kPlain, SuppressorParams{});
};

void InitSuppressorParams(SuppressorParams& params);

// Sizes every array from params.fftSize and params.windowLength and gives it its initial value.
void InitSuppressorState(const SuppressorParams& params, SuppressorState& state);

std::vector<float> MakeHannWindow(int32_t length);

// The caller's per-frame increment of frameNumber; it saturates instead of overflowing, since
// past start-up only "more than 5" matters.
void AdvanceFrameNumber(SuppressorState& state);

}  // namespace quelmora
