// SPDX-License-Identifier: GPL-3.0-or-later
// The reader of builds without libsndfile: headerless 16 kHz mono signed 16-bit little-endian
// PCM only, taken sample for sample, a chunk at a time.
#include <algorithm>
#include <fstream>

#include "denoise/signal_sizes.h"
#include "tools/replay/audio_file.h"

namespace quelmora {
namespace {

constexpr size_t kChunkSamples = 4096;

std::string Quoted(const std::string& path) {
  return "«" + path + "»";
}

}  // namespace

struct AudioFileReader::Parts {
  std::ifstream in;
  std::string path;
  std::vector<char> bytes;
};

AudioFileReader::AudioFileReader(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
AudioFileReader::~AudioFileReader() = default;

std::unique_ptr<AudioFileReader> AudioFileReader::Open(const std::string& path, std::string& error,
                                                       bool raw) {
  if (!raw) {
    error = "esta versión solo lee PCM sin cabecera (--raw): " + Quoted(path);
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  parts->path = path;
  parts->in.open(path, std::ios::binary);
  if (!parts->in) {
    error = "no se puede abrir " + Quoted(path);
    return nullptr;
  }
  parts->bytes.resize(2 * kChunkSamples);
  std::unique_ptr<AudioFileReader> reader(new AudioFileReader(std::move(parts)));
  reader->conversion_.sourceRate = kSampleRate;
  reader->conversion_.sourceChannels = 1;
  // The first chunk now, so that an empty file fails here.
  reader->Refill();
  if (!reader->error_.empty()) {
    error = reader->error_;
    return nullptr;
  }
  if (reader->conversion_.framesRead == 0) {
    error = "el archivo " + Quoted(path) + " está vacío";
    return nullptr;
  }
  return reader;
}

bool AudioFileReader::Refill() {
  pending_.clear();
  pendingNext_ = 0;
  if (ended_) return false;
  Parts& p = *parts_;
  p.in.read(p.bytes.data(), static_cast<std::streamsize>(p.bytes.size()));
  if (p.in.bad()) {
    error_ = "error al leer " + Quoted(p.path);
    ended_ = true;
    return false;
  }
  const size_t got = static_cast<size_t>(p.in.gcount()) / 2;
  if (got < kChunkSamples) ended_ = true;
  for (size_t i = 0; i < got; ++i) {
    const auto lo = static_cast<uint8_t>(p.bytes[2 * i]);
    const auto hi = static_cast<uint8_t>(p.bytes[2 * i + 1]);
    pending_.push_back(static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8))));
  }
  conversion_.framesRead += static_cast<int64_t>(got);
  return !pending_.empty();
}

// Nothing is ever converted, and a file is read to its end: neither notice is due.
std::string EarlyEndNotice(const std::string& /*path*/, const AudioConversion& /*audio*/) {
  return {};
}

std::string ConversionNotice(const std::string& /*path*/, const AudioConversion& /*audio*/) {
  return {};
}

}  // namespace quelmora
