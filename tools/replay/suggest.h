// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "detect/utterance_tracker.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/replay_trace.h"

namespace quelmora {

// Level units the threshold is kept above the room's loudest level.
inline constexpr float kSuggestNoiseMargin = 3.0f;
// Points of voiced share a sound must lie beyond 50 % for only one voicing box to be proposed.
inline constexpr float kSuggestVoicingMargin = 15.0f;

// Panel settings proposed for a recording that begins with noiseFrames loop frames of the room
// alone, followed by the user's sounds.
struct Suggestion {
  ReplayOptions options;  // the proposal; reporting fields and the action as given
  float roomLevel = 0;    // the room's loudest level on the chosen scale
  int64_t sounds = 0;     // utterances after the room part in the measuring run
};

// None when nothing after the room part rises above the room by the margin.
std::optional<Suggestion> SuggestSettings(const ReplayOptions& given,
                                          std::span<const int16_t> samples, int64_t noiseFrames);

// How a replay of the proposal went for the user's sounds and for the room.
struct SuggestionOutcome {
  int64_t fired = 0;       // utterances after the room part that fired
  int64_t rejected = 0;    // ... that did not
  int64_t byDuration = 0;  // rejections by reason
  int64_t byVoicing = 0;
  int64_t byLockout = 0;
  int64_t noiseStarts = 0;  // utterances that started within the room part
};

SuggestionOutcome CountOutcome(const ReplayTrace& trace, int64_t noiseFrames);

}  // namespace quelmora
