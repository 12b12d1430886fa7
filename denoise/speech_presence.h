// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "denoise/suppressor_state.h"

namespace quelmora {

// The gain's likelihood exponent is capped: above the limit it is replaced by the cap.
constexpr double kLikelihoodExponentLimit = 10.0;
constexpr float kExponentCap = 10.0f;

// The presence ramp: 0 below snrRampLow, 1 above snrRampHigh, logarithmic in between.
double SnrRamp(double x, const SuppressorParams& params);

// absenceProb per bin from a frame term, a five-bin neighbourhood term and a local term.
void EstimateSpeechAbsence(const SuppressorParams& params, SuppressorState& state);

// rawGain per bin: Wiener factor times presence probability; gainPrev keeps the old gain.
void ComputeGain(const SuppressorParams& params, SuppressorState& state);

}  // namespace quelmora
