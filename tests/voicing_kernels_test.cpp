// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "detect/voicing/voicing_autocorrelation.h"
#include "detect/voicing/voicing_classifier.h"
#include "detect/voicing/voicing_lpc.h"
#include "tests/eight_lane_kernels.h"

namespace quelmora {
namespace {

// Same bits, or both not-a-number (whose payload no step looks at).
bool SameValues(const float* a, const float* b, int count) {
  // Comparing bytes is stricter than ==: +0 and -0 count as different here. Two not-a-numbers are
  // let through first, because their payload bits may differ and would fail the memcmp.
  for (int i = 0; i < count; ++i) {
    if (std::isnan(a[i]) && std::isnan(b[i])) continue;
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return false;
  }
  return true;
}

// Windows of the kinds the loop sees, plus scales and values it should never produce.
class RandomWindows {
 public:
  explicit RandomWindows(unsigned seed) : random_(seed) {}

  // Draws one kind of signal for the whole window. The frequency and scale are drawn even for
  // kinds that don't use them, so moving those draws changes the later values for a given seed.
  void Fill(float* samples, int count) {
    const int kind = static_cast<int>(random_() % 6);
    std::uniform_real_distribution<float> sixteenBit(-32768.0f, 32767.0f);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    // Ranges from 0.002 to about 0.302 radians per sample.
    const double frequency = 0.002 + 0.3 * std::abs(unit(random_));
    // The exponent is uniform, so scales spread evenly over the decades from 1e-12 to 1e12; a draw
    // of 0.5 gives 1e6.
    const double scale = std::pow(10.0, 12.0 * unit(random_));
    for (int i = 0; i < count; ++i) {
      switch (kind) {
        case 0:
          samples[i] = std::round(sixteenBit(random_));
          break;
        case 1:
          samples[i] = sixteenBit(random_);
          break;
        case 2:
          samples[i] = static_cast<float>(20000.0 * std::sin(frequency * i) + unit(random_));
          break;
        case 3:
          samples[i] = static_cast<float>(scale * unit(random_));
          break;
        case 4:
          // About one sample in seven is nonzero, which gives sparse clicks between exact zeros.
          samples[i] = random_() % 7 == 0 ? sixteenBit(random_) : 0.0f;
          break;
        default:
          // The divisor, 1 to 3, is drawn again for each sample, so the square is ragged. At i = 4
          // the quotients are 4, 2 and 1, and only the last is odd and gives the high level.
          samples[i] = (i / (1 + static_cast<int>(random_() % 3))) % 2 ? 32767.0f : -32768.0f;
      }
    }
  }

  // Gives 0 to limit - 1. The limit must be above zero, as it is the divisor of the remainder.
  int Below(int limit) { return static_cast<int>(random_() % static_cast<unsigned>(limit)); }

