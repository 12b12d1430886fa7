// SPDX-License-Identifier: GPL-3.0-or-later
// The whole loop on recorded speech: espeak-ng clips made by tools/make-clips.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "detect/detection_loop.h"
#include "detect/sample_frame_source.h"
#include "test_support/raw_clip.h"
#include "tests/recording_action_output.h"

namespace quelmora {
namespace {

using test_support::RecordingActionOutput;
using test_support::RecordingObserver;

std::vector<int16_t> LoadClip(const std::string& name) {
  const std::string path = std::string(QUELMORA_CLIP_DIR) + "/" + name + ".raw";
  std::vector<int16_t> samples = test_support::ReadRawClip(path);
  EXPECT_FALSE(samples.empty()) << "missing clip " << path;
  return samples;
}

struct Options {
  int thresholdPosition = 15;
  int acceptUnvoiced = 1;
  int acceptVoiced = 1;
  int allowDoubleClick = 0;
};

struct Result {
  std::vector<std::string> actions;
  std::vector<UtteranceDecision> decisions;
};

// The panel as the options set it, detection running.
void Configure(DetectionContext& context, const Options& options) {
  context.levelMeter.SetRange(0, 30);
  context.settings.thresholdPosition = options.thresholdPosition;
  context.settings.acceptUnvoiced = options.acceptUnvoiced;
  context.settings.acceptVoiced = options.acceptVoiced;
  context.settings.allowDoubleClick = options.allowDoubleClick;
  context.settings.running = 1;
}

// Runs the loop; only actions fired after the first `skipFrames` loop frames are counted.
Result Detect(const std::vector<int16_t>& samples, const Options& options, int skipFrames = 0) {
  DetectionContext context;
  Configure(context, options);
  SampleFrameSource source(samples);
  RecordingActionOutput output;
  RecordingObserver observer;
  DetectionLoop loop(context, source, output, &observer);
  if (!loop.Start()) return {};
  for (int k = 0; k < skipFrames && loop.Step(); ++k) {
  }
  output.actions.clear();
  observer.decisions.clear();
  while (loop.Step()) {
  }
  return {output.actions, observer.decisions};
}

std::vector<int16_t> Zeros(double seconds) {
  return std::vector<int16_t>(static_cast<size_t>(seconds * kSampleRate), 0);
}

// The clip's own first half second (silence, or noise alone in a noisy clip), `count` times.
std::vector<int16_t> Lead(const std::vector<int16_t>& clip, int count) {
  std::vector<int16_t> lead;
  for (int i = 0; i < count; ++i)
    lead.insert(lead.end(), clip.begin(), clip.begin() + kSampleRate / 2);
  return lead;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct ClipCase {
  const char* clip;
  Options options;
  size_t actions;
  RejectReason firstRejection;  // kNone: nothing rejected
};

// In white noise at 10 dB SNR the cleaned noise still sits near level 25, above the default
// threshold level 15, so the noisy clips use position 0 (level 30).
const ClipCase kClipCases[] = {
    {"pa", {}, 1, RejectReason::kNone},
    {"pa-noisy", {.thresholdPosition = 0}, 1, RejectReason::kNone},
    {"vowel", {}, 0, RejectReason::kDuration},
    {"vowel-noisy", {.thresholdPosition = 0}, 0, RejectReason::kDuration},
    {"hiss", {.acceptUnvoiced = 0}, 0, RejectReason::kVoicing},
    {"hiss-noisy", {.thresholdPosition = 0, .acceptUnvoiced = 0}, 0, RejectReason::kVoicing},
    {"hiss", {}, 1, RejectReason::kNone},
    {"pa-pa", {}, 1, RejectReason::kLockout},
    {"pa-pa", {.allowDoubleClick = 1}, 2, RejectReason::kNone},
    {"pa-pa-noisy", {.thresholdPosition = 0}, 1, RejectReason::kLockout},
    {"pa-pa-noisy", {.thresholdPosition = 0, .allowDoubleClick = 1}, 2, RejectReason::kNone},
};

TEST(DetectionClipsTest, EachClipFiresAsTheUserExpects) {
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(testing::Message()
                 << c.clip << " position " << c.options.thresholdPosition << " unvoiced "
                 << c.options.acceptUnvoiced << " double " << c.options.allowDoubleClick);
    const Result result = Detect(LoadClip(c.clip), c.options);
    EXPECT_EQ(result.actions.size(), c.actions);
    for (const std::string& action : result.actions)
      EXPECT_EQ(action, "click");
    RejectReason first = RejectReason::kNone;
    for (const UtteranceDecision& d : result.decisions) {
      if (!d.fired) {
        first = d.reason;
        break;
      }
    }
    EXPECT_EQ(first, c.firstRejection);
  }
}

TEST(DetectionClipsTest, AMinuteOfDigitalZerosChangesNothingThatFollows) {
  // A muted microphone lets the noise estimate decay toward zero; speech after it must be
  // judged as it would have been without the zeros. When the room is noisy, the noise coming
  // back after the zeros is itself a sound onset, so both runs give the estimate 3 s of the
  // clip's own lead (noise alone) before the speech, and only what follows it is compared.
  constexpr int kLeadFrames = 3 * kSampleRate / kFrameLength;
  for (const ClipCase& c : kClipCases) {
    SCOPED_TRACE(c.clip);
    const std::vector<int16_t> clip = LoadClip(c.clip);
    const std::vector<int16_t> lead = Lead(clip, 6);
    const Result plain = Detect(Join({lead, clip}), c.options, kLeadFrames - 1);
    const Result afterZeros = Detect(Join({Zeros(60), lead, clip}), c.options,
                                     60 * kSampleRate / kFrameLength + kLeadFrames - 1);
    EXPECT_EQ(plain.actions.size(), c.actions);
    EXPECT_EQ(afterZeros.actions.size(), plain.actions.size());
  }
}

// Every frame's report and every decision of one run, with the verdict policy given.
struct Trace {
  std::vector<FrameReport> frames;
  std::vector<bool> verdictRead;  // an utterance was open as the frame began
  std::vector<UtteranceDecision> decisions;
  std::vector<std::string> actions;
};

Trace TraceRun(const std::vector<int16_t>& samples, const Options& options,
               VerdictPolicy verdicts) {
  DetectionContext context;
  Configure(context, options);
  SampleFrameSource source(samples);
  RecordingActionOutput output;
  RecordingObserver observer;
  DetectionLoop loop(context, source, output, &observer, verdicts);
  Trace trace;
  if (!loop.Start()) return trace;
  FrameReport report{};
  bool open = loop.Tracker().inSilence == 0;
  while (loop.Step(&report)) {
    trace.frames.push_back(report);
    trace.verdictRead.push_back(open);
    open = loop.Tracker().inSilence == 0;
  }
  trace.decisions = observer.decisions;
  trace.actions = output.actions;
  return trace;
}

TEST(DetectionClipsTest, ClassifyingOnlyTheVerdictsReadDecidesExactlyAsClassifyingEveryFrame) {
  // Voicing choices that make the verdicts count, on voiced, unvoiced and noisy clips.
  const ClipCase cases[] = {
      {"pa", {.acceptUnvoiced = 0}, 0, RejectReason::kNone},
      {"vowel", {.acceptUnvoiced = 0}, 0, RejectReason::kNone},
      {"hiss", {.acceptVoiced = 0}, 0, RejectReason::kNone},
      {"pa-pa", {.acceptUnvoiced = 0, .allowDoubleClick = 1}, 0, RejectReason::kNone},
      {"pa-pa-noisy", {.thresholdPosition = 0, .acceptVoiced = 0}, 0, RejectReason::kNone},
      {"hiss-noisy", {.thresholdPosition = 0, .acceptUnvoiced = 0}, 0, RejectReason::kNone},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.clip);
    const std::vector<int16_t> samples = LoadClip(c.clip);
    const Trace every = TraceRun(samples, c.options, VerdictPolicy::kEveryFrame);
    const Trace read = TraceRun(samples, c.options, VerdictPolicy::kWhenRead);
    ASSERT_EQ(read.frames.size(), every.frames.size());
    int verdictsRead = 0;
    for (size_t k = 0; k < every.frames.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(read.frames[k].level, every.frames[k].level);
      ASSERT_EQ(read.frames[k].meter, every.frames[k].meter);
      ASSERT_EQ(read.frames[k].bar, every.frames[k].bar);
      ASSERT_EQ(read.verdictRead[k], every.verdictRead[k]);
      if (every.verdictRead[k]) {
        ASSERT_EQ(read.frames[k].voiced, every.frames[k].voiced);
        ++verdictsRead;
      }
    }
    EXPECT_GT(verdictsRead, 0);
    EXPECT_LT(verdictsRead, static_cast<int>(every.frames.size()));
    ASSERT_EQ(read.decisions.size(), every.decisions.size());
    EXPECT_FALSE(every.decisions.empty());
    for (size_t i = 0; i < every.decisions.size(); ++i) {
      EXPECT_EQ(read.decisions[i].length, every.decisions[i].length);
      EXPECT_EQ(read.decisions[i].voicedShare, every.decisions[i].voicedShare);
      EXPECT_EQ(read.decisions[i].fired, every.decisions[i].fired);
      EXPECT_EQ(read.decisions[i].reason, every.decisions[i].reason);
    }
    EXPECT_EQ(read.actions, every.actions);
  }
}

}  // namespace
}  // namespace quelmora
