// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/dialog_units.h"

#include <gtest/gtest.h>

namespace quelmora {
namespace {

TEST(DialogUnitsTest, AverageWidthRoundsTheAlphabetOverFiftyTwo) {
  struct Case {
    int alphabet, average;
  };
  // 8-point sans at 96 dpi is about 312 pixels for the 52 letters.
  for (auto [alphabet, average] : {Case{312, 6}, {286, 6}, {285, 5}, {338, 7}, {52, 1}}) {
    SCOPED_TRACE(alphabet);
    EXPECT_EQ(AverageCharWidth(alphabet), average);
  }
}

TEST(DialogUnitsTest, ConvertsWithTheFontMetricsRoundingToNearest) {
  const DialogBaseUnits base{6, 13};
  const PixelRect panel = MapDialogRect({0, 0, 347, 137}, base);
  EXPECT_EQ(panel.width, 521);   // 347 * 6 / 4 = 520.5
  EXPECT_EQ(panel.height, 223);  // 137 * 13 / 8 = 222.6
  const PixelRect start = MapDialogRect({17, 27, 57, 12}, base);
  EXPECT_EQ(start.x, 26);  // 25.5
  EXPECT_EQ(start.y, 44);  // 43.9
  EXPECT_EQ(start.width, 86);
  EXPECT_EQ(start.height, 20);  // 19.5
  // A larger font scales everything with it.
  const PixelRect big = MapDialogRect({0, 0, 347, 137}, {12, 26});
  EXPECT_EQ(big.width, 1041);
  EXPECT_EQ(big.height, 445);
}

}  // namespace
}  // namespace quelmora
