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
// Two bins either side of each: the five-bin neighbourhood.
inline constexpr int kNeighbourReach = 2;

// One bit per bin, bin l at bit l - 1: the bins a scalar pass visits.
struct BinSet {
  static constexpr int kWordBins = 64;
  static constexpr int kWords = kPresenceBins / kWordBins;
  uint64_t words[kWords];

  // Calls visit(l) for every bin in the set, in ascending order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (int w = 0; w < kWords; ++w) {
      for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1)
        visit(w * kWordBins + std::countr_zero(bits) + 1);
    }
  }
};
static_assert(kPresenceBins % BinSet::kWordBins == 0);

// The absence loop's two halves around the scalar pass that takes the ramps' logarithms: first
// the ramps' ends, the neighbourhoods and which bins fall inside each ramp; then, with the frame
// term (not zero: a zero term needs no per-bin work), the absences. Index i of each array holds
// bin i + 1.
struct AbsenceScratch {
  // average[1..m] as double with +0 on either side.
  double padded[kNeighbourReach + kPresenceBins + kNeighbourReach];
  double neighbourhood[kPresenceBins];
  // Each ramp's value where it needs no logarithm; the scalar pass fills in the others.
  double local[kPresenceBins];
  double near[kPresenceBins];
  BinSet localInRamp;
  BinSet nearInRamp;
};

// AVX2:
void PrepareSpeechAbsenceAvx2(double low, double high, const float* average,
                              AbsenceScratch& scratch);
void FinishSpeechAbsenceAvx2(double frameTerm, const AbsenceScratch& scratch, float* absence);
void ComputeGainAvx2(double epsilon, const float* absence, const float* priorSnr,
                     const float* postSnr, float* gain, float* gainPrev, float* rawGain);
// AVX-512F:
void PrepareSpeechAbsenceAvx512(double low, double high, const float* average,
                                AbsenceScratch& scratch);
void FinishSpeechAbsenceAvx512(double frameTerm, const AbsenceScratch& scratch, float* absence);
void ComputeGainAvx512(double epsilon, const float* absence, const float* priorSnr,
                       const float* postSnr, float* gain, float* gainPrev, float* rawGain);

}  // namespace quelmora
