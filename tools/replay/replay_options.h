// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection_settings.h"

namespace quelmora {

// Seconds of the room alone at the start of a recording for --suggest.
inline constexpr int32_t kDefaultNoiseSeconds = 3;

// The detection settings of one replay, each starting at the panel's default, plus what to
// report and in which form.
struct ReplayOptions {
  int32_t thresholdPosition = kDefaultThresholdPosition;
  bool noiseRemoval = kDefaultNoiseRemoval != 0;
  int32_t durationLimitA = kDefaultDurationLimitA;
  int32_t durationLimitB = kDefaultDurationLimitB;
  bool acceptUnvoiced = kDefaultAcceptUnvoiced != 0;
  bool acceptVoiced = kDefaultAcceptVoiced != 0;
  bool allowDoubleClick = kDefaultAllowDoubleClick != 0;
  int32_t actionIndex = kDefaultActionIndex;  // 0 click, 1 Enter
  bool reportFrames = false;
  bool jsonLines = false;
  bool raw = false;  // the file is headerless 16 kHz mono signed 16-bit little-endian PCM
  bool help = false;
  std::string file;
  // Tuning: record from the microphone instead of a file, keep the recording, draw the run,
  // propose settings from a recording that starts with noiseSeconds of the room alone.
  int32_t listenSeconds = 0;  // 0: read the file
  std::string saveFile;
  std::string plotFile;
  bool suggest = false;
  int32_t noiseSeconds = kDefaultNoiseSeconds;

  // 30 with noise removal, 90 without, as the panel's meter.
  float LevelScale() const;
};

struct ParsedOptions {
  ReplayOptions options;
  std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name. `--name value` and `--name=value` both work;
// `--` ends the options. Without an explicit threshold position, switching noise removal off
// gives the panel's rescaled default, 45.
ParsedOptions ParseReplayOptions(const std::vector<std::string>& args);

// True when `path` ends with `extension` (".wav"), in any case.
bool HasExtension(std::string_view path, std::string_view extension);

// The --help text, one option per line.
std::string ReplayUsage();

}  // namespace quelmora
