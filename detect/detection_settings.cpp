// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/detection_settings.h"

#include <algorithm>

namespace quelmora {
namespace {

// Single-precision neighbours of 1/90 and 1/30, both slightly above the exact fractions.
constexpr float kNinetyToThirty = 0.011111111f;
constexpr float kThirtyToNinety = 0.033333335f;

}  // namespace

void ResetToDefaults(DetectionSettings& settings) {
  // This scale has to match the noise-removal default set below: 30 with position 15 puts the
  // threshold at 15.
  settings.levelScale = kLevelScaleWithNoiseRemoval;
  settings.thresholdPosition = kDefaultThresholdPosition;
  settings.durationLimitA = kDefaultDurationLimitA;
  settings.durationLimitB = kDefaultDurationLimitB;
  settings.acceptVoiced = kDefaultAcceptVoiced;
  settings.acceptUnvoiced = kDefaultAcceptUnvoiced;
  settings.allowDoubleClick = kDefaultAllowDoubleClick;
  settings.noiseRemoval = kDefaultNoiseRemoval;
  settings.actionIndex = kDefaultActionIndex;
  settings.running = 0;
}

bool IsAboveThreshold(float level, const DetectionSettings& settings) {
  // A higher position lowers the threshold, so quieter sounds pass. With the defaults, 30 - 15 =
  // 15, and a level of exactly 15 is not above it.
  const double threshold =
      double(settings.levelScale.load()) - double(settings.thresholdPosition.load());
  return double(level) > threshold;
}

LengthBounds ReadLengthBounds(const DetectionSettings& settings) {
  // Each limit is read once into a local, so both bounds come from the same pair of values; limits
  // 100 and 1 give {1, 100}.
  const int32_t b = settings.durationLimitB;
  const int32_t a = settings.durationLimitA;
  return {std::min(a, b), std::max(a, b)};
}

int32_t RescaledPosition(int32_t position, bool noiseRemoval) {
  if (noiseRemoval) {
    // Because the factor lies slightly above 1/90, exact multiples survive truncation: 45 becomes
    // 15, not 14, while 50 becomes 16.
    return static_cast<int32_t>(double(position) * double(kNinetyToThirty) *
                                double(kLevelScaleWithNoiseRemoval));
  }
  return static_cast<int32_t>(double(position) * double(kThirtyToNinety) *
                              double(kLevelScaleWithoutNoiseRemoval));
}

void RescaleForNoiseRemoval(DetectionSettings& settings) {
  const bool on = settings.noiseRemoval != 0;
  // The held position must still be on the other scale. A second call without a switch change
  // would shrink it again, 45 to 15 to 5.
  const int32_t position = RescaledPosition(settings.thresholdPosition, on);
  settings.levelScale = on ? kLevelScaleWithNoiseRemoval : kLevelScaleWithoutNoiseRemoval;
  settings.thresholdPosition = position;
}

}  // namespace quelmora
