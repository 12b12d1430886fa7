// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/synthesis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "denoise/signal_sizes.h"
#include "denoise/suppressor.h"

namespace quelmora {
namespace {

// Tests the last two steps of a frame: ApplyGain weights the spectrum by the per-bin gains, and
// OverlapAdd adds the inverse-transformed samples to a running buffer and hands out one hop of
// 160. Both work on synthesisSpectrum, which counts from 1, while overlapBuffer and the output
// count from 0. Most tests fill these arrays directly and call one step; the last one runs whole
// frames through SuppressFrame.
constexpr size_t kN = kFftSize;
constexpr size_t kM = kN / 2;

class SynthesisTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpSuppressor(params, state); }
  SuppressorParams params{};
  SuppressorState state{};
  // Parentheses make 160 zero samples; braces around 160 would make a single element.
  std::vector<int16_t> output = std::vector<int16_t>(160);
};

TEST_F(SynthesisTest, ContributionsTruncateTowardZeroAndWrapInSixteenBits) {
  // Sums outside the 16-bit range come back shifted by 65536: 30000 + 5000 = 35000 becomes -30536.
  const struct {
    std::string name;
    int16_t before;
    double time;  // inverse-transform value, n/2 times the sample
    int16_t want;
  } cases[] = {
      {"2.7 truncates to 2", 0, 2.7 * 256, 2},
      {"-2.7 truncates to -2", 0, -2.7 * 256, -2},
      {"30000 + 5000 wraps", 30000, 5000.0 * 256, -30536},
      {"-30000 - 5000 wraps", -30000, -5000.0 * 256, 30536},
      {"32767 + 1 wraps", 32767, 256.0, -32768},
  };
  size_t j = 0;
  for (const auto& [name, before, time, want] : cases) {
    state.overlapBuffer[j] = before;
    state.synthesisSpectrum[j + 1] = time;
    ++j;
  }
  // One call serves all the cases, as each has its own sample within the first hop.
  OverlapAdd(params, state, output.data());
  j = 0;
  for (const auto& [name, before, time, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(output[j++], want);
  }
}

// 2x/n as written, against the library's exact power-of-two scaling.
TEST_F(SynthesisTest, ScaledContributionsMatchTwoTimesValueOverN) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> value(-3.0e6, 3.0e6);
  for (int trial = 0; trial < 100; ++trial) {
    std::vector<int16_t> want(kN, 0);
    for (size_t j = 0; j < kN; ++j) {
      state.overlapBuffer[j] = 0;
      // Odd trials reach about 11700 after scaling, which fits in 16 bits; even trials stay below
      // 0.012 and must truncate to zero.
      const double x = trial % 2 ? value(rng) : value(rng) * 1e-6;
      state.synthesisSpectrum[j + 1] = x;
      // The cast to int32_t drops the fraction toward zero, and the two 16-bit casts then keep the
      // low bits.
      want[j] =
          static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(2.0 * x / double(kN))));
    }
    OverlapAdd(params, state, output.data());
    for (size_t k = 0; k < 160; ++k)
      ASSERT_EQ(output[k], want[k]) << k;
    // After the shift, what is left of this frame starts at its sample 160.
    for (size_t k = 0; k + 160 < kN; ++k)
      ASSERT_EQ(state.overlapBuffer[k], want[k + 160]) << k;
  }
}

TEST_F(SynthesisTest, BufferShiftsByTheHopAndItsTailIsZeroAfterACall) {
  for (size_t j = 0; j < kN; ++j) {
    state.overlapBuffer[j] = static_cast<int16_t>(j);
    state.synthesisSpectrum[j + 1] = 256.0;  // +1 everywhere
  }
  OverlapAdd(params, state, output.data());
  for (size_t k = 0; k < 160; ++k)
    ASSERT_EQ(output[k], int16_t(k + 1));
  for (size_t k = 0; k < kN - 160; ++k)
    ASSERT_EQ(state.overlapBuffer[k], int16_t(k + 161));
  // The next frame adds onto this tail, so old samples left here would be heard again.
  for (size_t k = kN - 160; k < kN; ++k)
    ASSERT_EQ(state.overlapBuffer[k], 0) << k;
}

// Both modes leave the same gained spectrum for the next frame's SNR.
TEST_F(SynthesisTest, BothModesRecordTheGainedSpectrum) {
  for (size_t l = 1; l <= kM; ++l)
    state.gain[l] = 0.01f * float(l % 100 + 1);
  // Values differ from element to element and turn negative from 334 on, so a wrong index or a
  // lost sign shows up.
  for (size_t j = 1; j <= kN; ++j)
    state.synthesisSpectrum[j] = 1000.0 / double(j) - 3.0;
  // Copied before either call, because mode 1 overwrites synthesisSpectrum.
  SuppressorState off = state;
  ApplyGain(params, state, 1);
  ApplyGain(params, off, 0);
  EXPECT_EQ(state.cleanSpectrum, off.cleanSpectrum);
  for (size_t j = 1; j <= kN; ++j) {
    ASSERT_EQ(off.synthesisSpectrum[j], 1000.0 / double(j) - 3.0);
    // Two neighbouring elements share one bin's gain: 1 and 2 use bin 1, 511 and 512 use bin 256.
    ASSERT_EQ(state.synthesisSpectrum[j],
              (1000.0 / double(j) - 3.0) * double(state.gain[(j + 1) / 2]));
  }
}

// Without noise removal a constant comes out times the window values that fall on each
// sample: 1.187 to 1.306 for a 400-sample window and a 160-sample hop, less truncation.
TEST_F(SynthesisTest, ConstantInputWithoutRemovalComesOutTimesTheOverlappedWindow) {
  // Small enough that the largest sum, about 13070, does not wrap.
  constexpr int16_t kValue = 10000;
  std::vector<int16_t> input(kN, 0);
  for (size_t i = 0; i < 400; ++i)
    input[i] = kValue;
  state.removeNoise = 0;
  // Three frames are needed because a 400-sample window reaches across three hops.
  for (int frame = 0; frame < 3; ++frame) {
    AdvanceFrameNumber(state);
    SuppressFrame(state, params, input.data(), output.data());
  }
  for (size_t k = 0; k < 160; ++k) {
    double overlap = double(state.window[k]) + double(state.window[k + 160]);
    // Only the first 80 samples still get a share from the oldest frame. At k = 0 the three window
    // values add up to about 1.246.
    if (k + 320 < 400) overlap += state.window[k + 320];
    ASSERT_GT(overlap, 1.186);
    ASSERT_LT(overlap, 1.307);
    EXPECT_LE(output[k], kValue * overlap + 0.01) << k;
    // Up to three contributions are each truncated by less than 1, hence the margin of 3 below and
    // almost none above.
    EXPECT_GE(output[k], kValue * overlap - 3.0) << k;
  }
}

}  // namespace
}  // namespace quelmora
