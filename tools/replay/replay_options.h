#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelmora {

// The detection settings of one replay, each starting at the panel's default, plus what to
// report and in which form.
struct ReplayOptions {
  int32_t thresholdPosition = 15;
  bool noiseRemoval = true;
  int32_t durationLimitA = 1;
  int32_t durationLimitB = 100;
  bool acceptUnvoiced = true;
  bool acceptVoiced = true;
  bool allowDoubleClick = false;
  int32_t actionIndex = 0;  // 0 click, 1 Enter
  bool reportFrames = false;
  bool jsonLines = false;
  bool help = false;
  std::string file;
  // Tuning: record from the microphone instead of a file, keep the recording, draw the run,
  // propose settings from a recording that starts with noiseSeconds of the room alone.
  int32_t listenSeconds = 0;  // 0: read the file
  std::string saveFile;
  std::string plotFile;
  bool suggest = false;
  int32_t noiseSeconds = 3;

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

// The --help text, one option per line.
std::string ReplayUsage();

}  // namespace quelmora
