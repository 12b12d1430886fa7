// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>

#include "denoise/signal_sizes.h"

namespace quelmora {

// The presence and gain loops' wide kernels, written for kFftSize / 2 bins from index 1; call
// each only where the processor has its instruction set. The logarithms and exponentials stay
// scalar calls, made only for the bins where the plain loops make them.
inline constexpr int kPresenceBins = kFftSize / 2;

// What the absence loop needs besides the arrays: the ramp's bounds and divisor, and the frame
// term (not zero: a zero frame term needs no per-bin work).
struct AbsenceRamp {
  double low;
  double high;
  double epsilon;
  double scale;
  double frameTerm;
};

// AVX2:
void EstimateSpeechAbsenceAvx2(const AbsenceRamp& ramp, const float* average, float* absence);
void ComputeGainAvx2(double epsilon, const float* absence, const float* priorSnr,
                     const float* postSnr, float* gain, float* gainPrev, float* rawGain);
// AVX-512F:
void EstimateSpeechAbsenceAvx512(const AbsenceRamp& ramp, const float* average, float* absence);
void ComputeGainAvx512(double epsilon, const float* absence, const float* priorSnr,
                       const float* postSnr, float* gain, float* gainPrev, float* rawGain);

// One bit per bin, bin l at bit l - 1: the bins a scalar pass visits.
struct BinSet {
  uint64_t words[kPresenceBins / 64] = {};

  void Add(int firstBin, uint32_t laneBits) {
    const int bit = firstBin - 1;
    words[bit / 64] |= uint64_t{laneBits} << (bit % 64);
  }
  // Calls visit(l) for every bin in the set, in ascending order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (int w = 0; w < kPresenceBins / 64; ++w) {
      for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
        visit(w * 64 + std::countr_zero(bits) + 1);
    }
  }
};
static_assert(kPresenceBins % 64 == 0);

}  // namespace quelmora
