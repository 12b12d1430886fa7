// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

namespace quelmora {

// Removes the cleaned frame's mean in place (the product stored as float, truncated) and
// returns log10(E * 0.00625 + 1) + 0.9 * previous, stored as float, where E is the exact sum
// of squares of the 160 results.
float NextLevel(float previous, int16_t* cleanedFrame);

// Sum times factor, the product stored as float, truncated toward zero.
int32_t TruncatedMean(int64_t sum, float factor);

// Subtracts TruncatedMean(sum of samples, factor) from every sample in place, keeping the low
// 16 bits.
void RemoveTruncatedMean(std::span<int16_t> samples, float factor);

// Differences of 16-bit samples keep their low 16 bits.
inline int16_t Wrap16(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace quelmora
