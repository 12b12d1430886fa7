// SPDX-License-Identifier: GPL-3.0-or-later
// The replay tool's platform pieces: listening on the virtual microphone, and the picture.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QColor>
#include <QImage>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/linux/shared_mic_environment.h"
#include "tests/linux/virtual_mic.h"
#include "tests/replay_process.h"
#include "tools/replay/plot_layout.h"

namespace quelmora {
namespace {

using test_support::ReplayProcessOptions;
using test_support::ReplayProcessResult;
using test_support::ScratchDir;
using test_support::Shell;
using test_support::VirtualMic;

// Runs the replay tool as a child process and judges it from outside: by exit code, by its two
// text streams, and by the WAV, PNG and SVG files it leaves in a scratch directory. The listening
// tests play into or interrupt a live recording, while the plot tests compare pixels with
// positions computed from the tool's own JSON report. Registering the environment is a side effect
// of initialising this variable, so it happens before main and covers the whole test binary; gtest
// then owns the object.
[[maybe_unused]] ::testing::Environment* const sharedMic =
    ::testing::AddGlobalTestEnvironment(new test_support::SharedMicEnvironment);

ReplayProcessResult Replay(const std::vector<std::string>& args,
                           const ReplayProcessOptions& options = {}) {
  return test_support::RunReplayProcess(QUELMORA_REPLAY_BINARY, args, options);
}

std::string Clip(const std::string& name) {
  return std::string(QUELMORA_TUNING_CLIPS) + "/" + name + ".wav";
}

// Frames of 16 kHz mono 16-bit in a WAV file; -1 when it is anything else.
int64_t WavSamples(const std::string& path) {
  // libsndfile expects the format field to be zero when a file is opened for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return -1;
  // The header was already copied into `info`, so the file can be closed before its values are
  // looked at.
  sf_close(file);
  // Equality, not a mask test, so another container or sample width is refused even at the right
  // rate.
  const bool format = info.samplerate == 16000 && info.channels == 1 &&
                      info.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  return format ? info.frames : -1;
}

std::string Without(std::string text, const std::string& prefix) {
  // The dot stops at the end of the line, so the cut takes that line and its newline and no more.
  // The prefix is pasted in as regex text, so special characters in it keep their regex meaning.
  return std::regex_replace(text, std::regex("^" + prefix + ".*\n"), "");
}

TEST(ReplayListenTest, ASoundSaidIntoTheMicrophoneIsReportedAsFromItsRecording) {
  const ScratchDir scratch;
  const std::string said = scratch.Path() + "/said.wav";
  // One second of silence goes before the word and half a second after. -R and -D keep sox's
  // output repeatable, with fixed random numbers and no dither.
  ASSERT_TRUE(Shell("espeak-ng -v es -w '" + scratch.Path() + "/pa.wav' pa && sox -R -D '" +
                    scratch.Path() + "/pa.wav' -r 16000 -c 1 -b 16 '" + said + "' pad 1 0.5"));
  const std::string saved = scratch.Path() + "/saved.wav";
  // Playback needs its own thread because Replay returns only when the four seconds of listening
  // are over.
  std::thread speaker([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Shell("paplay --device=vspk '" + said + "'"));
  });
  const ReplayProcessResult live = Replay({"--listen", "4", "--save", saved});
  // Joined before the first ASSERT: a fatal failure returns from the test, and destroying a thread
  // that is still joinable terminates the process.
  speaker.join();
  ASSERT_EQ(live.exitCode, 0) << live.err;
  EXPECT_NE(live.err.find("Escuchando el micrófono: quedan 4 s"), std::string::npos) << live.err;
  EXPECT_NE(live.err.find("Grabación terminada: 4.00 s"), std::string::npos) << live.err;
  EXPECT_EQ(WavSamples(saved), 4 * 16000);
  EXPECT_NE(live.out.find("disparada (click izquierdo)"), std::string::npos) << live.out;
  // Four seconds are 64000 samples, or 400 frames of 160. The first is the start-up frame and is
  // not counted, hence 399.
  EXPECT_NE(live.out.find("Tramas: 399 (4.00 s); emisiones: 1; acciones: 1"), std::string::npos)
      << live.out;
  // The live run went through the same loop as a replay of what it saved.
  const ReplayProcessResult fromFile = Replay({saved});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  // The "Archivo: " line names the input, which differs between the two runs; everything else must
  // be identical.
  EXPECT_EQ(Without(live.out, "Archivo: "), Without(fromFile.out, "Archivo: "));
}

TEST(ReplayListenTest, CtrlCEndsTheRecordingAndStillReportsAndSaves) {
  const ScratchDir scratch;
  const std::string saved = scratch.Path() + "/saved.wav";
  ReplayProcessOptions options;
  options.interruptAfter = std::chrono::milliseconds(1500);
  const auto begun = std::chrono::steady_clock::now();
  const ReplayProcessResult run = Replay({"--listen", "60", "--save", saved, "--jsonl"}, options);
  // Far less than the 60 seconds asked for, so only the interrupt can have ended the run.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("Grabación terminada con Ctrl-C"), std::string::npos) << run.err;
  const int64_t samples = WavSamples(saved);
  // The bounds are loose because start-up time eats into the 1.5 seconds before the interrupt.
  EXPECT_GT(samples, 16000 / 2);
  EXPECT_LT(samples, 10 * 16000);
  // The recording ends on a whole frame even when interrupted.
  EXPECT_EQ(samples % 160, 0);
  // One frame fewer than was saved: 24000 samples make 150 frames, and the summary says 149.
  EXPECT_NE(run.out.find("{\"type\":\"summary\",\"frames\":" + std::to_string(samples / 160 - 1)),
            std::string::npos)
      << run.out;
}

TEST(ReplayListenTest, AMicrophoneThatCannotBeOpenedExitsTwoWithTheOpenMessage) {
  ReplayProcessOptions options;
  // No socket exists at this path, so the connection fails whatever server the other tests use.
  options.environment = {{"PULSE_SERVER", "unix:/nonexistent/quelmora/native"}};
  const ReplayProcessResult run = Replay({"--listen", "2"}, options);
  EXPECT_EQ(run.exitCode, 2);
  // rfind from position 0 is a starts-with test. The message is expected on standard output, and
  // the number after it is left open.
  EXPECT_EQ(run.out.rfind("Error al abrir el dispositivo de audio A/D ", 0), 0u) << run.out;
}

QRgb Rgb(uint32_t colour) {
  // Going through QColor sets the alpha to opaque, which is what QImage::pixel returns for a solid
  // colour; the bare constant might not compare equal.
  return QColor::fromRgb(QRgb(colour)).rgb();
}

TEST(ReplayPlotTest, EachUtteranceBoxLiesWhereTheReportSays) {
  const ScratchDir scratch;
  const std::string png = scratch.Path() + "/tuning.png";
  const ReplayProcessResult run = Replay({"--suggest", "--jsonl", "--plot", png, Clip("pink-10")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), PlotLayout::kWidth);
  EXPECT_EQ(image.height(), PlotLayout::kHeight);

  std::smatch summary;
  ASSERT_TRUE(
      std::regex_search(run.out, summary, std::regex(R"("type":"summary","frames":(\d+))")));
  // The column scale depends on the total frame count, so the start-up frame the summary omits has
  // to be added back.
  const int64_t frames = std::stoll(summary[1]) + 1;  // and the start-up frame
  const std::regex record(R"("type":"utterance","frame":(\d+),"time":[0-9.]+,"length":(\d+))");
  int boxes = 0;
  for (std::sregex_iterator m(run.out.begin(), run.out.end(), record), end; m != end; ++m) {
    const int64_t last = std::stoll((*m)[1]);
    // The report gives an utterance's last frame and its length, so the start is the difference:
    // frame 250 with length 40 gives a box from 210 to 250.
    const int left = PlotColumnOfFrame(last - std::stoll((*m)[2]), frames);
    const int right = PlotColumnOfFrame(last, frames);
    const int middle = (left + right) / 2;
    const int floor = PlotLayout::kPanelBottom - 2;  // below every level above the threshold
    SCOPED_TRACE(testing::Message() << "box from column " << left << " to " << right);
    EXPECT_EQ(image.pixel(left, floor), Rgb(kPlotFiredFill));
    EXPECT_EQ(image.pixel(middle, floor), Rgb(kPlotFiredFill));
    // The right edge is exclusive, so the last filled column is one before it.
    EXPECT_EQ(image.pixel(right - 1, floor), Rgb(kPlotFiredFill));
    // Sampled a few columns outside, so a slight overlap at the edge is tolerated but a wider or
    // shifted box is caught.
    EXPECT_EQ(image.pixel(left - 3, floor), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(right + 2, floor), QColor(Qt::white).rgb());
    EXPECT_EQ(image.pixel(middle, PlotLayout::kAboveStripTop + 2), Rgb(kPlotAboveMark));
    ++boxes;
  }
  // Also keeps the loop honest: if the pattern matched nothing, no pixel would have been checked.
  EXPECT_EQ(boxes, 6);
}

TEST(ReplayPlotTest, ARecordingOfTheRoomAloneIsStillDrawn) {
  const ScratchDir scratch;
  const std::string png = scratch.Path() + "/room.png";
  const ReplayProcessResult run = Replay({"--suggest", "--plot", png, Clip("noise")});
  // Exit code 3 does not mean the drawing was skipped; the picture must be written regardless.
  EXPECT_EQ(run.exitCode, 3);
  const QImage image(QString::fromStdString(png));
  // An image that failed to load has size 0 by 0, so this also proves that the file exists and is
  // readable.
  EXPECT_EQ(image.size(), QSize(PlotLayout::kWidth, PlotLayout::kHeight));
}

TEST(ReplayPlotTest, AnSvgIsWrittenAtTheSameSize) {
  const ScratchDir scratch;
  const std::string svg = scratch.Path() + "/tuning.svg";
  const ReplayProcessResult run = Replay({"--plot", svg, Clip("brown-10")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::ifstream in(svg);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("viewBox=\"0 0 1280 480\""), std::string::npos);
  EXPECT_NE(text.str().find("disparada"), std::string::npos);
  // The clip itself is fine and only the output path is bad, so exit code 1 here comes from
  // writing the drawing.
  const ReplayProcessResult unwritable =
      Replay({"--plot", "/nonexistent/dir/x.png", Clip("clean")});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_NE(unwritable.err.find("no se pudo escribir el dibujo"), std::string::npos);
}

}  // namespace
}  // namespace quelmora
