// SPDX-License-Identifier: GPL-3.0-or-later
// Capture times of streamed audio, on delivery patterns the two sound servers were seen to
// produce: steady deliveries, fragments split in pieces, the backlog after a stall (kept whole,
// or with its newest audio dropped and no word of it), a stopped source, and holes.
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/stream_capture_clock.h"

namespace quelmora {
namespace {

constexpr int32_t kRate = 16000;
constexpr int64_t kMs = 1000;
constexpr int64_t kSamplesPerMs = kRate / 1000;

// A microphone on a server: its audio is stamped as it reaches the clock.
class Stream {
 public:
  // Delivers `ms` of audio at `nowMs`, with the server's latency figure; returns the age of its
  // newest sample as the clock stamps it, in milliseconds.
  double Deliver(int64_t nowMs, int64_t ms, int64_t serverAgeMs = -1) {
    const int64_t samples = ms * kSamplesPerMs;
    // The reader waited for it all the time since the one before.
    const int64_t first =
        clock_.Deliver(nowMs * kMs, samples, serverAgeMs < 0 ? -1 : serverAgeMs * kMs,
                       nowMs * kMs - lastMs_ * kMs);
    lastMs_ = nowMs;
    const int64_t last = first + (samples - 1) * 1000000 / kRate;
    return static_cast<double>(nowMs * kMs - last) / kMs;
  }
  // Steady 20 ms deliveries from `fromMs`, each right as its audio is captured; the age of the
  // last one.
  double Steady(int64_t fromMs, int count) {
    double age = 0;
    for (int i = 0; i < count; ++i)
      age = Deliver(fromMs + 20 * i, 20);
    return age;
  }
  StreamCaptureClock clock_{kRate};
  int64_t lastMs_ = 0;
};

TEST(StreamCaptureClockTest, SteadyDeliveriesAreFresh) {
  Stream s;
  EXPECT_NEAR(s.Deliver(0, 20, 40), 20, 0.1);  // the first one: the server's word
  EXPECT_LE(s.Steady(20, 50), 1.0);
  EXPECT_FALSE(s.clock_.TakeLoss());
}

TEST(StreamCaptureClockTest, FragmentsSplitInPiecesWithNegativeLatenciesStayFresh) {
  Stream s;
  s.Steady(0, 10);
  for (int64_t t = 200; t < 1200; t += 20) {
    // 20 ms in three pieces at once; the server's figure, negative, comes as none.
    s.clock_.Deliver(t * kMs, 158, 0, 20 * kMs);
    s.clock_.Deliver(t * kMs, 160, 0, 0);
    const int64_t first = s.clock_.Deliver(t * kMs, 2, 0, 0);
    EXPECT_LE(t * kMs - first, 2 * kMs) << t;
  }
  EXPECT_FALSE(s.clock_.TakeLoss());
}

// What a stall of the program looks like on the two servers: nothing for `stallMs`, then the
// backlog at once (the server's figure right on its first delivery), then fresh audio at the
// pace of capture while the server's figure still says it is old.
struct StallCase {
  const char* name;
  int64_t stallMs;
  int64_t backlogMs;  // audio of the stall that still comes, its oldest first
  bool dropsRest;     // the rest of the stall's audio never comes, without a word
};

class StallTest : public ::testing::TestWithParam<StallCase> {};

TEST_P(StallTest, TheBacklogIsAsOldAsItIsAndFreshAudioIsFresh) {
  const StallCase c = GetParam();
  Stream s;
  s.Steady(0, 50);  // up to 980 ms
  const int64_t resume = 1000 + c.stallMs;
  // The backlog, 20 ms a piece, read out within a millisecond: its oldest piece was captured at
  // the stall's start.
  double age = s.Deliver(resume, 20, c.stallMs);
  EXPECT_NEAR(age, static_cast<double>(c.stallMs) - 20, 1.0);
  for (int64_t done = 20; done < c.backlogMs; done += 20) {
    const int64_t now = resume + done / 1000;
    age = s.Deliver(now, 20, c.stallMs - done);
    EXPECT_NEAR(age, static_cast<double>(now - 1000 - done) - 20, 1.0) << done;
  }
  // Fresh audio, the server's figure lagging; after two deliveries it counts as fresh.
  const int64_t lag = c.stallMs - c.backlogMs;
  age = s.Deliver(resume + 2, 20, lag);
  for (int i = 1; i <= 40; ++i)
    age = s.Deliver(resume + 2 + 20 * i, 20, lag);
  EXPECT_LE(age, 1.0);
  EXPECT_EQ(s.clock_.TakeLoss(), c.dropsRest);
  EXPECT_FALSE(s.clock_.TakeLoss());  // once per loss
}

INSTANTIATE_TEST_SUITE_P(Servers, StallTest,
                         ::testing::Values(StallCase{"KeptWhole3s", 3000, 3000, false},
                                           StallCase{"KeptWhole5s", 5000, 5000, false},
                                           StallCase{"NewestDropped3s", 3000, 600, true},
                                           StallCase{"NewestDropped10s", 10000, 600, true}),
                         [](const ::testing::TestParamInfo<StallCase>& p) {
                           return std::string(p.param.name);
                         });

TEST(StreamCaptureClockTest, AWaitInsideABacklogDoesNotMakeItFresh) {
  Stream s;
  s.Steady(0, 50);
  s.Deliver(6000, 20, 5000);
  // One wait of 10 ms in the middle of the read-out (the reader was preempted), then more of
  // the same backlog at once.
  for (int i = 1; i < 50; ++i)
    s.Deliver(6000, 20, -1);
  s.Deliver(6010, 20, -1);
  double age = 0;
  for (int i = 0; i < 50; ++i)
    age = s.Deliver(6010, 20, -1);
  EXPECT_GT(age, 2000);
}

TEST(StreamCaptureClockTest, ABacklogReadOutByABusyReaderStaysOld) {
  // The reader reads the backlog a buffer at a time, spending 5 ms on each: the deliveries are
  // spaced out, but each was there already.
  StreamCaptureClock clock(kRate);
  for (int64_t t = 0; t < 1000; t += 20)
    clock.Deliver(t * kMs, 20 * kSamplesPerMs, -1, 20 * kMs);
  int64_t now = 6000 * kMs;
  int64_t first = clock.Deliver(now, 10 * kSamplesPerMs, 5000 * kMs, 0);
  for (int i = 0; i < 100; ++i) {
    now += 5 * kMs;
    first = clock.Deliver(now, 10 * kSamplesPerMs, -1, 0);
  }
  EXPECT_GT(now - first, 3000 * kMs);
}

TEST(StreamCaptureClockTest, AfterTheSourceStoppedAndResumedTheServerSaysItIsFresh) {
  Stream s;
  s.Steady(0, 50);
  EXPECT_LE(s.Deliver(4000, 20, 0), 1.0);  // suspended for 3 s: nothing queued meanwhile
  EXPECT_LE(s.Steady(4020, 10), 1.0);
  EXPECT_FALSE(s.clock_.TakeLoss());
}

TEST(StreamCaptureClockTest, AHoleIsALossAndMovesTheClockOn) {
  Stream s;
  s.Steady(0, 10);
  s.clock_.Skip(100 * kSamplesPerMs);
  EXPECT_TRUE(s.clock_.TakeLoss());
  EXPECT_FALSE(s.clock_.TakeLoss());
  EXPECT_LE(s.Deliver(201, 20), 1.0);  // never stamped later than it came
}

TEST(StreamCaptureClockTest, ANewStreamStartsFromTheServersWord) {
  Stream s;
  s.Steady(0, 10);
  s.clock_.Reset();
  EXPECT_NEAR(s.Deliver(210, 20, 40), 20, 0.1);
}

}  // namespace
}  // namespace quelmora
