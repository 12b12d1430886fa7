// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>

#include "tools/replay/suggest.h"

namespace quelmora {

// The values to set, in the panel's own words, and how the replay of them went.
void WriteSuggestionText(std::FILE* out, const Suggestion& suggestion,
                         const SuggestionOutcome& outcome, int32_t noiseSeconds);

// {"type":"suggestion",...}: one field per replay option, then the replay's counts.
void WriteSuggestionRecord(std::FILE* out, const ReplayOptions& proposal,
                           const SuggestionOutcome& outcome);

// The message for a recording in which nothing rises above the room.
const char* NoSoundsMessage();

}  // namespace quelmora
