// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/utterance_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/recording_action_output.h"

namespace quelmora {
namespace {

using test_support::RecordingActionOutput;
using test_support::RecordingObserver;

// Feeds scripted frames of level and voicing to TrackFrame and checks which actions fire, what the
// observer is told and what state remains. Script builds the frames, and Play runs them against
// recording doubles and returns the actions, the decisions and the final tracker, which a later
// Play can continue from. The verdict on an utterance comes with the quiet frame that ends it, so
// a script must include that frame to get a decision. Tests that need the state after each frame
// call TrackFrame directly.
constexpr float kLoud = 25.0f;  // above the default threshold level 15
constexpr float kQuiet = 5.0f;

// Per-frame input: a level and a voicing verdict.
struct Frame {
  float level;
  bool voiced;
};

// Builds frame sequences: an utterance is `length` frames above the threshold followed by the
// frame that ends it.
class Script {
 public:
  // Quiet and Loud append in time order and return the script so calls can be chained. A count of
  // 0 adds nothing, which the lockout test relies on for its gap of 2.
  Script& Quiet(int count, bool voiced = false) {
    for (int i = 0; i < count; ++i)
      frames.push_back({kQuiet, voiced});
    return *this;
  }
  Script& Loud(int count, bool voiced = false) {
    for (int i = 0; i < count; ++i)
      frames.push_back({kLoud, voiced});
    return *this;
  }
  // An utterance of `length` frames whose counted frames (all but the first, plus the ending
  // one) hold `voicedCounted` voiced frames.
  Script& Utterance(int length, int voicedCounted = 0) {
    // The opening frame is left out of the voiced share, so its verdict is fixed at unvoiced and
    // uses up none of `voicedCounted`.
    frames.push_back({kLoud, false});
    int voicedLeft = voicedCounted;
    for (int i = 1; i < length; ++i)
      frames.push_back({kLoud, voicedLeft-- > 0});
    // Voiced frames are spent from the front, and the ending frame gets one only if some are left.
    // Utterance(4, 3) makes the three later loud frames voiced and this one unvoiced, 3 of 4;
    // Utterance(4, 4) makes this one voiced too.
    frames.push_back({kQuiet, voicedLeft > 0});
    return *this;
  }
  std::vector<Frame> frames;
};

struct Outcome {
  std::vector<std::string> actions;
  std::vector<UtteranceDecision> decisions;
  UtteranceTracker tracker;
};

// The tracker is taken by value, so the caller's copy is untouched and the advanced state comes
// back in the Outcome.
Outcome Play(const DetectionSettings& settings, const std::vector<Frame>& frames,
             UtteranceTracker tracker = {}) {
  RecordingActionOutput output;
  RecordingObserver observer;
  for (const Frame& f : frames)
    TrackFrame(tracker, settings, f.level, f.voiced, output, &observer);
  return {output.actions, observer.decisions, tracker};
}

TEST(UtteranceTrackerTest, InitialState) {
  UtteranceTracker t;
  EXPECT_EQ(t.inSilence, 1);
  EXPECT_EQ(t.utteranceLength, 0);
  EXPECT_EQ(t.analysedFrames, 0);
  EXPECT_EQ(t.voicedFrames, 0);
  EXPECT_EQ(t.lockoutCounter, 0);
}

TEST(UtteranceTrackerTest, LengthBoundsAreInclusiveInEitherOrder) {
  struct Case {
    int limitA, limitB, length;
    bool fires;
  };
  // Swapping the limits must not change the result: 120 and 40 accept 40 and reject 121 in both
  // orders. Equal limits leave a single accepted length.
  const Case cases[] = {
      {1, 100, 1, true},     {1, 100, 100, true},  {1, 100, 101, false},  {120, 40, 39, false},
      {120, 40, 40, true},   {120, 40, 120, true}, {120, 40, 121, false}, {40, 120, 40, true},
      {40, 120, 121, false}, {7, 7, 7, true},      {7, 7, 6, false},      {7, 7, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.limitA << ".." << c.limitB << " length " << c.length);
    DetectionSettings settings;
    settings.durationLimitA = c.limitA;
    settings.durationLimitB = c.limitB;
    const Outcome run = Play(settings, Script().Quiet(3).Utterance(c.length).Quiet(3).frames);
    EXPECT_EQ(run.actions.size(), c.fires ? 1u : 0u);
    // The quiet frames on either side must not produce decisions of their own.
    ASSERT_EQ(run.decisions.size(), 1u);
    // The length counts only frames above the threshold: the quiet frame that ends the utterance
    // adds nothing to it.
    EXPECT_EQ(run.decisions[0].length, c.length);
    EXPECT_EQ(run.decisions[0].reason, c.fires ? RejectReason::kNone : RejectReason::kDuration);
  }
}

// The comparison is strict, so a level of exactly 15 never opens an utterance. 15 is exact in a
// float, so rounding plays no part.
TEST(UtteranceTrackerTest, LevelExactlyAtThresholdIsNotAbove) {
  DetectionSettings settings;
  const Outcome run = Play(settings, {{15.0f, false}, {15.0f, true}, {15.0f, false}});
  EXPECT_TRUE(run.decisions.empty());
  EXPECT_EQ(run.tracker.inSilence, 1);
}

TEST(UtteranceTrackerTest, VoicedShareAgainstTheTwoBoxes) {
  // An utterance of 4 frames counts 4 frames: its last 3 and the one that ends it.
  struct Case {
    int unvoicedBox, voicedBox, voicedCounted;
    bool fires;
  };
  // A box on its own needs its side of 50 % strictly: an even split passes only with both set.
  // With neither set, nothing passes, whatever the share.
  const Case cases[] = {
      {1, 1, 2, true},  {1, 0, 2, false}, {0, 1, 2, false},  // exactly 50 %
      {1, 0, 1, true},  {0, 1, 1, false},                    // 25 %
      {1, 0, 3, false}, {0, 1, 3, true},                     // 75 %
      {1, 1, 0, true},  {1, 1, 4, true},  {0, 0, 0, false}, {0, 0, 4, false}, {0, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "boxes " << c.unvoicedBox << c.voicedBox << " voiced " << c.voicedCounted);
    DetectionSettings settings;
    settings.acceptUnvoiced = c.unvoicedBox;
    settings.acceptVoiced = c.voicedBox;
    const Outcome run = Play(settings, Script().Quiet(2).Utterance(4, c.voicedCounted).frames);
    EXPECT_EQ(run.actions.size(), c.fires ? 1u : 0u);
    ASSERT_EQ(run.decisions.size(), 1u);
    // Four counted frames make each voiced one worth 25 %, and these values are exact in a float,
    // so equality is a fair check.
    EXPECT_EQ(run.decisions[0].voicedShare, 25.0f * float(c.voicedCounted));
    EXPECT_EQ(run.decisions[0].reason, c.fires ? RejectReason::kNone : RejectReason::kVoicing);
  }
}

TEST(UtteranceTrackerTest, FirstFrameOfAnUtteranceIsNotCounted) {
  // The opening frame is voiced, everything after unvoiced: the share is 0, so "Sonoros" alone
  // rejects it; frames voiced in silence before it are forgotten too.
  DetectionSettings settings;
  settings.acceptUnvoiced = 0;
  Script script;
  // The counted frames are the last three loud ones and the quiet one, none voiced: 0 of 4.
  // Counting the opening frame would give 1 of 5, or 20 %.
  script.Quiet(5, true).Loud(1, true).Loud(3, false).Quiet(1, false);
  const Outcome run = Play(settings, script.frames);
  ASSERT_EQ(run.decisions.size(), 1u);
  EXPECT_EQ(run.decisions[0].voicedShare, 0.0f);
  EXPECT_TRUE(run.actions.empty());
}

TEST(UtteranceTrackerTest, LockoutBlocksUntilTheHundredthFrame) {
  // The second utterance ends `gap` running frames after the frame on which the first fired.
  struct Case {
    int gap, allowDoubleClick;
    size_t actions;
  };
  // 99 and 100 frames sit on either side of the boundary. Allowing double clicks lifts the block
  // at the gaps tried with it, even at 2.
  const Case cases[] = {{99, 0, 1}, {99, 1, 2}, {100, 0, 2}, {100, 1, 2},
                        {2, 0, 1},  {2, 1, 2},  {150, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gap " << c.gap << " double " << c.allowDoubleClick);
    DetectionSettings settings;
    settings.allowDoubleClick = c.allowDoubleClick;
    Script script;
    script.Utterance(1);  // two frames; fires on the second
    // The first firing is on frame 2. For a gap of 99 this adds 97 quiet frames, one loud and one
    // quiet, so the second utterance ends exactly 99 frames later.
    script.Quiet(c.gap - 2).Loud(1).Quiet(1);
    const Outcome run = Play(settings, script.frames);
    EXPECT_EQ(run.actions.size(), c.actions);
    // An utterance that the lockout blocks is still reported, with its reason.
    ASSERT_EQ(run.decisions.size(), 2u);
    EXPECT_EQ(run.decisions[1].reason,
              c.actions == 2 ? RejectReason::kNone : RejectReason::kLockout);
  }
}

TEST(UtteranceTrackerTest, LockoutCountsUpAndEndsAtOneHundredOne) {
  DetectionSettings settings;
  UtteranceTracker tracker;
  RecordingActionOutput output;
  TrackFrame(tracker, settings, kLoud, false, output);
  TrackFrame(tracker, settings, kQuiet, false, output);
  // The firing frame itself sets the counter to 1, so the value is one more than the number of
  // frames since the firing.
  ASSERT_EQ(tracker.lockoutCounter, 1);
  for (int frame = 2; frame <= 100; ++frame) {
    TrackFrame(tracker, settings, kQuiet, false, output);
    ASSERT_EQ(tracker.lockoutCounter, frame);
  }
  // This is the 100th frame after the firing. The counter would reach 101 and goes back to 0
  // instead, which is why a gap of 100 fires again and 99 does not.
  TrackFrame(tracker, settings, kQuiet, false, output);
  EXPECT_EQ(tracker.lockoutCounter, 0);
}

TEST(UtteranceTrackerTest, DoubleClickRestartsTheLockoutAndRejectionKeepsIt) {
  DetectionSettings settings;
  settings.allowDoubleClick = 1;
  Outcome run = Play(settings, Script().Utterance(1).Quiet(10).Utterance(1).frames);
  EXPECT_EQ(run.actions.size(), 2u);
  // The counter had reached 12 by the second utterance's loud frame; firing on the next frame sets
  // it back to 1 instead of letting it go on to 13.
  EXPECT_EQ(run.tracker.lockoutCounter, 1);

  settings.durationLimitB = 1;
  // Length 1 still fires under the new limit and length 5 does not. Double clicks remain allowed,
  // so the lockout is not what rejects it.
  run = Play(settings, Script().Utterance(1).Quiet(10).Utterance(5).frames);
  EXPECT_EQ(run.actions.size(), 1u);
  // 1 on the firing frame, 10 quiet frames, then the 6 frames of the rejected utterance: 17, with
  // no restart.
  EXPECT_EQ(run.tracker.lockoutCounter, 1 + 10 + 6);
}

TEST(UtteranceTrackerTest, ActionIndexChoosesTheAction) {
  // Index 0 clicks and the other values tried, negative ones included, press Enter. The decision
  // reports the index as configured, not reduced to 0 or 1.
  const std::pair<int, const char*> cases[] = {
      {0, "click"}, {1, "enter"}, {-1, "enter"}, {7, "enter"}};
  for (const auto& [index, action] : cases) {
    SCOPED_TRACE(index);
    DetectionSettings settings;
    settings.actionIndex = index;
    const Outcome run = Play(settings, Script().Utterance(3).frames);
    ASSERT_EQ(run.actions.size(), 1u);
    EXPECT_EQ(run.actions[0], action);
    EXPECT_EQ(run.decisions[0].actionIndex, index);
  }
}

// The rules are tried in the order duration, voicing, lockout, and only the first failure is
// reported. After the first firing the other three utterances take 21 + 4 + 4 = 29 frames, so all
// of them also fall within the lockout.
TEST(UtteranceTrackerTest, ReasonIsTheFirstFailedRule) {
  DetectionSettings settings;
  settings.acceptUnvoiced = 0;  // unvoiced utterances fail the voicing rule
  settings.durationLimitB = 10;
  const Outcome run = Play(settings, Script()
                                         .Utterance(3, 3)   // fires
                                         .Utterance(20, 0)  // too long and unvoiced: duration
                                         .Utterance(3, 0)   // unvoiced, in lockout: voicing
                                         .Utterance(3, 3)   // voiced, in lockout: lockout
                                         .frames);
  ASSERT_EQ(run.decisions.size(), 4u);
  EXPECT_TRUE(run.decisions[0].fired);
  EXPECT_EQ(run.decisions[1].reason, RejectReason::kDuration);
  EXPECT_EQ(run.decisions[2].reason, RejectReason::kVoicing);
  EXPECT_EQ(run.decisions[3].reason, RejectReason::kLockout);
  // A rejected decision carries -1, but -1 is also a usable action index, so `fired` or the reason
  // has to be read to tell the two apart.
  EXPECT_EQ(run.decisions[3].actionIndex, -1);
}

TEST(UtteranceTrackerTest, StoppedMidUtteranceResumesFromTheKeptState) {
  // Five frames above, then detection stops (no calls) and restarts in silence: the first
  // running frame ends the old utterance with its old length.
  DetectionSettings settings;
  UtteranceTracker tracker;
  // No ending frame is played, so the returned tracker is still inside the utterance.
  tracker = Play(settings, Script().Loud(5, true).frames).tracker;
  const Outcome run = Play(settings, {{kQuiet, false}}, tracker);
  ASSERT_EQ(run.decisions.size(), 1u);
  EXPECT_EQ(run.decisions[0].length, 5);
  // The ending frame is unvoiced and counted, so the share is 4 of 5.
  EXPECT_EQ(run.decisions[0].voicedShare, 80.0f);  // 4 voiced of the kept 4, then this frame
  EXPECT_EQ(run.actions.size(), 1u);
}

TEST(UtteranceTrackerTest, StartingAboveTheThresholdOpensAnUtteranceOfOne) {
  DetectionSettings settings;
  const Outcome run = Play(settings, {{kLoud, true}});
  EXPECT_EQ(run.tracker.inSilence, 0);
  EXPECT_EQ(run.tracker.utteranceLength, 1);
  // The opening frame sets the length to 1 but leaves both voicing counts at 0, even though it is
  // voiced.
  EXPECT_EQ(run.tracker.analysedFrames, 0);
  EXPECT_EQ(run.tracker.voicedFrames, 0);
}

TEST(UtteranceTrackerTest, ThresholdChangesTakeEffectOnTheNextFrame) {
  DetectionSettings settings;
  UtteranceTracker tracker;
  RecordingActionOutput output;
  TrackFrame(tracker, settings, 20.0f, false, output);
  EXPECT_EQ(tracker.inSilence, 0);
  settings.thresholdPosition = 5;  // threshold level 25: 20 is no longer above
  // The level has not changed; only the threshold has. That alone ends the utterance opened on the
  // previous frame, and its action fires.
  TrackFrame(tracker, settings, 20.0f, false, output);
  EXPECT_EQ(tracker.inSilence, 1);
  EXPECT_EQ(output.actions.size(), 1u);
}

}  // namespace
}  // namespace quelmora
