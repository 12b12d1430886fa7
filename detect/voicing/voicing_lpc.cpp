// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_lpc.h"

#include <algorithm>
#include <array>

#include "detect/voicing/voicing_sizes.h"

namespace quelmora {

void LevinsonDurbin(const float* autocorrelation, float* predictor) {
  const float* r = autocorrelation;
  std::array<float, kPredictorSize> previous{};
  std::fill_n(predictor, kPredictorSize, 0.0f);
  predictor[0] = 1.0f;
  previous[0] = 1.0f;
  // The prediction error is never stored: it stays in double across all orders.
  double error = r[0];

  for (int i = 1; i <= kPredictorOrder; ++i) {
    float acc = r[i];
    for (int j = 1; j < i; ++j) {
      acc = static_cast<float>(double(previous[j]) * double(r[i - j]) + double(acc));
    }
    // An exhausted error keeps the accumulated value as it is.
    const float k = error != 0.0 ? static_cast<float>(-(double(acc) / error)) : acc;
    predictor[i] = k;
    error = error * (1.0 - double(k) * double(k));
    for (int j = 1; j < i; ++j) {
      predictor[j] = static_cast<float>(double(previous[j]) + double(k) * double(previous[i - j]));
    }
    std::copy_n(predictor, kPredictorSize, previous.begin());
  }
  predictor[0] = 1.0f;
}

void InverseFilterPlain(const float* predictor, const float* samples, float* residual) {
  // Place kInverseFilterTaps - 1 is the newest sample and meets predictor[15].
  std::array<float, kInverseFilterTaps> line{};
  for (int n = 0; n < kVoicingWindowLength; ++n) {
    line[kInverseFilterTaps - 1] = samples[n];
    double sum = 0.0;
    for (int m = 0; m < kInverseFilterTaps; ++m) {
      sum += double(predictor[m]) * double(line[m]);
    }
    residual[n] = static_cast<float>(sum);
    std::copy(line.begin() + 1, line.end(), line.begin());
  }
}

}  // namespace quelmora
