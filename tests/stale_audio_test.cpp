// SPDX-License-Identifier: GPL-3.0-or-later
// Audio that reaches the loop long after it was captured (the program was stalled) moves the
// meters but fires nothing; the tracker starts afresh on fresh audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "audio/scripted_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"
#include "tests/recording_action_output.h"

namespace quelmora {
namespace {

constexpr int64_t kStale = 3 * kMicrosecondsPerSecond;  // more than the ring's 2 s of slack
constexpr int64_t kFresh = 0;

std::vector<int16_t> Silence(int frames) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * kFrameLength, 0);
}

// Loud enough to open an utterance: 30 frames of it between silences fire once.
std::vector<int16_t> Burst(int frames) {
  std::mt19937 rng(4);
  std::normal_distribution<double> gauss(0.0, 8000.0);
  std::vector<int16_t> samples(static_cast<size_t>(frames) * kFrameLength);
  for (int16_t& s : samples)
    s = static_cast<int16_t>(std::clamp(gauss(rng), -32768.0, 32767.0));
  return samples;
}

// The program's loop on the capture ring, on a device the test feeds; detection running.
class StaleAudioHarness {
 public:
  StaleAudioHarness() {
    auto device = std::make_unique<ScriptedCaptureDevice>();
    device_ = device.get();
    source_ = std::make_unique<CaptureFrameSource>(std::move(device));
    source_->Open();
    loop_ = std::make_unique<DetectionLoop>(context_, *source_, output_);
    context_.levelMeter.SetRange(0, 30);
    context_.settings.running = 1;
  }

  // Delivers `samples` whose last one was captured `ageUs` ago and runs the loop over them;
  // returns the longest duration bar seen.
  int Play(const std::vector<int16_t>& samples, int64_t ageUs) {
    const auto count = static_cast<int64_t>(samples.size());
    const int64_t first =
        CaptureClockNowUs() - ageUs - (count - 1) * kMicrosecondsPerSecond / kSampleRate;
    EXPECT_EQ(device_->Deliver(samples, {first, kSampleRate}), 0u);
    int barMax = 0;
    for (int64_t frame = 0; frame < count / kFrameLength; ++frame) {
      if (!started_) {
        started_ = loop_->Start();
        continue;
      }
      FrameReport report{};
      EXPECT_TRUE(loop_->Step(&report));
      EXPECT_EQ(source_->LastFrameStale(), ageUs == kStale);
      barMax = std::max(barMax, report.bar);
    }
    return barMax;
  }

  size_t Actions() const { return output_.actions.size(); }

 private:
  DetectionContext context_;
  test_support::RecordingActionOutput output_;
  ScriptedCaptureDevice* device_ = nullptr;
  std::unique_ptr<CaptureFrameSource> source_;
  std::unique_ptr<DetectionLoop> loop_;
  bool started_ = false;
};

std::vector<int16_t> Concat(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(StaleAudioTest, ASoundHeardTooLateMovesTheMetersButFiresNothing) {
  StaleAudioHarness h;
  EXPECT_GT(h.Play(Concat({Silence(20), Burst(30), Silence(100)}), kStale), 10);
  EXPECT_EQ(h.Actions(), 0u);
  // The same sound on time fires once.
  h.Play(Concat({Silence(20), Burst(30), Silence(100)}), kFresh);
  EXPECT_EQ(h.Actions(), 1u);
}

TEST(StaleAudioTest, ASoundThatBeganInStaleAudioDoesNotFireWhenFreshAudioEndsIt) {
  StaleAudioHarness h;
  h.Play(Concat({Silence(20), Burst(30)}), kStale);
  h.Play(Silence(100), kFresh);
  EXPECT_EQ(h.Actions(), 0u);
  h.Play(Concat({Burst(30), Silence(100)}), kFresh);
  EXPECT_EQ(h.Actions(), 1u);
}

TEST(StaleAudioTest, AFreshSoundRightAfterStaleAudioThatEndedQuietFires) {
  StaleAudioHarness h;
  h.Play(Concat({Silence(20), Burst(30), Silence(40)}), kStale);
  h.Play(Concat({Burst(30), Silence(100)}), kFresh);
  EXPECT_EQ(h.Actions(), 1u);
}

}  // namespace
}  // namespace quelmora
