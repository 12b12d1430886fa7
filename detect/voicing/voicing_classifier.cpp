// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_classifier.h"

#include <algorithm>
#include <cmath>

#include "detect/voicing/voicing_filters.h"
#include "detect/voicing/voicing_lpc.h"

namespace quelmora {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kHammingOffset = 0.54f;
constexpr float kHammingScale = 0.46f;
constexpr float kNoPeak = -1.0f;

}  // namespace

void MakeHammingWindow(int count, float* window) {
  const float step = static_cast<float>(double(kTwoPi) / double(count - 1));
  for (int i = 0; i < count; ++i) {
    window[i] = static_cast<float>(double(kHammingOffset) -
                                   double(kHammingScale) * std::cos(double(i) * double(step)));
  }
}

int FindPeakLag(const float* autocorrelation) {
  float best = kNoPeak;
  int lag = -1;
  for (int k = kShortestPitchLag; k < kVoicingLagCount; ++k) {
    if (autocorrelation[k] > best) {
      best = autocorrelation[k];
      lag = k;
    }
  }
  return lag;
}

bool HasVoicedPeak(const float* autocorrelation) {
  const int lag = FindPeakLag(autocorrelation);
  // Nothing above -1 in range (or a residual that is not finite): no periodicity to trust.
  if (lag < 0) return false;
  // A zero energy means an all-zero residual: nothing to divide, nothing voiced.
  if (autocorrelation[0] == 0.0f) return false;
  return double(autocorrelation[lag]) / double(autocorrelation[0]) > kVoicedPeakRatio;
}

bool ClassifyVoicing(const float* history, const float* window, VoicingWorkspace& workspace) {
  float* analysis = workspace.analysisWindow.data();
  float* autocorrelation = workspace.autocorrelation.data();
  float* predictor = workspace.predictor.data();
  float* residual = workspace.residual.data();

  std::copy_n(history, kVoicingWindowLength, analysis);
  PreEmphasize(analysis, kPreEmphasisCoefficient, kVoicingWindowLength);
  ApplyWindow(analysis, window, kVoicingWindowLength);
  // The predictor needs lags 0 to 16 only; each lag is a sum of its own, so computing no
  // more of them changes none of these.
  workspace.kernels->autocorrelate(analysis, autocorrelation, kPredictorSize, kVoicingWindowLength);
  LevinsonDurbin(autocorrelation, predictor);
  workspace.kernels->inverseFilter(predictor, analysis, residual);
  workspace.kernels->autocorrelate(residual, autocorrelation, kVoicingLagCount,
                                   kVoicingWindowLength);

  return HasVoicedPeak(autocorrelation);
}

bool ClassifyVoicing(const float* history, const float* window) {
  thread_local VoicingWorkspace workspace;
  return ClassifyVoicing(history, window, workspace);
}

}  // namespace quelmora
