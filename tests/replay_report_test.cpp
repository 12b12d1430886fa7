// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quelmora {
namespace {

// Collects what a report writes into a string.
class Capture {
 public:
  // Opens a stream whose contents grow in memory, so the reports can write to a FILE as they do in
  // the program.
  Capture() : file_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    // Closed before the free: closing flushes and may still move the buffer, which the caller of
    // open_memstream has to free.
    if (file_ != nullptr) std::fclose(file_);
    std::free(data_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    // The pointer and size are only up to date after a flush, and only until the next write, so
    // the text is copied out at once.
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  // Both must stay declared before file_. Members are initialized in declaration order, and these
  // initializers would otherwise run after open_memstream had been given their addresses.
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

TEST(ReplayReportTest, TimesAreExactHundredths) {
  struct Case {
    int64_t frame;
    const char* time;
  };
  // Frame n ends at n + 1 hundredths, so 1 gives 0.02 and 57 gives 0.58. 359999 shows that hours
  // stay in seconds and that no digit is lost to rounding.
  const Case cases[] = {{1, "0.02"}, {9, "0.10"}, {99, "1.00"}, {359999, "3600.00"}, {57, "0.58"}};
  for (auto [frame, time] : cases) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(FrameEndTime(frame), time);
  }
  EXPECT_EQ(SecondsOfFrames(0), "0.00");
}

TEST(ReplayReportTest, JsonLinesRecords) {
  ReplayOptions options;
  options.reportFrames = true;
  Capture out;
  auto report = MakeJsonLinesReport(out.file(), options);
  report->Begin();
  // Chosen because it is the float just above 15 by two steps: fewer than nine significant digits
  // would print it as a plain 15.
  report->Frame(7, FrameReport{15.0000019f, 15, 23, true, true, false});
  // An action of -1 must come out as null and the reason as a word; the fired record after it
  // shows the reverse, with an action name and a null reason.
  report->Utterance(8, UtteranceDecision{23, 100.0f / 3.0f, false, -1, RejectReason::kLockout});
  report->Utterance(9, UtteranceDecision{1, 0.0f, true, 1, RejectReason::kNone});
  // The seconds come from the second number, 10, and not from the 9 frames, so 0.10 is expected.
  report->End(ReplaySummary{9, 10, 2, 1, true});
  EXPECT_EQ(out.Text(),
            "{\"type\":\"frame\",\"frame\":7,\"level\":15.0000019,\"meter\":15,\"bar\":23,"
            "\"above\":true,\"voiced\":false}\n"
            "{\"type\":\"utterance\",\"frame\":8,\"time\":0.09,\"length\":23,"
            "\"voicedShare\":33.3333321,\"fired\":false,\"action\":null,\"reason\":\"lockout\"}\n"
            "{\"type\":\"utterance\",\"frame\":9,\"time\":0.10,\"length\":1,\"voicedShare\":0,"
            "\"fired\":true,\"action\":\"enter\",\"reason\":null}\n"
            "{\"type\":\"summary\",\"frames\":9,\"utterances\":2,\"actions\":1,\"seconds\":0.10,"
            "\"openAtEnd\":true}\n");
}

TEST(ReplayReportTest, LevelsReadBackToTheSameFloat) {
  ReplayOptions options;
  options.reportFrames = true;
  // Nine significant digits are enough to tell any two floats apart, so reading the text back must
  // give exactly the same value, very small ones included.
  for (float level : {0.1f, 14.350001f, 15.0f, 29.999998f, 1e-30f, 90.3f}) {
    Capture out;
    MakeJsonLinesReport(out.file(), options)
        ->Frame(1, FrameReport{level, 0, 1, false, true, false});
    const std::string text = out.Text();
    // The 8 is the length of the quoted key with its colon, which puts the parse at the first
    // digit.
    const size_t at = text.find("\"level\":") + 8;
    EXPECT_EQ(std::strtof(text.c_str() + at, nullptr), level) << text;
  }
}

TEST(ReplayReportTest, FramesAreLeftOutUnlessAsked) {
  ReplayOptions options;
  // Both formats must honour the default. The stream stays empty because Begin, which writes the
  // heading in the human format, is not called.
  for (bool json : {true, false}) {
    Capture out;
    auto report =
        json ? MakeJsonLinesReport(out.file(), options) : MakeHumanReport(out.file(), options);
    report->Frame(1, FrameReport{42.5f, 30, 2, true, true, true});
    EXPECT_EQ(out.Text(), "");
  }
}

TEST(ReplayReportTest, HumanReportSaysTheFateInWords) {
  ReplayOptions options;
  options.file = "voz.wav";
  // The limits are given the wrong way round on purpose: the rejection must still read 20 a 40.
  options.durationLimitA = 40;
  options.durationLimitB = 20;
  Capture out;
  auto report = MakeHumanReport(out.file(), options);
  report->Begin();
  // Frame 62 ends at 0.63 s, 23 frames of 10 ms are 230 ms, and 47.8260879 is shown as 47.8.
  report->Utterance(62, UtteranceDecision{23, 47.8260879f, true, 0, RejectReason::kNone});
  report->Utterance(150, UtteranceDecision{4, 100.0f, false, -1, RejectReason::kDuration});
  report->Utterance(170, UtteranceDecision{30, 50.0f, false, -1, RejectReason::kVoicing});
  report->End(ReplaySummary{200, 201, 3, 1, false});
  const std::string text = out.Text();
  for (const char* line : {
           "Archivo: voz.wav\n",
           "Umbral: posición 15 de 30 (nivel 15); eliminar ruido: sí\n",
           "  Trama    Tiempo  Duración  Sonoras  Resultado\n",
           "     62    0.63 s    230 ms   47.8 %  disparada (click izquierdo)\n",
           "    150    1.51 s     40 ms  100.0 %  rechazada: duración fuera de 20 a 40 tramas\n",
           "    170    1.71 s    300 ms   50.0 %  rechazada: sordos/sonoros\n",
           "Tramas: 200 (2.01 s); emisiones: 3; acciones: 1; emisión abierta al final: no\n",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing: " << line << "in:\n" << text;
  }
}

}  // namespace
}  // namespace quelmora
