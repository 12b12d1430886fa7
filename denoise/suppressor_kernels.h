// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "cpu/isa.h"
#include "denoise/signal_sizes.h"

namespace quelmora {

struct SuppressorParams;
struct SuppressorState;

// The suppressor's per-bin loops, one table of functions per instruction set; every table
// gives the plain loops' bits. The wide ones work lane by lane in the plain loop's order:
// sums across bins stay sequential and the logarithms and exponentials stay scalar calls.

// The two float sums the power update carries across bins, in bin order.
struct PowerSums {
  float slowSum;
  float change;
};

// Bins a wide power update adds to the spectral change at a time.
inline constexpr int32_t kChangeBlock = 32;
// The spectral analysis' wide loops need whole vectors: fftSize a multiple of this, and
// windowLength of kWideWindowMultiple.
inline constexpr int32_t kWideFftMultiple = 2 * kChangeBlock;
inline constexpr int32_t kWideWindowMultiple = 16;

struct SpectralKernels {
  // spectrum[1..n]: the windowed input, then zeros.
  void (*windowInput)(const int16_t* input, const float* window, double* spectrum, int32_t length,
                      int32_t n);
  // periodogram[1..m] from the packed spectrum's pairs.
  void (*periodogram)(const double* spectrum, float* periodogram, int32_t m);
  // The slow, averaged and fast powers of bins 1..m.
  PowerSums (*updatePowers)(const float* smoothed, const float* factor, float* slow,
                            float* averaged, float* fast, int32_t m);
  // Bins 1..m-1: a bin whose speech run is just starting takes back the older noise estimate.
  void (*restoreNoise)(const int32_t* speechRun, const float* older, float* noise, int32_t m);
  void (*estimateSnr)(const SuppressorParams& params, SuppressorState& state);
};

struct BinSmoothingKernels {
  // destination[from..to], each the mean of source[j-reach..j+reach]; any range.
  void (*smoothedMeans)(const float* source, float* destination, int32_t from, int32_t to,
                        int32_t reach);
};

// Under the spectral loops' size rule.
struct NoiseTrackingKernels {
  // The per-bin low-SNR runs only.
  void (*updateLowSnrRuns)(const SuppressorParams& params, SuppressorState& state);
  void (*updateNoiseEstimate)(const SuppressorParams& params, SuppressorState& state);
};

// The presence and gain loops' wide kernels are written for kFftSize / 2 bins from index 1.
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

// The wide absence loop's two halves around the scalar pass that takes the ramps'
// logarithms: first the ramps' ends, the neighbourhoods and which bins fall inside each ramp;
// then, with the frame term (not zero: a zero term needs no per-bin work), the absences.
// Index i of each array holds bin i + 1.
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

struct PresenceKernels {
  // Both null in the plain table, whose loop takes its logarithms bin by bin as it goes.
  void (*prepareAbsence)(double low, double high, const float* average, AbsenceScratch& scratch);
  void (*finishAbsence)(double frameTerm, const AbsenceScratch& scratch, float* absence);
  // Bins 1..m.
  void (*computeGain)(int32_t m, double epsilon, const float* absence, const float* priorSnr,
                      const float* postSnr, float* gain, float* gainPrev, float* rawGain);
};

// OverlapAdd's wide kernels take sixteen samples at a time: the hop must be a multiple of that.
inline constexpr int kOverlapBlock = 16;

struct SynthesisKernels {
  // n = fftSize slots; the wide kernels take kFftSize only.
  void (*applyGain)(int32_t n, const float* gain, double* synthesis, float* clean,
                    bool removeNoise);
  void (*overlapAdd)(int32_t n, const double* synthesis, int16_t* overlap, int16_t* output,
                     int32_t hop);
};

struct SuppressorKernels {
  Isa isa;
  SpectralKernels spectral;
  BinSmoothingKernels smoothing;
  NoiseTrackingKernels noiseTracking;
  PresenceKernels presence;
  SynthesisKernels synthesis;
};

// The plain loops, the reference every other table is proven against.
const SpectralKernels& PlainSpectralKernels();
const BinSmoothingKernels& PlainBinSmoothingKernels();
const NoiseTrackingKernels& PlainNoiseTrackingKernels();
const PresenceKernels& PlainPresenceKernels();
const SynthesisKernels& PlainSynthesisKernels();

// The kernels of isa (or of the widest set below it that has them) whose vectors params'
// sizes fill: each group whose sizes do not fit takes the plain loops instead.
SuppressorKernels PickSuppressorKernels(Isa isa, const SuppressorParams& params);
// The smoothing loop of isa, as PickSuppressorKernels finds it: it takes any size.
const BinSmoothingKernels& BinSmoothingKernelsFor(Isa isa);

// Every set this processor offers that has suppressor kernels, kPlain first.
std::vector<Isa> SuppressorIsas();
// The widest of them.
Isa BestSuppressorIsa();

// Makes the state run isa's kernels from its next call on (as PickSuppressorKernels picks
// them for params' sizes); InitSuppressorState picks BestSuppressorIsa().
void UseSuppressorKernels(Isa isa, const SuppressorParams& params, SuppressorState& state);

}  // namespace quelmora
