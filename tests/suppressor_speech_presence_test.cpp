// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/speech_presence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "denoise/signal_sizes.h"
#include "denoise/suppressor.h"

namespace quelmora {
namespace {

// Checks the library's speech-absence and raw-gain steps against a reference written out in full
// and against values worked by hand. EstimateSpeechAbsence reads priorSnrAvg and fills
// absenceProb; ComputeGain then turns that, with priorSnr and postSnr, into rawGain and saves gain
// in gainPrev. The tests therefore either call the two in that order or set absenceProb
// themselves. Bins run from 1 to kM, and element 0 is not part of the calculation. The fixture
// sets up new params and state for each test.
constexpr size_t kM = kFftSize / 2;

class SpeechPresenceTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpSuppressor(params, state); }
  SuppressorParams params{};
  SuppressorState state{};
};

// The presence and gain steps as first written, every logarithm and exponential evaluated;
// the library skips them where a zero term fixes the result, and must give the same bits.
void PlainSpeechAbsenceAndGain(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double low = params.snrRampLow;
  const double high = params.snrRampHigh;
  const double epsilon = params.epsilon;
  // The ramp is not clamped: x equal to high takes the logarithm and, because epsilon is added,
  // gives slightly more than 1, while any larger x gives exactly 1.
  const auto ramp = [&](double x) {
    if (x < low) return 0.0;
    if (x > high) return 1.0;
    return std::log((x + epsilon) / low) / std::log(high / low);
  };
  double total = 0.0;
  for (int32_t l = 1; l <= m; ++l)
    total += state.priorSnrAvg[size_t(l)];
  const float fm = static_cast<float>(total / m);
  double peak = fm;
  if (!(peak > low)) peak = low;
  if (peak > high) peak = high;
  // Between the two bounds the frame mean is its own peak, so fm / peak is 1 and the term is
  // ln(100.1)/ln(100), about 1.0002, whatever the mean. A mean of 3.0 has its peak held at 1.0 and
  // takes the exact 1.0 branch.
  double tf = fm < peak * low    ? 0.0
              : fm > peak * high ? 1.0
                                 : std::log((fm / peak + epsilon) / low) / std::log(high / low);
  // Needed because the peak never goes below low: a mean of 0.005 is half of that peak, and the
  // logarithm above would give a positive term.
  if (fm < low) tf = 0.0;
  for (int32_t l = 1; l <= m; ++l) {
    double sum = 0.0;
    int32_t count = 0;
    // The five-bin neighbourhood is cut at both ends and divided by the bins really summed: 3 for
    // bin 1, 4 for bin 2.
    for (int32_t k = std::max(1, l - 2); k <= std::min(m, l + 2); ++k, ++count) {
      sum += state.priorSnrAvg[size_t(k)];
    }
    const float nm = static_cast<float>(sum / count);
    state.absenceProb[size_t(l)] =
        static_cast<float>(1.0 - tf * ramp(nm) * ramp(state.priorSnrAvg[size_t(l)]));
  }
  for (size_t l = 1; l <= size_t(m); ++l) {
    const double q = state.absenceProb[l];
    state.gainPrev[l] = state.gain[l];
    // The narrowing to float here and for d and v is part of the result; keeping these in double
    // would change the last bits that the test compares.
    const float a = static_cast<float>(1.0 - q);
    const double x = state.priorSnr[l] / (double(a) + epsilon);
    const float d = static_cast<float>(1.0 + x);
    const double r = x / d;
    float v = static_cast<float>(r * state.postSnr[l]);
    // A zero v must give zero gain, which the exponential alone would not do, since exp(0) is 1.
    const double w = v > 0.0f ? r : 0.0;
    // Holding v at 10 keeps the exponential at about 22026, so lambda stays finite however large
    // postSnr is.
    if (v > 10.0) v = 10.0f;
    // Epsilon keeps the divisor positive even when q dips to about -0.00065. With q at 1, a is 0,
    // so lambda and the gain are 0.
    const double lambda = (std::exp(double(v)) / d) * (a / (q + epsilon));
    state.rawGain[l] = static_cast<float>(w * (lambda / (1.0 + lambda)));
  }
}

