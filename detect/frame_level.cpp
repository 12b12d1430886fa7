// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/frame_level.h"

#include <cmath>

#include "cpu/kernel_table.h"
#include "detect/frame_source.h"

#if defined(QUELMORA_X86_KERNELS)
#include "detect/x86/frame_level_x86.h"
#endif

namespace quelmora {
namespace {

// Turns one cleaned frame into a smoothed logarithmic level: the frame's mean is removed in place,
// the energy of what remains is summed, and its logarithm is added to a decayed share of the
// previous level. The integer loops sit behind a kernel table chosen by instruction set, while the
// floating-point steps are shared, so the choice affects speed and not the result. The caller
// carries the level from one frame to the next.
constexpr float kFrameMeanFactor = 1.0f / kFrameLength;
static_assert(kFrameMeanFactor == 0.00625f);
// A constant log term settles at ten times its value: a steady 3 approaches 30.
constexpr float kLevelDecay = 0.9f;

int64_t SumOf(const int16_t* samples, size_t count) {
  int64_t sum = 0;
  for (size_t i = 0; i < count; ++i)
    sum += samples[i];
  return sum;
}

int64_t FrameEnergy(const int16_t* frame) {
  // Full-scale samples reach 160 * 32768 * 32768, about 1.7e11, which does not fit in 32 bits.
  int64_t energy = 0;
  for (int i = 0; i < kFrameLength; ++i)
    energy += int64_t{frame[i]} * frame[i];
  return energy;
}

// The low 16 bits of a difference depend only on the low 16 bits of its terms.
void SubtractWrapped(int16_t* samples, size_t count, int32_t value) {
  // Results wrap and do not saturate: -32768 minus 1 becomes 32767.
  const int16_t low = Wrap16(value);
  for (size_t i = 0; i < count; ++i)
    samples[i] = Wrap16(int32_t{samples[i]} - low);
}

constexpr FrameLevelKernels kPlainKernels = {Isa::kPlain, SumOf, FrameEnergy, SubtractWrapped};

constexpr KernelTable<FrameLevelKernels> kTable = {
    &kPlainKernels,
#if defined(QUELMORA_X86_KERNELS)
    &kFrameLevelKernelsSse2,
#else
    nullptr,
#endif
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

const FrameLevelKernels& PlainFrameLevelKernels() {
  return kPlainKernels;
}

const FrameLevelKernels& PickFrameLevelKernels(Isa isa) {
  return PickKernels(kTable, isa);
}

std::vector<Isa> FrameLevelIsas() {
  return OfferedIsas(kTable);
}

Isa BestFrameLevelIsa() {
  return BestIsa(kTable);
}

int32_t TruncatedMean(int64_t sum, float factor) {
  // A sum of -250 with factor 0.00625 gives -1.5625 and so a mean of -1.
  const float product = static_cast<float>(double(sum) * double(factor));
  return static_cast<int32_t>(product);
}

void RemoveTruncatedMean(std::span<int16_t> samples, float factor,
                         const FrameLevelKernels& kernels) {
  const int32_t mean = TruncatedMean(kernels.sum(samples.data(), samples.size()), factor);
  kernels.subtractWrapped(samples.data(), samples.size(), mean);
}

float NextLevel(float previous, int16_t* cleanedFrame, const FrameLevelKernels& kernels) {
  RemoveTruncatedMean(std::span<int16_t>(cleanedFrame, kFrameLength), kFrameMeanFactor, kernels);
  const int64_t energy = kernels.energy(cleanedFrame);
  // The added 1 keeps a silent frame at log10(1) = 0, so the level just decays. An energy of
  // 160000 gives log10(1001), about 3, and a previous level of 10 then yields about 12.
  return static_cast<float>(std::log10(double(energy) * double(kFrameMeanFactor) + 1.0) +
                            double(kLevelDecay) * double(previous));
}

}  // namespace quelmora
