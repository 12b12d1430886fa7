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

class CountingWaker final : public MeterWaker {
 public:
  void Wake() override { ++wakes; }
  int wakes = 0;
};

TEST(MeterModelTest, OnlyAMoveWakesTheDisplayAndOnlyOnceUntilItRearms) {
  MeterChangeSignal changes;
  CountingWaker waker;
  changes.SetWaker(&waker);
  MeterModel level(0, 30, &changes);
  MeterModel bar(1, 300, &changes);

  level.SetPosition(5);  // not armed yet: no display is looking
  EXPECT_EQ(waker.wakes, 0);

  changes.Rearm();
  level.SetPosition(5);       // held already
  bar.SetPosition(0);         // held as the minimum it already holds
  level.SetRange(0, 30);      // the range it has
  EXPECT_EQ(waker.wakes, 0);  // digital silence: nothing moved, nobody woken

  level.SetPosition(6);
  bar.SetPosition(2);
  level.SetPosition(7);
  EXPECT_EQ(waker.wakes, 1);  // coalesced until the display re-arms

  changes.Rearm();
  level.SetRange(0, 90);  // the range counts as a move too
  EXPECT_EQ(waker.wakes, 2);

  changes.Rearm();
  EXPECT_TRUE(changes.Disarm());  // hidden: moves wake nobody
  level.SetPosition(50);
  EXPECT_EQ(waker.wakes, 2);
  EXPECT_FALSE(changes.Disarm());
}

}  // namespace
}  // namespace quelmora
