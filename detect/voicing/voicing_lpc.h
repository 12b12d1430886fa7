// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// Order-16 Levinson-Durbin recursion: 17 predictor coefficients from autocorrelation lags
// 0 to 16, predictor[0] = 1, error filter A(z) = 1 + predictor[1] z^-1 + ... .
void LevinsonDurbin(const float* autocorrelation, float* predictor);

// 16-tap prediction-error filter over kVoicingWindowLength samples, zero history:
// residual[n] = sum over m of predictor[m] * samples[n - 15 + m]; predictor[16] is unused.
// The plain delay-line loop: the portable path and the reference for the fast kernels.
void InverseFilterPlain(const float* predictor, const float* samples, float* residual);

}  // namespace quelmora
