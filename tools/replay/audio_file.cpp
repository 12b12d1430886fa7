#include "tools/replay/audio_file.h"

#include <fcntl.h>
#include <samplerate.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

constexpr sf_count_t kChunkFrames = 4096;
constexpr size_t kResampledChunk = 8192;
constexpr double kFullScale = 32768.0;  // libsndfile's normalisation of 16-bit samples
constexpr size_t kReserveLimit = size_t{1} << 28;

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
    if (sound != nullptr) sf_close(sound);
    if (fd >= 0) close(fd);
  }
  int fd = -1;
  SNDFILE* sound = nullptr;
  SF_INFO info{};
};

std::string Open(const std::string& path, OpenFile& file) {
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
  file.sound = sf_open_fd(file.fd, SFM_READ, &file.info, SF_FALSE);
  if (file.sound == nullptr || file.info.channels < 1 || file.info.samplerate < 1) {
    return Quoted(path) + " no es un archivo de audio que se pueda leer";
  }
  return {};
}

bool IsSixteenBitInteger(int format) {
  const int sub = format & SF_FORMAT_SUBMASK;
  return sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_ALAC_16 || sub == SF_FORMAT_DPCM_16;
}

void Reserve(std::vector<int16_t>& samples, sf_count_t frames, double ratio) {
  if (frames <= 0) return;
  const double wanted = double(frames) * ratio + 1.0;
  if (wanted < double(kReserveLimit)) samples.reserve(static_cast<size_t>(wanted));
}

