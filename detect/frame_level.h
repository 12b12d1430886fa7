// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cpu/isa.h"

namespace quelmora {

// The level's integer loops, one table per instruction set; integer sums are exact in any
// order, so every table gives the same results.
struct FrameLevelKernels {
  Isa isa;
  int64_t (*sum)(const int16_t* samples, size_t count);
  // The exact sum of squares of kFrameLength samples.
  int64_t (*energy)(const int16_t* frame);
  // Subtracts value from every sample, keeping the low 16 bits.
  void (*subtractWrapped)(int16_t* samples, size_t count, int32_t value);
};

// The plain loops, the reference.
const FrameLevelKernels& PlainFrameLevelKernels();
// The kernels of isa, or of the widest set below it that has them.
const FrameLevelKernels& PickFrameLevelKernels(Isa isa);
// Every set this processor offers that has frame-level kernels, kPlain first.
std::vector<Isa> FrameLevelIsas();
// The widest of them.
Isa BestFrameLevelIsa();

// Removes the cleaned frame's mean in place (the product stored as float, truncated) and
// returns log10(E * 0.00625 + 1) + 0.9 * previous, stored as float, where E is the exact sum
// of squares of the 160 results.
float NextLevel(float previous, int16_t* cleanedFrame,
                const FrameLevelKernels& kernels = PlainFrameLevelKernels());

// Sum times factor, the product stored as float, truncated toward zero.
int32_t TruncatedMean(int64_t sum, float factor);

// Subtracts TruncatedMean(sum of samples, factor) from every sample in place, keeping the low
// 16 bits.
void RemoveTruncatedMean(std::span<int16_t> samples, float factor,
                         const FrameLevelKernels& kernels = PlainFrameLevelKernels());

// Differences of 16-bit samples keep their low 16 bits.
inline int16_t Wrap16(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(value));
}

}  // namespace quelmora
