// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support/raw_clip.h"

#include <fstream>
#include <iterator>

namespace quelmora::test_support {

// Reads the whole file as bytes and joins them in pairs, low byte first; an odd last byte is
// dropped, so 5 bytes give 2 samples.
std::vector<int16_t> ReadRawClip(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<int16_t> samples(bytes.size() / 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Going through uint8_t keeps a low byte such as 0xF0 from being sign-extended over the high
    // one.
    samples[i] = static_cast<int16_t>(static_cast<uint16_t>(
        static_cast<uint8_t>(bytes[2 * i]) | (static_cast<uint8_t>(bytes[2 * i + 1]) << 8)));
  }
  return samples;
}

}  // namespace quelmora::test_support
