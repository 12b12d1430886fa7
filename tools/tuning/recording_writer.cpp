// SPDX-License-Identifier: GPL-3.0-or-later
// The recording goes through the replay tool's atomic file: written beside its target, flushed
// to the disk and renamed over it, so a crash or a full disk leaves the old file or none, never
// half a recording under the chosen name.
#include "tools/tuning/recording_writer.h"

#include <sndfile.h>

#include <cerrno>

#include "detect/frame_source.h"
#include "tools/replay/atomic_output_file.h"

namespace quelmora {

std::string WriteRecordingFile(const std::string& path, std::span<const int16_t> samples) {
  if (path.empty() || path.back() == '/') {
    return "no se puede escribir «" + path + "»: falta el nombre del archivo";
  }
  AtomicOutputFile file(path);
  std::string error;
  if (!file.Open(error)) return error;
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // libsndfile says only that it failed; the system's reason is in errno.
  errno = 0;
  SNDFILE* sound = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (sound == nullptr) return file.WriteError(errno != 0 ? errno : EIO);
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const bool written = sf_write_short(sound, samples.data(), count) == count;
  const int reason = errno;
  const bool closed = sf_close(sound) == 0;
  if (!written || !closed) return file.WriteError(reason != 0 ? reason : errno != 0 ? errno : EIO);
  if (!file.Commit(error)) return error;
  return {};
}

}  // namespace quelmora
