// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tools/tuning/recorder.h"
#include "tools/tuning/tuning_analysis.h"
#include "tools/tuning/tuning_view.h"

namespace quelmora {

enum class TuningPage { kIntro, kRecording, kResult, kMicrophoneError };

// Saves a recording; WriteRecordingFile unless a test gives another.
using RecordingFileWriter = std::string (*)(const std::string& path,
                                            std::span<const int16_t> samples);

// The tuning window's pages: the introduction, the recording with its meter and count, the
// result with the picture and the values to set, and the microphone's failure, which ends
// every other page. Nothing is written unless the carer asks for it.
class TuningFlow {
 public:
  TuningFlow(TuningView& view, Recorder& recorder, RecordingFileWriter writer = nullptr);

  void Open();             // shows the introduction
  void OnStart();          // "Empezar"
  void OnStop();           // "Detener"; also when the recording reaches its longest
  void OnRepeat();         // "Repetir": records again
  void OnSaveRecording();  // "Guardar grabación…"
  void OnSavePicture();    // "Guardar dibujo…"
  void OnTick();           // a few times a second: the meter, the count, the microphone

  TuningPage Page() const { return page_; }

 private:
  void ShowResult();

  TuningView& view_;
  Recorder& recorder_;
  RecordingFileWriter writer_;
  TuningPage page_ = TuningPage::kIntro;
  std::vector<int16_t> recording_;
  std::optional<TuningAnalysis> analysis_;
};

}  // namespace quelmora
