// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/tuning/tuning_analysis.h"

// The tuning window's own words; the values to set come in the replay tool's (SuggestionLines).
namespace quelmora::tuning_text {

inline constexpr const char* kWindowTitle = "Ajuste de Quelmora";
inline constexpr const char* kIntro =
    "Esta ventana escucha el micrófono mientras la persona que va a usar Quelmora hace su "
    "sonido, y propone los valores del panel que lo convierten en un clic.\n\n"
    "1. Ponga el micrófono donde vaya a quedarse y pulse «Empezar». Los primeros segundos son "
    "para oír la sala tal como suele estar: nadie habla.\n"
    "2. Después, la persona hace varias veces el sonido que debe dar un clic, con una pausa de "
    "un segundo o más entre uno y otro.\n"
    "3. Pulse «Detener»: verá lo que se oyó y los valores que conviene poner en el panel.\n\n"
    "Nada se guarda sin que usted lo pida, y el panel no cambia: los valores se ponen a mano.";
inline constexpr const char* kStart = "Empezar";
inline constexpr const char* kStop = "Detener";
inline constexpr const char* kRepeat = "Repetir";
inline constexpr const char* kSaveRecording = "Guardar grabación…";
inline constexpr const char* kSavePicture = "Guardar dibujo…";
inline constexpr const char* kClose = "Cerrar";
inline constexpr const char* kLevelMeter = "Nivel del micrófono";
inline constexpr const char* kPicture = "Dibujo de la grabación";
inline constexpr const char* kSounds = "Sonidos de la grabación";
inline constexpr const char* kValues = "Valores propuestos para el panel";
inline constexpr const char* kSliderEnds =
    "Los dos deslizadores de duración van de «Corta» (1) a «Larga» (300);\n"
    "cuál de los dos queda en cada valor da igual.\n"
    "Marque primero «Eliminar ruido»: cambia la escala del umbral.";
inline constexpr const char* kMakeTheSound =
    "Ahora, el sonido: varias veces, con una pausa de un segundo o más entre uno y otro.";
inline constexpr const char* kMicrophoneUnavailable = "No se puede abrir el micrófono";
inline constexpr const char* kNothingHeard =
    "No se oyó ningún sonido por encima del ruido de la sala, así que no hay valores que "
    "proponer. El dibujo muestra lo que se oyó con los valores de fábrica. Pulse «Repetir»: "
    "primero silencio, después los sonidos.";

// "Silencio, por favor: 3 segundos", counting down the seconds left of the room part.
std::string QuietPlease(int32_t seconds);
// "Sonidos oídos: 4".
std::string SoundsHeardText(int64_t sounds);
// "Grabando: 12 s de 60 como mucho".
std::string RecordingTime(int64_t frames);
// "6 de 6 sonidos darían un clic", then the rejections by reason and the room's part.
std::string OutcomeText(const SuggestionOutcome& outcome);
// One line per utterance of the run: when, how long, how voiced, and its fate.
std::vector<std::string> SoundLines(const TuningAnalysis& analysis);
// The saving's result: "Grabación guardada en …" (done: "Grabación guardada") or the error.
std::string SavedText(const std::string& done, const std::string& path, const std::string& error);

}  // namespace quelmora::tuning_text
