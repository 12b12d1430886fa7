// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/frame_level.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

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

}  // namespace
}  // namespace quelmora
