// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "detect/detection_loop.h"
#include "detect/utterance_tracker.h"
#include "tools/replay/replay_options.h"

namespace quelmora {

struct ReplaySummary {
  int64_t frames = 0;      // loop frames, the start-up frame not counted
  int64_t framesRead = 0;  // with the start-up frame
  int64_t utterances = 0;  // ended ones
  int64_t actions = 0;
  bool openAtEnd = false;
};

// Receives the replay as it runs, frame by frame (1-based loop frame numbers).
class ReplayReport {
 public:
  virtual ~ReplayReport() = default;
  virtual void Begin() = 0;
  virtual void Frame(int64_t frame, const FrameReport& report) = 0;
  virtual void Utterance(int64_t frame, const UtteranceDecision& decision) = 0;
  virtual void End(const ReplaySummary& summary) = 0;
};

// "S.CC": seconds from the start of the recording to the end of loop frame N, which is
// frame N + 1 of the file counting the start-up frame.
std::string FrameEndTime(int64_t frame);
// The same for a count of whole frames read from the file.
std::string SecondsOfFrames(int64_t framesRead);

// An utterance's fate as the report words it: "disparada (...)" or "rechazada: <reason>".
std::string FateText(const UtteranceDecision& decision, const ReplayOptions& options);

// One JSON object per line: frame records (with --frames), utterance records, a summary.
std::unique_ptr<ReplayReport> MakeJsonLinesReport(std::FILE* out, const ReplayOptions& options);
// The same in Spanish words and aligned columns.
std::unique_ptr<ReplayReport> MakeHumanReport(std::FILE* out, const ReplayOptions& options);

}  // namespace quelmora
