// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_filters.h"

namespace quelmora {

// Prepares samples in place by pre-emphasis and window weighting.
void PreEmphasize(float* samples, float coefficient, int count) {
  // Going backwards keeps samples[k - 1] unmodified until it is used.
  for (int k = count - 1; k >= 1; --k) {
    samples[k] =
        static_cast<float>(double(samples[k]) - double(coefficient) * double(samples[k - 1]));
  }
  // Runs for any count, so the buffer needs at least one sample.
  samples[0] = static_cast<float>((1.0 - double(coefficient)) * double(samples[0]));
}

void ApplyWindow(float* samples, const float* window, int count) {
  for (int i = 0; i < count; ++i) {
    samples[i] = static_cast<float>(double(window[i]) * double(samples[i]));
  }
}

}  // namespace quelmora
