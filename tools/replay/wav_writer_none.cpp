// SPDX-License-Identifier: GPL-3.0-or-later
// Builds without libsndfile keep no recording: they cannot listen either.
#include "tools/replay/wav_writer.h"

namespace quelmora {

std::string SaveWav(const std::string& path, std::span<const int16_t> /*samples*/) {
  return "no se puede guardar «" + path + "»: esta compilación no escribe WAV";
}

}  // namespace quelmora
