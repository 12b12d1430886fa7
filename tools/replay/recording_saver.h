// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quelmora {

// --save: a recording from the microphone kept as 16 kHz mono 16-bit audio in the container its
// name says (.wav, .flac or .ogg, in any case). The folder is checked before the recording
// begins, so that a session is never recorded only to be lost; the file appears only once it
// is complete on the disk.
class RecordingSaver {
 public:
  // The recording's file: null with `error` (one Spanish line) when `path`'s folder cannot be
  // written or has no room for `seconds` of recording at the WAV rate (32 kB/s).
  static std::unique_ptr<RecordingSaver> Prepare(const std::string& path, int32_t seconds,
                                                 std::string& error);
  virtual ~RecordingSaver() = default;
  // Writes the samples and puts the file in place. Empty, or the error in one Spanish line.
  virtual std::string Save(std::span<const int16_t> samples) = 0;
};

}  // namespace quelmora