TEST_F(SpeechPresenceTest, IdenticalToThePlainStepsWithEveryTranscendental) {
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-12, 12);
  // Values drawn around the ramp bounds, exact bounds and zeros included.
  const auto draw = [&]() -> float {
    // Half of the draws are exact special values; the rest spread from zero up to 4096.
    switch (rng() % 6) {
      case 0:
        return 0.0f;
      case 1:
        return 0.01f;
      case 2:
        return 1.0f;
      default:
        return std::ldexp(unit(rng), exponent(rng));
    }
  };
  for (int trial = 0; trial < 400; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // One power of two from 1/1024 to 32 per trial moves the whole frame mean, so that different
    // branches of the frame term are reached. Every third trial leaves it out.
    const float scale = std::ldexp(1.0f, int(rng() % 16) - 10);
    for (size_t l = 1; l <= kM; ++l) {
      state.priorSnrAvg[l] = trial % 3 == 0 ? draw() : draw() * scale;
      state.priorSnr[l] = draw();
      state.postSnr[l] = draw();
      state.gain[l] = unit(rng);
    }
    // Copied before the library runs, so both versions start from the same input.
    SuppressorState plain = state;
    EstimateSpeechAbsence(params, state);
    ComputeGain(params, state);
    PlainSpeechAbsenceAndGain(params, plain);
    // Compares bits rather than values, so 0.0 and -0.0 would count as different. The 513 floats
    // include the unused element 0, which both copies share.
    ASSERT_EQ(std::memcmp(state.absenceProb.data(), plain.absenceProb.data(), 513 * 4), 0);
    ASSERT_EQ(std::memcmp(state.rawGain.data(), plain.rawGain.data(), 513 * 4), 0);
    ASSERT_EQ(state.gainPrev, plain.gainPrev);
  }
}

TEST_F(SpeechPresenceTest, RampAtAndAroundItsBounds) {
  const struct {
    std::string name;
    float x;
    double want;
    double tolerance;
  } cases[] = {
      {"just below 0.01", std::nextafter(0.01f, 0.0f), 0.0, 0.0},
      {"at 0.01: ln(1.1)/ln(100)", 0.01f, 0.0207, 5e-5},
      {"at 1.0: ln(100.1)/ln(100)", 1.0f, 1.0002, 5e-5},
      {"just above 1.0", std::nextafter(1.0f, 2.0f), 1.0, 0.0},
  };
  for (const auto& [name, x, want, tolerance] : cases) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(SnrRamp(x, params), want, tolerance);
  }
  // Guards the overshoot at the upper bound: clamping the ramp to 1 would break the negative
  // absence expected in the next test.
  EXPECT_GT(SnrRamp(1.0f, params), 1.0);
}

// With every priorSnrAvg equal to c, each bin's absence is 1 - frameTerm * ramp(c)^2.
TEST_F(SpeechPresenceTest, FrameTermAndTheSlightlyNegativeAbsence) {
  const double aboveOne = std::log(100.1) / std::log(100.0);
  const struct {
    std::string name;
    float average;
    double frameTerm;
  } cases[] = {
      {"frame mean below 0.01", 0.005f, 0.0}, {"frame mean at 0.01", 0.01f, aboveOne},
      {"frame mean 0.5", 0.5f, aboveOne},     {"frame mean 1.0", 1.0f, aboveOne},
      {"frame mean above 1", 3.0f, 1.0},
  };
  for (const auto& [name, average, frameTerm] : cases) {
    SCOPED_TRACE(name);
    for (size_t l = 1; l <= kM; ++l)
      state.priorSnrAvg[l] = average;
    EstimateSpeechAbsence(params, state);
    const double ramp = SnrRamp(average, params);
    for (size_t l = 1; l <= kM; ++l) {
      // The tolerance covers the rounding of absenceProb to float, whose steps near 1 are about
      // 1e-7.
      ASSERT_NEAR(state.absenceProb[l], 1.0 - frameTerm * ramp * ramp, 2e-7) << "bin " << l;
    }
  }
  // The three terms all slightly above one: absence dips to about -0.00065.
  for (size_t l = 1; l <= kM; ++l)
    state.priorSnrAvg[l] = 1.0f;
  EstimateSpeechAbsence(params, state);
  EXPECT_NEAR(state.absenceProb[100], -0.00065, 1e-5);
}

