// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/real_fft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quelmora {
namespace {

// Checks RealFft against spectra worked out by hand, against a direct DFT and against its own
// inverse. The transform works in place on slots 1 to n, so Slots shifts the input up by one and
// fills slot 0 with the sentinel. Forward results are compared in packed order, where two real
// values come first and cosine and sine sums follow in pairs. Forward and inverse together scale
// the data by n/2, which is why the round trips multiply by 2/n.
constexpr double kPi = 3.141592653589793;
// Sentinel in slot 0: neither direction may touch it.
constexpr double kSlotZero = -12345.5;

// For example {3, -5} becomes {-12345.5, 3, -5}.
std::vector<double> Slots(const std::vector<double>& values) {
  std::vector<double> data(values.size() + 1, kSlotZero);
  std::copy(values.begin(), values.end(), data.begin() + 1);
  return data;
}

// Packed spectrum (DC, Nyquist, re/im of 1..n/2-1) of a plain O(n^2) DFT with exponent +.
std::vector<long double> PackedDft(const std::vector<double>& f) {
  const size_t n = f.size();
  const long double twoPi = 2.0L * 3.141592653589793238462643383279503L;
  std::vector<long double> cosines(n);
  std::vector<long double> sines(n);
  for (size_t m = 0; m < n; ++m) {
    cosines[m] = std::cos(twoPi * static_cast<long double>(m) / static_cast<long double>(n));
    sines[m] = std::sin(twoPi * static_cast<long double>(m) / static_cast<long double>(n));
  }
  std::vector<long double> packed(n, 0.0L);
  for (size_t k = 0; k <= n / 2; ++k) {
    long double re = 0.0L;
    long double im = 0.0L;
    for (size_t j = 0; j < n; ++j) {
      // The tables hold one full turn, and the angle repeats every n steps, so the product is
      // reduced modulo n. With n = 16, j = 5 and k = 7 the product 35 reads entry 3.
      re += f[j] * cosines[(j * k) % n];
      im += f[j] * sines[(j * k) % n];
    }
    if (k == 0) {
      packed[0] = re;
    } else if (k == n / 2) {
      // At k = n/2 every sine is zero in exact arithmetic, as at k = 0, so both bins need one slot
      // each and n values hold the whole spectrum. For n = 2 and input {3, -5} this gives {-2, 8}.
      packed[1] = re;
    } else {
      packed[2 * k] = re;
      packed[2 * k + 1] = im;
    }
  }
  return packed;
}

struct EdgeCase {
  std::string name;
  std::vector<double> input;
  std::vector<double> expected;  // packed spectrum, slots 1..n
  double tolerance;
};

std::vector<double> Filled(size_t n, const std::function<double(size_t)>& f) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i)
    v[i] = f(i);
  return v;
}

