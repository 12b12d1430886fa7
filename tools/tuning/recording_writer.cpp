// SPDX-License-Identifier: GPL-3.0-or-later
// The recording is written beside its target under a temporary name, flushed to the disk and
// renamed over the target, and the folder is flushed too: a crash or a full disk leaves the
// old file or none, never half a recording under the chosen name.
#include "tools/tuning/recording_writer.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(int error) {
  return std::strerror(error);
}

// The mode a newly created file would get.
mode_t CreationMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes the WAV into fd and flushes it to the disk; the error, or empty.
std::string WriteAndSync(int fd, const std::string& path, std::span<const int16_t> samples) {
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) return "no se pudo escribir " + path + ": " + sf_strerror(nullptr);
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  const bool written = sf_write_short(file, samples.data(), count) == count;
  const bool closed = sf_close(file) == 0;
  if (!written || !closed) return "no se pudo escribir " + path;
  if (fsync(fd) != 0) return "no se pudo escribir " + path + ": " + Reason(errno);
  return {};
}

}  // namespace

std::string WriteRecordingFile(const std::string& path, std::span<const int16_t> samples) {
  const std::string folder = FolderOf(path);
  const std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty()) return "no se pudo crear " + path + ": falta el nombre del archivo";
  std::string temporary = folder + "/." + name + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return "no se pudo crear " + path + ": " + Reason(errno);
  std::string error;
  if (fchmod(fd, CreationMode()) != 0) error = "no se pudo crear " + path + ": " + Reason(errno);
  if (error.empty()) error = WriteAndSync(fd, path, samples);
  if (close(fd) != 0 && error.empty()) error = "no se pudo escribir " + path + ": " + Reason(errno);
  if (error.empty() && std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "no se pudo guardar " + path + ": " + Reason(errno);
  }
  if (!error.empty()) {
    unlink(temporary.c_str());
    return error;
  }
  // The rename itself reaches the disk with the folder.
  const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace quelmora
