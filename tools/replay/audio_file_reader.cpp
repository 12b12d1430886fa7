// SPDX-License-Identifier: GPL-3.0-or-later
// The half of the file reader that every build shares: handing out what the refills converted.
#include <algorithm>

#include "tools/replay/audio_file.h"

namespace quelmora {

// Hands out samples from pending_ and refills it once pendingNext_ reaches its end, so a request
// need not match the chunk size. DecodeAudioFile runs Open and then Read until it returns zero,
// gathering the whole recording.
size_t AudioFileReader::Read(int16_t* samples, size_t count) {
  size_t written = 0;
  while (written < count) {
    if (pendingNext_ == pending_.size() && !Refill()) break;
    const size_t take = std::min(count - written, pending_.size() - pendingNext_);
    std::copy_n(pending_.data() + pendingNext_, take, samples + written);
    pendingNext_ += take;
    written += take;
  }
  return written;
}

DecodeResult DecodeAudioFile(const std::string& path, bool raw) {
  constexpr size_t kChunk = 4096;
  DecodeResult result;
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::Open(path, result.error, raw);
  if (reader == nullptr) return result;
  std::vector<int16_t> chunk(kChunk);
  for (size_t got; (got = reader->Read(chunk.data(), chunk.size())) > 0;)
    result.audio.samples.insert(result.audio.samples.end(), chunk.begin(), chunk.begin() + got);
  // Copied after the loop, because the clipped count and endedEarly are final only then.
  static_cast<AudioConversion&>(result.audio) = reader->Conversion();
  result.error = reader->Error();
  // An error partway drops the samples gathered so far.
  if (!result.error.empty()) result.audio.samples.clear();
  return result;
}

}  // namespace quelmora
