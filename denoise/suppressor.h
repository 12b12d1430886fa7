// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_state.h"

namespace quelmora {

// One frame: input[0..windowLength-1] is the analysis window, oldest sample first; writes
// hopSize cleaned samples. The caller advances frameNumber (AdvanceFrameNumber) and sets
// removeNoise before each call: SuppressNextFrame does both.
void SuppressFrame(SuppressorState& state, const SuppressorParams& params, const int16_t* input,
                   int16_t* output);

// The frame as the worker runs it, every frame: the noise switch into removeNoise, the frame
// number one further, then SuppressFrame.
void SuppressNextFrame(SuppressorState& state, const SuppressorParams& params, bool removeNoise,
                       const int16_t* input, int16_t* output);

// The worker's set-up: default parameters with a kFftSize-point transform, a kAnalysisLength
// window and a kFrameLength hop, the state ready for frame 1 (frameNumber 0, advanced before
// each call).
void SetUpSuppressor(SuppressorParams& params, SuppressorState& state);

}  // namespace quelmora
