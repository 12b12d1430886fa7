// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/spectral_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "denoise/signal_sizes.h"
#include "denoise/speech_presence.h"
#include "denoise/suppressor.h"

namespace quelmora {
namespace {

// Bins are numbered from 1, so kM is the top bin and the arrays below have one extra entry, with
// index 0 left out of the loops.
constexpr int32_t kN = kFftSize;
constexpr int32_t kM = kN / 2;

// Only the first 400 samples are drawn and the rest of the kN stay zero. The generator is taken by
// reference, so successive calls give different frames from one repeatable sequence.
std::vector<int16_t> WhiteNoise(std::mt19937& rng, int amplitude) {
  std::uniform_int_distribution<int> sample(-amplitude, amplitude);
  std::vector<int16_t> window(kN, 0);
  for (int32_t i = 0; i < 400; ++i)
    window[size_t(i)] = static_cast<int16_t>(sample(rng));
  return window;
}

// Mean of source bins first..last, summed in float as the smoothing does.
float FloatSumMean(const std::vector<float>& source, int32_t first, int32_t last) {
  float sum = 0.0f;
  for (int32_t k = first; k <= last; ++k)
    sum += source[size_t(k)];
  return sum / float(last - first + 1);
}

TEST(SmoothAcrossBinsTest, BandEdgesAndTapCountsAtFiveTwelve) {
  std::vector<float> source(kN + 1, 0.0f);
  // Squares make the width of the mean visible. On a straight ramp every symmetric window would
  // return its centre value, but here bins 33..37 average to 1227 while nine bins around 35 would
  // give about 1231.7. The sums are whole numbers below 2^24, so only the division rounds.
  for (int32_t k = 1; k <= kM; ++k)
    source[size_t(k)] = float(k * k);
  std::vector<float> smoothed(kN + 1, -1.0f);
  SmoothAcrossBins(source.data(), smoothed.data(), kN);
  const struct {
    int32_t bin, first, last;
  } cases[] = {
      {1, 1, 2},                      // first band: the bin and the next
      {2, 1, 4},                      // five-bin band, bin 0 does not exist
      {3, 1, 5},       {35, 33, 37},  // last five-bin mean
      {36, 32, 40},                   // first nine-bin mean
      {252, 248, 256}, {253, 249, 256}, {254, 250, 256},
      {255, 251, 256}, {256, 252, 256},  // five taps at the top
  };
  for (const auto& [bin, first, last] : cases) {
    SCOPED_TRACE("bin " + std::to_string(bin));
    EXPECT_EQ(smoothed[size_t(bin)], FloatSumMean(source, first, last));
  }
  // The -1 markers survive because the smoothing writes bins 1 to kM and nothing on either side.
  EXPECT_EQ(smoothed[0], -1.0f);
  EXPECT_EQ(smoothed[257], -1.0f);
}

// A double accumulator would keep the small bins next to a huge one; the float store after
// every addition drops them.
TEST(SmoothAcrossBinsTest, SumIsRoundedToFloatAfterEveryAddition) {
  std::vector<float> source(kN + 1, 1.0f);
  source[100] = 1.0e8f;
  std::vector<float> smoothed(kN + 1, 0.0f);
  SmoothAcrossBins(source.data(), smoothed.data(), kN);
  // Bins 96..99 (sum 4) come first; 4 + 1e8 is exact, then + 1 four times rounds away.
  EXPECT_EQ(smoothed[100], float((4.0f + 1.0e8f) / 9.0f));
  // Floats near 1e8 are 8 apart, so ones added singly vanish and the mean is 11111111. The double
  // sum 100000008 gives 11111112, so this input does tell the two ways of summing apart.
  EXPECT_NE(smoothed[100], float((8.0 + 1.0e8) / 9.0));
}

// The smoothing as first written: double sums stored to float after each addition, the mean
// divided in double. The vectorised float version must give the same bits.
void PlainSmoothAcrossBins(const float* source, float* destination, int32_t n) {
  // The float quotient lies slightly above 1/32000, so at n = 512 the three products are about
  // 1.6, 35.2 and just over 256, which truncate to edges 1, 35 and 256. For n up to 256 the first
  // edge is 0 and that band is empty.
  const double x = double(n) * double(1.0f / 32000.0f);
  const int32_t edges[] = {static_cast<int32_t>(x * 100.0), static_cast<int32_t>(x * 2200.0),
                           static_cast<int32_t>(x * 16000.0)};
  const int32_t below[] = {0, 2, 4};
  const int32_t above[] = {1, 2, 4};
  // The bin index lives outside the band loop, so each band resumes right after the previous edge
  // and no bin is computed twice.
  int32_t j = 1;
  for (int band = 0; band < 3; ++band) {
    for (; j <= edges[band]; ++j) {
      const int32_t first = std::max(1, j - below[band]);
      const int32_t last = std::min(n / 2, j + above[band]);
      destination[j] = 0.0f;
      for (int32_t k = first; k <= last; ++k) {
        // Double has enough extra bits that adding two floats in it and rounding back gives the
        // same result as one float addition. The same holds for the division below, which is why a
        // pure float kernel can be held to identical bits.
        destination[j] = static_cast<float>(double(destination[j]) + double(source[k]));
      }
      destination[j] = static_cast<float>(double(destination[j]) / double(last - first + 1));
    }
  }
}

TEST(SmoothAcrossBinsTest, IdenticalToThePlainDoubleRoundedSums) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> mantissa(0.0f, 1.0f);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int32_t n : {16, 64, 256, 512, 1024}) {
    for (int trial = 0; trial < 200; ++trial) {
      SCOPED_TRACE("n=" + std::to_string(n) + " trial " + std::to_string(trial));
      // Index 0 and the bins above n/2 get values too, so a window that strayed outside 1..n/2
      // would change a mean instead of adding zeros.
      std::vector<float> source(size_t(n) + 1);
      for (float& v : source)
        v = trial % 7 == 0 ? 0.0f : std::ldexp(mantissa(rng), exponent(rng));
      std::vector<float> plain(size_t(n) + 1, 0.0f);
      PlainSmoothAcrossBins(source.data(), plain.data(), n);
      for (Isa kernel : SuppressorIsas()) {
        std::vector<float> fast(size_t(n) + 1, 0.0f);
        SmoothAcrossBins(source.data(), fast.data(), n, BinSmoothingKernelsFor(kernel));
        // The whole buffer is compared, including the entries the smoothing must leave alone. Both
        // copies start at zero, so a write outside bins 1..n/2 fails as well.
        ASSERT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(float)), 0)
            << "kernel " << IsaName(kernel);
      }
    }
  }
}

class NoiseTrackingTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUpSuppressor(params, state); }

  // The frame number is advanced before the frame is processed, so the first call after set-up
  // runs as frame 1. The noise update depends on that number to tell start-up from normal running.
  void Frame(const std::vector<int16_t>& input) {
    AdvanceFrameNumber(state);
    SuppressFrame(state, params, input.data(), output.data());
  }
  // SuppressFrame up to, not including, UpdateNoiseEstimate.
  void FrameUpToNoiseUpdate(const std::vector<int16_t>& input) {
    // Stopping here lets a test copy the state and see exactly what the noise update will read,
    // since that update overwrites several of its own inputs. The steps must stay in this order,
    // as each uses results of earlier ones.
    AdvanceFrameNumber(state);
    AnalyzeSpectrum(input.data(), params, state);
    EstimateSnr(params, state);
    EstimateSpeechAbsence(params, state);
    ComputeGain(params, state);
    SmoothAcrossBins(state.rawGain.data(), state.gain.data(), params.fftSize);
    UpdateRunCounters(params, state);
  }

  SuppressorParams params{};
  SuppressorState state{};
  std::vector<int16_t> output = std::vector<int16_t>(160);
  std::mt19937 rng{5};
};

TEST_F(NoiseTrackingTest, StartUpNoiseIsTheMeanOfTheSeedAndFiveAveragedPowers) {
  // The 0.005 seed goes into the sum but not into the count: after five frames the expected value
  // is six terms divided by five.
  std::vector<double> sums(kM + 1, 0.005);
  for (int frame = 1; frame <= 5; ++frame) {
    Frame(WhiteNoise(rng, 1000));
    for (int32_t l = 1; l <= kM; ++l)
      sums[size_t(l)] += state.averagedPower[size_t(l)];
    for (int32_t l = 1; l <= kM; ++l) {
      ASSERT_EQ(state.slowPower[size_t(l)], state.noisePower[size_t(l)]);
      ASSERT_EQ(state.postSnrMean[size_t(l)], 10.0f);
      ASSERT_EQ(state.noiseRun[size_t(l)], frame);
      ASSERT_EQ(state.speechRun[size_t(l)], 2);
    }
    EXPECT_EQ(state.spectralChange, 0.0f);
    EXPECT_EQ(state.stationaryRun, frame);
  }
  for (int32_t l = 1; l <= kM; ++l) {
    EXPECT_NEAR(state.noisePower[size_t(l)], sums[size_t(l)] / 5, 1e-5 * sums[size_t(l)] / 5)
        << "bin " << l;
  }
}

