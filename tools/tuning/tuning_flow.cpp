// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tuning/tuning_flow.h"

#include "tools/replay/plot_layout.h"
#include "tools/tuning/recording_writer.h"
#include "tools/tuning/tuning_texts.h"

namespace quelmora {
namespace {

// Integer division: the limit below and the countdown are exact only while a second holds a whole
// number of frames.
constexpr int64_t kFramesPerSecond = kSampleRate / kFrameLength;
constexpr int64_t kMostFrames = int64_t{kTuningMostSeconds} * kFramesPerSecond;

RecordingPage RecordingPageOf(const RecorderStatus& status) {
  RecordingPage page;
  const int64_t frames = status.framesRecorded;
  if (frames < kTuningRoomFrames) {
    // Rounds up, so the countdown never shows 0 while silence is still wanted. With 100 frames a
    // second and a room part of 300, frame 0 gives 3, frame 100 gives 299 / 100 = 2, and frame 299
    // still gives 1.
    const int64_t left = (kTuningRoomFrames - frames + kFramesPerSecond - 1) / kFramesPerSecond;
    page.prompt = tuning_text::QuietPlease(static_cast<int32_t>(left));
  } else {
    page.prompt = tuning_text::kMakeTheSound;
  }
  page.time = tuning_text::RecordingTime(frames);
  page.sounds = tuning_text::SoundsHeardText(status.soundsHeard);
  page.meter = status.meter;
  page.meterTop = status.meterTop;
  return page;
}

}  // namespace

TuningFlow::TuningFlow(TuningView& view, Recorder& recorder, RecordingFileWriter writer)
    : view_(view), recorder_(recorder), writer_(writer != nullptr ? writer : &WriteRecordingFile) {}

void TuningFlow::Open() {
  page_ = TuningPage::kIntro;
  view_.ShowIntro();
  // Asks for the status at once, so a failure already known replaces the introduction without
  // waiting for the timer.
  OnTick();
}

void TuningFlow::OnStart() {
  if (page_ != TuningPage::kIntro && page_ != TuningPage::kResult) return;
  recording_.clear();
  analysis_.reset();
  recorder_.Begin();
  page_ = TuningPage::kRecording;
  // A blank status clears the previous recording's count and time before the page appears; OnTick
  // then shows the real ones.
  view_.ShowRecording(RecordingPageOf(RecorderStatus{}));
  OnTick();
}

void TuningFlow::OnStop() {
  // Also ignores a click that arrives after the time limit has already ended the recording.
  if (page_ != TuningPage::kRecording) return;
  recording_ = recorder_.End();
  // Runs on the caller's thread, so the window does not respond until the analysis is done.
  analysis_ = AnalyseRecording(recording_);
  page_ = TuningPage::kResult;
  ShowResult();
}

void TuningFlow::OnRepeat() {
  if (page_ == TuningPage::kResult) OnStart();
}

// Needs analysis_ to be set. The sounds are listed even without a proposal, judged by the default
// settings.
void TuningFlow::ShowResult() {
  const TuningAnalysis& a = *analysis_;
  ResultPage page;
  page.analysis = &a;
  page.pictureTitle = PlotTitle(a.shown);
  if (a.suggestion) {
    page.values = SuggestionLines(a.shown);
    page.outcome = tuning_text::OutcomeText(a.outcome);
  } else {
    page.outcome = tuning_text::kNothingHeard;
  }
  page.sounds = tuning_text::SoundLines(a);
  view_.ShowResult(page);
}

void TuningFlow::OnSaveRecording() {
  if (page_ != TuningPage::kResult) return;
  const std::string path = view_.AskSavePath(SaveKind::kRecording);
  if (path.empty()) return;
  view_.ShowNotice(tuning_text::SavedText("Grabación guardada", path, writer_(path, recording_)));
}

void TuningFlow::OnSavePicture() {
  if (page_ != TuningPage::kResult) return;
  const std::string path = view_.AskSavePath(SaveKind::kPicture);
  if (path.empty()) return;
  view_.ShowNotice(tuning_text::SavedText("Dibujo guardado", path, view_.SavePicture(path)));
}

void TuningFlow::OnTick() {
  if (page_ == TuningPage::kMicrophoneError) return;
  const RecorderStatus status = recorder_.Status();
  if (status.failed) {
    // Stops the keeping; the frames handed over are dropped.
    if (page_ == TuningPage::kRecording) recorder_.End();
    page_ = TuningPage::kMicrophoneError;
    view_.ShowMicrophoneError(status.failure);
    return;
  }
  if (page_ != TuningPage::kRecording) return;
  // Checked only at ticks, so a recording can run slightly past the limit.
  if (status.framesRecorded >= kMostFrames) {
    OnStop();
    return;
  }
  view_.ShowRecording(RecordingPageOf(status));
}

}  // namespace quelmora
