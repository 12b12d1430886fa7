#pragma once

#include <cstdint>
#include <vector>

namespace quelmora {

// RealFft of one fixed size with its twiddle factors and bit-reversal swaps worked out once:
// the tables hold exactly the values the sine recurrence produces, so every output is
// identical to the bit to RealFft's.
class RealFftPlan {
 public:
  RealFftPlan() = default;
  explicit RealFftPlan(uint32_t n);

  uint32_t size() const { return n_; }
  // Same contract as RealFft(data, size(), direction), with data[1..size()].
  void Transform(double* data, int32_t direction) const;

 private:
  struct Twiddle {
    double re;
    double im;
  };
  struct Swap {
    uint32_t i;
    uint32_t j;
  };

  void Complex(double* data, const std::vector<Twiddle>& stages) const;

  uint32_t n_ = 0;
  std::vector<Swap> swaps_;
  // Per butterfly stage (span 2, 4, ...), the span/2 twiddles in offset order, back to back.
  std::vector<Twiddle> forwardStages_;
  std::vector<Twiddle> inverseStages_;
  // Twiddle of split pass k at index k - 1.
  std::vector<Twiddle> forwardSplit_;
  std::vector<Twiddle> inverseSplit_;
};

}  // namespace quelmora
