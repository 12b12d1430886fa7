// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_state.h"

namespace quelmora {

// Records the gained spectrum in cleanSpectrum; only with removeNoise != 0 is the gain also
// applied to synthesisSpectrum.
void ApplyGain(const SuppressorParams& params, SuppressorState& state, int32_t removeNoise);

// Adds 2x/n of the inverse transform, truncated, into overlapBuffer with 16-bit wrap-around,
// emits the first hopSize samples and shifts the buffer by hopSize.
void OverlapAdd(const SuppressorParams& params, SuppressorState& state, int16_t* output);

}  // namespace quelmora