// Rounds half away from zero and clips to the 16-bit range; NaN becomes silence.
int16_t ToSixteenBits(double normalised, int64_t& clipped) {
  if (std::isnan(normalised)) return 0;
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

void ReadDirect(OpenFile& file, DecodedAudio& audio) {
  std::vector<int16_t> chunk(static_cast<size_t>(kChunkFrames));
  for (;;) {
    const sf_count_t got = sf_readf_short(file.sound, chunk.data(), kChunkFrames);
    if (got <= 0) break;
    audio.framesRead += got;
    audio.samples.insert(audio.samples.end(), chunk.begin(), chunk.begin() + got);
  }
}

// Averages the channels of each frame, in channel order, in double precision.
sf_count_t ReadMono(OpenFile& file, std::vector<double>& interleaved, std::vector<double>& mono) {
  const int channels = file.info.channels;
  const sf_count_t got = sf_readf_double(file.sound, interleaved.data(), kChunkFrames);
  for (sf_count_t i = 0; i < got; ++i) {
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
      sum += interleaved[size_t(i * channels + c)];
    mono[size_t(i)] = sum / double(channels);
  }
  return got < 0 ? 0 : got;
}

std::string ReadConverted(OpenFile& file, const std::string& path, DecodedAudio& audio) {
  const int channels = file.info.channels;
  std::vector<double> interleaved(size_t(kChunkFrames) * size_t(channels));
  std::vector<double> mono(static_cast<size_t>(kChunkFrames));
  const double ratio = double(kSampleRate) / double(file.info.samplerate);
  audio.resampled = file.info.samplerate != kSampleRate;

  if (!audio.resampled) {
    for (;;) {
      const sf_count_t got = ReadMono(file, interleaved, mono);
      if (got == 0) break;
      audio.framesRead += got;
      for (sf_count_t i = 0; i < got; ++i) {
        audio.samples.push_back(ToSixteenBits(mono[size_t(i)], audio.clippedSamples));
      }
    }
    return {};
  }

  if (src_is_valid_ratio(ratio) == 0) {
    return Quoted(path) + ": no se puede remuestrear desde " +
           std::to_string(file.info.samplerate) + " Hz";
  }
  int error = 0;
  SRC_STATE* converter = src_new(SRC_SINC_BEST_QUALITY, 1, &error);
  if (converter == nullptr)
    return "no se puede preparar el remuestreo: " + std::string(src_strerror(error));
  std::vector<float> in(static_cast<size_t>(kChunkFrames));
  std::vector<float> out(kResampledChunk);
  std::string failure;
  for (bool end = false; !end && failure.empty();) {
    const sf_count_t got = ReadMono(file, interleaved, mono);
    audio.framesRead += got;
    for (sf_count_t i = 0; i < got; ++i)
      in[size_t(i)] = static_cast<float>(mono[size_t(i)]);
    end = got == 0;
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = got;
    data.src_ratio = ratio;
    data.end_of_input = end ? 1 : 0;
    // Until this chunk is consumed, or at the end until the converter has nothing left.
    do {
      data.data_out = out.data();
      data.output_frames = static_cast<long>(out.size());
      error = src_process(converter, &data);
      if (error != 0) {
        failure = "error al remuestrear " + Quoted(path) + ": " + src_strerror(error);
        break;
      }
      for (long i = 0; i < data.output_frames_gen; ++i) {
        audio.samples.push_back(ToSixteenBits(double(out[size_t(i)]), audio.clippedSamples));
      }
      data.data_in += data.input_frames_used;
      data.input_frames -= data.input_frames_used;
    } while (data.input_frames > 0 || (end && data.output_frames_gen > 0));
  }
  src_delete(converter);
  return failure;
}

// libsndfile trims a data length that the header overstates to what the file holds, and says
// so only in its log, as "data : <announced> (should be <held>)" in bytes. Returns the frames
// the header announced, or -1 when the log says nothing of the kind.
int64_t OverstatedFrames(SNDFILE* sound, int64_t heldFrames) {
  std::string log(4096, '\0');
  sf_command(sound, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  for (size_t at = log.find("data"); at != std::string::npos; at = log.find("data", at + 1)) {
    long long announced = 0;
    long long held = 0;
    if (std::sscanf(log.c_str() + at, "data : %lld (should be %lld)", &announced, &held) == 2 &&
        held > 0 && announced > held) {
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

DecodeResult DecodeAudioFile(const std::string& path) {
  DecodeResult result;
  OpenFile file;
  result.error = Open(path, file);
  if (!result.error.empty()) return result;

  DecodedAudio& audio = result.audio;
  audio.sourceRate = file.info.samplerate;
  audio.sourceChannels = file.info.channels;
  audio.converted = !(file.info.samplerate == kSampleRate && file.info.channels == 1 &&
                      IsSixteenBitInteger(file.info.format));
  Reserve(audio.samples, file.info.frames, double(kSampleRate) / double(file.info.samplerate));
  // libsndfile announces SF_COUNT_MAX for a stream whose length it cannot tell.
  if (file.info.frames > 0 && file.info.frames != SF_COUNT_MAX) {
    audio.headerFrames =
        std::max<int64_t>(file.info.frames, OverstatedFrames(file.sound, file.info.frames));
  }
  if (audio.converted) {
    result.error = ReadConverted(file, path, audio);
  } else {
    ReadDirect(file, audio);
  }
  if (result.error.empty() && audio.framesRead == 0)
    result.error = Quoted(path) + " no contiene audio que se pueda leer";
  if (!result.error.empty()) {
    audio.samples.clear();
    return result;
  }
  audio.endedEarly = sf_error(file.sound) != SF_ERR_NO_ERROR ||
                     (audio.headerFrames >= 0 && audio.framesRead < audio.headerFrames);
  return result;
}

std::string EarlyEndNotice(const std::string& path, const DecodedAudio& audio) {
  std::string notice = "aviso: " + Quoted(path) + " termina antes de tiempo; solo se han leído " +
                       Seconds(audio.framesRead, audio.sourceRate);
  if (audio.headerFrames > 0) {
    notice += " de los " + Seconds(audio.headerFrames, audio.sourceRate) + " que anuncia";
  }
  return notice;
}

std::string ConversionNotice(const std::string& path, const DecodedAudio& audio) {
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
