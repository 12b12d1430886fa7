// SPDX-License-Identifier: GPL-3.0-or-later
// quelmora-replay: runs a recording through the detection loop as fast as the machine allows
// and reports every utterance and its fate.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/replay/audio_file.h"
#include "tools/replay/audio_file_frame_source.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/replay_report.h"
#include "tools/replay/replay_run.h"

namespace {

constexpr int kExitBadInput = 2;
constexpr int kExitWriteFailed = 1;

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "quelmora-replay: %s\n", message.c_str());
  return code;
}

// A report that could not be written in full is a failure, not a success.
int Finish() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail("no se pudo escribir en la salida estándar", kExitWriteFailed);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quelmora;
  const ParsedOptions parsed = ParseReplayOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Fail(parsed.error, kExitBadInput);
  const ReplayOptions& options = parsed.options;
  if (options.help) {
    std::fputs(ReplayUsage().c_str(), stdout);
    return Finish();
  }

  std::string error;
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(options.file, error);
  if (reader == nullptr) return Fail(error, kExitBadInput);

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  auto report =
      options.jsonLines ? MakeJsonLinesReport(stdout, options) : MakeHumanReport(stdout, options);
  AudioFileFrameSource frames(*reader);
  RunReplay(options, frames, *report);
  // Said once the whole file is read, when the count of clipped samples is known.
  if (reader->Conversion().converted) {
    std::fprintf(stderr, "quelmora-replay: %s\n",
                 ConversionNotice(options.file, reader->Conversion()).c_str());
  }
  if (reader->Conversion().endedEarly) {
    std::fprintf(stderr, "quelmora-replay: %s\n",
                 EarlyEndNotice(options.file, reader->Conversion()).c_str());
  }
  if (!reader->Error().empty()) {
    std::fflush(stdout);
    return Fail(reader->Error(), kExitBadInput);
  }
  return Finish();
}
