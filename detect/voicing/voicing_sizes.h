// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "denoise/signal_sizes.h"

namespace quelmora {

// Buffer sizes shared by the voicing classifier and its kernels.
constexpr int kVoicingWindowLength = kAnalysisLength;
constexpr int kVoicingLagCount = 250;
constexpr int kPredictorOrder = 16;
constexpr int kPredictorSize = kPredictorOrder + 1;
// The error filter's delay line: predictor[0] to predictor[15].
constexpr int kInverseFilterTaps = 16;

}  // namespace quelmora
