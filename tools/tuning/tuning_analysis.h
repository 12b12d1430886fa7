// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/replay/replay_options.h"
#include "tools/replay/replay_trace.h"
#include "tools/replay/suggest.h"

namespace quelmora {

// Seconds of the room alone at the start of every tuning recording, and the most a recording
// keeps before it ends by itself.
inline constexpr int32_t kTuningRoomSeconds = kDefaultNoiseSeconds;
inline constexpr int32_t kTuningMostSeconds = 60;
inline constexpr int64_t kTuningRoomFrames =
    int64_t{kTuningRoomSeconds} * kSampleRate / kFrameLength;

// What the replay tool's `--suggest --plot` finds in a recording, kept for the window: the
// proposal (none when nothing rose above the room), the run of the settings shown (the
// proposal, or the panel's defaults without one) frame by frame, and how its sounds fared.
struct TuningAnalysis {
  std::optional<Suggestion> suggestion;
  ReplayOptions shown;
  ReplayTrace trace;
  SuggestionOutcome outcome;
};

TuningAnalysis AnalyseRecording(std::span<const int16_t> samples);

// The sounds the suggestion finds so far in a recording still being made: 0 until one rises
// above the room.
int64_t SoundsHeard(std::span<const int16_t> samples);

}  // namespace quelmora
