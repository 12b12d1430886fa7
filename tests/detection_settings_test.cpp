// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/detection_settings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quelmora {
namespace {

// Checks the shared detection settings and the helper functions that interpret them: the defaults,
// the strict threshold test, the ordering of the two length limits and the rescaling that goes
// with the noise removal switch. The fields are read with load() and written by plain assignment,
// and the helpers take the whole settings object. Slider positions run opposite to levels: the
// threshold level is the scale minus the position.
TEST(DetectionSettingsTest, DefaultsMatchAFreshRun) {
  DetectionSettings settings;
  settings.thresholdPosition = 3;
  settings.running = 1;
  ResetToDefaults(settings);
  EXPECT_EQ(settings.levelScale.load(), 30.0f);
  EXPECT_EQ(settings.thresholdPosition.load(), 15);
  EXPECT_EQ(settings.acceptUnvoiced.load(), 1);
  EXPECT_EQ(settings.acceptVoiced.load(), 1);
  EXPECT_EQ(settings.durationLimitA.load(), 1);
  EXPECT_EQ(settings.actionIndex.load(), 0);
  EXPECT_EQ(settings.durationLimitB.load(), 100);
  EXPECT_EQ(settings.allowDoubleClick.load(), 0);
  EXPECT_EQ(settings.noiseRemoval.load(), 1);
  EXPECT_EQ(settings.running.load(), 0);
}

TEST(DetectionSettingsTest, AboveThresholdIsStrict) {
  struct Case {
    float scale;
    int position;
    float level;
    bool above;
  };
  // The threshold is scale minus position: 30 - 15 = 15, where 15 itself fails and the next float
  // up passes. With position equal to scale it is 0, so even 1e-30 passes but 0 does not.
  const Case cases[] = {
      {30.0f, 15, 15.0f, false}, {30.0f, 15, std::nextafter(15.0f, 16.0f), true},
      {30.0f, 15, 14.9f, false}, {30.0f, 0, 30.0f, false},  // position 0: only above the full scale
      {30.0f, 0, 30.001f, true}, {90.0f, 0, 90.0f, false},
      {30.0f, 30, 0.0f, false},  // position at full scale: any positive level
      {30.0f, 30, 1e-30f, true}, {90.0f, 90, 1e-30f, true},
  };
  DetectionSettings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " " << c.position << " " << c.level);
    settings.levelScale = c.scale;
    settings.thresholdPosition = c.position;
    EXPECT_EQ(IsAboveThreshold(c.level, settings), c.above);
  }
}

TEST(DetectionSettingsTest, LengthBoundsTakeEitherSliderOrder) {
  struct Case {
    int a, b, lower, upper;
  };
  // The smaller value becomes the lower bound whichever slider holds it: 120 and 40 give 40 to
  // 120. Equal sliders leave a single allowed length.
  const Case cases[] = {{1, 100, 1, 100}, {120, 40, 40, 120}, {40, 120, 40, 120}, {7, 7, 7, 7}};
  DetectionSettings settings;
  for (const Case& c : cases) {
    settings.durationLimitA = c.a;
    settings.durationLimitB = c.b;
    const LengthBounds bounds = ReadLengthBounds(settings);
    EXPECT_EQ(bounds.lower, c.lower);
    EXPECT_EQ(bounds.upper, c.upper);
  }
}

TEST(DetectionSettingsTest, RescaleMatchesClosedFormsOverEveryPosition) {
  for (int position = 0; position <= 300; ++position) {
    SCOPED_TRACE(position);
    // Integer division drops the remainder, so 44 becomes 14 and a return trip gives 42, not 44.
    EXPECT_EQ(RescaledPosition(position, true), position / 3);
    EXPECT_EQ(RescaledPosition(position, false), position * 3);
  }
}

TEST(DetectionSettingsTest, RescaleSetsScaleAndPositionBothWays) {
  DetectionSettings settings;
  struct Step {
    int noiseRemoval;
    int positionBefore;
    float scaleAfter;
    int positionAfter;
  };
  // Turning removal off triples scale and position, turning it on divides both by 3, so the
  // threshold keeps its share of the scale: 30 - 15 = 15 becomes 90 - 45 = 45. The row with 44
  // starts from a scale already at 30 and is still divided, so the switch alone picks the
  // direction, and a second call would rescale again.
  const Step steps[] = {
      {0, 15, 90.0f, 45}, {1, 45, 30.0f, 15}, {1, 44, 30.0f, 14},
      {0, 14, 90.0f, 42}, {1, 46, 30.0f, 15}, {1, 90, 30.0f, 30},
      {0, 30, 90.0f, 90}, {0, 0, 90.0f, 0},   {1, 0, 30.0f, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.noiseRemoval << " " << s.positionBefore);
    // The switch must hold its new value before the call, since the rescaling reads it to choose
    // the direction.
    settings.noiseRemoval = s.noiseRemoval;
    settings.thresholdPosition = s.positionBefore;
    RescaleForNoiseRemoval(settings);
    EXPECT_EQ(settings.levelScale.load(), s.scaleAfter);
    EXPECT_EQ(settings.thresholdPosition.load(), s.positionAfter);
  }
}

}  // namespace
}  // namespace quelmora