TEST_F(SpeechPresenceTest, NeighbourhoodTermUsesFewerBinsAtTheEnds) {
  // Only bin 1 is high: bins 1..3 see it in their neighbourhood, bin 4 does not.
  for (size_t l = 1; l <= kM; ++l)
    state.priorSnrAvg[l] = 0.0f;
  state.priorSnrAvg[1] = 300.0f;  // frame mean 300/256 > 1: frame term 1
  // Above 1.0, so the local term of these bins is exactly 1. Left at zero, it would force their
  // absence to 1 whatever the neighbourhood held.
  for (size_t l = 2; l <= 3; ++l)
    state.priorSnrAvg[l] = 2.0f;
  EstimateSpeechAbsence(params, state);
  EXPECT_EQ(state.absenceProb[1], 0.0f);  // local 1, neighbourhood (304/3) above 1
  EXPECT_EQ(state.absenceProb[2], 0.0f);  // neighbourhood 304/4
  EXPECT_EQ(state.absenceProb[3], 0.0f);  // neighbourhood 304/5
  EXPECT_EQ(state.absenceProb[4], 1.0f);  // local term 0
}

// An absence of 1 makes the raw gain 0, yet the gain that is applied ends at 0.01 and not at zero.
TEST_F(SpeechPresenceTest, FirstFrameHasAbsenceOneAndZeroRawGain) {
  std::vector<int16_t> input(512, 0);
  for (size_t i = 0; i < 400; ++i)
    input[i] = static_cast<int16_t>((i * 7919) % 20000 - 10000);
  std::vector<int16_t> output(160);
  AdvanceFrameNumber(state);
  SuppressFrame(state, params, input.data(), output.data());
  for (size_t l = 1; l <= kM; ++l) {
    ASSERT_EQ(state.absenceProb[l], 1.0f) << "bin " << l;
    ASSERT_EQ(state.rawGain[l], 0.0f) << "bin " << l;
    ASSERT_EQ(state.gain[l], 0.01f) << "bin " << l;
  }
}

TEST_F(SpeechPresenceTest, ZeroPostSnrGivesZeroGainAndTheExponentStopsAtTen) {
  for (size_t l = 1; l <= kM; ++l) {
    state.priorSnr[l] = 4.0f;
    state.absenceProb[l] = 0.25f;
    state.gain[l] = 0.3f;
  }
  state.postSnr[1] = 0.0f;
  state.postSnr[2] = 1.0e30f;
  state.postSnr[3] = 1.0e6f;
  ComputeGain(params, state);
  EXPECT_EQ(state.rawGain[1], 0.0f);
  EXPECT_EQ(state.gainPrev[1], 0.3f);
  const float presence = 0.75f;
  // Uses 0.001f widened to double, as params.epsilon is; the literal 0.001 differs in its low
  // digits and could upset the exact comparison. Here x is about 5.33, the ratio x / d about 0.842
  // and the likelihood about 10404, so the gain is just under 0.842.
  const double x = 4.0 / (double(presence) + double(0.001f));
  const float d = static_cast<float>(1.0 + x);
  const double wiener = x / double(d);
  const double likelihood = std::exp(10.0) / d * (double(presence) / (0.25 + double(0.001f)));
  const float want = static_cast<float>(wiener * likelihood / (1.0 + likelihood));
  EXPECT_EQ(state.rawGain[2], want);
  EXPECT_EQ(state.rawGain[3], want);
  EXPECT_LT(want, 1.0f);
}

}  // namespace
}  // namespace quelmora
