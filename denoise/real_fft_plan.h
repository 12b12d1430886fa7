// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/isa.h"
#include "denoise/real_fft_plan_kernels.h"

namespace quelmora {

// The sets this processor offers that have transform kernels (SSE2: one complex value a
// register, AVX: two, AVX-512: eight in a pair of planar registers), kPlain first; every
// kernel gives the same bits.
std::vector<Isa> FftIsas();
// The widest of them.
Isa BestFftIsa();

// RealFft of one fixed size with its twiddle factors and bit-reversal swaps worked out once:
// the tables hold exactly the values the sine recurrence produces, so every output is
// identical to the bit to RealFft's.
class RealFftPlan {
 public:
  RealFftPlan() : RealFftPlan(0, Isa::kPlain) {}
  // The kernels of isa, or of the widest set below it that has them, picked once here.
  explicit RealFftPlan(uint32_t n, Isa isa = BestFftIsa());

  uint32_t size() const { return n_; }
  // Same contract as RealFft(data, size(), direction), with data[1..size()].
  void Transform(double* data, int32_t direction) const;

 private:
  // One direction's twiddles, in the forms FftStages points into.
  struct Stages {
    std::vector<FftTwiddle> twiddles;
    std::vector<double> realTwice;
    std::vector<double> imagTwice;
    std::vector<double> real;
    std::vector<double> imag;

    FftStages View() const;
  };

  void Complex(double* data, const Stages& stages) const;

  uint32_t n_ = 0;
  const FftKernels* kernels_ = nullptr;
  std::vector<FftSwap> swaps_;
  Stages forward_;
  Stages inverse_;
  // Twiddle of split pass k at index k - 1.
  std::vector<FftTwiddle> forwardSplit_;
  std::vector<FftTwiddle> inverseSplit_;
};

}  // namespace quelmora
