// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

// The spectral analysis' and noise tracker's weights and thresholds, shared by the plain loops
// and their wide variants.
namespace quelmora::spectral {

constexpr double kSlowNewWeight = 0.2;
constexpr double kSlowOldWeight = 0.8;
constexpr double kFastNewWeight = 0.8;
constexpr double kFastOldWeight = 0.2;
constexpr int32_t kStartUpFrames = 5;
constexpr float kStartUpPostSnrMean = 10.0f;
// Keeps the spectral-change divisor positive when every slow power has decayed to zero.
constexpr float kSlowPowerSumFloor = std::numeric_limits<float>::min();

constexpr double kStationaryChange = 0.4;
constexpr int32_t kLowSnrRunForNoise = 5;
constexpr int32_t kStationaryRunForNoise = 15;
constexpr int32_t kSlowAdaptRuns = 5;
constexpr double kFastNoiseKeep = 0.95;
constexpr double kFastNoiseNew = 0.05;
constexpr double kSlowNoiseKeep = 0.99;
constexpr double kSlowNoiseNew = 0.01;
constexpr double kGainSmoothingMinimum = 0.4;
constexpr float kGainSmoothingFloor = 0.4f;
constexpr float kNoiseAveragingFactor = 0.7f;
constexpr double kBiasSnrStep = 0.5;
constexpr float kLowNoiseBias = 1.0f;
constexpr float kHighNoiseBias = 3.0f;
constexpr float kRestartPostSnrMean = 1.0f;
constexpr double kPostSnrMeanNew = 0.1;
constexpr double kPostSnrMeanKeep = 0.9;
constexpr float kSpeechPostSnrMean = 1.0e9f;
constexpr float kSpeechGainSmoothing = 0.9f;
constexpr float kSpeechAveragingFactor = 0.0f;
constexpr float kSpeechNoiseBias = 1.0f;
constexpr float kLowBinsSpeechNoiseBias = 10.0f;
constexpr int32_t kLowBiasBins = 5;
constexpr double kGainFloorTest = 0.01;
constexpr float kGainFloor = 0.01f;
// The float just above 0.01f (one ulp is 2^-30 there) is already above the double 0.01.
static_assert(double(kGainFloor) < kGainFloorTest &&
              kGainFloorTest < double(kGainFloor + 0x1p-30f));

}  // namespace quelmora::spectral
