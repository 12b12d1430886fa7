// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_autocorrelation.h"

namespace quelmora {

// Computes each lag independently by direct summation: samples 1, 2, 3 give 1*2 + 2*3 = 8 at lag
// 1.
void AutocorrelatePlain(const float* samples, float* out, int lagCount, int count) {
  for (int k = 0; k < lagCount; ++k) {
    double sum = 0.0;
    for (int j = 0; j < count - k; ++j) {
      sum += double(samples[j]) * double(samples[j + k]);
    }
    out[k] = static_cast<float>(sum);
  }
}

}  // namespace quelmora
