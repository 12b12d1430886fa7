// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/suggest.h"

#include <algorithm>
#include <cmath>

#include "detect/detection_settings.h"
#include "tools/replay/replay_run.h"

namespace quelmora {
namespace {

constexpr float kUnusable = 1000.0f;  // beyond every level

ReplayTrace Trace(const ReplayOptions& options, std::span<const int16_t> samples) {
  ReplayTrace trace;
  RunReplay(options, samples, trace);
  return trace;
}

// The threshold a margin above the room's loudest level, on one scale of the slider.
struct Placement {
  ReplayOptions options;
  float roomLevel = 0;
  float headroom = 0;  // the sounds' loudest level above the threshold
};

Placement Place(ReplayOptions options, bool noiseRemoval, std::span<const int16_t> samples,
                int64_t noiseFrames) {
  options.noiseRemoval = noiseRemoval;
  options.thresholdPosition = 0;  // the levels do not depend on it
  const ReplayTrace trace = Trace(options, samples);
  const auto split = trace.frames.begin() +
                     std::min<int64_t>(std::max<int64_t>(noiseFrames - 1, 0), trace.frames.size());
  Placement placement;
  for (auto f = trace.frames.begin(); f != split; ++f)
    placement.roomLevel = std::max(placement.roomLevel, f->level);
  const float scale = options.LevelScale();
  const double wanted =
      std::floor(double(scale) - double(placement.roomLevel) - double(kSuggestNoiseMargin));
  options.thresholdPosition = static_cast<int32_t>(std::clamp(wanted, 0.0, double(scale)));
  placement.options = options;
  const float threshold = scale - float(options.thresholdPosition);
  // A threshold the room itself reaches, at the top of a scale too short for the margin, is
  // no placement at all.
  if (threshold <= placement.roomLevel) {
    placement.headroom = -kUnusable;
    return placement;
  }
  placement.headroom = -threshold;
  for (auto f = split; f != trace.frames.end(); ++f)
    placement.headroom = std::max(placement.headroom, f->level - threshold);
  return placement;
}

}  // namespace

std::optional<Suggestion> SuggestSettings(const ReplayOptions& given,
                                          std::span<const int16_t> samples, int64_t noiseFrames) {
  // Noise removal stays on unless the sounds stand further above the threshold without it.
  const Placement on = Place(given, true, samples, noiseFrames);
  const Placement off = Place(given, false, samples, noiseFrames);
  const Placement& chosen = on.headroom >= off.headroom ? on : off;
  if (chosen.headroom <= 0) return std::nullopt;

  // Measure the sounds with everything else accepting.
  ReplayOptions measuring = chosen.options;
  measuring.durationLimitA = kDurationMin;
  measuring.durationLimitB = kDurationMax;
  measuring.acceptUnvoiced = true;
  measuring.acceptVoiced = true;
  measuring.allowDoubleClick = true;
  const ReplayTrace trace = Trace(measuring, samples);

  Suggestion suggestion;
  suggestion.options = chosen.options;
  suggestion.roomLevel = chosen.roomLevel;
  int32_t shortest = kDurationMax;
  int32_t longest = kDurationMin;
  bool allVoiced = true;
  bool allUnvoiced = true;
  bool paired = false;
  int64_t previousEnd = -kLockoutFrames;
  for (const TracedUtterance& u : trace.utterances) {
    if (u.start < noiseFrames) continue;
    ++suggestion.sounds;
    shortest = std::min(shortest, u.decision.length);
    longest = std::max(longest, u.decision.length);
    allVoiced = allVoiced && u.decision.voicedShare > 50.0f + kSuggestVoicingMargin;
    allUnvoiced = allUnvoiced && u.decision.voicedShare < 50.0f - kSuggestVoicingMargin;
    // Two sounds make a pair when the second would end within the first's lockout.
    paired = paired || u.end - previousEnd < kLockoutFrames;
    previousEnd = u.end;
  }
  if (suggestion.sounds == 0) return std::nullopt;

  // From half the shortest sound to one and a half times the longest.
  ReplayOptions& o = suggestion.options;
  o.durationLimitA = std::max(kDurationMin, shortest / 2);
  o.durationLimitB = std::min(kDurationMax, longest + (longest + 1) / 2);
  o.acceptVoiced = !allUnvoiced;
  o.acceptUnvoiced = !allVoiced;
  o.allowDoubleClick = paired;
  return suggestion;
}

SuggestionOutcome CountOutcome(const ReplayTrace& trace, int64_t noiseFrames) {
  SuggestionOutcome outcome;
  for (const TracedUtterance& u : trace.utterances) {
    if (u.start < noiseFrames) {
      ++outcome.noiseStarts;
      continue;
    }
    switch (u.decision.reason) {
      case RejectReason::kNone:
        ++outcome.fired;
        continue;
      case RejectReason::kDuration:
        ++outcome.byDuration;
        break;
      case RejectReason::kVoicing:
        ++outcome.byVoicing;
        break;
      case RejectReason::kLockout:
        ++outcome.byLockout;
        break;
    }
    ++outcome.rejected;
  }
  return outcome;
}

}  // namespace quelmora
