// SPDX-License-Identifier: GPL-3.0-or-later
// The tuning window's pages, driven through a fake window and microphone, on the tuning clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/replay/audio_file.h"
#include "tools/tuning/tuning_flow.h"
#include "tools/tuning/tuning_texts.h"

namespace quelmora {
namespace {

// Drives a TuningFlow without a screen or a microphone: one double supplies recorder status and
// samples, another logs pages, questions and notices, and a plain function takes the place of the
// file writer. Tests set the doubles' fields, call the flow's handlers or OnTick, then compare
// what was logged. The writer has no object to hold its record, so that lives in the file-level
// lastWrite and writeError, which the fixture resets before each test. The last test leaves the
// flow out and checks the outcome sentence alone.
class FakeRecorder final : public Recorder {
 public:
  void Begin() override { ++begun; }
  RecorderStatus Status() override { return status; }
  std::vector<int16_t> End() override {
    ++ended;
    return samples;
  }
  RecorderStatus status;
  std::vector<int16_t> samples;
  int begun = 0;
  int ended = 0;
};

class FakeView final : public TuningView {
 public:
  void ShowIntro() override { pages.push_back("intro"); }
  void ShowRecording(const RecordingPage& page) override {
    // Redraws of the same page collapse into one entry, so pages lists transitions: a start and
    // five ticks leave a single "recording".
    if (pages.empty() || pages.back() != "recording") pages.push_back("recording");
    recording = page;
  }
  void ShowResult(const ResultPage& page) override {
    pages.push_back("result");
    result = page;
    drawnFrames = page.analysis->trace.frames.size();
  }
  void ShowMicrophoneError(const std::string& message) override {
    pages.push_back("error");
    error = message;
  }
  std::string AskSavePath(SaveKind kind) override {
    asked.push_back(kind);
    // The default-constructed answer plays a cancelled dialog; a test sets a path to accept.
    return answer;
  }
  std::string SavePicture(const std::string& path) override {
    picturePaths.push_back(path);
    return pictureError;
  }
  void ShowNotice(const std::string& text) override { notices.push_back(text); }

  std::vector<std::string> pages;
  RecordingPage recording;
  ResultPage result;
  size_t drawnFrames = 0;
  std::string error;
  std::vector<SaveKind> asked;
  std::string answer;
  std::vector<std::string> picturePaths;
  std::string pictureError;
  std::vector<std::string> notices;
};

struct Written {
  std::string path;
  size_t samples = 0;
};
Written lastWrite;
std::string writeError;

std::string FakeWriter(const std::string& path, std::span<const int16_t> samples) {
  // The attempt is noted even when writeError makes it fail, and only the sample count is kept.
  lastWrite = {path, samples.size()};
  return writeError;
}

std::vector<int16_t> Clip(const std::string& name) {
  const DecodeResult decoded =
      DecodeAudioFile(std::string(QUELMORA_TUNING_CLIPS) + "/" + name + ".wav");
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(decoded.error, "");
  return decoded.audio.samples;
}

class TuningFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lastWrite = {};
    writeError.clear();
  }
  // Records the clip and stops.
  void RecordAndStop(const std::string& clip) {
    // End() hands these samples over when the flow stops, so they must be in place before OnStop.
    recorder.samples = Clip(clip);
    flow.Open();
    flow.OnStart();
    flow.OnStop();
  }
  // The flow works on both fakes by reference, so they are declared before it: members are built
  // in this order and destroyed in reverse.
  FakeView view;
  FakeRecorder recorder;
  TuningFlow flow{view, recorder, &FakeWriter};
};

