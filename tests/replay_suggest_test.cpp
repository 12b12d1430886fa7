// SPDX-License-Identifier: GPL-3.0-or-later
// --suggest on recordings made as a carer is told to make them: 3 s of the room, then six
// syllables, one in each 1.5 s slot (tools/make-clips.sh tuning).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/replay_process.h"

namespace quelmora {
namespace {

using test_support::ReplayProcessResult;

// Checks that the settings proposed by --suggest really work, by replaying each clip with them.
// The first run's last JSON line is split into fields, those fields are turned into command-line
// options, and the same clip is run again. The utterances of both runs are then sorted into the
// time slots of the known recording layout and compared with the counts in the record. Further
// tests cover recordings without a suggestion, the human wording, and builds or copies that lack
// the platform modules. Frames last 10 ms, so the room part is 300 of them.
constexpr int64_t kRoomFrames = 300;
// Slot i runs from frame 300 + 150 * i to 450 + 150 * i, so the sixth and last ends at frame 1200,
// or 12 s.
constexpr int64_t kSlotFrames = 150;
constexpr int64_t kSyllables = 6;

ReplayProcessResult Replay(const std::vector<std::string>& args) {
  return test_support::RunReplayProcess(QUELMORA_REPLAY_BINARY, args);
}

std::string Clip(const std::string& name) {
  return std::string(QUELMORA_TUNING_CLIPS) + "/" + name + ".wav";
}

struct Utterance {
  int64_t start;
  int64_t end;
  bool fired;
};

std::vector<Utterance> Utterances(const std::string& jsonl) {
  // Excluding the closing brace keeps a match inside one record, so a fired value cannot be taken
  // from the next line.
  static const std::regex record(
      R"(\{"type":"utterance","frame":(\d+),"time":[0-9.]+,"length":(\d+),[^}]*"fired":(true|false))");
  std::vector<Utterance> found;
  for (std::sregex_iterator m(jsonl.begin(), jsonl.end(), record), end; m != end; ++m) {
    const int64_t frame = std::stoll((*m)[1]);
    // The record gives the last frame and the length; frame 480 with length 20 becomes the span
    // 460 to 480.
    found.push_back({frame - std::stoll((*m)[2]), frame, (*m)[3] == "true"});
  }
  return found;
}

// The suggestion record's fields, as text.
std::map<std::string, std::string> SuggestionFields(const std::string& line) {
  // The second group captures an optional quote and the back-reference demands the same at the
  // end, so numbers, booleans and words all match. The custom raw-string delimiter is needed
  // because the pattern itself contains a parenthesis followed by a quote.
  static const std::regex field(R"re("(\w+)":("?)([\w]+)\2)re");
  std::map<std::string, std::string> fields;
  for (std::sregex_iterator m(line.begin(), line.end(), field), end; m != end; ++m)
    fields[(*m)[1]] = (*m)[3];
  return fields;
}

std::string LastLine(const std::string& text) {
  // Starting two before the end skips the newline that closes the text. For a, newline, b, newline
  // the search starts at b, finds the first newline and returns b with its own newline, which
  // callers rely on when printing.
  const size_t start = text.find_last_of('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// The suggestion as the replay's own options.
std::vector<std::string> AsOptions(const std::map<std::string, std::string>& s) {
  // A field missing from the record makes at() throw, so the test fails instead of quietly
  // replaying with a default.
  const auto onOff = [&](const char* key) { return s.at(key) == "true" ? "on" : "off"; };
  return {"--noise-removal",
          onOff("noiseRemoval"),
          "--threshold-position",
          s.at("thresholdPosition"),
          "--limit-a",
          s.at("limitA"),
          "--limit-b",
          s.at("limitB"),
          "--unvoiced",
          onOff("unvoiced"),
          "--voiced",
          onOff("voiced"),
          "--double-click",
          onOff("doubleClick"),
          "--action",
          s.at("action"),
          "--jsonl"};
}

// Fired utterances per syllable slot, and how many fired or started outside every slot.
struct SlotCount {
  // Parentheses matter here: with braces the vector would hold the two values 6 and 0 instead of
  // six zeros.
  std::vector<int> firedPerSlot = std::vector<int>(kSyllables, 0);
  int firedOutside = 0;
  int firedAfterRoom = 0;  // what the suggestion record counts as fired
  int startedInRoom = 0;
};

SlotCount CountSlots(const std::vector<Utterance>& utterances) {
  SlotCount count;
  for (const Utterance& u : utterances) {
    // Counted before the check on fired, because an utterance that noise started is of interest
    // even when it was rejected.
    if (u.start < kRoomFrames) ++count.startedInRoom;
    if (!u.fired) continue;
    if (u.start >= kRoomFrames) ++count.firedAfterRoom;
    // A start of 470 gives 170 / 150 = 1, the second slot. Division truncates towards zero, so a
    // start in the last 149 frames of the room would also give 0; that is why the start is tested
    // again below.
    const int64_t slot = (u.start - kRoomFrames) / kSlotFrames;
    // The utterance must also end by the end of its slot: one from 580 to 610 starts in slot 1,
    // which ends at 600, and so counts as outside. The bound on slot also protects the index into
    // firedPerSlot.
    const bool inSlot = u.start >= kRoomFrames && slot < kSyllables &&
                        u.end <= kRoomFrames + (slot + 1) * kSlotFrames;
    if (inSlot) {
      ++count.firedPerSlot[slot];
    } else {
      ++count.firedOutside;
    }
  }
  return count;
}

// One recording and how strictly to judge it. Clips that are not required still have to yield a
// suggestion whose counts hold up.
struct ClipCase {
  const char* name;
  bool required;           // every syllable once and nothing from the room; else only reported
  bool sanitized = false;  // also run in the much slower sanitizer build
};

// googletest finds this through the argument's namespace and prints the name in failures instead
// of the raw bytes of the struct.
void PrintTo(const ClipCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaySuggestTest : public testing::TestWithParam<ClipCase> {};

TEST_P(ReplaySuggestTest, TheSuggestionReplayedFiresEverySyllableOnce) {
  const ClipCase& c = GetParam();
  if (QUELMORA_REPLAY_SANITIZED && !c.sanitized) GTEST_SKIP() << "run in the normal build";
  const ReplayProcessResult run = Replay({"--suggest", "--jsonl", Clip(c.name)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string last = LastLine(run.out);
  // The suggestion has to be the last record, after all the utterances, since everything below
  // reads only that line.
  ASSERT_EQ(last.rfind("{\"type\":\"suggestion\",\"thresholdPosition\":", 0), 0u) << last;
  const std::map<std::string, std::string> s = SuggestionFields(last);
  // The twelve include the type field itself, which the pattern picks up like the others. A new
  // field in the record changes this number.
  ASSERT_EQ(s.size(), 12u) << last;
  std::cout << "[ suggestion ] " << c.name << ": " << last;

  // The record's counts agree with the utterances it follows.
  const SlotCount inRun = CountSlots(Utterances(run.out));
  EXPECT_EQ(s.at("noiseStarts"), std::to_string(inRun.startedInRoom));

  // Replayed as options, the suggestion does what the record says.
  const ReplayProcessResult replayed = Replay([&] {
    // The file name goes after the options, and the lambda is called on the spot to build the
    // list.
    std::vector<std::string> args = AsOptions(s);
    args.push_back(Clip(c.name));
    return args;
  }());
  ASSERT_EQ(replayed.exitCode, 0) << replayed.err;
  const SlotCount count = CountSlots(Utterances(replayed.out));
  // Every fired utterance falls either in a slot or outside, so this sum is the full total. It is
  // only printed.
  int fired = count.firedOutside;
  for (int n : count.firedPerSlot)
    fired += n;
  // The record leaves out utterances that began in the room part, so it is compared with
  // firedAfterRoom and not with the total above.
  EXPECT_EQ(s.at("fired"), std::to_string(count.firedAfterRoom));
  std::cout << "[ suggestion ] " << c.name << ": fired " << fired << "/" << kSyllables
            << ", outside the syllables " << count.firedOutside << ", noise starts "
            << count.startedInRoom << "\n";
  // From here on the demands apply to required clips alone; the agreement between record and
  // replay was checked for all of them.
  if (!c.required) return;
  // Compared slot by slot, because a total of six could also hide one syllable firing twice and
  // another not at all.
  EXPECT_EQ(count.firedPerSlot, std::vector<int>(kSyllables, 1));
  EXPECT_EQ(count.firedOutside, 0);
  EXPECT_EQ(count.startedInRoom, 0);
  EXPECT_EQ(s.at("rejected"), "0");
}

INSTANTIATE_TEST_SUITE_P(Clips, ReplaySuggestTest,
                         testing::Values(ClipCase{"clean", true}, ClipCase{"white-20", true},
                                         ClipCase{"white-10", true}, ClipCase{"white-5", false},
                                         ClipCase{"pink-20", true}, ClipCase{"pink-10", true, true},
                                         ClipCase{"pink-5", false}, ClipCase{"brown-20", true},
                                         ClipCase{"brown-10", true},
                                         ClipCase{"brown-5", false, true}),
                         [](const testing::TestParamInfo<ClipCase>& clip) {
                           // Test names may hold only letters, digits and underscores, so white-20
                           // becomes white_20.
                           return std::regex_replace(clip.param.name, std::regex("-"), "_");
                         });

TEST(ReplaySuggestNoSoundsTest, ARecordingOfTheRoomAloneGetsNoSuggestion) {
  // Even when frames are asked for, standard output must stay empty, and the explanation goes to
  // standard error.
  for (const char* form : {"--jsonl", "--frames"}) {
    const ReplayProcessResult run = Replay({"--suggest", form, Clip("noise")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no se encontró ningún sonido por encima del ruido de la sala"),
              std::string::npos)
        << run.err;
  }
  // Nothing after the room part at all.
  const ReplayProcessResult longRoom =
      Replay({"--suggest", "--noise-seconds", "20", Clip("white-10")});
  // The slots end at 12 s, so taking 20 s as room noise leaves no sound to build a suggestion on.
  EXPECT_EQ(longRoom.exitCode, 3) << longRoom.out;
}

TEST(ReplaySuggestReportTest, TheHumanReportGivesTheRecordsValuesInThePanelsWords) {
  const std::string clip = Clip("pink-10");
  const ReplayProcessResult run = Replay({"--suggest", "--action", "enter", clip});
  // The same clip and options once more as JSON, whose values serve to build the text expected
  // from the human report.
  const ReplayProcessResult json = Replay({"--suggest", "--action", "enter", "--jsonl", clip});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::map<std::string, std::string> s = SuggestionFields(LastLine(json.out));
  // The expected text below has noise removal ticked and the scale of 30 written in, so it only
  // holds for this case.
  ASSERT_EQ(s.at("noiseRemoval"), "true");
  const int position = std::stoi(s.at("thresholdPosition"));
  // Either limit may be the smaller one, and the text names them in ascending order.
  const int lower = std::min(std::stoi(s.at("limitA")), std::stoi(s.at("limitB")));
  const int upper = std::max(std::stoi(s.at("limitA")), std::stoi(s.at("limitB")));
  const auto ticked = [&](const char* key) {
    return std::string(s.at(key) == "true" ? "marcado" : "sin marcar") + "\n";
  };
  char lengths[160];
  std::snprintf(lengths, sizeof lengths,
                "un deslizador en %d y el otro en %d (centésimas de segundo: de 0.%02d s a "
                "0.%02d s)\n",
                lower, upper, lower, upper);
  const std::string expected =
      "  Eliminar ruido:               marcado\n"
      "  Umbral / Nivel de señal:      nivel " +
      std::to_string(30 - position) + ", deslizador en la posición " + std::to_string(position) +
      " de 30 contando desde arriba\n" + "  Duración ventana de captura:  " + lengths +
      "  Sordos:                       " + ticked("unvoiced") +
      "  Sonoros:                      " + ticked("voiced") +
      "  Permitir doble click:         " + ticked("doubleClick") +
      "  Acción:                       Tecla \"ENTER\"\n"
      "Con estos valores: 6 sonidos disparados, 0 rechazados; el ruido de la sala no inicia "
      "ninguna emisión.\n";
  // The seconds are written as a literal 0. followed by two digits, right for 9 as 0.09 but wrong
  // from 100 on.
  ASSERT_LT(upper, 100);
  EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
}

TEST(ReplayPlatformOptionsTest, ListenAndPlotExistOnlyWithThePlatformPieces) {
  // The two tests here complement each other: this one runs only in builds without the platform
  // pieces, the next only in builds with them.
  if (QUELMORA_REPLAY_HAS_PLATFORM) GTEST_SKIP() << "this build has them";
  const ReplayProcessResult listen = Replay({"--listen", "1"});
  EXPECT_EQ(listen.exitCode, 2);
  EXPECT_EQ(listen.err,
            "quelmora-replay: --listen no está disponible en esta compilación (sin PulseAudio)\n");
  const ReplayProcessResult plot = Replay({"--plot", "/tmp/nunca.png", Clip("clean")});
  EXPECT_EQ(plot.exitCode, 2);
  EXPECT_EQ(plot.err, "quelmora-replay: --plot no está disponible en esta compilación (sin Qt)\n");
}

// A program copied away from its modules still replays, and says why it cannot draw or listen.
TEST(ReplayPlatformOptionsTest, WithoutItsModulesTheProgramSaysSoAndStillReplays) {
  if (!QUELMORA_REPLAY_HAS_PLATFORM) GTEST_SKIP() << "this build has no modules";
  char folder[] = "/tmp/quelmora-alone.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string alone = std::string(folder) + "/quelmora-replay";
  // Only the program is copied, so whatever it looks for next to itself is absent. The copy keeps
  // the permission bits and can be executed.
  std::filesystem::copy_file(QUELMORA_REPLAY_BINARY, alone);
  const std::string clip = Clip("clean");
  // A plain replay must not depend on the modules, so it has to succeed before the two failures
  // are tried.
  const ReplayProcessResult plain = test_support::RunReplayProcess(alone, {clip});
  EXPECT_EQ(plain.exitCode, 0) << plain.err;
  const ReplayProcessResult plot =
      test_support::RunReplayProcess(alone, {"--plot", std::string(folder) + "/x.png", clip});
  EXPECT_EQ(plot.exitCode, 2);
  // Only the start is compared, as the text after the colon gives the particular reason and can
  // vary.
  EXPECT_EQ(plot.err.rfind("quelmora-replay: --plot no está disponible: ", 0), 0u) << plot.err;
  const ReplayProcessResult listen = test_support::RunReplayProcess(alone, {"--listen", "1"});
  EXPECT_EQ(listen.exitCode, 2);
  EXPECT_EQ(listen.err.rfind("quelmora-replay: --listen no está disponible: ", 0), 0u)
      << listen.err;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quelmora
