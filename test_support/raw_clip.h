// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelmora::test_support {

// The samples of a raw signed 16-bit little-endian file; empty when it cannot be read.
std::vector<int16_t> ReadRawClip(const std::string& path);

}  // namespace quelmora::test_support
