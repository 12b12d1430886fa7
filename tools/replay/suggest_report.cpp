// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/suggest_report.h"

#include <algorithm>
#include <cinttypes>
#include <string>

#include "tools/replay/replay_report.h"

namespace quelmora {
namespace {

// Writes proposed panel settings in two forms: Spanish text that tells a person how to set each
// control, and a single JSON line for a program. Both follow the settings with the results of
// replaying them, taken as given from a SuggestionOutcome, so nothing is measured here. The text
// form adds levels and seconds worked out from the settings, while the JSON form gives the raw
// values.
const char* Ticked(bool value) {
  return value ? "marcado" : "sin marcar";
}

const char* JsonBool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

// noiseSeconds is only printed; it does not affect the room level or the counts.
void WriteSuggestionText(std::FILE* out, const Suggestion& suggestion,
                         const SuggestionOutcome& outcome, int32_t noiseSeconds) {
  const ReplayOptions& o = suggestion.options;
  const int32_t scale = static_cast<int32_t>(o.LevelScale());
  // Sorted because A may be the larger: limits 60 and 15 are shown as 15 and 60.
  const int32_t lower = std::min(o.durationLimitA, o.durationLimitB);
  const int32_t upper = std::max(o.durationLimitA, o.durationLimitB);
  std::fprintf(out,
               "\nValores propuestos para el panel (ruido de la sala en los primeros %d s: nivel "
               "hasta %.1f; sonidos encontrados: %" PRId64 "):\n",
               noiseSeconds, double(suggestion.roomLevel), suggestion.sounds);
  std::fprintf(out, "  Eliminar ruido:               %s\n", Ticked(o.noiseRemoval));
  // The slider counts from the top, so position 12 of 30 means level 18.
  std::fprintf(out,
               "  Umbral / Nivel de señal:      nivel %d, deslizador en la posición %d de %d "
               "contando desde arriba\n",
               scale - o.thresholdPosition, o.thresholdPosition, scale);
  std::fprintf(out,
               "  Duración ventana de captura:  un deslizador en %d y el otro en %d (centésimas "
               "de segundo: de %s s a %s s)\n",
               lower, upper, SecondsOfFrames(lower).c_str(), SecondsOfFrames(upper).c_str());
  std::fprintf(out, "  Sordos:                       %s\n", Ticked(o.acceptUnvoiced));
  std::fprintf(out, "  Sonoros:                      %s\n", Ticked(o.acceptVoiced));
  std::fprintf(out, "  Permitir doble click:         %s\n", Ticked(o.allowDoubleClick));
  std::fprintf(out, "  Acción:                       %s\n",
               o.actionIndex == 0 ? "Boton Izdo Raton" : "Tecla \"ENTER\"");
  // This line stays open: the rejection reasons may follow, and the part about the room ends it.
  std::fprintf(out, "Con estos valores: %" PRId64 " sonidos disparados, %" PRId64 " rechazados",
               outcome.fired, outcome.rejected);
  // CountOutcome puts each rejection under one of three reasons, so these add up to rejected, as
  // in 3 = 2 + 1 + 0.
  if (outcome.rejected != 0) {
    std::fprintf(out,
                 " (duración: %" PRId64 ", sordos/sonoros: %" PRId64
                 ", menos de 1 s tras la acción anterior: %" PRId64 ")",
                 outcome.byDuration, outcome.byVoicing, outcome.byLockout);
  }
  if (outcome.noiseStarts == 0) {
    std::fprintf(out, "; el ruido de la sala no inicia ninguna emisión.\n");
  } else {
    std::fprintf(out, "; el ruido de la sala inicia %" PRId64 " emisiones.\n", outcome.noiseStarts);
  }
}

// The limits keep their A and B order here, and the texts inserted are fixed words that need no
// JSON escaping.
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

// A string literal without a line end: the caller must not free it and adds a newline if one is
// wanted.
const char* NoSoundsMessage() {
  return "no se encontró ningún sonido por encima del ruido de la sala: grabe primero unos "
         "segundos de la sala en silencio y después los sonidos del usuario (--noise-seconds "
         "dice cuántos segundos son de la sala)";
}

}  // namespace quelmora
