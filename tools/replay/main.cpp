// SPDX-License-Identifier: GPL-3.0-or-later
// quelmora-replay: runs a recording through the detection loop as fast as the machine allows
// and reports every utterance and its fate; records it from the microphone, draws it and
// proposes the panel's settings for the carers who set Quelmora up.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/replay/audio_file.h"
#include "tools/replay/audio_file_frame_source.h"
#include "tools/replay/listen.h"
#include "tools/replay/plot_layout.h"
#include "tools/replay/recording_saver.h"
#include "tools/replay/replay_options.h"
#include "tools/replay/replay_report.h"
#include "tools/replay/replay_run.h"
#include "tools/replay/replay_trace.h"
#include "tools/replay/suggest.h"
#include "tools/replay/suggest_report.h"

namespace {

constexpr int kExitBadInput = 2;
constexpr int kExitWriteFailed = 1;
constexpr int kExitNoSounds = 3;

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "quelmora-replay: %s\n", message.c_str());
  return code;
}

// A report that could not be written in full is a failure, not a success.
int Finish(int code = 0) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    return Fail("no se pudo escribir en la salida estándar", kExitWriteFailed);
  }
  return code;
}

// The recording to replay: from the microphone or from the file.
std::optional<std::vector<int16_t>> Input(const quelmora::ReplayOptions& options) {
  using namespace quelmora;
  if (options.listenSeconds != 0) {
    Recording recording = ListenToMicrophone(options.listenSeconds, stderr);
    if (!recording.error.empty()) {
      Fail(recording.error, kExitBadInput);
      return std::nullopt;
    }
    return std::move(recording.samples);
  }
  DecodeResult decoded = DecodeAudioFile(options.file, options.raw);
  if (!decoded.error.empty()) {
    Fail(decoded.error, kExitBadInput);
    return std::nullopt;
  }
  if (decoded.audio.converted) {
    std::fprintf(stderr, "quelmora-replay: %s\n",
                 ConversionNotice(options.file, decoded.audio).c_str());
  }
  if (decoded.audio.endedEarly) {
    std::fprintf(stderr, "quelmora-replay: %s\n",
                 EarlyEndNotice(options.file, decoded.audio).c_str());
  }
  return std::move(decoded.audio.samples);
}

std::string Plot(const quelmora::ReplayTrace& trace, const quelmora::ReplayOptions& options) {
  return quelmora::WritePlot(options.plotFile, {trace, options, PlotTitle(options)});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quelmora;
  const ParsedOptions parsed = ParseReplayOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Fail(parsed.error, kExitBadInput);
  ReplayOptions options = parsed.options;
  if (options.help) {
    std::fputs(ReplayUsage().c_str(), stdout);
    return Finish();
  }
  if (options.listenSeconds != 0 && !MicrophoneAvailable()) {
    return Fail(ListenToMicrophone(0, stderr).error, kExitBadInput);
  }
  if (!options.plotFile.empty() && !PlotAvailable()) {
    return Fail(WritePlot({}, {ReplayTrace{}, options, {}}), kExitBadInput);
  }

  // The folder is checked before the recording, which would otherwise be lost.
  std::unique_ptr<RecordingSaver> saver;
  if (!options.saveFile.empty()) {
    std::string error;
    saver = RecordingSaver::Prepare(options.saveFile, options.listenSeconds, error);
    if (saver == nullptr) return Fail(error, kExitWriteFailed);
  }

  // A plain replay of a file streams it, so memory does not grow with the file; listening and
  // suggesting keep the whole recording, which the suggestion replays more than once.
  std::optional<std::vector<int16_t>> samples;
  std::unique_ptr<AudioFileReader> reader;
  if (options.listenSeconds != 0 || options.suggest) {
    samples = Input(options);
    if (!samples) return kExitBadInput;
  } else {
    std::string error;
    reader = AudioFileReader::Open(options.file, error, options.raw);
    if (reader == nullptr) return Fail(error, kExitBadInput);
  }
  if (options.listenSeconds != 0) options.file = "(micrófono)";
  // A recording that could not be kept is still reported: the session is not lost twice.
  int exitCode = 0;
  if (saver != nullptr) {
    if (const std::string error = saver->Save(*samples); !error.empty()) {
      Fail(error, kExitWriteFailed);
      exitCode = kExitWriteFailed;
    }
    saver.reset();
  }

  const int64_t noiseFrames = int64_t{options.noiseSeconds} * kSampleRate / kFrameLength;
  std::optional<Suggestion> suggestion;
  if (options.suggest) {
    suggestion = SuggestSettings(options, *samples, noiseFrames);
    if (!suggestion) {
      // The picture of the run as given still shows the carer what the room did.
      if (!options.plotFile.empty()) {
        ReplayTrace trace;
        RunReplay(options, *samples, trace);
        if (const std::string error = Plot(trace, options); !error.empty()) {
          Fail(error, kExitWriteFailed);
        }
      }
      return Fail(NoSoundsMessage(), kExitNoSounds);
    }
    options = suggestion->options;
  }

  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  auto report =
      options.jsonLines ? MakeJsonLinesReport(stdout, options) : MakeHumanReport(stdout, options);
  // Only a picture or a suggestion needs the run kept frame by frame.
  const bool keepTrace = suggestion.has_value() || !options.plotFile.empty();
  ReplayTrace trace(report.get());
  ReplayReport& sink = keepTrace ? static_cast<ReplayReport&>(trace) : *report;
  if (reader != nullptr) {
    AudioFileFrameSource frames(*reader);
    RunReplay(options, frames, sink);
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
  } else {
    RunReplay(options, *samples, sink);
  }
  if (suggestion) {
    const SuggestionOutcome outcome = CountOutcome(trace, noiseFrames);
    if (options.jsonLines) {
      WriteSuggestionRecord(stdout, options, outcome);
    } else {
      WriteSuggestionText(stdout, *suggestion, outcome, options.noiseSeconds);
    }
  }
  if (!options.plotFile.empty()) {
    if (const std::string error = Plot(trace, options); !error.empty()) {
      Finish();
      return Fail(error, kExitWriteFailed);
    }
  }
  return Finish(exitCode);
}