TEST_F(NoiseTrackingTest, SixLowSnrFramesPutABinInNoiseModeWithTheFivePercentWeight) {
  for (int frame = 1; frame <= 5; ++frame)
    Frame(WhiteNoise(rng, 1000));
  FrameUpToNoiseUpdate(WhiteNoise(rng, 1000));
  ASSERT_EQ(state.frameNumber, 6);
  const SuppressorState before = state;
  UpdateNoiseEstimate(params, state);
  int noiseModeBins = 0;
  for (size_t l = 1; l <= kM; ++l) {
    // A bin enters noise mode by this route only when its run exceeds 5. The other bins are
    // skipped, so the count checked after the loop is needed to show that the loop tested more
    // than half of them.
    if (before.lowSnrRun[l] <= 5) continue;
    ++noiseModeBins;
    ASSERT_EQ(before.noiseRun[l], 5);
    EXPECT_EQ(state.noisePower[l],
              static_cast<float>(0.95 * before.noisePower[l] + 0.05 * before.averagedPower[l]));
    EXPECT_EQ(state.speechRun[l], 0);
    EXPECT_EQ(state.noiseRun[l], 6);
    EXPECT_EQ(state.averagingFactor[l], 0.7f);
    EXPECT_EQ(state.gainSmoothing[l], 0.4f);  // 0.1 squared is below 0.4
  }
  EXPECT_GT(noiseModeBins, kM / 2);
}

// Hand-set bins after start-up: which mode each takes and what it leaves behind.
class NoiseModeTest : public NoiseTrackingTest {
 protected:
  // Frame 20 is past start-up. Averaged power differs from noise power, and gain from the previous
  // gain, so any blending shows up in the result. Tests also call this again between cases to put
  // these values back.
  void SetUp() override {
    NoiseTrackingTest::SetUp();
    state.frameNumber = 20;
    for (size_t l = 1; l <= kM; ++l) {
      state.noisePower[l] = 100.0f;
      state.averagedPower[l] = 300.0f;
      state.postSnr[l] = 50.0f;
      state.postSnrMean[l] = 1.0f;
      state.gain[l] = 0.5f;
      state.gainPrev[l] = 0.25f;
      state.gainSmoothing[l] = 0.9f;
    }
  }
};

TEST_F(NoiseModeTest, StationaryRunAboveFifteenPutsEveryBinInNoiseMode) {
  for (const auto& [run, noiseMode] : {std::pair{15, false}, std::pair{16, true}}) {
    SCOPED_TRACE("stationaryRun " + std::to_string(run));
    SetUp();
    state.stationaryRun = run;
    UpdateNoiseEstimate(params, state);
    for (size_t l = 1; l <= kM; ++l) {
      ASSERT_EQ(state.speechRun[l], noiseMode ? 0 : 3) << "bin " << l;
      ASSERT_EQ(state.noiseRun[l], noiseMode ? 1 : 0) << "bin " << l;
    }
  }
}

