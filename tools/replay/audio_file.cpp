// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "detect/frame_source.h"
#include "tools/replay/resampler.h"

namespace quelmora {
namespace {

constexpr sf_count_t kChunkFrames = 4096;
// The rates a microphone or a recording really has; a header that says otherwise is refused
// before anything is read, as no conversion of it would mean anything.
constexpr int kLowestRate = 8000;
constexpr int kHighestRate = 384000;
// At most this many samples of a multi-channel file are read at a time.
constexpr sf_count_t kChunkSamples = 65536;
constexpr double kFullScale = 32768.0;  // libsndfile's normalisation of 16-bit samples

std::string Quoted(const std::string& path) {
  return "«" + path + "»";
}

// Owns the descriptor and the libsndfile handle on it.
class OpenFile {
 public:
  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    // sf_open_fd is given SF_FALSE, so sf_close leaves the descriptor open; it is closed
    // afterwards, once the handle no longer uses it.
    if (sound != nullptr) sf_close(sound);
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  SNDFILE* sound = nullptr;
  SF_INFO info{};
};

std::string Open(const std::string& path, bool raw, OpenFile& file) {
  file.fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return "no existe el archivo " + Quoted(path);
    if (error == EACCES || error == EPERM) {
      return "no se puede leer " + Quoted(path) + ": permiso denegado";
    }
    return "no se puede abrir " + Quoted(path) + " (error " + std::to_string(error) + ")";
  }
  struct stat status {};
  if (fstat(file.fd, &status) != 0) return "no se puede leer " + Quoted(path);
  if (S_ISDIR(status.st_mode)) return Quoted(path) + " es una carpeta, no un archivo de audio";
  if (S_ISREG(status.st_mode) && status.st_size == 0)
    return "el archivo " + Quoted(path) + " está vacío";
  if (raw) {
    file.info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
    file.info.samplerate = kSampleRate;
    file.info.channels = 1;
  }
  file.sound = sf_open_fd(file.fd, SFM_READ, &file.info, SF_FALSE);
  if (file.sound == nullptr || file.info.channels < 1 || file.info.samplerate < 1) {
    return Quoted(path) + " no es un archivo de audio que se pueda leer";
  }
  if (file.info.samplerate < kLowestRate || file.info.samplerate > kHighestRate) {
    return Quoted(path) + " dice estar grabado a " + std::to_string(file.info.samplerate) +
           " Hz; solo se leen grabaciones de " + std::to_string(kLowestRate) + " a " +
           std::to_string(kHighestRate) + " Hz";
  }
  return {};
}

// Masks off container and byte order, so 16-bit WAV and 16-bit FLAC both qualify, while 24-bit and
// float do not.
bool IsSixteenBitInteger(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_ALAC_16 || sub == SF_FORMAT_DPCM_16;
}

// Rounds half away from zero and clips to the 16-bit range; NaN becomes silence.
int16_t ToSixteenBits(double normalised, int64_t& clipped) {
  // NaN would pass both range checks below and make the cast undefined.
  if (std::isnan(normalised)) return 0;
  // An input of 1.0 scales to 32768, one above the maximum, so it becomes 32767 and is counted;
  // -1.0 gives -32768 and fits.
  const double rounded = std::round(normalised * kFullScale);
  if (rounded > double(std::numeric_limits<int16_t>::max())) {
    ++clipped;
    return std::numeric_limits<int16_t>::max();
  }
  if (rounded < double(std::numeric_limits<int16_t>::min())) {
    ++clipped;
    return std::numeric_limits<int16_t>::min();
  }
  return static_cast<int16_t>(rounded);
}

// libsndfile trims a data length that the header overstates to what the file holds, and says
// so only in its log, as "data : <announced> (should be <held>)" in bytes. Returns the frames
// the header announced, or -1 when the log says nothing of the kind.
int64_t OverstatedFrames(SNDFILE* sound, int64_t heldFrames) {
  std::string log(4096, '\0');
  sf_command(sound, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  // Tries each "data" in turn, since the word can occur in the log before the line that matches.
  for (size_t at = log.find("data"); at != std::string::npos; at = log.find("data", at + 1)) {
    long long announced = 0;
    long long held = 0;
    if (std::sscanf(log.c_str() + at, "data : %lld (should be %lld)", &announced, &held) == 2 &&
        held > 0 && announced > held) {
      // Turns bytes into frames by proportion: 1000 frames held, with 4000 bytes announced and
      // 2000 held, give 2000.
      return std::llround(double(heldFrames) * double(announced) / double(held));
    }
  }
  return -1;
}

// Formats seconds of the file with two decimals.
std::string Seconds(int64_t frames, int rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", double(frames) / double(rate));
  return text;
}

}  // namespace

// The open file and, for converted input, the chunk buffers and the resampler.
struct AudioFileReader::Parts {
  OpenFile file;
  std::string path;
  std::vector<double> interleaved;
  std::vector<double> mono;
  std::vector<double> resampled;
  std::unique_ptr<Resampler> resampler;
  sf_count_t framesPerRead = kChunkFrames;
};

AudioFileReader::AudioFileReader(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path, std::string& error,
                                                       bool raw) {
  auto parts = std::make_unique<Parts>();
  parts->path = path;
  error = quelmora::Open(path, raw, parts->file);
  if (!error.empty()) return nullptr;
  const SF_INFO& info = parts->file.info;
  AudioConversion conversion;
  conversion.sourceRate = info.samplerate;
  conversion.sourceChannels = info.channels;
  conversion.converted =
      !(info.samplerate == kSampleRate && info.channels == 1 && IsSixteenBitInteger(info.format));
  conversion.resampled = conversion.converted && info.samplerate != kSampleRate;
  if (conversion.resampled) {
    std::string why;
    parts->resampler = Resampler::Create(info.samplerate, why);
    if (parts->resampler == nullptr) {
      error = Quoted(path) + ": no se puede remuestrear desde " + std::to_string(info.samplerate) +
              " Hz (" + why + ")";
      return nullptr;
    }
  }
  if (conversion.converted) {
    // Bounded pieces: no more than a chunk's worth of output from one read at any rate, and no
    // more than kChunkSamples samples however many channels the file has.
    sf_count_t frames = std::min<sf_count_t>(kChunkFrames, kChunkSamples / info.channels);
    if (conversion.resampled) {
      frames = std::min<sf_count_t>(frames, kChunkFrames * info.samplerate / kSampleRate);
    }
    parts->framesPerRead = std::max<sf_count_t>(frames, 1);
    parts->interleaved.resize(size_t(parts->framesPerRead) * size_t(info.channels));
    parts->mono.resize(size_t(parts->framesPerRead));
  }
  // libsndfile announces SF_COUNT_MAX for a stream whose length it cannot tell.
  if (info.frames > 0 && info.frames != SF_COUNT_MAX) {
    conversion.headerFrames =
        std::max<int64_t>(info.frames, OverstatedFrames(parts->file.sound, info.frames));
  }
  std::unique_ptr<AudioFileReader> reader(new AudioFileReader(std::move(parts)));
  reader->conversion_ = conversion;
  reader->pending_.reserve(size_t(kChunkFrames));
  // The first chunk now, so that a file of which nothing can be read fails here.
  reader->Refill();
  if (!reader->error_.empty() || reader->conversion_.framesRead == 0) {
    error = !reader->error_.empty() ? reader->error_
                                    : Quoted(path) + " no contiene audio que se pueda leer";
    return nullptr;
  }
  return reader;
}

void AudioFileReader::End() {
  ended_ = true;
  const AudioConversion& c = conversion_;
  // sf_error catches a failed read, and the count catches a truncated file, such as 900 frames
  // read of 1000 announced. With headerFrames at -1 only the error can mark it.
  conversion_.endedEarly = sf_error(parts_->file.sound) != SF_ERR_NO_ERROR ||
                           (c.headerFrames >= 0 && c.framesRead < c.headerFrames);
}

bool AudioFileReader::Fail(const std::string& message) {
  error_ = message;
  ended_ = true;
  return false;
}

// Discards pending_, so it must be called only when everything there has been handed out. It loops
// because a converted chunk may yield no samples if the resampler returns none for it. False means
// that nothing more will come.
bool AudioFileReader::Refill() {
  pending_.clear();
  pendingNext_ = 0;
  while (!ended_ && pending_.empty()) {
    const bool more = conversion_.converted ? RefillConverted() : RefillDirect();
    if (!more) break;
  }
  return !pending_.empty();
}

bool AudioFileReader::RefillDirect() {
  pending_.resize(size_t(kChunkFrames));
  // This path is taken only for mono input, so frames and samples are the same count.
  const sf_count_t got = sf_readf_short(parts_->file.sound, pending_.data(), kChunkFrames);
  pending_.resize(got > 0 ? size_t(got) : 0);
  if (got > 0) {
    conversion_.framesRead += got;
    return true;
  }
  End();
  return false;
}

// Averages the channels of each frame, in channel order, in double precision; then resamples
// when the rate is not 16 kHz.
bool AudioFileReader::RefillConverted() {
  Parts& p = *parts_;
  const int channels = p.file.info.channels;
  sf_count_t got = sf_readf_double(p.file.sound, p.interleaved.data(), p.framesPerRead);
  if (got < 0) got = 0;
  conversion_.framesRead += got;
  for (sf_count_t i = 0; i < got; ++i) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
      sum += p.interleaved[size_t(i * channels + c)];
    p.mono[size_t(i)] = sum / double(channels);
  }
  const double* converted = p.mono.data();
  size_t count = size_t(got);
  if (p.resampler != nullptr) {
    p.resampled.clear();
    std::string why;
    if (!p.resampler->Process(p.mono.data(), count, p.resampled, why)) {
      return Fail("error al remuestrear " + Quoted(p.path) + ": " + why);
    }
    converted = p.resampled.data();
    count = p.resampled.size();
  }
  for (size_t i = 0; i < count; ++i)
    pending_.push_back(ToSixteenBits(converted[i], conversion_.clippedSamples));
  if (got == 0) End();
  return !ended_ || !pending_.empty();
}

