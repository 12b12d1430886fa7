// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quelmora {

// Writes 16 kHz mono 16-bit PCM WAV. Returns an empty string, or the error in one Spanish line.
std::string SaveWav(const std::string& path, std::span<const int16_t> samples);

}  // namespace quelmora
