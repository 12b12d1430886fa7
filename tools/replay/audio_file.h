#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelmora {

// A recording as the detection loop takes it: 16 kHz, mono, signed 16-bit.
struct DecodedAudio {
  std::vector<int16_t> samples;
  int sourceRate = 0;
  int sourceChannels = 0;
  bool converted = false;  // anything but 16 kHz mono 16-bit went through the conversion
  bool resampled = false;
  int64_t clippedSamples = 0;  // converted samples that fell outside the 16-bit range
  int64_t headerFrames = -1;   // the length the file announces; -1 when it does not say
  int64_t framesRead = 0;      // frames of the file actually read
  bool endedEarly = false;     // shorter than announced, or cut by a read error
};

struct DecodeResult {
  DecodedAudio audio;
  std::string error;  // empty on success; one line, in Spanish
};

// Reads any file libsndfile knows. A file of which nothing can be read is an error; one that
// ends before its announced length, or on a read error, keeps what was read and is marked. 16 kHz
// mono 16-bit PCM is taken sample for sample; anything else is averaged to mono, resampled to 16
// kHz with libsamplerate's best sinc converter (skipped when already at 16 kHz) and rounded to 16
// bits with clipping.
DecodeResult DecodeAudioFile(const std::string& path);

// The warning for standard error that says how much of a file that ended early was read.
std::string EarlyEndNotice(const std::string& path, const DecodedAudio& audio);

// The notice for standard error that says what the conversion did.
std::string ConversionNotice(const std::string& path, const DecodedAudio& audio);

}  // namespace quelmora
