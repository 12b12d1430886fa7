// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quelmora {

// What reading a recording did to it on the way to 16 kHz, mono, signed 16-bit.
struct AudioConversion {
  int sourceRate = 0;
  int sourceChannels = 0;
  bool converted = false;  // anything but 16 kHz mono 16-bit went through the conversion
  bool resampled = false;
  int64_t clippedSamples = 0;  // converted samples that fell outside the 16-bit range
  int64_t headerFrames = -1;   // the length the file announces; -1 when it does not say
  int64_t framesRead = 0;      // frames of the file actually read
  bool endedEarly = false;     // shorter than announced, or cut by a read error
};

// Reads any file libsndfile knows, a chunk at a time, as the detection loop takes it: 16 kHz,
// mono, signed 16-bit. A file of which nothing can be read is an error; one that ends before its
// announced length, or on a read error, gives what was read and is marked (endedEarly, known
// once the reader has ended). 16 kHz mono 16-bit PCM is taken sample for sample; anything else is
// averaged to mono, resampled to 16 kHz (skipped when already at 16 kHz) and rounded to 16 bits
// with clipping. Memory does not grow with the file's length.
class AudioFileReader {
 public:
  // Null, with `error` set (one line, in Spanish), when the file cannot be read as audio. With
  // `raw` the file is headerless 16 kHz mono signed 16-bit little-endian PCM; builds without
  // libsndfile read only that form.
  static std::unique_ptr<AudioFileReader> Open(const std::string& path, std::string& error,
                                               bool raw = false);
  ~AudioFileReader();
  AudioFileReader(const AudioFileReader&) = delete;
  AudioFileReader& operator=(const AudioFileReader&) = delete;

  // Fills up to `count` samples; fewer only at the end of the recording or on an error.
  size_t Read(int16_t* samples, size_t count);
  // Empty unless reading failed (one line, in Spanish).
  const std::string& Error() const { return error_; }
  // The clipped count grows as the file is read.
  const AudioConversion& Conversion() const { return conversion_; }

 private:
  struct Parts;
  explicit AudioFileReader(std::unique_ptr<Parts> parts);
  bool Refill();
  bool RefillDirect();
  bool RefillConverted();
  bool Fail(const std::string& message);
  void End();

  std::unique_ptr<Parts> parts_;
  AudioConversion conversion_;
  std::vector<int16_t> pending_;  // converted samples not yet handed out
  size_t pendingNext_ = 0;
  bool ended_ = false;
  std::string error_;
};

// A whole recording in memory, for tests and short clips.
struct DecodedAudio : AudioConversion {
  std::vector<int16_t> samples;
};

struct DecodeResult {
  DecodedAudio audio;
  std::string error;  // empty on success; one line, in Spanish
};

// Reads the whole file with AudioFileReader.
DecodeResult DecodeAudioFile(const std::string& path, bool raw = false);

// The warning for standard error that says how much of a file that ended early was read.
std::string EarlyEndNotice(const std::string& path, const AudioConversion& audio);

// The notice for standard error that says what the conversion did.
std::string ConversionNotice(const std::string& path, const AudioConversion& audio);

}  // namespace quelmora
