// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/bin_smoothing.h"
#include "denoise/noise_tracking.h"
#include "denoise/suppressor_state.h"

namespace quelmora {

// Windows and transforms input[0..windowLength-1], then updates the smoothed, slow, fast and
// averaged powers, the start-up noise mean and the spectral-change measure.
void AnalyzeSpectrum(const int16_t* input, const SuppressorParams& params, SuppressorState& state);

// A posteriori and decision-directed a priori SNRs, and the a priori running average.
void EstimateSnr(const SuppressorParams& params, SuppressorState& state);

}  // namespace quelmora
