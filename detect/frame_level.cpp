// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/frame_level.h"

#include <cmath>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

constexpr float kFrameMeanFactor = 1.0f / kFrameLength;
static_assert(kFrameMeanFactor == 0.00625f);
constexpr float kLevelDecay = 0.9f;

}  // namespace

int32_t TruncatedMean(int64_t sum, float factor) {
  const float product = static_cast<float>(double(sum) * double(factor));
  return static_cast<int32_t>(product);
}

void RemoveTruncatedMean(std::span<int16_t> samples, float factor) {
  int64_t sum = 0;
  for (int16_t v : samples)
    sum += v;
  const int32_t mean = TruncatedMean(sum, factor);
  for (int16_t& v : samples)
    v = Wrap16(int32_t{v} - mean);
}

float NextLevel(float previous, int16_t* cleanedFrame) {
  RemoveTruncatedMean(std::span<int16_t>(cleanedFrame, kFrameLength), kFrameMeanFactor);
  int64_t energy = 0;
  for (int i = 0; i < kFrameLength; ++i)
    energy += int64_t{cleanedFrame[i]} * cleanedFrame[i];
  return static_cast<float>(std::log10(double(energy) * double(kFrameMeanFactor) + 1.0) +
                            double(kLevelDecay) * double(previous));
}

}  // namespace quelmora
