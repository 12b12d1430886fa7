// SPDX-License-Identifier: GPL-3.0-or-later
// The transform's SSE2 kernel, the x86-64 baseline: one complex value a register. The
// butterflies and the split passes are fft_lanes.inc, the same as the AVX kernel's.
#include <cstdint>

#include "cpu/x86/lanes_sse2.h"
#include "denoise/x86/fft_x86.h"

#define QUELMORA_KERNEL QUELMORA_SSE2

namespace quelmora {

namespace {

using namespace lanes_sse2;

#include "denoise/x86/fft_lanes.inc"

}  // namespace

void ComplexFftSse2(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                    const FftStages& stages) {
  for (uint32_t index = 0; index < swapCount; ++index) {
    const FftSwap& s = swaps[index];
    const Complexes a = Load(data + s.i);
    Store(data + s.i, Load(data + s.j));
    Store(data + s.j, a);
  }
  const uint32_t length = n;
  const FftTwiddle* stage = stages.twiddles;
  for (uint32_t span = 2; length > span; span *= 2) {
    for (uint32_t block = 1; block <= length; block += 2 * span) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        Complexes l = Load(lo + 2 * m);
        Complexes h = Load(hi + 2 * m);
        Butterflies(l, h, TwiddleReals(stage + m), TwiddleImags(stage + m));
        Store(hi + 2 * m, h);
        Store(lo + 2 * m, l);
      }
    }
    stage += span / 2;
  }
}

uint32_t SplitPassesSse2(double* data, uint32_t n, float c, const FftTwiddle* split, uint32_t k) {
  return SplitPassesLanes(data, n, c, split, k);
}

const FftKernels kFftKernelsSse2 = {ComplexFftSse2, SplitPassesSse2};

}  // namespace quelmora
