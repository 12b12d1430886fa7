// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/bin_smoothing.h"

#include <algorithm>

namespace quelmora {
namespace {

// Single-precision 1/32000, slightly above it: 3.1250001e-05.
constexpr float kBandScale = 1.0f / 32000.0f;
constexpr double kLowBandEdge = 100.0;
constexpr double kMidBandEdge = 2200.0;
constexpr double kHighBandEdge = 16000.0;

// Float + float and float / small integer round the same whether done in float or in double
// and then stored, so the smoothing runs in float: the sum is still rounded after every addition.
inline void SmoothedMean(const float* source, float* destination, int32_t j, int32_t first,
                         int32_t last, int32_t m) {
  if (first < 1) first = 1;
  if (last > m) last = m;
  float sum = 0.0f;
  for (int32_t k = first; k <= last; ++k)
    sum += source[k];
  destination[j] = sum / float(last - first + 1);
}

// Bins from..to of a band whose taps j-reach..j+reach all lie in 1..m; tap by tap across the
// bins, so each bin still adds its taps in ascending order.
void SmoothedMeans(const float* __restrict source, float* __restrict destination, int32_t from,
                   int32_t to, int32_t reach) {
  const float count = float(2 * reach + 1);
  for (int32_t j = from; j <= to; ++j) {
    float sum = 0.0f;
    for (int32_t k = -reach; k <= reach; ++k)
      sum += source[j + k];
    destination[j] = sum / count;
  }
}

// Bins first..last, each the mean of source bins j-below..j+above that lie in 1..m.
void SmoothBand(const float* source, float* destination, int32_t first, int32_t last, int32_t below,
                int32_t above, int32_t m, const BinSmoothingKernels& kernels) {
  if (below != above) {
    for (int32_t j = first; j <= last; ++j) {
      SmoothedMean(source, destination, j, j - below, j + above, m);
    }
    return;
  }
  const int32_t innerFirst = std::max(first, 1 + below);
  const int32_t innerLast = std::min(last, m - above);
  for (int32_t j = first; j <= last && j < innerFirst; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
  if (innerFirst <= innerLast) {
    kernels.smoothedMeans(source, destination, innerFirst, innerLast, below);
  }
  for (int32_t j = std::max(first, innerLast + 1); j <= last; ++j) {
    SmoothedMean(source, destination, j, j - below, j + above, m);
  }
}

}  // namespace

const BinSmoothingKernels& PlainBinSmoothingKernels() {
  static constexpr BinSmoothingKernels plain = {SmoothedMeans};
  return plain;
}

void SmoothAcrossBins(const float* source, float* destination, int32_t n,
                      const BinSmoothingKernels& kernels) {
  const double x = double(n) * double(kBandScale);
  const int32_t e1 = static_cast<int32_t>(x * kLowBandEdge);
  const int32_t e2 = static_cast<int32_t>(x * kMidBandEdge);
  const int32_t e3 = static_cast<int32_t>(x * kHighBandEdge);
  const int32_t m = n / 2;
  SmoothBand(source, destination, 1, e1, 0, 1, m, kernels);
  SmoothBand(source, destination, e1 + 1, e2, 2, 2, m, kernels);
  SmoothBand(source, destination, e2 + 1, e3, 4, 4, m, kernels);
}

}  // namespace quelmora