 private:
  std::mt19937 random_;
};

// The parameter is an index into the supported kernels, and the index just past the end stands for
// the emulated ones. With three supported entries, 1 and 2 pick from the list and 3 picks the
// emulated lanes; 0 would compare the reference with itself.
class VoicingKernelsTest : public ::testing::TestWithParam<int> {
 protected:
  const VoicingKernels& Reference() const { return SupportedVoicingKernels().front(); }
  // Past the processor's kernels: the eight-lane schedule on emulated lanes, which runs where
  // the processor has no AVX-512.
  const VoicingKernels& Kernels() const {
    const auto supported = SupportedVoicingKernels();
    return GetParam() < int(supported.size()) ? supported[GetParam()] : EightLaneVoicingKernels();
  }
};

TEST(VoicingKernelsListTest, ReferenceFirstAndWidestActive) {
  const auto supported = SupportedVoicingKernels();
  ASSERT_FALSE(supported.empty());
  EXPECT_EQ(supported.front().autocorrelate, &AutocorrelatePlain);
  EXPECT_EQ(supported.front().inverseFilter, &InverseFilterPlain);
  // Compares addresses, so the active kernels must be the list's own last entry and not an equal
  // copy.
  EXPECT_EQ(&ActiveVoicingKernels(), &supported.back());
}

TEST_P(VoicingKernelsTest, AutocorrelationMatchesThePlainLoopBitForBit) {
  RandomWindows windows(1000 + GetParam());
  std::vector<float> samples(700);
  for (int trial = 0; trial < 3000; ++trial) {
    // Mostly the classifier's two shapes (the predictor's lags and the pitch search's); also
    // short, long and ragged inputs and lag counts.
    const bool classifierShape = trial % 2 == 0;
    // Multiples of four take the pitch search's lag count and the other even trials the
    // predictor's, which makes 750 trials of each; the 1500 odd ones have random shapes.
    const int classifierLags = trial % 4 == 0 ? kVoicingLagCount : kPredictorSize;
    // Below can return 0, so an empty input is possible, and so are more lags than samples.
    const int count = classifierShape ? kVoicingWindowLength : windows.Below(700);
    const int lagCount = classifierShape ? classifierLags : 1 + windows.Below(300);
    windows.Fill(samples.data(), count);
    // The two fills differ, so an entry that either kernel leaves unwritten shows up as a
    // mismatch.
    std::vector<float> want(lagCount, -7.0f), got(lagCount, -9.0f);
    Reference().autocorrelate(samples.data(), want.data(), lagCount, count);
    Kernels().autocorrelate(samples.data(), got.data(), lagCount, count);
    ASSERT_TRUE(SameValues(want.data(), got.data(), lagCount))
        << "trial " << trial << ", " << count << " samples, " << lagCount << " lags";
  }
}

TEST_P(VoicingKernelsTest, AutocorrelationKeepsEachLagsOwnTermsAroundInfinities) {
  // A lag whose terms miss the infinity must stay finite: no lane may add a term past its end.
  std::vector<float> samples(kVoicingWindowLength, 1.0f);
  // At position 200 the infinity enters lags 0 to 200. From lag 201 on, its partners would be
  // index 401 or -1, outside the window, so those sums stay finite. At 0 or 399 it has a partner
  // at each lag tested.
  for (int position : {0, 150, 200, 201, 399}) {
    SCOPED_TRACE(position);
    samples.assign(kVoicingWindowLength, 1.0f);
    samples[position] = std::numeric_limits<float>::infinity();
    std::vector<float> want(kVoicingLagCount), got(kVoicingLagCount);
    Reference().autocorrelate(samples.data(), want.data(), kVoicingLagCount, kVoicingWindowLength);
    Kernels().autocorrelate(samples.data(), got.data(), kVoicingLagCount, kVoicingWindowLength);
    EXPECT_TRUE(SameValues(want.data(), got.data(), kVoicingLagCount));
  }
}

TEST_P(VoicingKernelsTest, InverseFilterMatchesTheDelayLineBitForBit) {
  RandomWindows windows(2000 + GetParam());
  std::vector<float> samples(kVoicingWindowLength), predictor(kPredictorSize);
  for (int trial = 0; trial < 3000; ++trial) {
    windows.Fill(samples.data(), kVoicingWindowLength);
    // The coefficients are arbitrary rather than a solved predictor, so predictor[0] is not held
    // to 1 and extreme scales reach the filter too.
    windows.Fill(predictor.data(), kPredictorSize);
    std::vector<float> want(kVoicingWindowLength, -7.0f), got(kVoicingWindowLength, -9.0f);
    Reference().inverseFilter(predictor.data(), samples.data(), want.data());
    Kernels().inverseFilter(predictor.data(), samples.data(), got.data());
    ASSERT_TRUE(SameValues(want.data(), got.data(), kVoicingWindowLength)) << "trial " << trial;
  }
}

TEST_P(VoicingKernelsTest, ClassifierBuffersAndVerdictsMatchThePlainLoops) {
  std::array<float, kVoicingWindowLength> hamming{};
  MakeHammingWindow(kVoicingWindowLength, hamming.data());
  RandomWindows windows(3000 + GetParam());
  std::array<float, kVoicingWindowLength> history{};
  VoicingWorkspace reference, fast;
  // The workspace carries the kernels that ClassifyVoicing runs, so this pointer is the only
  // difference between the two calls. Each side has its own workspace, so both sets of buffers
  // survive for the comparison.
  reference.kernels = &Reference();
  fast.kernels = &Kernels();
  for (int trial = 0; trial < 1000; ++trial) {
    windows.Fill(history.data(), kVoicingWindowLength);
    const bool want = ClassifyVoicing(history.data(), hamming.data(), reference);
    const bool got = ClassifyVoicing(history.data(), hamming.data(), fast);
    ASSERT_EQ(want, got) << "trial " << trial;
    // A verdict is a single bit and can agree by luck; the buffers reveal a difference too small
    // to flip it.
    ASSERT_TRUE(SameValues(reference.residual.data(), fast.residual.data(), kVoicingWindowLength));
    ASSERT_TRUE(SameValues(reference.autocorrelation.data(), fast.autocorrelation.data(),
                           kVoicingLagCount));
  }
}

// Every wider path the processor supports, each against the plain loops (path 0).
INSTANTIATE_TEST_SUITE_P(EverySupportedPath, VoicingKernelsTest,
                         ::testing::Range(1,
                                          static_cast<int>(SupportedVoicingKernels().size()) + 1),
                         [](const ::testing::TestParamInfo<int>& path) {
                           // Range excludes its end, so the last parameter equals the list's size
                           // and takes the emulated kernels' name, matching the choice in
                           // Kernels(). gtest needs these names to be unique within the suite.
                           const auto supported = SupportedVoicingKernels();
                           return std::string(path.param < int(supported.size())
                                                  ? supported[path.param].name
                                                  : EightLaneVoicingKernels().name);
                         });

}  // namespace
}  // namespace quelmora
