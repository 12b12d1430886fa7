// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_state.h"

namespace quelmora {

// Smallest noise power the tracker keeps. 16-bit input gives bin powers of at least ~1e-10
// (one LSB under the smallest non-zero Hann weight), so ordinary audio never reaches it; it
// keeps postSnr and priorSnr below ~1e34 after any length of digital silence.
constexpr float kNoisePowerFloor = 1.0e-20f;

// The stationary run, then the per-bin low-SNR runs.
void UpdateRunCounters(const SuppressorParams& params, SuppressorState& state);

// Noise or speech mode per bin, the noise estimate in noise mode, and the 0.01 gain floor.
void UpdateNoiseEstimate(const SuppressorParams& params, SuppressorState& state);

// Counts up without ever wrapping past the largest int32.
void SaturatingIncrement(int32_t& count);

}  // namespace quelmora
