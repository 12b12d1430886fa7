// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tuning/tuning_texts.h"

#include <cstdio>

#include "tools/replay/replay_report.h"

namespace quelmora::tuning_text {
namespace {

// Multiplies before dividing; the other way round, integer division would give 0 for a frame
// shorter than a second.
constexpr int kMillisecondsPerFrame = 1000 * kFrameLength / kSampleRate;

}  // namespace

std::string QuietPlease(int32_t seconds) {
  return "Silencio, por favor: " + std::to_string(seconds) +
         (seconds == 1 ? " segundo" : " segundos");
}

std::string SoundsHeardText(int64_t sounds) {
  return "Sonidos oídos: " + std::to_string(sounds);
}

std::string RecordingTime(int64_t frames) {
  // Counts completed seconds only: at 100 frames a second, 1299 frames read as 12 s.
  constexpr int64_t kFramesPerSecond = kSampleRate / kFrameLength;
  return "Grabando: " + std::to_string(frames / kFramesPerSecond) + " s de " +
         std::to_string(kTuningMostSeconds) + " como mucho";
}

// The noun agrees with the total and the verb with the sounds that fired. With 5 fired and 1
// rejected for its duration, it begins "5 de 6 sonidos darían un clic (rechazados por la duración:
// 1". Utterances started by room noise are reported apart, outside that total.
std::string OutcomeText(const SuggestionOutcome& o) {
  const int64_t sounds = o.fired + o.rejected;
  std::string text = std::to_string(o.fired) + " de " + std::to_string(sounds) +
                     (sounds == 1 ? " sonido" : " sonidos") +
                     (o.fired == 1 ? " daría un clic" : " darían un clic");
  if (o.rejected != 0) {
    text += " (rechazados por la duración: " + std::to_string(o.byDuration) +
            ", por sordos/sonoros: " + std::to_string(o.byVoicing) +
            ", por llegar menos de 1 s tras la acción anterior: " + std::to_string(o.byLockout) +
            ")";
  }
  text += o.noiseStarts == 0 ? "; el ruido de la sala no inicia ninguna emisión."
                             : "; el ruido de la sala inicia " + std::to_string(o.noiseStarts) +
                                   (o.noiseStarts == 1 ? " emisión." : " emisiones.");
  return text;
}

std::vector<std::string> SoundLines(const TuningAnalysis& analysis) {
  std::vector<std::string> lines;
  int number = 0;
  for (const TracedUtterance& u : analysis.trace.utterances) {
    const UtteranceDecision& d = u.decision;
    char measures[64];
    std::snprintf(measures, sizeof measures, "%d ms, %.0f %% sonoras",
                  d.length * kMillisecondsPerFrame, double(d.voicedShare));
    // The start decides: an utterance that begins in the room part counts as noise even if it ends
    // later. The number grows only for the others, so noise leaves no gap in "Sonido 1", "Sonido
    // 2".
    std::string line =
        u.start < kTuningRoomFrames ? "Ruido de la sala" : "Sonido " + std::to_string(++number);
    line += " (" + FrameEndTime(u.end) + " s, " + measures + "): " + FateText(d, analysis.shown);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string SavedText(const std::string& done, const std::string& path, const std::string& error) {
  // The error is shown as it came, so it has to be a full message by itself.
  if (!error.empty()) return error;
  return done + " en " + path;
}

}  // namespace quelmora::tuning_text
