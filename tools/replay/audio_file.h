// SPDX-License-Identifier: GPL-3.0-or-later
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
};

struct DecodeResult {
  DecodedAudio audio;
  std::string error;  // empty on success; one line, in Spanish
};

// Reads any file libsndfile knows. 16 kHz mono 16-bit PCM is taken sample for sample;
// anything else is averaged to mono, resampled to 16 kHz with libsamplerate's best sinc
// converter (skipped when already at 16 kHz) and rounded to 16 bits with clipping.
DecodeResult DecodeAudioFile(const std::string& path);

// The notice for standard error that says what the conversion did.
std::string ConversionNotice(const std::string& path, const DecodedAudio& audio);

}  // namespace quelmora
