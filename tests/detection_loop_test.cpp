// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/detection_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "detect/sample_frame_source.h"
#include "tests/recording_action_output.h"

namespace quelmora {
namespace {

using test_support::RecordingActionOutput;

// Drives the detection loop over synthetic samples in memory and checks what it leaves behind: the
// suppressor window, the level history, the frame reports, the meters and the fired actions. A
// test builds its input from seeded noise, zeros or a ramp, gives it to a harness, then calls
// Start once and Step for each later frame, or Run for the whole recording. Start consumes the
// first frame, so step k works on input frame k + 1. The settings sit in the context shared with
// the loop, so a change made between two steps takes effect at the next one.
std::vector<int16_t> Noise(int frames, double amplitude, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> gauss(0.0, amplitude);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * kFrameLength);
  // Converting a double outside the int16_t range is undefined, hence the clamp before the cast.
  // It matters in practice: at amplitude 20000 the limit is only about 1.6 standard deviations
  // away.
  for (int16_t& s : samples)
    s = static_cast<int16_t>(std::clamp(gauss(rng), -32768.0, 32767.0));
  return samples;
}

std::vector<int16_t> Silence(int frames) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * kFrameLength, 0);
}

std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A loop over samples in memory (its own copy), with the program's meter ranges.
struct Harness {
  explicit Harness(std::vector<int16_t> input) : samples(std::move(input)), source(samples) {
    context.levelMeter.SetRange(0, 30);
  }
  // Members initialise in declaration order: the source is built from the member copy of the
  // samples, and the loop from the context, source and output. Moving the loop or the source up
  // would hand out objects not yet constructed.
  std::vector<int16_t> samples;
  DetectionContext context;
  SampleFrameSource source;
  RecordingActionOutput output;
  DetectionLoop loop{context, source, output};
};

TEST(DetectionLoopTest, FirstWindowHoldsTheStartUpFrameAGapAndTheFirstLoopFrame) {
  std::vector<int16_t> samples(3 * kFrameLength);
  // A ramp of 1, 2, 3... makes each sample name its own place, so a shift by one shows up as a
  // wrong value.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<int16_t>(i + 1);
  Harness h(samples);
  ASSERT_TRUE(h.loop.Start());
  ASSERT_TRUE(h.loop.Step());
  const int16_t* window = h.loop.SuppressorInput();
  for (int i = 0; i < 512; ++i) {
    SCOPED_TRACE(i);
    if (i < 160) {
      ASSERT_EQ(window[i], i + 1);
    } else if (i < 240) {
      ASSERT_EQ(window[i], 0);
    } else if (i < 400) {
      // Index 240 must hold 161, the first sample of the second frame, and index 399 holds 320.
      ASSERT_EQ(window[i], i - 240 + 161);
    } else {
      ASSERT_EQ(window[i], 0);
    }
  }
}

TEST(DetectionLoopTest, HistoryMeanRemovalStaysInTheNextWindow) {
  // A constant 1000 source: the first window sums to 320 * 1000, so m = 800 is taken off all
  // 400 history values, and the next window carries the lowered values.
  std::vector<int16_t> samples(4 * kFrameLength, 1000);
  Harness h(samples);
  ASSERT_TRUE(h.loop.Start());
  ASSERT_TRUE(h.loop.Step());
  const auto& history = h.loop.LevelHistory();
  // Index 0 held 1000 and becomes 200; index 200 lies in the zero gap and becomes -800.
  EXPECT_EQ(history[0], 200);
  EXPECT_EQ(history[200], -800);
  EXPECT_EQ(history[399], 200);
  ASSERT_TRUE(h.loop.Step());
  // The history moves down by one frame of 160: old index 160, in the gap, lands at 0, and old
  // index 240 lands at 80.
  const int16_t* window = h.loop.SuppressorInput();
  EXPECT_EQ(window[0], -800);    // the gap, lowered once
  EXPECT_EQ(window[80], 200);    // last frame less its mean
  EXPECT_EQ(window[240], 1000);  // the new raw frame
}

