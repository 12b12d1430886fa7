// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/wav_writer.h"

#include <sndfile.h>

#include "detect/frame_source.h"

namespace quelmora {

// Hands all samples to libsndfile in one call and turns a failed open, short write or failed close
// into the returned message.
std::string SaveWav(const std::string& path, std::span<const int16_t> samples) {
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // There is no handle to query, so a null one fetches the open error.
  if (file == nullptr) return "no se pudo crear " + path + ": " + sf_strerror(nullptr);
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const bool written = sf_write_short(file, samples.data(), count) == count;
  // Runs even after a short write, so the handle is released before either failure returns.
  const bool closed = sf_close(file) == 0;
  if (!written || !closed) return "no se pudo escribir " + path;
  return {};
}

}  // namespace quelmora
