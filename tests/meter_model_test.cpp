// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/meter_model.h"

#include <gtest/gtest.h>

#include <thread>

namespace quelmora {
namespace {

TEST(MeterModelTest, HoldsPositionsOnlyWithinItsRange) {
  MeterModel bar(1, 300);
  EXPECT_EQ(bar.Position(), 1);
  struct Case {
    int set, held;
  };
  const Case cases[] = {{0, 1}, {-5, 1}, {2, 2}, {300, 300}, {301, 300}, {100000, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(bar.SetPosition(c.set), c.held);
    EXPECT_EQ(bar.Position(), c.held);
  }
}

TEST(MeterModelTest, NewRangeClampsTheHeldPosition) {
  MeterModel level(0, 90);
  level.SetPosition(80);
  level.SetRange(0, 30);
  EXPECT_EQ(level.Position(), 30);
  EXPECT_EQ(level.Minimum(), 0);
  EXPECT_EQ(level.Maximum(), 30);
  level.SetRange(0, 90);
  EXPECT_EQ(level.Position(), 30);
  EXPECT_EQ(level.SetPosition(85), 85);
}

TEST(MeterModelTest, ConcurrentRangeChangesNeverLeaveAPositionOutside) {
  MeterModel meter(0, 90);
  std::thread ui([&] {
    for (int i = 0; i < 20000; ++i)
      meter.SetRange(0, (i % 2) != 0 ? 30 : 90);
  });
  for (int i = 0; i < 20000; ++i) {
    const int held = meter.SetPosition(i % 120);
    EXPECT_GE(held, 0);
    EXPECT_LE(held, 90);
  }
  ui.join();
  EXPECT_LE(meter.Position(), meter.Maximum());
}

}  // namespace
}  // namespace quelmora
