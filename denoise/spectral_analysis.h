// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_state.h"

namespace quelmora {

// Smallest noise power the tracker keeps. 16-bit input gives bin powers of at least ~1e-10
// (one LSB under the smallest non-zero Hann weight), so ordinary audio never reaches it; it
// keeps postSnr and priorSnr below ~1e34 after any length of digital silence.
constexpr float kNoisePowerFloor = 1.0e-20f;

// Frequency smoothing of source[1..n/2] into destination[1..e3]: 2-, 5- and 9-bin means in the
// three bands whose edges come from n / 32000. Every kernel gives the same bits.
void SmoothAcrossBins(const float* source, float* destination, int32_t n,
                      SuppressorKernel kernel = SuppressorKernel::kPlain);

// Windows and transforms input[0..windowLength-1], then updates the smoothed, slow, fast and
// averaged powers, the start-up noise mean and the spectral-change measure.
void AnalyzeSpectrum(const int16_t* input, const SuppressorParams& params, SuppressorState& state);

// A posteriori and decision-directed a priori SNRs, and the a priori running average.
void EstimateSnr(const SuppressorParams& params, SuppressorState& state);

void UpdateRunCounters(const SuppressorParams& params, SuppressorState& state);

// Noise or speech mode per bin, the noise estimate in noise mode, and the 0.01 gain floor.
void UpdateNoiseEstimate(const SuppressorParams& params, SuppressorState& state);

// Counts up without ever wrapping past the largest int32.
void SaturatingIncrement(int32_t& count);

}  // namespace quelmora
