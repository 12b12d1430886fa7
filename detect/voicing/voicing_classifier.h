// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "detect/voicing/voicing_kernels.h"
#include "detect/voicing/voicing_sizes.h"

namespace quelmora {

// Periods from 25 to 249 samples: about 64 Hz to 640 Hz at 16000 samples per second.
constexpr int kShortestPitchLag = 25;
constexpr float kPreEmphasisCoefficient = 0.98f;
// Residual peak over residual energy above which a frame is voiced (exact in double).
constexpr double kVoicedPeakRatio = 0.25;

// Scratch buffers of one classification; nothing in them carries over between calls.
struct VoicingWorkspace {
  std::array<float, kVoicingWindowLength> analysisWindow{};
  std::array<float, kVoicingLagCount> autocorrelation{};
  std::array<float, kPredictorSize> predictor{};
  std::array<float, kVoicingWindowLength> residual{};
  // The kernels chosen for this processor at start-up; tests point it at every path.
  const VoicingKernels* kernels = &ActiveVoicingKernels();
};

// Fills `count` (at least 2) Hamming coefficients.
void MakeHammingWindow(int count, float* window);

// True when the residual of the order-16 predictor has a periodicity peak above a quarter of
// its energy at lags 25 to 249. `history` and `window` hold kVoicingWindowLength values.
bool ClassifyVoicing(const float* history, const float* window, VoicingWorkspace& workspace);
// Same, with a workspace of the calling thread's own.
bool ClassifyVoicing(const float* history, const float* window);

// The decision on the residual's kVoicingLagCount autocorrelation values: its peak at lags 25
// to 249 exceeds a quarter of lag 0.
bool HasVoicedPeak(const float* autocorrelation);

// Lag of the first largest value above -1 at lags 25 to 249 of kVoicingLagCount values;
// -1 when there is none.
int FindPeakLag(const float* autocorrelation);

}  // namespace quelmora
