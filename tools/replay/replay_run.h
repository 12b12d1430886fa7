// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "detect/frame_source.h"

#include "tools/replay/replay_options.h"
#include "tools/replay/replay_report.h"

namespace quelmora {

// Runs the source's frames through the detection loop with the options' settings, detection running
// from the first loop frame, and tells the report about every frame and utterance.
ReplaySummary RunReplay(const ReplayOptions& options, FrameSource& source, ReplayReport& report);

// The same, over a whole recording in memory.
ReplaySummary RunReplay(const ReplayOptions& options, std::span<const int16_t> samples,
                        ReplayReport& report);

}  // namespace quelmora
