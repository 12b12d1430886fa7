// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "detect/voicing/voicing_autocorrelation.h"
#include "detect/voicing/voicing_classifier.h"
#include "detect/voicing/voicing_filters.h"
#include "detect/voicing/voicing_lpc.h"

namespace quelmora {
namespace {

TEST(VoicingWindowTest, HammingCoefficientsHaveTheirSinglePrecisionValues) {
  std::array<float, kVoicingWindowLength> window{};
  MakeHammingWindow(kVoicingWindowLength, window.data());
  // The ends are 0.54 - 0.46, rounded to float. With 400 points the crest falls between indices
  // 199 and 200, so both hold 0.54 + 0.46 cos(pi / 399), about 0.9999857, and no coefficient
  // reaches 1.
  EXPECT_EQ(window[0], 0.08000001311302185f);
  EXPECT_EQ(window[399], 0.08000001311302185f);
  EXPECT_EQ(window[199], 0.9999857544898987f);
  EXPECT_EQ(window[200], 0.9999857544898987f);
  for (int i = 0; i < kVoicingWindowLength; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GE(window[i], window[0]);
    EXPECT_LE(window[i], window[199]);
    // Symmetric only to rounding: the step itself is rounded to float.
    EXPECT_NEAR(window[i], window[kVoicingWindowLength - 1 - i], 1e-6);
  }
}

TEST(VoicingWindowTest, PreEmphasisRunsBackwardsInDoubleAndScalesTheFirstSample) {
  // 1 - 0.98f in double is 0.019999980926513672; 0.98f * 100 in double is 98.00000190734863.
  std::array<float, 3> samples{100.0f, 100.0f, 100.0f};
  // Each sample loses 0.98 times its predecessor, which must still hold its original value. Going
  // backwards, 100 - 98 gives 2 throughout, less the rounding; going forwards, the second sample
  // would see the new 2 and become 98.04.
  PreEmphasize(samples.data(), kPreEmphasisCoefficient, 3);
  for (float s : samples)
    EXPECT_EQ(s, 1.9999980926513672f);
}

TEST(VoicingWindowTest, ApplyWindowMultipliesInPlace) {
  std::array<float, 3> samples{2.0f, -3.0f, 0.5f};
  const std::array<float, 3> window{0.25f, 1.5f, 0.0f};
  // The factors and products are exact in binary, so plain equality is enough: -3 * 1.5 is exactly
  // -4.5.
  ApplyWindow(samples.data(), window.data(), 3);
  EXPECT_EQ(samples, (std::array<float, 3>{0.5f, -4.5f, 0.0f}));
}

TEST(VoicingAutocorrelationTest, SumsEachLagUnnormalisedAndGivesZeroPastTheInput) {
  const std::array<float, 3> samples{1.0f, 2.0f, 3.0f};
  for (const VoicingKernels& kernels : SupportedVoicingKernels()) {
    SCOPED_TRACE(kernels.name);
    std::array<float, 4> out{-1.0f, -1.0f, -1.0f, -1.0f};
    // Lag 0 is 1 + 4 + 9 = 14, lag 1 is 1 * 2 + 2 * 3 = 8 and lag 2 is 1 * 3 = 3. Lag 3 has no
    // pair, yet its -1 must be overwritten with 0.
    kernels.autocorrelate(samples.data(), out.data(), 4, 3);
    EXPECT_EQ(out, (std::array<float, 4>{14.0f, 8.0f, 3.0f, 0.0f}));
  }
}

TEST(VoicingAutocorrelationTest, SumsInDoubleAndStoresOnce) {
  // 2^24 + 1 + 1 needs double: a float running sum would lose both ones.
  const std::array<float, 3> samples{4096.0f, 1.0f, 1.0f};
  for (const VoicingKernels& kernels : SupportedVoicingKernels()) {
    SCOPED_TRACE(kernels.name);
    std::array<float, 1> out{};
    kernels.autocorrelate(samples.data(), out.data(), 1, 3);
    // Floats are 2 apart from 16777216 on, so the final sum can be stored exactly although the
    // step before it, 16777217, cannot.
    EXPECT_EQ(out[0], 16777218.0f);
  }
}

struct LevinsonCase {
  const char* name;
  std::array<float, kPredictorSize> autocorrelation;
  std::array<float, kPredictorSize> predictor;
};

TEST(VoicingLevinsonTest, MatchesHandCheckedRecursions) {
  // Lags left out of a row are zero. The first case is thus 4, 2, 1, 0.5 and thirteen zeros, not
  // an endless halving, which is why its later coefficients don't vanish. Silence expects 1
  // followed by sixteen zeros.
  const LevinsonCase cases[] = {
      {"first-order decay",
       {4, 2, 1, 0.5f},
       {1.0f, -0.5035668611526489f, 0.0019610354211181402f, -0.04242628067731857f,
        0.10554356127977371f, -0.042802710086107254f, 0.0021310674492269754f,
        -0.008049835450947285f, 0.010714381001889706f, -0.0037279617972671986f,
        0.0005346704856492579f, -0.0011326257372274995f, 0.0010613426566123962f,
        -0.00033662666101008654f, 9.174862498184666e-05f, -0.0001386080839438364f,
        8.844521653372794e-05f}},
      // The error is exactly zero from order 2 on: each later k is the accumulator itself.
      {"zero error",
       {1, 1, 1.5f, 1.75f, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
       {1.0f, -1.5354790687561035f, 0.6320598125457764f, -0.33175599575042725f, 0.4561218321323395f,
        -0.30444473028182983f, 0.14940506219863892f, -0.1373058259487152f, 0.11243151873350143f,
        -0.06508418917655945f, 0.04634995386004448f, -0.038245584815740585f, 0.025140412151813507f,
        -0.015924198552966118f, 0.011829346418380737f, -0.007528243120759726f,
        0.0024298513308167458f}},
      {"silence", {}, {1.0f}},
  };
  for (const auto& [name, autocorrelation, want] : cases) {
    SCOPED_TRACE(name);
    std::array<float, kPredictorSize> predictor{};
    // Stale values must not survive: an entry that the recursion skips would stay 7, which matters
    // most for silence, where the expected tail is zero.
    predictor.fill(7.0f);
    LevinsonDurbin(autocorrelation.data(), predictor.data());
    EXPECT_EQ(predictor, want);
  }
}

TEST(VoicingInverseFilterTest, SixteenTapsOldestFirstWithPredictorSixteenUnused) {
  std::array<float, kPredictorSize> predictor{};
  predictor[0] = 1.0f;   // meets samples[n - 15]
  predictor[15] = 0.5f;  // meets samples[n]
  predictor[16] = 1e6f;  // outside the filter
  std::vector<float> samples(kVoicingWindowLength, 0.0f);
  samples[0] = 2.0f;
  samples[100] = -4.0f;
  for (const VoicingKernels& kernels : SupportedVoicingKernels()) {
    SCOPED_TRACE(kernels.name);
    std::vector<float> residual(kVoicingWindowLength, 9.0f);
    // Samples before index 0 count as zeros, so the first fifteen outputs are defined as well.
    kernels.inverseFilter(predictor.data(), samples.data(), residual.data());
    std::vector<float> want(kVoicingWindowLength, 0.0f);
    // Each impulse appears twice: at its own index times predictor[15], and fifteen samples later
    // times predictor[0]. The 2 at index 0 gives 1 at 0 and 2 at 15; the -4 at index 100 gives -2
    // at 100 and -4 at 115. Using predictor[16] would add values in the millions.
    want[0] = 1.0f;
    want[15] = 2.0f;
    want[100] = -2.0f;
    want[115] = -4.0f;
    EXPECT_EQ(residual, want);
  }
}

// A later lag must be strictly larger to replace the peak: 0.5 at lag 80 doesn't displace 0.5 at
// lag 40. The search starts from -1, so when no value exceeds that, the result is -1 instead of a
// lag.
TEST(VoicingPeakTest, FirstLargestValueAtLags25To249) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, float>> values;
    int want;
  };
  const Case cases[] = {
      {"ties go to the smaller lag", {{40, 0.5f}, {80, 0.5f}, {60, 0.25f}}, 40},
      {"lags below 25 are never chosen", {{0, 9.0f}, {24, 5.0f}, {25, 0.1f}, {30, 0.2f}}, 30},
      {"lags from 250 on are never seen", {{249, 0.1f}, {250, 9.0f}, {299, 9.0f}}, 249},
      {"all zero gives the first lag", {}, 25},
      {"-1 is never a peak", {{25, -1.0f}, {26, -1.0f}}, -1},
  };
  for (const auto& [name, values, want] : cases) {
    SCOPED_TRACE(name);
    // Longer than the search so a stray read past lag 249 would see the large values.
    std::vector<float> autocorrelation(300, 0.0f);
    // Lowers lags 0 to 249, since a zero among them would win over -1. Entries from 250 on stay
    // zero, so a search running too far would return a lag there and fail the case.
    if (want == -1) std::fill(autocorrelation.begin(), autocorrelation.begin() + 250, -2.0f);
    // Runs after the fill, which would otherwise wipe out the values at lags 25 and 26.
    for (auto [lag, value] : values)
      autocorrelation[lag] = value;
    EXPECT_EQ(FindPeakLag(autocorrelation.data()), want);
  }
}

}  // namespace
}  // namespace quelmora
