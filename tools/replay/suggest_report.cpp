// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/suggest_report.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "tools/replay/replay_report.h"

namespace quelmora {
namespace {

// Puts a proposal and the counts from replaying it into words, as Spanish text for a person or as
// one JSON line for a program. The text form takes its rows from SuggestionLines, while the JSON
// form prints the option fields directly. Nothing is measured here: SuggestSettings and
// CountOutcome have to run first, and the writers only format their results to the given stream.
const char* Ticked(bool value) {
  return value ? "marcado" : "sin marcar";
}

const char* JsonBool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::vector<SuggestionLine> SuggestionLines(const ReplayOptions& o) {
  // The slider counts down from the top, so the level is the scale minus the position, the same
  // sum that placed the threshold. On the 90 scale, position 50 reads as level 40.
  const int32_t scale = static_cast<int32_t>(o.LevelScale());
  // The two limits may come in either order, so they are sorted here. Each is a count of 10 ms
  // frames: 30 reads as 0.30 s.
  const int32_t lower = std::min(o.durationLimitA, o.durationLimitB);
  const int32_t upper = std::max(o.durationLimitA, o.durationLimitB);
  return {
      {"Eliminar ruido", Ticked(o.noiseRemoval)},
      {"Umbral / Nivel de señal", "nivel " + std::to_string(scale - o.thresholdPosition) +
                                      ", deslizador en la posición " +
                                      std::to_string(o.thresholdPosition) + " de " +
                                      std::to_string(scale) + " contando desde arriba"},
      {"Duración ventana de captura", "un deslizador en " + std::to_string(lower) +
                                          " y el otro en " + std::to_string(upper) +
                                          " (centésimas de segundo: de " + SecondsOfFrames(lower) +
                                          " s a " + SecondsOfFrames(upper) + " s)"},
      {"Sordos", Ticked(o.acceptUnvoiced)},
      {"Sonoros", Ticked(o.acceptVoiced)},
      {"Permitir doble click", Ticked(o.allowDoubleClick)},
      {"Acción", o.actionIndex == 0 ? "Boton Izdo Raton" : "Tecla \"ENTER\""},
  };
}

void WriteSuggestionText(std::FILE* out, const Suggestion& suggestion,
                         const SuggestionOutcome& outcome, int32_t noiseSeconds) {
  std::fprintf(out,
               "\nValores propuestos para el panel (ruido de la sala en los primeros %d s: nivel "
               "hasta %.1f; sonidos encontrados: %" PRId64 "):\n",
               noiseSeconds, double(suggestion.roomLevel), suggestion.sounds);
  // The values line up in one column; the captions are counted in characters, not bytes.
  constexpr size_t kValueColumn = 30;
  for (const SuggestionLine& line : SuggestionLines(suggestion.options)) {
    std::string caption = std::string(line.control) + ":";
    size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped. "Acción:" is 8 bytes but 7
    // characters, so it gets 23 spaces.
    for (const char c : caption)
      characters += (static_cast<unsigned char>(c) & 0xc0) != 0x80 ? 1 : 0;
    // Capping the count at 29 leaves at least one space after a long caption and keeps the
    // unsigned subtraction from wrapping.
    caption.append(kValueColumn - std::min(characters, kValueColumn - 1), ' ');
    std::fprintf(out, "  %s%s\n", caption.c_str(), line.value.c_str());
  }
  std::fprintf(out, "Con estos valores: %" PRId64 " sonidos disparados, %" PRId64 " rechazados",
               outcome.fired, outcome.rejected);
  // The reasons are printed only when something was rejected; sounds that started in the room part
  // are in neither total.
  if (outcome.rejected != 0) {
    std::fprintf(out,
                 " (duración: %" PRId64 ", sordos/sonoros: %" PRId64
                 ", menos de 1 s tras la acción anterior: %" PRId64 ")",
                 outcome.byDuration, outcome.byVoicing, outcome.byLockout);
  }
  // Either branch ends the line begun with the fired count.
  if (outcome.noiseStarts == 0) {
    std::fprintf(out, "; el ruido de la sala no inicia ninguna emisión.\n");
  } else {
    std::fprintf(out, "; el ruido de la sala inicia %" PRId64 " emisiones.\n", outcome.noiseStarts);
  }
}

// Unlike the text, limitA and limitB go out as stored, unsorted. The strings are fixed words, so
// no escaping is needed.
void WriteSuggestionRecord(std::FILE* out, const ReplayOptions& o,
                           const SuggestionOutcome& outcome) {
  std::fprintf(out,
               "{\"type\":\"suggestion\",\"thresholdPosition\":%d,\"noiseRemoval\":%s,"
               "\"limitA\":%d,\"limitB\":%d,\"unvoiced\":%s,\"voiced\":%s,\"doubleClick\":%s,"
               "\"action\":\"%s\",\"fired\":%" PRId64 ",\"rejected\":%" PRId64
               ",\"noiseStarts\":%" PRId64 "}\n",
               o.thresholdPosition, JsonBool(o.noiseRemoval), o.durationLimitA, o.durationLimitB,
               JsonBool(o.acceptUnvoiced), JsonBool(o.acceptVoiced), JsonBool(o.allowDoubleClick),
               o.actionIndex == 0 ? "click" : "enter", outcome.fired, outcome.rejected,
               outcome.noiseStarts);
}

// Fits an empty result from SuggestSettings. The text is a literal, so the caller must not free
// it.
const char* NoSoundsMessage() {
  return "no se encontró ningún sonido por encima del ruido de la sala: grabe primero unos "
         "segundos de la sala en silencio y después los sonidos del usuario (--noise-seconds "
         "dice cuántos segundos son de la sala)";
}

}  // namespace quelmora
