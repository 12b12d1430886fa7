// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "denoise/real_fft_plan_kernels.h"

namespace quelmora {

// How the butterflies run; every kernel gives the same bits.
enum class FftKernel {
  kScalar,
  kSse2,    // one complex value per register (x86-64 baseline)
  kAvx,     // two complex values per register, chosen when the processor has AVX
  kAvx512,  // eight complex values per pair of registers, chosen when the processor has AVX-512
};

// Every kernel this build and this processor can run, the plain one first.
std::vector<FftKernel> SupportedFftKernels();
// The widest of them.
FftKernel BestFftKernel();

// RealFft of one fixed size with its twiddle factors and bit-reversal swaps worked out once:
// the tables hold exactly the values the sine recurrence produces, so every output is
// identical to the bit to RealFft's.
class RealFftPlan {
 public:
  RealFftPlan() = default;
  explicit RealFftPlan(uint32_t n, FftKernel kernel = BestFftKernel());

  uint32_t size() const { return n_; }
  FftKernel kernel() const { return kernel_; }
  // Same contract as RealFft(data, size(), direction), with data[1..size()].
  void Transform(double* data, int32_t direction) const;

 private:
  using Twiddle = FftTwiddle;
  struct Swap {
    uint32_t i;
    uint32_t j;
  };
  // Butterfly twiddles of one direction: per stage (span 2, 4, ...) the span/2 factors in
  // offset order, back to back; the same with each part written twice for AVX, and each part
  // in an array of its own for AVX-512.
  struct Stages {
    std::vector<Twiddle> twiddles;
    std::vector<double> realTwice;
    std::vector<double> imagTwice;
    std::vector<double> real;
    std::vector<double> imag;
  };

  void Complex(double* data, const Stages& stages) const;
  void ComplexScalar(double* data, const Stages& stages) const;
  void ComplexSse2(double* data, const Stages& stages) const;
  void ComplexAvx(double* data, const Stages& stages) const;
  static uint32_t SplitPassesAvx(double* data, uint32_t n, float c, const Twiddle* split,
                                 uint32_t k);

  uint32_t n_ = 0;
  FftKernel kernel_ = FftKernel::kScalar;
  std::vector<Swap> swaps_;
  Stages forward_;
  Stages inverse_;
  // Twiddle of split pass k at index k - 1.
  std::vector<Twiddle> forwardSplit_;
  std::vector<Twiddle> inverseSplit_;
};

}  // namespace quelmora
