// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/frame_level.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

TEST(FrameLevelTest, ConstantFramesCarryNoEnergyAndTheLevelDecays) {
  // A frame whose samples are all equal loses them all to the mean removal, so only the
  // decay remains: from 30, 15.94 after six such frames and 14.35 after seven.
  float level = 30.0f;
  for (int value : {0, 0, 500, -32768, 7, 32767}) {
    std::array<int16_t, kFrameLength> frame;
    frame.fill(static_cast<int16_t>(value));
    level = NextLevel(level, frame.data());
  }
  EXPECT_NEAR(level, 15.94, 0.005);
  EXPECT_GT(level, 15.0f);
  std::array<int16_t, kFrameLength> frame{};
  level = NextLevel(level, frame.data());
  EXPECT_NEAR(level, 14.35, 0.005);
  EXPECT_LT(level, 15.0f);
}

TEST(FrameLevelTest, LevelFollowsTheMeanSquareWithFloatStores) {
  // Alternating +-100 has mean 0 and mean square 10000: log10(10000 * 0.00625 ... ) summed.
  std::array<int16_t, kFrameLength> frame;
  for (int i = 0; i < kFrameLength; ++i)
    frame[i] = (i % 2) != 0 ? 100 : -100;
  const float level = NextLevel(2.0f, frame.data());
  const double energy = 160.0 * 10000.0;
  const float want =
      static_cast<float>(std::log10(energy * double(0.00625f) + 1.0) + double(0.9f) * 2.0);
  EXPECT_EQ(level, want);
}

TEST(FrameLevelTest, MeanIsTruncatedTowardZeroAndSubtractedWithWrapAround) {
  struct Case {
    int64_t sum;
    int32_t mean;
  };
  // 0.00625 in single precision is a little above 1/160.
  const Case cases[] = {{159, 0}, {160, 1}, {-159, 0}, {-160, -1}, {-321, -2}, {32000, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(TruncatedMean(c.sum, 0.00625f), c.mean);
  }
  EXPECT_EQ(TruncatedMean(399, 0.0025f), 0);
  EXPECT_EQ(TruncatedMean(400, 0.0025f), 1);
  EXPECT_EQ(Wrap16(32767 + 1), -32768);
  EXPECT_EQ(Wrap16(-32768 - 2), 32766);

  // Frame: one sample at -32768, the rest at 32767; mean 32357, so the lone sample wraps.
  std::array<int16_t, kFrameLength> frame;
  frame.fill(32767);
  frame[0] = -32768;
  NextLevel(0.0f, frame.data());
  EXPECT_EQ(frame[1], 32767 - 32357);
  EXPECT_EQ(frame[0], Wrap16(-32768 - 32357));
}

// The sums run eight samples at a time: against the one-at-a-time loops on full-scale and
// random samples, at lengths around the register width and the 4096-sample block.
TEST(FrameLevelTest, WideSumsMatchTheSampleBySampleLoops) {
  std::mt19937 rng(160);
  std::uniform_int_distribution<int> any(-32768, 32767);
  for (size_t length : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{160}, size_t{400},
                        size_t{4095}, size_t{4096}, size_t{4104}, size_t{9001}}) {
    for (int fill : {-32768, 32767, 0, 1}) {
      SCOPED_TRACE(std::to_string(length) + " samples, fill " + std::to_string(fill));
      std::vector<int16_t> samples(length);
      for (int16_t& v : samples)
        v = int16_t(fill == 0 ? any(rng) : fill == 1 ? any(rng) >> 12 : fill);
      std::vector<int16_t> expected = samples;
      int64_t sum = 0;
      for (int16_t v : expected)
        sum += v;
      const int32_t mean = TruncatedMean(sum, 0.0025f);
      for (int16_t& v : expected)
        v = Wrap16(int32_t{v} - mean);
      RemoveTruncatedMean(samples, 0.0025f);
      ASSERT_EQ(samples, expected);
    }
  }
  // Random, full-scale alternation (every pair of squares near 2^31) and a lone wrapped sample.
  for (int pattern : {0, 1, 2}) {
    SCOPED_TRACE("frame, pattern " + std::to_string(pattern));
    std::array<int16_t, kFrameLength> frame;
    for (size_t i = 0; i < frame.size(); ++i) {
      frame[i] = int16_t(pattern == 0 ? any(rng) : pattern == 1 ? (i % 2 ? 32767 : -32768) : 32767);
    }
    if (pattern == 2) frame[5] = -32768;
    std::array<int16_t, kFrameLength> expected = frame;
    int64_t sum = 0;
    for (int16_t v : expected)
      sum += v;
    const int32_t mean = TruncatedMean(sum, 0.00625f);
    int64_t energy = 0;
    for (int16_t& v : expected) {
      v = Wrap16(int32_t{v} - mean);
      energy += int64_t{v} * v;
    }
    const float want = static_cast<float>(std::log10(double(energy) * double(0.00625f) + 1.0) +
                                          double(0.9f) * double(0.5f));
    EXPECT_EQ(NextLevel(0.5f, frame.data()), want);
    EXPECT_EQ(frame, expected);
  }
}

}  // namespace
}  // namespace quelmora