// Both durations use the source rate, because framesRead and headerFrames count frames before
// resampling: 441000 frames at 44100 Hz print as 10.00 s.
std::string EarlyEndNotice(const std::string& path, const AudioConversion& audio) {
  std::string notice = "aviso: " + Quoted(path) + " termina antes de tiempo; solo se han leído " +
                       Seconds(audio.framesRead, audio.sourceRate);
  // A file of unknown length can still end early on a read error, and then no total is given.
  if (audio.headerFrames > 0) {
    notice += " de los " + Seconds(audio.headerFrames, audio.sourceRate) + " que anuncia";
  }
  return notice;
}

std::string ConversionNotice(const std::string& path, const AudioConversion& audio) {
  std::string notice = Quoted(path) + ": " + std::to_string(audio.sourceRate) + " Hz, " +
                       std::to_string(audio.sourceChannels) +
                       (audio.sourceChannels == 1 ? " canal" : " canales") + "; ";
  if (audio.sourceChannels > 1) notice += "mezclado a mono, ";
  if (audio.resampled) notice += "remuestreado a 16000 Hz, ";
  notice += "convertido a 16 bits";
  if (audio.clippedSamples > 0) {
    notice += " (" + std::to_string(audio.clippedSamples) + " muestras recortadas)";
  }
  return notice;
}

}  // namespace quelmora
