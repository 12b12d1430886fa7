// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/replay/suggest.h"

namespace quelmora {

// One value to set: the panel control's own caption and what to do with it.
struct SuggestionLine {
  const char* control;
  std::string value;
};

// The proposal in the panel's words, one line per control, "Eliminar ruido" first (it changes
// the threshold slider's scale).
std::vector<SuggestionLine> SuggestionLines(const ReplayOptions& proposal);

// The values to set, in the panel's own words, and how the replay of them went.
void WriteSuggestionText(std::FILE* out, const Suggestion& suggestion,
                         const SuggestionOutcome& outcome, int32_t noiseSeconds);

// {"type":"suggestion",...}: one field per replay option, then the replay's counts.
void WriteSuggestionRecord(std::FILE* out, const ReplayOptions& proposal,
                           const SuggestionOutcome& outcome);

// The message for a recording in which nothing rises above the room.
const char* NoSoundsMessage();

}  // namespace quelmora