TEST_F(NoiseModeTest, FirstNoiseFrameAfterSpeechRestartsTheMeanAndMovesOnePercent) {
  // A run of 6 is the smallest that selects noise mode, and a noiseRun of 0 marks the bin as
  // coming from speech. The noise then moves from 100 to 102, where the five percent weight would
  // give 110.
  state.lowSnrRun[7] = 6;
  state.noiseRun[7] = 0;
  UpdateNoiseEstimate(params, state);
  EXPECT_EQ(state.noisePower[7], static_cast<float>(0.99 * 100.0 + 0.01 * 300.0));
  // postSnrMean restarts at 1 before the bias test (50 - 1 >= 0.5) and its own update.
  EXPECT_EQ(state.noiseBias[7], 1.0f);
  EXPECT_EQ(state.postSnrMean[7], static_cast<float>(0.1 * 50.0 + 0.9 * 1.0));
  // This is the float 0.9f widened to double, not the double 0.9. The exact comparisons below need
  // the stored value; the gain comes to about 0.475.
  const double smoothing = 0.9f;
  EXPECT_EQ(state.gain[7], static_cast<float>((1.0 - smoothing) * 0.25 + smoothing * 0.5));
  EXPECT_EQ(state.gainSmoothing[7], static_cast<float>(smoothing * smoothing));
  EXPECT_EQ(state.noiseRun[7], 1);
}

TEST_F(NoiseModeTest, SpeechModeFreezesTheNoiseAndSetsTheBias) {
  UpdateNoiseEstimate(params, state);
  for (size_t l = 1; l <= kM; ++l) {
    SCOPED_TRACE("bin " + std::to_string(l));
    EXPECT_EQ(state.noisePower[l], 100.0f);
    EXPECT_EQ(state.noisePowerPrev[l], 100.0f);
    EXPECT_EQ(state.noiseBias[l], l <= 5 ? 10.0f : 1.0f);
    // With so large a mean, an ordinary posterior ratio cannot exceed margin plus mean in
    // UpdateRunCounters, so after speech the low-SNR run is in practice decided by the prior
    // ratio.
    EXPECT_EQ(state.postSnrMean[l], 1.0e9f);
    EXPECT_EQ(state.averagingFactor[l], 0.0f);
    EXPECT_EQ(state.gainSmoothing[l], 0.9f);
    EXPECT_EQ(state.gain[l], 0.5f);
  }
}

TEST_F(NoiseModeTest, GainSmoothingWeightDecaysThenStaysAtPointFour) {
  state.stationaryRun = 16;
  // The third square is about 0.43 and still stands. The next would be about 0.185, so the weight
  // becomes 0.4 and stays there, because 0.4 squared is below the limit too.
  const float expected[] = {0.81f, 0.6561f, static_cast<float>(0.6561 * 0.6561), 0.4f, 0.4f};
  // Squares are taken of the stored float each time.
  float previous = 0.9f;
  for (float want : expected) {
    UpdateNoiseEstimate(params, state);
    const double square = double(previous) * double(previous);
    EXPECT_EQ(state.gainSmoothing[9], square >= 0.4 ? static_cast<float>(square) : 0.4f);
    EXPECT_NEAR(state.gainSmoothing[9], want, 1e-6);
    previous = state.gainSmoothing[9];
  }
}

