// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/synthesis.h"

#if defined(QUELMORA_SUPPRESSOR_SIMD)
#include "denoise/synthesis_simd.h"
#endif

namespace quelmora {

// Turns the gained spectrum into output samples in two steps, between which the caller must run
// the inverse transform on synthesisSpectrum. ApplyGain scales both slots of each bin there;
// OverlapAdd then reads the same array as samples. Each step hands over to a wide kernel when the
// sizes and the chosen kernel allow it, and otherwise runs its plain loop.
void ApplyGain(const SuppressorParams& params, SuppressorState& state, int32_t removeNoise) {
  const int32_t n = params.fftSize;
  const int32_t m = n / 2;
  double* synthesis = state.synthesisSpectrum.data();
  float* clean = state.cleanSpectrum.data();
  const float* gain = state.gain.data();
#if defined(QUELMORA_SUPPRESSOR_SIMD)
  if (n == kSynthesisSize && state.kernel != SuppressorKernel::kPlain) {
    const auto wide = state.kernel == SuppressorKernel::kAvx512 ? ApplyGainAvx512 : ApplyGainAvx2;
    wide(gain, synthesis, clean, removeNoise != 0);
    return;
  }
#endif
  if (removeNoise != 0) {
    for (int32_t l = 1; l <= m; ++l) {
      synthesis[2 * l] *= double(gain[l]);
      synthesis[2 * l - 1] *= double(gain[l]);
    }
    for (int32_t j = 1; j <= n; ++j)
      clean[j] = static_cast<float>(synthesis[j]);
  } else {
    for (int32_t l = 1; l <= m; ++l) {
      clean[2 * l] = static_cast<float>(double(gain[l]) * synthesis[2 * l]);
      clean[2 * l - 1] = static_cast<float>(double(gain[l]) * synthesis[2 * l - 1]);
    }
  }
}

void OverlapAdd(const SuppressorParams& params, SuppressorState& state, int16_t* output) {
  const int32_t n = params.fftSize;
  const int32_t hop = params.hopSize;
  const double* synthesis = state.synthesisSpectrum.data();
  int16_t* overlap = state.overlapBuffer.data();
#if defined(QUELMORA_SUPPRESSOR_SIMD)
  // The wide kernels move whole blocks, so a hop of 8 or 24 takes the plain loops below.
  if (n == kSynthesisSize && hop >= kOverlapBlock && hop <= n && hop % kOverlapBlock == 0 &&
      state.kernel != SuppressorKernel::kPlain) {
    const auto wide = state.kernel == SuppressorKernel::kAvx512 ? OverlapAddAvx512 : OverlapAddAvx2;
    wide(synthesis, overlap, output, hop);
    return;
  }
#endif
  // 2x/n for a power-of-two n is an exact scaling: the same value as the multiplication below.
  const double scale = 2.0 / double(n);
  for (int32_t j = 0; j < n; ++j) {
    // The samples start at index 1, the buffer at 0. The cast drops the fraction towards zero:
    // with n = 256, 1000.0 becomes 7.8125 and adds 7, and -1000.0 adds -7.
    const auto contribution = static_cast<int32_t>(synthesis[j + 1] * scale);
    // Two's-complement wrap through unsigned arithmetic.
    overlap[j] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(overlap[j]) +
                                                            static_cast<uint16_t>(contribution)));
  }
  for (int32_t k = 0; k < hop; ++k)
    output[k] = overlap[k];
  // Ascending order matters: each source lies hop elements ahead, so it is read before it is
  // overwritten.
  for (int32_t k = 0; k < n - hop; ++k)
    overlap[k] = overlap[k + hop];
  // The next frame adds onto this tail, so it must start from zero.
  for (int32_t k = n - hop; k < n; ++k)
    overlap[k] = 0;
}

}  // namespace quelmora