TEST(RealFftTest, EdgeCasesOfThePackedLayout) {
  constexpr size_t n = 16;
  // At n = 4 the input {1, 2, 4, 8} has the sum 15, the alternating sum 1 - 2 + 4 - 8 = -5, and
  // for frequency 1 the pair 1 - 4 = -3 and 2 - 8 = -6. The sine case puts n/2 = 8 in index 3, the
  // sine half of frequency 1.
  std::vector<EdgeCase> cases = {
      {"n=2 gives sum and difference", {3.0, -5.0}, {-2.0, 8.0}, 0.0},
      // No split pass at n = 4; frequency 1 is (f0 - f2, f1 - f3).
      {"n=4", {1.0, 2.0, 4.0, 8.0}, {15.0, -5.0, -3.0, -6.0}, 1e-12},
      {"ones", Filled(n, [](size_t) { return 1.0; }),
       Filled(n, [](size_t i) { return i == 0 ? double(n) : 0.0; }), 1e-12},
      {"alternating signs", Filled(n, [](size_t i) { return i % 2 ? -1.0 : 1.0; }),
       Filled(n, [](size_t i) { return i == 1 ? double(n) : 0.0; }), 1e-12},
      {"impulse at f0", Filled(n, [](size_t i) { return i == 0 ? 1.0 : 0.0; }),
       Filled(n, [](size_t i) { return i % 2 == 0 || i == 1 ? 1.0 : 0.0; }), 1e-12},
      {"impulse at f1", Filled(n, [](size_t i) { return i == 1 ? 1.0 : 0.0; }),
       Filled(n,
              [](size_t i) {
                if (i == 0) return 1.0;
                // Index 1 is the Nyquist value, cos(pi) = -1. The general formula below would
                // treat it as the sine of frequency 0 and give 0.
                if (i == 1) return -1.0;
                // Indices 6 and 7, for instance, both give k = 3, the even one the cosine and the
                // odd one the sine.
                const size_t pair = i / 2;  // bins 2k and 2k+1 hold cos and sin of k
                const double k = double(pair);
                return i % 2 == 0 ? std::cos(2 * kPi * k / n) : std::sin(2 * kPi * k / n);
              }),
       1e-7},
      {"sine of frequency 1", Filled(n, [](size_t j) { return std::sin(2 * kPi * double(j) / n); }),
       Filled(n, [](size_t i) { return i == 3 ? n / 2.0 : 0.0; }), 1e-6},
  };
  for (const auto& [name, input, expected, tolerance] : cases) {
    SCOPED_TRACE(name);
    std::vector<double> data = Slots(input);
    RealFft(data.data(), uint32_t(input.size()), 1);
    EXPECT_EQ(data[0], kSlotZero);
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_NEAR(data[i + 1], expected[i], tolerance) << "slot " << i + 1;
    }
    // The inverse runs on the spectrum just computed, not on the expected one, so this part checks
    // the round trip.
    RealFft(data.data(), uint32_t(input.size()), -1);
    EXPECT_EQ(data[0], kSlotZero);
    for (size_t i = 0; i < input.size(); ++i) {
      EXPECT_NEAR(data[i + 1] * 2.0 / double(input.size()), input[i], 1e-6) << "slot " << i + 1;
    }
  }
}

TEST(RealFftTest, MatchesPlainDftOnSixteenBitInput) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (uint32_t n = 2; n <= 1024; n *= 2) {
    SCOPED_TRACE("n=" + std::to_string(n));
    for (int trial = 0; trial < 3; ++trial) {
      std::vector<double> input(n);
      for (double& v : input)
        v = sample(rng);
      const std::vector<long double> want = PackedDft(input);
      // The error is measured relative to the largest bin, because bins grow with n: 1024 samples
      // of 32767 already add up to over 33 million, so one absolute limit would not suit all
      // sizes.
      long double largest = 0.0L;
      for (long double v : want)
        largest = std::max(largest, std::fabs(v));
      std::vector<double> data = Slots(input);
      RealFft(data.data(), n, 1);
      long double worst = 0.0L;
      for (uint32_t i = 0; i < n; ++i) {
        worst = std::max(worst, std::fabs(data[i + 1] - want[i]));
      }
      EXPECT_LE(double(worst / largest), 1e-7);
    }
  }
}

TEST(RealFftTest, ForwardThenInverseReturnsTheInput) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (uint32_t n = 2; n <= 1024; n *= 2) {
    SCOPED_TRACE("n=" + std::to_string(n));
    std::vector<double> input(n);
    for (double& v : input)
      v = sample(rng);
    std::vector<double> data = Slots(input);
    RealFft(data.data(), n, 1);
    RealFft(data.data(), n, -1);
    EXPECT_EQ(data[0], kSlotZero);
    for (uint32_t i = 0; i < n; ++i) {
      // A deviation below 0.01 is far less than half a unit, so rounding would give back each
      // integer sample exactly.
      EXPECT_NEAR(2.0 * data[i + 1] / double(n), input[i], 0.01) << "slot " << i + 1;
    }
  }
}

}  // namespace
}  // namespace quelmora
