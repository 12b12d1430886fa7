// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/recording_saver.h"

#include <sndfile.h>

#include <cerrno>

#include "detect/frame_source.h"
#include "tools/replay/atomic_output_file.h"
#include "tools/replay/replay_options.h"

namespace quelmora {
namespace {

// 16 kHz of 16-bit samples, and room for a header.
constexpr long long kBytesPerSecond = 2LL * kSampleRate;
constexpr long long kHeaderRoom = 4096;

// The libsndfile format of a name --save accepts.
int FormatOf(const std::string& path) {
  // A name with neither of these endings is written as WAV; the accepted endings are checked when
  // the options are parsed, not here.
  if (HasExtension(path, ".flac")) return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  if (HasExtension(path, ".ogg")) return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
}

// Open has to succeed before Save, which writes through the descriptor that file_ then holds.
class SndfileRecordingSaver final : public RecordingSaver {
 public:
  explicit SndfileRecordingSaver(const std::string& path) : file_(path) {}

  bool Open(int32_t seconds, std::string& error) {
    if (!file_.Open(error)) return false;
    // Reckoned at the uncompressed rate for all three formats: 60 s need 60 * 32000 + 4096 =
    // 1924096 bytes, shown as 1879 kB.
    const long long needed = seconds * kBytesPerSecond + kHeaderRoom;
    const long long free = file_.FreeBytes();
    // A negative count does not stop the recording; only a known shortage does.
    if (free >= 0 && free < needed) {
      error = "no hay sitio para guardar «" + file_.Path() + "»: " + std::to_string(seconds) +
              " s de grabación necesitan " + std::to_string(needed / 1024) + " kB y quedan " +
              std::to_string(free / 1024) + " kB";
      return false;
    }
    return true;
  }

  std::string Save(std::span<const int16_t> samples) override {
    SF_INFO info = {};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = FormatOf(file_.Path());
    // Cleared before each library call so that an older errno is not blamed for its failure; a
    // failure that leaves it at 0 is reported as EIO.
    errno = 0;
    // SF_FALSE leaves the descriptor open after sf_close, since it belongs to file_, which still
    // has to commit.
    SNDFILE* sound = sf_open_fd(file_.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (sound == nullptr) return file_.WriteError(errno != 0 ? errno : EIO);
    const sf_count_t count = static_cast<sf_count_t>(samples.size());
    errno = 0;
    const bool written = sf_write_short(sound, samples.data(), count) == count;
    const int writeErrno = errno;
    errno = 0;
    // Closing comes even after a short write, to release the handle, and can itself fail while
    // finishing the file. The write's errno is already copied, because this call may change it,
    // and takes precedence below.
    const bool closed = sf_close(sound) == 0;
    const int closeErrno = errno;
    if (!written || !closed) {
      const int cause = !written ? writeErrno : closeErrno;
      return file_.WriteError(cause != 0 ? cause : EIO);
    }
    std::string error;
    if (!file_.Commit(error)) return error;
    return {};
  }

 private:
  AtomicOutputFile file_;
};

}  // namespace

std::unique_ptr<RecordingSaver> RecordingSaver::Prepare(const std::string& path, int32_t seconds,
                                                        std::string& error) {
  // Held as the concrete type because Open is not part of the RecordingSaver interface.
  auto saver = std::make_unique<SndfileRecordingSaver>(path);
  if (!saver->Open(seconds, error)) return nullptr;
  return saver;
}

}  // namespace quelmora