TEST_F(TuningFlowTest, TheRecordingPageCountsDownTheQuietThenCallsForTheSound) {
  flow.Open();
  flow.OnStop();  // nothing to stop on the introduction
  EXPECT_EQ(recorder.ended, 0);
  flow.OnStart();
  EXPECT_EQ(recorder.begun, 1);
  EXPECT_EQ(flow.Page(), TuningPage::kRecording);
  EXPECT_EQ(view.recording.prompt, "Silencio, por favor: 3 segundos");
  struct Case {
    int64_t frames;
    const char* prompt;
    const char* time;
  };
  // A hundred frames make a second. The quiet left is rounded up and the time recorded is rounded
  // down: at 150 frames 1.5 s of the 3 remain, shown as 2, and 1.5 s have passed, shown as 1.
  // Frames 299 and 300 lie on either side of the change of prompt, and 5999 is the last count
  // before the limit.
  const Case cases[] = {
      {1, "Silencio, por favor: 3 segundos", "Grabando: 0 s de 60 como mucho"},
      {150, "Silencio, por favor: 2 segundos", "Grabando: 1 s de 60 como mucho"},
      {299, "Silencio, por favor: 1 segundo", "Grabando: 2 s de 60 como mucho"},
      {300, tuning_text::kMakeTheSound, "Grabando: 3 s de 60 como mucho"},
      {5999, tuning_text::kMakeTheSound, "Grabando: 59 s de 60 como mucho"},
  };
  for (const Case& c : cases) {
    recorder.status.framesRecorded = c.frames;
    recorder.status.meter = 17;
    recorder.status.soundsHeard = 4;
    flow.OnTick();
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(view.recording.prompt, c.prompt);
    EXPECT_EQ(view.recording.time, c.time);
    EXPECT_EQ(view.recording.sounds, "Sonidos oídos: 4");
    EXPECT_EQ(view.recording.meter, 17);
  }
  EXPECT_EQ(flow.Page(), TuningPage::kRecording);
  // A minute ends the recording by itself.
  recorder.status.framesRecorded = 6000;
  flow.OnTick();
  EXPECT_EQ(recorder.ended, 1);
  EXPECT_EQ(flow.Page(), TuningPage::kResult);
  EXPECT_EQ(view.pages, (std::vector<std::string>{"intro", "recording", "result"}));
}

TEST_F(TuningFlowTest, TheResultShowsTheValuesThePictureAndEachSoundsFate) {
  RecordAndStop("clean");
  ASSERT_EQ(flow.Page(), TuningPage::kResult);
  EXPECT_EQ(view.result.outcome,
            "6 de 6 sonidos darían un clic; el ruido de la sala no inicia ninguna emisión.");
  ASSERT_EQ(view.result.values.size(), 7u);
  EXPECT_STREQ(view.result.values[0].control, "Eliminar ruido");
  EXPECT_STREQ(view.result.values[1].control, "Umbral / Nivel de señal");
  // The trace holds one frame fewer than the recording has whole frames.
  EXPECT_EQ(view.drawnFrames, recorder.samples.size() / kFrameLength - 1);
  // A search limited to position 0 can only match at the start, so this checks the prefix and
  // leaves the threshold figure after it open.
  EXPECT_EQ(view.result.pictureTitle.rfind("(micrófono)  ·  umbral ", 0), 0u);
  ASSERT_EQ(view.result.sounds.size(), 6u);
  for (const std::string& sound : view.result.sounds)
    EXPECT_NE(sound.find("disparada (click izquierdo)"), std::string::npos) << sound;
  EXPECT_EQ(view.result.sounds[0].rfind("Sonido 1 (", 0), 0u);
}

TEST_F(TuningFlowTest, TheRoomAloneProposesNothingAndSaysWhy) {
  RecordAndStop("noise");
  ASSERT_EQ(flow.Page(), TuningPage::kResult);
  EXPECT_TRUE(view.result.values.empty());
  EXPECT_EQ(view.result.outcome, tuning_text::kNothingHeard);
  EXPECT_GT(view.drawnFrames, 0u);  // the picture of the defaults still shows the room
}

TEST_F(TuningFlowTest, RepeatRecordsAgainFromTheStart) {
  RecordAndStop("clean");
  flow.OnRepeat();
  EXPECT_EQ(recorder.begun, 2);
  EXPECT_EQ(flow.Page(), TuningPage::kRecording);
  EXPECT_EQ(view.recording.prompt, "Silencio, por favor: 3 segundos");
}

