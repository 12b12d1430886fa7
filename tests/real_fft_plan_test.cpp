// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/real_fft_plan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "denoise/real_fft.h"

namespace quelmora {
namespace {

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The cached tables must give exactly the recurrence's outputs, in both directions, on
// sample-range integers and on arbitrary doubles (as the gained spectra of the suppressor are).
TEST(RealFftPlanTest, IdenticalToTheRecurrenceTransform) {
  std::mt19937_64 rng(2024);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (Isa kernel : FftIsas()) {
    // Up to 2048: past the largest size the wide kernels run in their own buffer, where a
    // few trials show the hand-over.
    for (uint32_t n = 2; n <= 2048; n *= 2) {
      SCOPED_TRACE("n=" + std::to_string(n) + " kernel " + std::string(IsaName(kernel)));
      const RealFftPlan plan(n, kernel);
      const int trials = n <= 1024 ? 200 : 20;
      for (int trial = 0; trial < trials; ++trial) {
        std::vector<double> data(n + 1);
        for (double& v : data) {
          v = trial % 2 ? double(sample(rng)) : std::ldexp(mantissa(rng), exponent(rng));
        }
        for (int32_t direction : {1, -1}) {
          std::vector<double> expected = data;
          std::vector<double> actual = data;
          RealFft(expected.data(), n, direction);
          plan.Transform(actual.data(), direction);
          ASSERT_TRUE(SameBits(expected, actual))
              << "trial " << trial << " direction " << direction;
        }
      }
    }
  }
}

// Signed zeros, and a single value among them: a kernel that drops an operation whose
// result looks exact (a product with a zero twiddle part, an addition of zero) turns the
// sign of some zero.
TEST(RealFftPlanTest, SignedZerosKeepTheRecurrenceTransformsBits) {
  std::mt19937_64 rng(7);
  std::bernoulli_distribution negative(0.5);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (Isa kernel : FftIsas()) {
    for (uint32_t n = 2; n <= 2048; n *= 2) {
      SCOPED_TRACE("n=" + std::to_string(n) + " kernel " + std::string(IsaName(kernel)));
      const RealFftPlan plan(n, kernel);
      std::uniform_int_distribution<uint32_t> position(1, n);
      for (int trial = 0; trial < 20; ++trial) {
        std::vector<double> data(n + 1);
        for (double& v : data)
          v = negative(rng) ? -0.0 : 0.0;
        if (trial % 2) data[position(rng)] = sample(rng);
        for (int32_t direction : {1, -1}) {
          std::vector<double> expected = data;
          std::vector<double> actual = data;
          RealFft(expected.data(), n, direction);
          plan.Transform(actual.data(), direction);
          ASSERT_TRUE(SameBits(expected, actual))
              << "trial " << trial << " direction " << direction;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quelmora
