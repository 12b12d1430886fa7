// SPDX-License-Identifier: GPL-3.0-or-later
// The tuning options of the replay tool and the per-column aggregation of its picture.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/replay/listen.h"
#include "tools/replay/plot_layout.h"
#include "tools/replay/replay_options.h"

namespace quelmora {
namespace {

// Checks three parts of the replay tool without a real microphone: its option parser, its
// recording loop and the reduction of a trace to pixel columns. The parser tests compare either
// the filled options or the exact error text. The recording tests go through Record, where
// CountingSource and RecordFrames share one stop flag and the progress text is read back from a
// temporary file. The plot tests build frames by hand and look at the columns they land in.
TEST(ReplayTuningOptionsTest, ListenSuggestAndPlotParse) {
  const ParsedOptions parsed =
      ParseReplayOptions({"--listen", "20", "--suggest", "--plot", "ajuste.png", "--save=voz.wav",
                          "--noise-seconds", "5"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.listenSeconds, 20);
  EXPECT_TRUE(parsed.options.suggest);
  EXPECT_EQ(parsed.options.plotFile, "ajuste.png");
  EXPECT_EQ(parsed.options.saveFile, "voz.wav");
  EXPECT_EQ(parsed.options.noiseSeconds, 5);
  EXPECT_EQ(ParseReplayOptions({"voz.wav"}).options.noiseSeconds, 3);
}

// The numeric cases sit one step outside their limits, so 0 and 3601 pin the range 1 to 3600.
// Whole messages are compared, so rewording one in the parser means changing it here too.
TEST(ReplayTuningOptionsTest, BadTuningLinesAreRefusedWithTheirReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--listen", "0"}, "--listen fuera de rango: 0 (admite de 1 a 3600 segundos)"},
      {{"--listen", "3601"}, "--listen fuera de rango: 3601 (admite de 1 a 3600 segundos)"},
      {{"--noise-seconds", "61", "voz.wav"},
       "--noise-seconds fuera de rango: 61 (admite de 1 a 60 segundos)"},
      {{"--listen", "5", "voz.wav"}, "--listen graba del micrófono: sobra «voz.wav»"},
      {{"--save", "copia.wav", "voz.wav"}, "--save guarda lo grabado con --listen"},
      {{"--plot", "dibujo.jpg", "voz.wav"}, "--plot dibuja en .svg o .png, no «dibujo.jpg»"},
      {{"--plot=", "voz.wav"}, "--plot necesita un nombre de archivo"},
      {{"--suggest=on", "voz.wav"}, "--suggest no lleva valor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(ParseReplayOptions(c.args).error, c.error);
  }
}

// Frames numbered in their samples; raises the stop flag once it has given `stopAfter`.
class CountingSource final : public FrameSource {
 public:
  // A negative `stopAfter` never matches the count, which climbs from 1, so the flag stays down.
  CountingSource(volatile std::sig_atomic_t& stop, int64_t stopAfter)
      : stop_(stop), stopAfter_(stopAfter) {}
  bool ReadFrame(int16_t* frame) override {
    for (int i = 0; i < kFrameLength; ++i)
      frame[i] = static_cast<int16_t>(given_);
    // Counts before comparing, so the flag goes up during the read that delivers frame number
    // `stopAfter`, and that frame is still handed over as good.
    if (++given_ == stopAfter_) stop_ = 1;
    return true;
  }

 private:
  volatile std::sig_atomic_t& stop_;
  int64_t stopAfter_;
  int64_t given_ = 0;
};

struct Recorded {
  Recording recording;
  std::string countdown;
};

Recorded Record(int32_t seconds, int64_t stopAfter) {
  volatile std::sig_atomic_t stop = 0;
  CountingSource source(stop, stopAfter);
  std::FILE* err = std::tmpfile();
  Recorded recorded{RecordFrames(source, seconds, stop, err), {}};
  // A stream that was written to must be repositioned before it can be read.
  std::rewind(err);
  // `c` is an int so that EOF stays distinct from the byte 0xFF.
  for (int c; (c = std::fgetc(err)) != EOF;)
    recorded.countdown.push_back(static_cast<char>(c));
  std::fclose(err);
  return recorded;
}

TEST(RecordFramesTest, RecordsTheSecondsAskedForWithACountdown) {
  const Recorded r = Record(3, -1);
  EXPECT_FALSE(r.recording.interrupted);
  ASSERT_EQ(r.recording.samples.size(), size_t{3 * 16000});
  // Three seconds are 300 frames of 160 samples; this is the first sample of the last frame,
  // number 299 counting from 0.
  EXPECT_EQ(r.recording.samples[299 * 160], 299);
  EXPECT_EQ(r.countdown,
            "\rEscuchando el micrófono: quedan 3 s  \rEscuchando el micrófono: quedan 2 s  "
            "\rEscuchando el micrófono: quedan 1 s  \rGrabación terminada: 3.00 s"
            "                \n");
}

TEST(RecordFramesTest, TheStopFlagEndsTheRecordingAfterTheFrameInHand) {
  // 250 frames of 10 ms are 2.50 s, far short of the 60 s asked for, so it is the flag that ends
  // this run.
  const Recorded r = Record(60, 250);
  EXPECT_TRUE(r.recording.interrupted);
  EXPECT_EQ(r.recording.samples.size(), size_t{250 * 160});
  EXPECT_NE(r.countdown.find("Grabación terminada con Ctrl-C: 2.50 s"), std::string::npos);
}

TEST(PlotColumnsTest, ALongRecordingIsAggregatedPerPixelColumn) {
  // Ten minutes: 60 000 loop frames, 50 to a column.
  constexpr int64_t kFrames = 60000;
  std::vector<TracedFrame> frames(kFrames, TracedFrame{10.0f, false, false});
  frames[100] = {25.0f, true, false};  // column 2 (frame times 101 to 102)
  frames[101] = {5.0f, false, true};
  for (int i = 30000; i < 30030; ++i)  // 30 of column 600's 50 frames voiced
    frames[i].voiced = true;
  const std::vector<PlotColumn> columns = PlotColumns(frames);
  ASSERT_EQ(columns.size(), size_t(PlotLayout::kPlotWidth));
  // The frame at index i belongs to time i + 1, so index 100 is time 101: 101 * 1200 / 60001 is
  // 2.02, hence column 2, while time 100 falls just under 2.
  EXPECT_EQ(PlotColumnOfFrame(101, kFrames + 1) - PlotLayout::kLeft, 2);
  EXPECT_EQ(columns[2].low, 5.0f);
  EXPECT_EQ(columns[2].high, 25.0f);
  EXPECT_TRUE(columns[2].above);
  EXPECT_FALSE(columns[2].voiced);  // one voiced frame of 50
  EXPECT_FALSE(columns[1].above);
  EXPECT_TRUE(columns[600].voiced);
  EXPECT_FALSE(columns[601].voiced);
  for (const PlotColumn& column : columns)
    ASSERT_FALSE(column.empty);
}

TEST(PlotColumnsTest, AShortRecordingLeavesColumnsBetweenItsFramesEmpty) {
  // Nine frames take times 1 to 9 of ten, so columns 120 to 1080 are filled and column 0, at time
  // 0, stays empty.
  const std::vector<TracedFrame> frames(9, TracedFrame{1.0f, false, false});
  const std::vector<PlotColumn> columns = PlotColumns(frames);
  // Ten frame times over 1200 columns: frame i + 1 starts at column 120 (i + 1).
  for (size_t c = 0; c < columns.size(); ++c)
    EXPECT_EQ(columns[c].empty, c % 120 != 0 || c == 0) << c;
}

}  // namespace
}  // namespace quelmora
