// SPDX-License-Identifier: GPL-3.0-or-later
// --listen in builds without the platform pieces: there is no microphone to open.
#include "tools/replay/listen.h"

namespace quelmora {

bool MicrophoneAvailable() {
  return false;
}

Recording ListenToMicrophone(int32_t, std::FILE*) {
  Recording recording;
  recording.error = "--listen no está disponible en esta compilación (sin PulseAudio)";
  return recording;
}

}  // namespace quelmora
