// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/replay_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelmora {
namespace {

// Feeds command lines to ParseReplayOptions and checks either the resulting options or the error
// text, without starting the program. Args turns literals into the argument vector, which holds no
// program name. An empty error means success, so tests of good lines check it before they look at
// the options. Several tables turn on the order of arguments, since the range and default of the
// threshold position depend on another option that may come later.
std::vector<std::string> Args(std::initializer_list<const char*> list) {
  return std::vector<std::string>(list.begin(), list.end());
}

// Pins each default with nothing but a file name given, so changing one in the options must be
// matched here.
TEST(ReplayOptionsTest, DefaultsAreThePanelsDefaults) {
  const ParsedOptions parsed = ParseReplayOptions(Args({"voz.wav"}));
  ASSERT_EQ(parsed.error, "");
  const ReplayOptions& o = parsed.options;
  EXPECT_EQ(o.file, "voz.wav");
  EXPECT_EQ(o.thresholdPosition, 15);
  EXPECT_TRUE(o.noiseRemoval);
  EXPECT_EQ(o.LevelScale(), 30.0f);
  EXPECT_EQ(o.durationLimitA, 1);
  EXPECT_EQ(o.durationLimitB, 100);
  EXPECT_TRUE(o.acceptUnvoiced);
  EXPECT_TRUE(o.acceptVoiced);
  EXPECT_FALSE(o.allowDoubleClick);
  EXPECT_EQ(o.actionIndex, 0);
  EXPECT_FALSE(o.reportFrames);
  EXPECT_FALSE(o.jsonLines);
  EXPECT_FALSE(o.help);
}

TEST(ReplayOptionsTest, ThresholdPositionFollowsNoiseRemoval) {
  struct Case {
    std::vector<std::string> args;
    int32_t position;
    float scale;
  };
  // The scale is 30 with noise removal and 90 without. An unset position keeps its proportion, 15
  // * 90 / 30 = 45, while one given explicitly is taken as it stands, whether it comes before or
  // after the noise option. The last rows pin both ends of the range as valid.
  const Case cases[] = {
      {Args({"--noise-removal", "off", "f.wav"}), 45, 90.0f},  // the panel's rescale of 15
      {Args({"--noise-removal", "off", "--threshold-position", "15", "f.wav"}), 15, 90.0f},
      {Args({"--threshold-position", "15", "--noise-removal", "off", "f.wav"}), 15, 90.0f},
      {Args({"--threshold-position=90", "--noise-removal=off", "f.wav"}), 90, 90.0f},
      {Args({"--noise-removal", "on", "f.wav"}), 15, 30.0f},
      {Args({"--threshold-position", "0", "f.wav"}), 0, 30.0f},
      {Args({"--threshold-position", "30", "f.wav"}), 30, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedOptions parsed = ParseReplayOptions(c.args);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.thresholdPosition, c.position);
    EXPECT_EQ(parsed.options.LevelScale(), c.scale);
  }
}

// Each value differs from its default, so an option that was parsed but not stored would show.
// Separate values and the form with an equals sign are mixed on purpose to cover both.
TEST(ReplayOptionsTest, EveryOptionReachesItsField) {
  const ParsedOptions parsed = ParseReplayOptions(
      Args({"--limit-a", "300", "--limit-b=1", "--unvoiced", "off", "--voiced=off",
            "--double-click", "on", "--action", "enter", "--frames", "--jsonl", "f.wav"}));
  ASSERT_EQ(parsed.error, "");
  const ReplayOptions& o = parsed.options;
  EXPECT_EQ(o.durationLimitA, 300);
  EXPECT_EQ(o.durationLimitB, 1);
  EXPECT_FALSE(o.acceptUnvoiced);
  EXPECT_FALSE(o.acceptVoiced);
  EXPECT_TRUE(o.allowDoubleClick);
  EXPECT_EQ(o.actionIndex, 1);
  EXPECT_TRUE(o.reportFrames);
  EXPECT_TRUE(o.jsonLines);
}

TEST(ReplayOptionsTest, FileNamesAfterDoubleDashAndTheLastRepeatWins) {
  // After the double dash even a known option is a file name, and reportFrames must stay false to
  // prove it was not read as both.
  ParsedOptions parsed = ParseReplayOptions(Args({"--", "--frames"}));
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.file, "--frames");
  EXPECT_FALSE(parsed.options.reportFrames);

  // A repeated option overrides the earlier one without an error, and a lone dash counts as a file
  // name, not as an unknown option.
  parsed = ParseReplayOptions(Args({"--action", "enter", "--action", "click", "-"}));
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.actionIndex, 0);
  EXPECT_EQ(parsed.options.file, "-");
}

TEST(ReplayOptionsTest, HelpNeedsNoFile) {
  // The last line has an option and a file around --help, which must win wherever it stands.
  for (const auto& args : {Args({"--help"}), Args({"-h"}), Args({"--frames", "--help", "x"})}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const ParsedOptions parsed = ParseReplayOptions(args);
    EXPECT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.help);
  }
  EXPECT_NE(ReplayUsage().find("--threshold-position"), std::string::npos);
}

TEST(ReplayOptionsTest, BadCommandLinesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  // The upper bound named in the message follows the noise option even when that comes later, as
  // in the row with 91. A value of -1 must be taken as the value and not as another option. The
  // twenty-digit number is too large for 64 bits and must be quoted back, not wrapped. Leading
  // spaces, trailing letters and decimals are refused, which is stricter than strtol, and on and
  // off must be lower case.
  const Case cases[] = {
      {Args({"--threshold-position", "31", "f.wav"}), "0 a 30"},
      {Args({"--threshold-position", "-1", "f.wav"}), "0 a 30"},
      {Args({"--threshold-position", "91", "--noise-removal", "off", "f.wav"}), "0 a 90"},
      {Args({"--threshold-position", "99999999999999999999", "f.wav"}), "99999999999999999999"},
      {Args({"--threshold-position", "1.5", "f.wav"}), "entero"},
      {Args({"--threshold-position", "", "f.wav"}), "entero"},
      {Args({"--threshold-position", " 3", "f.wav"}), "entero"},
      {Args({"--limit-a", "0", "f.wav"}), "1 a 300"},
      {Args({"--limit-a", "301", "f.wav"}), "1 a 300"},
      {Args({"--limit-b", "0", "f.wav"}), "1 a 300"},
      {Args({"--limit-b", "12abc", "f.wav"}), "entero"},
      {Args({"--voiced", "yes", "f.wav"}), "on u off"},
      {Args({"--noise-removal", "OFF", "f.wav"}), "on u off"},
      {Args({"--action", "right", "f.wav"}), "click o enter"},
      {Args({"--frames=yes", "f.wav"}), "no lleva valor"},
      {Args({"--bogus", "f.wav"}), "desconocida"},
      {Args({"-x", "f.wav"}), "desconocida"},
      {Args({"f.wav", "--limit-a"}), "falta el valor"},
      {Args({}), "falta el archivo"},
      {Args({"--frames"}), "falta el archivo"},
      {Args({"a.wav", "b.wav"}), "b.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ParsedOptions parsed = ParseReplayOptions(c.args);
    // An empty error fails here too, so a bad line that is accepted does not pass unnoticed.
    EXPECT_NE(parsed.error.find(c.mentions), std::string::npos) << parsed.error;
    // The reason has to stay on one line and carry no newline of its own.
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace quelmora
