// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "denoise/suppressor.h"

namespace quelmora {
namespace {

// Pins the values that params and state hold before the first frame, along with the shape of the
// Hann window and the limit of the frame counter. SetUpSuppressor fills both fixture objects
// before each test, and the tests of the starting values only read them. Per-bin arrays have 513
// elements and are used from element 1, so element 0 is left unchecked there. The window and
// counter tests need no fixture.
class SuppressorStateTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpSuppressor(params, state); }
  SuppressorParams params{};
  SuppressorState state{};
};

TEST_F(SuppressorStateTest, ParamsHaveTheirDefaultsAndTheCallersSizes) {
  SuppressorParams fresh{};
  InitSuppressorParams(fresh);
  EXPECT_EQ(fresh.priorSnrWeight, 0.9f);
  EXPECT_EQ(fresh.epsilon, 0.001f);
  EXPECT_EQ(fresh.snrRampLow, 0.01f);
  EXPECT_EQ(fresh.snrRampHigh, 1.0f);
  // InitSuppressorParams alone supplies no sizes; the fixture's params have theirs because they
  // went through SetUpSuppressor.
  EXPECT_EQ(fresh.fftSize, 0);
  EXPECT_EQ(fresh.windowLength, 0);
  EXPECT_EQ(fresh.hopSize, 0);
  EXPECT_EQ(params.fftSize, 512);
  EXPECT_EQ(params.windowLength, 400);
  EXPECT_EQ(params.hopSize, 160);
  EXPECT_EQ(state.frameNumber, 0);
}

// Every element 1..N holds the initial value, not only the M bins the steps use.
TEST_F(SuppressorStateTest, EveryArrayStartsAtItsValueFromElementOneToN) {
  // Each row points into the fixture's state, so the table reads the live arrays and not copies.
  const struct {
    std::string name;
    const std::vector<float>* values;
    float initial;
  } floats[] = {
      {"smoothedPower", &state.smoothedPower, 0.0f},
      {"slowPower", &state.slowPower, 0.0f},
      {"averagedPower", &state.averagedPower, 0.0f},
      {"fastPower", &state.fastPower, 0.0f},
      {"averagingFactor", &state.averagingFactor, 0.7f},
      {"gainSmoothing", &state.gainSmoothing, 0.1f},
      {"noisePower", &state.noisePower, 0.005f},
      {"noisePowerPrev", &state.noisePowerPrev, 0.005f},
      {"noisePowerPrev2", &state.noisePowerPrev2, 0.005f},
      {"rawGain", &state.rawGain, 0.0f},
      {"gain", &state.gain, 0.0f},
      {"gainPrev", &state.gainPrev, 0.0f},
      {"cleanSpectrum", &state.cleanSpectrum, 0.0f},
      {"noiseBias", &state.noiseBias, 3.0f},
      {"postSnr", &state.postSnr, 0.0f},
      {"postSnrMean", &state.postSnrMean, 1.0e9f},
      {"priorSnr", &state.priorSnr, 0.0f},
      {"priorSnrAvg", &state.priorSnrAvg, 0.0f},
      {"absenceProb", &state.absenceProb, 0.0f},
  };
  for (const auto& [name, values, initial] : floats) {
    SCOPED_TRACE(name);
    // An assertion, so that a short array ends the test before the loop reads past its end.
    ASSERT_EQ(values->size(), 513u);
    for (size_t i = 1; i <= 512; ++i)
      ASSERT_EQ((*values)[i], initial) << "element " << i;
  }
  // A table of its own because these counters are int32_t. Note that speechRun starts at 2, not 0.
  const struct {
    std::string name;
    const std::vector<int32_t>* values;
    int32_t initial;
  } counts[] = {
      {"speechRun", &state.speechRun, 2},
      {"noiseRun", &state.noiseRun, 0},
      {"lowSnrRun", &state.lowSnrRun, 0},
  };
  for (const auto& [name, values, initial] : counts) {
    SCOPED_TRACE(name);
    ASSERT_EQ(values->size(), 513u);
    for (size_t i = 1; i <= 512; ++i)
      ASSERT_EQ((*values)[i], initial) << "element " << i;
  }
  ASSERT_EQ(state.spectrum.size(), 513u);
  ASSERT_EQ(state.synthesisSpectrum.size(), 513u);
  for (size_t i = 1; i <= 512; ++i) {
    ASSERT_EQ(state.spectrum[i], 0.0);
    ASSERT_EQ(state.synthesisSpectrum[i], 0.0);
  }
  // Checked from element 0, unlike the per-bin arrays: OverlapAdd pairs overlapBuffer[j] with
  // synthesisSpectrum[j + 1].
  ASSERT_EQ(state.overlapBuffer.size(), 513u);
  for (int16_t v : state.overlapBuffer)
    ASSERT_EQ(v, 0);
  EXPECT_EQ(state.slowPowerSum, 0.0f);
  EXPECT_EQ(state.spectralChange, 0.0f);
  EXPECT_EQ(state.stationaryRun, 0);
  EXPECT_EQ(state.removeNoise, 0);
}

TEST_F(SuppressorStateTest, LowBandMarginsAndLimitsStopAtBinFiftyOne) {
  // Covers all 512 elements: 1 to 51 take the low-band values and 52 to 512 the others.
  for (size_t l = 1; l <= 512; ++l) {
    SCOPED_TRACE("bin " + std::to_string(l));
    EXPECT_EQ(state.postSnrMargin[l], l <= 51 ? 0.5f : 1.5f);
    EXPECT_EQ(state.priorSnrLimit[l], l <= 51 ? 0.5f : 1.0f);
  }
}

// With an even length no element falls on the exact centre, so 199 and 200 share the peak and it
// stays just below 1: 0.5 * (1 + cos(pi / 399)) is about 0.999985.
TEST(HannWindowTest, SymmetricWithZeroEndsAndItsPeakInTheMiddle) {
  const std::vector<float> window = MakeHannWindow(400);
  ASSERT_EQ(window.size(), 400u);
  EXPECT_EQ(window[0], 0.0f);
  EXPECT_EQ(window[399], 0.0f);
  EXPECT_EQ(window[199], window[200]);
  EXPECT_NEAR(window[199], 0.99998, 5e-6);
  for (size_t i = 0; i < 400; ++i) {
    EXPECT_LE(window[i], window[199]);
    // Mirrored elements may differ by float rounding, so only the two middle ones are compared
    // exactly.
    EXPECT_NEAR(window[i], window[399 - i], 1e-7) << "element " << i;
  }
}

TEST(FrameNumberTest, AdvanceSaturatesAtTheLargestCount) {
  SuppressorState state{};
  AdvanceFrameNumber(state);
  EXPECT_EQ(state.frameNumber, 1);
  // Starts one below the limit: the first call reaches it and the second must stay there. A plain
  // increment would overflow a signed integer, which is undefined behaviour.
  state.frameNumber = std::numeric_limits<int32_t>::max() - 1;
  AdvanceFrameNumber(state);
  EXPECT_EQ(state.frameNumber, std::numeric_limits<int32_t>::max());
  AdvanceFrameNumber(state);
  EXPECT_EQ(state.frameNumber, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace quelmora