TEST(DetectionLoopTest, DurationBarCountsFramesAboveAndStopsAtItsMaximum) {
  Harness h(Noise(400, 300.0, 1));
  h.context.settings.thresholdPosition = 30;  // threshold level 0: every frame with sound
  ASSERT_TRUE(h.loop.Start());
  FrameReport report{};
  // The bar rests at 1, so step 1 shows 2 and step 299 reaches 300, where it stays through step
  // 350.
  for (int k = 1; k <= 350; ++k) {
    ASSERT_TRUE(h.loop.Step(&report));
    ASSERT_TRUE(report.above);
    ASSERT_EQ(report.bar, std::min(k + 1, 300)) << "frame " << k;
  }
  h.context.settings.thresholdPosition = 0;  // threshold level 30: noise of this size is below
  ASSERT_TRUE(h.loop.Step(&report));
  EXPECT_FALSE(report.above);
  EXPECT_EQ(report.bar, 1);
  EXPECT_EQ(h.context.durationBar.Position(), 1);
}

TEST(DetectionLoopTest, LevelMeterShowsTheTruncatedLevelAndFullAboveItsScale) {
  Harness h(Concat({Noise(60, 300.0, 2), Noise(60, 20000.0, 3)}));
  h.context.settings.noiseRemoval = 0;  // the raw level of loud noise is far above 30
  ASSERT_TRUE(h.loop.Start());
  FrameReport report{};
  bool sawFull = false;
  while (h.loop.Step(&report)) {
    ASSERT_EQ(report.meter, std::min(static_cast<int32_t>(report.level), 30));
    sawFull = sawFull || report.level > 30.0f;
  }
  // Without a level above 30 in the input, the cap in the comparison above would never have been
  // exercised.
  EXPECT_TRUE(sawFull);
  EXPECT_EQ(report.meter, 30);
}

TEST(DetectionLoopTest, StoppedLoopMovesTheMetersButNeverClassifiesOrActs) {
  const std::vector<int16_t> samples = Concat({Silence(20), Noise(30, 8000.0, 4), Silence(100)});
  Harness h(samples);
  ASSERT_TRUE(h.loop.Start());
  FrameReport report{};
  int barMax = 0;
  while (h.loop.Step(&report)) {
    EXPECT_FALSE(report.running);
    EXPECT_FALSE(report.voiced);
    barMax = std::max(barMax, report.bar);
  }
  // Proves that the noise did register on the meters, so the empty action list below is not just
  // the result of a quiet input.
  EXPECT_GT(barMax, 10);
  EXPECT_TRUE(h.output.actions.empty());
  for (float v : h.loop.VoicingHistory())
    ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(h.loop.Tracker().inSilence, 1);
  EXPECT_EQ(h.loop.Tracker().analysedFrames, 0);

  // The same input while running fires once.
  Harness running(samples);
  running.context.settings.running = 1;
  // Run does the start-up itself, so no Start comes first. The 100 silent frames after the noise
  // give the utterance room to end and be judged.
  running.loop.Run();
  EXPECT_EQ(running.output.actions.size(), 1u);
}

TEST(DetectionLoopTest, NoiseRemovalSwitchChangesOnlyTheNextFramesLevel) {
  const std::vector<int16_t> samples = Concat({Noise(40, 500.0, 5), Noise(40, 4000.0, 6)});
  Harness steady(samples);
  Harness toggled(samples);
  steady.context.settings.running = 1;
  toggled.context.settings.running = 1;
  ASSERT_TRUE(steady.loop.Start());
  ASSERT_TRUE(toggled.loop.Start());
  FrameReport a{}, b{};
  // Of the 80 frames Start takes one, which leaves 79 steps.
  for (int k = 1; k <= 79; ++k) {
    SCOPED_TRACE(k);
    if (k == 50) toggled.context.settings.noiseRemoval = 0;
    ASSERT_TRUE(steady.loop.Step(&a));
    ASSERT_TRUE(toggled.loop.Step(&b));
    if (k < 50) {
      ASSERT_EQ(a.level, b.level);
    } else if (k == 50) {
      EXPECT_NE(a.level, b.level);
    }
    // Checked on both sides of the switch: voicing must not depend on noise removal, whereas
    // levels are compared only up to step 50.
    ASSERT_EQ(a.voiced, b.voiced);
    ASSERT_EQ(steady.loop.VoicingHistory(), toggled.loop.VoicingHistory());
  }
}

TEST(DetectionLoopTest, RecordingEndsTheLoopAndPartialFramesAreIgnored) {
  std::vector<int16_t> samples(5 * kFrameLength + 100, 0);
  Harness h(samples);
  h.loop.Run();
  EXPECT_EQ(h.source.FramesRead(), 5);  // start-up frame and four loop frames

  // One sample short of a frame, so Start has nothing complete to read and reports failure.
  Harness empty(std::vector<int16_t>(kFrameLength - 1, 0));
  EXPECT_FALSE(empty.loop.Start());
}

}  // namespace
}  // namespace quelmora