TEST_F(TuningFlowTest, SavingWritesOnlyWhatTheCarerAsksFor) {
  flow.Open();
  flow.OnSaveRecording();  // nothing recorded yet
  EXPECT_TRUE(view.asked.empty());
  RecordAndStop("white-5");
  flow.OnSaveRecording();  // cancelled
  EXPECT_EQ(lastWrite.path, "");
  EXPECT_TRUE(view.notices.empty());

  view.answer = "/tmp/ajuste.wav";
  flow.OnSaveRecording();
  EXPECT_EQ(lastWrite.path, "/tmp/ajuste.wav");
  EXPECT_EQ(lastWrite.samples, recorder.samples.size());
  writeError = "no se pudo crear /tmp/ajuste.wav: Permission denied";
  flow.OnSaveRecording();
  // writeError is still set here, yet the picture is saved: it goes through the view, not through
  // the writer.
  view.answer = "/tmp/ajuste.png";
  flow.OnSavePicture();
  EXPECT_EQ(view.picturePaths, std::vector<std::string>{"/tmp/ajuste.png"});
  // Four questions: cancelled, written, refused and the picture. The call before any recording
  // asked none, and the cancelled one adds no notice below.
  EXPECT_EQ(view.asked, (std::vector<SaveKind>{SaveKind::kRecording, SaveKind::kRecording,
                                               SaveKind::kRecording, SaveKind::kPicture}));
  EXPECT_EQ(view.notices, (std::vector<std::string>{
                              "Grabación guardada en /tmp/ajuste.wav",
                              "no se pudo crear /tmp/ajuste.wav: Permission denied",
                              "Dibujo guardado en /tmp/ajuste.png",
                          }));
}

TEST_F(TuningFlowTest, AMicrophoneThatCannotBeOpenedEndsEveryPage) {
  struct Case {
    const char* page;
    void (*reach)(TuningFlow&);
    int ended;
  };
  // ended is 0 from the introduction, where no recording has begun, and 1 from the recording page,
  // where the flow must close the one under way.
  const Case cases[] = {
      {"intro", [](TuningFlow& f) { f.Open(); }, 0},
      {"recording",
       [](TuningFlow& f) {
         f.Open();
         f.OnStart();
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    FakeView v;
    FakeRecorder r;
    TuningFlow f(v, r, &FakeWriter);
    c.reach(f);
    r.status.failed = true;
    r.status.failure = "Error al abrir el dispositivo de audio A/D 6";
    f.OnTick();
    EXPECT_EQ(f.Page(), TuningPage::kMicrophoneError);
    EXPECT_EQ(v.error, "Error al abrir el dispositivo de audio A/D 6");
    EXPECT_EQ(r.ended, c.ended);
    // The error page is final: a start is ignored, and a further tick with the status still failed
    // does not show the error again.
    f.OnStart();
    f.OnTick();
    EXPECT_EQ(f.Page(), TuningPage::kMicrophoneError);
    EXPECT_EQ(v.pages.back(), "error");
    EXPECT_EQ(std::count(v.pages.begin(), v.pages.end(), "error"), 1);
  }
}

TEST(TuningTextTest, TheOutcomeCountsInWordsWithItsRejectionsAndTheRoom) {
  struct Case {
    SuggestionOutcome outcome;
    const char* text;
  };
  // The total is the sum of the first two numbers: {1, 2, ...} reads "1 de 3". The next three are
  // the rejections by reason, in the order of the text, and the last is the room's emissions. The
  // noun agrees with the total and the verb with the first number, hence "3 sonidos daría" but "4
  // sonidos darían". Without rejections the parenthesis is left out.
  const Case cases[] = {
      {{1, 0, 0, 0, 0, 0},
       "1 de 1 sonido daría un clic; el ruido de la sala no inicia ninguna emisión."},
      {{1, 2, 1, 0, 1, 1},
       "1 de 3 sonidos daría un clic (rechazados por la duración: 1, por sordos/sonoros: 0, por "
       "llegar menos de 1 s tras la acción anterior: 1); el ruido de la sala inicia 1 emisión."},
      {{0, 4, 0, 4, 0, 2},
       "0 de 4 sonidos darían un clic (rechazados por la duración: 0, por sordos/sonoros: 4, por "
       "llegar menos de 1 s tras la acción anterior: 0); el ruido de la sala inicia 2 "
       "emisiones."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tuning_text::OutcomeText(c.outcome), c.text);
}

}  // namespace
}  // namespace quelmora
