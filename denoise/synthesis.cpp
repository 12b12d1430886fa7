// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/synthesis.h"

#include <algorithm>

namespace quelmora {
namespace {

// Scales the spectrum by the per-bin gains and, once it has been transformed back, overlap-adds
// the samples into the output. The two public functions only pass the state's arrays to whichever
// kernels it holds; the plain versions are here. Both steps share synthesisSpectrum, which holds
// packed bins for the first and time samples for the second, so the inverse transform must run
// between them.
void ApplyGainSlots(int32_t n, const float* gain, double* synthesis, float* clean,
                    bool removeNoise) {
  const int32_t m = n / 2;
  if (removeNoise) {
    for (int32_t l = 1; l <= m; ++l) {
      synthesis[2 * l] *= double(gain[l]);
      synthesis[2 * l - 1] *= double(gain[l]);
    }
    for (int32_t j = 1; j <= n; ++j)
      clean[j] = static_cast<float>(synthesis[j]);
  } else {
    // Records the same gained values as the branch above but leaves synthesis untouched, so the
    // frame is resynthesised without the gain.
    for (int32_t l = 1; l <= m; ++l) {
      clean[2 * l] = static_cast<float>(double(gain[l]) * synthesis[2 * l]);
      clean[2 * l - 1] = static_cast<float>(double(gain[l]) * synthesis[2 * l - 1]);
    }
  }
}

void OverlapAddSamples(int32_t n, const double* synthesis, int16_t* overlap, int16_t* output,
                       int32_t hop) {
  // 2x/n for a power-of-two n is an exact scaling: the same value as the multiplication below.
  const double scale = 2.0 / double(n);
  for (int32_t j = 0; j < n; ++j) {
    // The cast drops the fraction towards zero: with n = 256 the scale is 1/128, so 200 becomes
    // 1.5625 and then 1, and -200 becomes -1. The index is j + 1 because synthesis is used from 1
    // and overlap from 0.
    const auto contribution = static_cast<int32_t>(synthesis[j + 1] * scale);
    // Two's-complement wrap through unsigned arithmetic.
    overlap[j] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(overlap[j]) +
                                                            static_cast<uint16_t>(contribution)));
  }
  // Out go the first hop samples; the rest move to the front, zeros behind them.
  std::copy(overlap, overlap + hop, output);
  // Overwrites the samples just sent out, so the copy to output has to come first. The ranges may
  // overlap, which a forward copy allows as the destination starts earlier. With n = 256 and a hop
  // of 160, 96 samples move down and slots 96 to 255 are cleared.
  std::copy(overlap + hop, overlap + n, overlap);
  std::fill(overlap + n - hop, overlap + n, int16_t{0});
}

}  // namespace

const SynthesisKernels& PlainSynthesisKernels() {
  static constexpr SynthesisKernels plain = {ApplyGainSlots, OverlapAddSamples};
  return plain;
}

void ApplyGain(const SuppressorParams& params, SuppressorState& state, int32_t removeNoise) {
  state.kernels.synthesis.applyGain(params.fftSize, state.gain.data(),
                                    state.synthesisSpectrum.data(), state.cleanSpectrum.data(),
                                    removeNoise != 0);
}

// Call it once per frame: each call consumes hopSize samples of the buffer and leaves the tail for
// the next.
void OverlapAdd(const SuppressorParams& params, SuppressorState& state, int16_t* output) {
  state.kernels.synthesis.overlapAdd(params.fftSize, state.synthesisSpectrum.data(),
                                     state.overlapBuffer.data(), output, params.hopSize);
}

}  // namespace quelmora
