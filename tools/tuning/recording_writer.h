// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quelmora {

// Writes a recording as 16 kHz mono 16-bit WAV so that the file at `path` is either the old one
// or the whole new one, never a part. Returns an empty string, or the error in one Spanish line.
std::string WriteRecordingFile(const std::string& path, std::span<const int16_t> samples);

}  // namespace quelmora