TEST_F(NoiseModeTest, GainIsNeverBelowTheFloorInAnyMode) {
  const struct {
    std::string mode;
    int32_t frameNumber, stationaryRun;
  } modes[] = {{"start-up", 3, 0}, {"speech", 20, 0}, {"noise", 20, 16}};
  for (const auto& [mode, frameNumber, stationaryRun] : modes) {
    SCOPED_TRACE(mode);
    SetUp();
    state.frameNumber = frameNumber;
    state.stationaryRun = stationaryRun;
    // Just below the floor, zero, and the float just above 0.01f (which is above 0.01).
    const float aboveFloor = std::nextafter(0.01f, 1.0f);
    for (size_t l = 1; l <= kM; ++l) {
      state.gain[l] = l % 3 == 0 ? 0.0f : l % 3 == 1 ? std::nextafter(0.01f, 0.0f) : aboveFloor;
      // Noise mode blends gain with gainPrev, so the bins meant to stay above the floor need both
      // values above it. In the others both lie below, and the blend must still be raised to
      // 0.01f.
      state.gainPrev[l] = l % 3 == 2 ? aboveFloor : 0.0f;
    }
    UpdateNoiseEstimate(params, state);
    for (size_t l = 1; l <= kM; ++l) {
      if (l % 3 == 2) {
        ASSERT_GE(state.gain[l], aboveFloor) << "bin " << l;
      } else {
        ASSERT_EQ(state.gain[l], 0.01f) << "bin " << l;
      }
    }
  }
}

TEST_F(NoiseModeTest, RollbackToTheOlderNoiseSkipsTheTopBin) {
  for (size_t l = 1; l <= kM; ++l) {
    state.speechRun[l] = 1;
    state.noisePowerPrev2[l] = 7.0f;
  }
  std::vector<int16_t> silence(kN, 0);
  // The analysis step alone performs the rollback: it puts noisePowerPrev2 back into bins 1 to kM
  // - 1, while the top bin keeps its 100.
  AnalyzeSpectrum(silence.data(), params, state);
  for (size_t l = 1; l < kM; ++l)
    ASSERT_EQ(state.noisePower[l], 7.0f) << "bin " << l;
  EXPECT_EQ(state.noisePower[kM], 100.0f);
}

TEST_F(NoiseModeTest, RunCountersAtTheirEqualityEdges) {
  // The neighbouring float pins the comparison down: a change must be strictly below 0.4f for the
  // run to grow from 3 to 4.
  const float justBelow = std::nextafter(0.4f, 0.0f);
  const struct {
    std::string name;
    float spectralChange;
    int32_t wantStationaryRun;
  } changes[] = {{"0.4 resets", 0.4f, 0}, {"just below 0.4 counts", justBelow, 4}};
  for (const auto& [name, change, want] : changes) {
    SCOPED_TRACE(name);
    state.stationaryRun = 3;
    state.spectralChange = change;
    UpdateRunCounters(params, state);
    EXPECT_EQ(state.stationaryRun, want);
  }

  const struct {
    std::string name;
    float priorSnr, postSnr;
    int32_t wantLowSnrRun;
  } bins[] = {
      {"prior equal to its limit resets", 0.5f, 1.0f, 0},
      {"prior below its limit counts", 0.49f, 1.0f, 4},
      {"post equal to margin + mean still counts", 0.1f, 2.5f, 4},
      {"post above margin + mean resets", 0.1f, std::nextafter(2.5f, 3.0f), 0},
  };
  for (const auto& [name, prior, post, want] : bins) {
    SCOPED_TRACE(name);
    state.lowSnrRun[10] = 3;  // bin 10: limit 0.5, margin 0.5
    state.priorSnr[10] = prior;
    state.postSnr[10] = post;
    // Margin 0.5 plus mean 2.0 is exactly 2.5 in float, so the third case really hits equality,
    // and the fourth is the very next float above it.
    state.postSnrMean[10] = 2.0f;
    UpdateRunCounters(params, state);
    EXPECT_EQ(state.lowSnrRun[10], want);
  }
}

TEST(SaturatingIncrementTest, StopsAtTheLargestInt32) {
  // The first call reaches the maximum and the second must leave it there. A plain increment would
  // be signed overflow, which is undefined behaviour.
  int32_t count = std::numeric_limits<int32_t>::max() - 1;
  SaturatingIncrement(count);
  SaturatingIncrement(count);
  EXPECT_EQ(count, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace quelmora
