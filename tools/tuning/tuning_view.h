// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/replay/suggest_report.h"
#include "tools/tuning/tuning_analysis.h"

namespace quelmora {

// What the recording page shows.
struct RecordingPage {
  std::string prompt;  // the quiet countdown, then the call for the sound
  std::string time;
  std::string sounds;
  int32_t meter = 0;
  int32_t meterTop = 30;
};

// What the result page shows.
struct ResultPage {
  const TuningAnalysis* analysis = nullptr;  // the picture's run
  std::string pictureTitle;
  std::vector<SuggestionLine> values;  // empty when nothing rose above the room
  std::string outcome;                 // how the values did; else why there are none
  std::vector<std::string> sounds;
};

enum class SaveKind { kRecording, kPicture };

// The window, as the tuning behaviour drives it. Every call comes on the UI thread.
class TuningView {
 public:
  virtual ~TuningView() = default;
  virtual void ShowIntro() = 0;
  virtual void ShowRecording(const RecordingPage& page) = 0;
  virtual void ShowResult(const ResultPage& page) = 0;
  virtual void ShowMicrophoneError(const std::string& message) = 0;
  // The file to save to, chosen by the carer; empty when they cancelled.
  virtual std::string AskSavePath(SaveKind kind) = 0;
  // Writes the picture on show as PNG; empty, or the error in one Spanish line.
  virtual std::string SavePicture(const std::string& path) = 0;
  // A line under the result: what saving did.
  virtual void ShowNotice(const std::string& text) = 0;
};

}  // namespace quelmora
