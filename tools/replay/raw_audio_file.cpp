// The decoder of builds without libsndfile: headerless 16 kHz mono signed 16-bit little-endian
// PCM only, taken sample for sample.
#include <fstream>
#include <iterator>

#include "denoise/signal_sizes.h"
#include "tools/replay/audio_file.h"

namespace quelmora {
namespace {

std::string Quoted(const std::string& path) {
  return "«" + path + "»";
}

}  // namespace

DecodeResult DecodeAudioFile(const std::string& path, bool raw) {
  DecodeResult result;
  if (!raw) {
    result.error = "esta versión solo lee PCM sin cabecera (--raw): " + Quoted(path);
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.error = "no se puede abrir " + Quoted(path);
    return result;
  }
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  if (in.bad()) {
    result.error = "error al leer " + Quoted(path);
    return result;
  }
  if (bytes.empty()) {
    result.error = "el archivo " + Quoted(path) + " está vacío";
    return result;
  }
  DecodedAudio& audio = result.audio;
  audio.sourceRate = kSampleRate;
  audio.sourceChannels = 1;
  audio.samples.resize(bytes.size() / 2);
  audio.framesRead = static_cast<int64_t>(audio.samples.size());
  for (size_t i = 0; i < audio.samples.size(); ++i) {
    audio.samples[i] = static_cast<int16_t>(static_cast<uint16_t>(
        static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8)));
  }
  return result;
}

// Nothing is ever converted, and a file is read whole or not at all: neither notice is due.
std::string EarlyEndNotice(const std::string& /*path*/, const DecodedAudio& /*audio*/) {
  return {};
}

std::string ConversionNotice(const std::string& /*path*/, const DecodedAudio& /*audio*/) {
  return {};
}

}  // namespace quelmora
