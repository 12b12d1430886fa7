// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "detect/voicing/voicing_classifier.h"

namespace quelmora {
namespace {

using Window = std::array<float, kVoicingWindowLength>;

// One workspace serves a test's calls to Classify, so the test can read the buffers that the last
// call left behind. gtest builds a new fixture for each test, so nothing carries over between
// tests.
class VoicingClassifierTest : public ::testing::Test {
 protected:
  VoicingClassifierTest() { MakeHammingWindow(kVoicingWindowLength, hamming_.data()); }

  bool Classify(const Window& history) {
    return ClassifyVoicing(history.data(), hamming_.data(), workspace_);
  }

  // Sets a pulse wherever i + phase is a multiple of the period. In the 400-sample window, period
  // 160 with phase 7 gives pulses at 153 and 313.
  static Window PulseTrain(int period, int phase, float amplitude) {
    Window history{};
    for (int i = 0; i < kVoicingWindowLength; ++i) {
      if ((i + phase) % period == 0) history[i] = amplitude;
    }
    return history;
  }

  Window hamming_{};
  VoicingWorkspace workspace_;
};

TEST_F(VoicingClassifierTest, SilenceIsUnvoicedWithoutDividing) {
  // With zero energy a division by it would be 0 / 0. The not-a-number would then fail the
  // predictor comparison below, since it equals nothing.
  EXPECT_FALSE(Classify(Window{}));
  std::array<float, kPredictorSize> unitPredictor{};
  unitPredictor[0] = 1.0f;
  EXPECT_EQ(workspace_.predictor, unitPredictor);
  EXPECT_TRUE(std::all_of(workspace_.residual.begin(), workspace_.residual.end(),
                          [](float r) { return r == 0.0f; }));
  // With silence the lags tie at zero, and a tie goes to the smallest lag searched.
  EXPECT_EQ(FindPeakLag(workspace_.autocorrelation.data()), kShortestPitchLag);
}

TEST_F(VoicingClassifierTest, PulseTrainsAtVoicePitchesAreVoicedAtEveryPhase) {
  for (int hertz : {100, 250}) {
    // Gives periods of 160 and 64 samples, both inside the searched lags 25 to 249.
    const int period = 16000 / hertz;
    for (int phase = 0; phase < period; ++phase) {
      SCOPED_TRACE(testing::Message() << hertz << " Hz, phase " << phase);
      EXPECT_TRUE(Classify(PulseTrain(period, phase, 8000.0f)));
    }
  }
}

TEST_F(VoicingClassifierTest, WhiteNoiseIsRarelyVoiced) {
  // A noise residual's peak can come near a quarter, so only the share is bounded.
  std::mt19937 random(20240611);
  std::normal_distribution<float> noise(0.0f, 3000.0f);
  constexpr int kFrames = 2000;
  int voiced = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    Window history{};
    for (float& s : history)
      s = std::round(noise(random));
    voiced += Classify(history) ? 1 : 0;
  }
  // The limit is 100 windows, so 99 voiced ones out of 2000 still pass.
  EXPECT_LT(voiced, kFrames / 20);
}

TEST_F(VoicingClassifierTest, ExtremeSixteenBitWindowsStayFinite) {
  struct Case {
    const char* name;
    Window history;
  };
  std::vector<Case> cases;
  Window fullScale{};
  fullScale.fill(32767.0f);
  cases.push_back({"full-scale DC", fullScale});
  Window alternating{};
  for (int i = 0; i < kVoicingWindowLength; ++i)
    alternating[i] = i % 2 ? 32767.0f : -32768.0f;
  cases.push_back({"alternating full scale", alternating});
  // Phase 1 with the window length as period puts the single pulse at index 399, the last sample.
  cases.push_back({"one full-scale click", PulseTrain(kVoicingWindowLength, 1, -32768.0f)});
  for (int period : {2, 3, 25, 64, 160, 249, 250, 399}) {
    for (int phase : {0, period / 3}) {
      Window square{};
      for (int i = 0; i < kVoicingWindowLength; ++i) {
        // Integer halving makes odd periods lopsided: period 25 has 12 high samples and 13 low
        // ones, which adds an offset to the square.
        square[i] = (i + phase) % period < period / 2 ? 32767.0f : -32768.0f;
      }
      cases.push_back({"full-scale square", square});
    }
  }
  for (const auto& [name, history] : cases) {
    SCOPED_TRACE(name);
    // The verdict is ignored: only finite buffers are required of these windows.
    Classify(history);
    EXPECT_TRUE(std::all_of(workspace_.predictor.begin(), workspace_.predictor.end(),
                            [](float v) { return std::isfinite(v); }));
    EXPECT_TRUE(std::all_of(workspace_.autocorrelation.begin(), workspace_.autocorrelation.end(),
                            [](float v) { return std::isfinite(v); }));
  }
}

TEST_F(VoicingClassifierTest, ThreadOwnWorkspaceGivesTheSameVerdicts) {
  // Period 300 lies beyond the searched lags and leaves one pulse, at index 293, so the two
  // overloads are also compared on a window without a repeat.
  for (int period : {64, 160, 300}) {
    const Window history = PulseTrain(period, 7, 1000.0f);
    EXPECT_EQ(ClassifyVoicing(history.data(), hamming_.data()), Classify(history));
  }
}

TEST(VoicingDecisionTest, PeakMustExceedAQuarterOfTheEnergy) {
  // The smallest float over 1 shows that the comparison with 4 / 4 is strict: 1 itself must be
  // refused.
  const float above = std::nextafter(1.0f, 2.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    float energy;
    int lag;
    float peak;
    bool voiced;
  };
  const Case cases[] = {
      {"exactly a quarter", 4.0f, 60, 1.0f, false},
      {"just above a quarter", 4.0f, 60, above, true},
      {"a peak at lag 24 is not seen", 4.0f, 24, 3.0f, false},
      {"a peak at lag 249 is seen", 4.0f, 249, 3.0f, true},
      {"zero energy", 0.0f, 60, 0.0f, false},
      {"no value above -1", 4.0f, 60, -1.0f, false},
      {"not-a-number energy", nan, 60, 3.0f, false},
  };
  for (const auto& [name, energy, lag, peak, voiced] : cases) {
    SCOPED_TRACE(name);
    std::vector<float> autocorrelation(kVoicingLagCount, 0.0f);
    // Zeros at the other lags would beat a peak of -1, so this case lowers them too. The energy is
    // written afterwards because the fill also covers lag 0.
    if (peak <= -1.0f) std::fill(autocorrelation.begin(), autocorrelation.end(), -1.0f);
    autocorrelation[0] = energy;
    autocorrelation[lag] = peak;
    EXPECT_EQ(HasVoicedPeak(autocorrelation.data()), voiced);
  }
}

}  // namespace
}  // namespace quelmora
