// SPDX-License-Identifier: GPL-3.0-or-later
// The tuning window's microphone on a scripted capture device: what it keeps, what it counts,
// and a device that cannot be opened. Each case runs in a process of its own (a recorder
// records until its process ends).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/scripted_capture_device.h"
#include "detect/frame_source.h"
#include "tools/replay/audio_file.h"
#include "tools/tuning/live_recorder.h"

namespace quelmora {
namespace {

using namespace std::chrono_literals;

template <typename Predicate>
bool WaitFor(Predicate ready, std::chrono::milliseconds timeout = 10s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct Started {
  LiveRecorder* recorder;
  ScriptedCaptureDevice* device;
};

// Never destroyed, like the window's.
Started Start(void (*script)(ScriptedCaptureDevice&) = nullptr) {
  auto device = std::make_unique<ScriptedCaptureDevice>();
  ScriptedCaptureDevice* raw = device.get();
  if (script != nullptr) script(*raw);
  static LiveRecorder* recorder = nullptr;
  recorder = new LiveRecorder(std::move(device));
  recorder->Start();
  return {recorder, raw};
}

// Delivers the samples a buffer at a time, as fast as the recorder's thread takes them.
void Deliver(ScriptedCaptureDevice& device, const std::vector<int16_t>& samples) {
  for (size_t at = 0; at < samples.size(); at += kFrameLength) {
    const std::span<const int16_t> frame(samples.data() + at, kFrameLength);
    ASSERT_TRUE(WaitFor([&] { return device.Deliver(frame) == 0; }));
  }
}

TEST(LiveRecorderTest, KeepsTheFramesBetweenBeginAndEndAndCountsTheSounds) {
  const Started s = Start();
  ASSERT_TRUE(WaitFor([&] { return s.device->Started(); }));
  Deliver(*s.device, std::vector<int16_t>(50 * kFrameLength, 1000));  // before Begin: dropped

  const DecodeResult clip = DecodeAudioFile(std::string(QUELMORA_TUNING_CLIPS) + "/clean.wav");
  ASSERT_EQ(clip.error, "");
  const std::vector<int16_t>& samples = clip.audio.samples;
  ASSERT_TRUE(WaitFor([&] { return s.device->QueueCalls() >= 250; }));  // the 50 frames read
  s.recorder->Begin();
  Deliver(*s.device, samples);
  const auto frames = static_cast<int64_t>(samples.size() / kFrameLength);
  ASSERT_TRUE(WaitFor([&] { return s.recorder->Status().framesRecorded == frames; }));
  // The count runs on every whole second kept; the clip's last second holds no sound.
  EXPECT_TRUE(WaitFor([&] { return s.recorder->Status().soundsHeard == 6; }))
      << s.recorder->Status().soundsHeard;
  const RecorderStatus status = s.recorder->Status();
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.meterTop, 30);
  EXPECT_EQ(s.recorder->End(), samples);
  EXPECT_EQ(s.recorder->Status().framesRecorded, 0);
  EXPECT_EQ(s.recorder->Status().soundsHeard, 0);
}

// The ring's fatal-exit hook is the process's: one failing device per case.
TEST(LiveRecorderTest, ADeviceThatCannotBeOpenedIsReportedInTheRingsWords) {
  const Started s =
      Start([](ScriptedCaptureDevice& d) { d.FailOpen(CaptureOpenStep::kOpenDevice, 7); });
  ASSERT_TRUE(WaitFor([&] { return s.recorder->Status().failed; }));
  EXPECT_EQ(s.recorder->Status().failure, "Error al abrir el dispositivo de audio A/D 7");
  EXPECT_FALSE(s.device->Started());
}

TEST(LiveRecorderTest, ADeviceThatRefusesItsBuffersIsReportedInTheRingsWords) {
  const Started s = Start([](ScriptedCaptureDevice& d) { d.FailQueue(11); });
  ASSERT_TRUE(WaitFor([&] { return s.recorder->Status().failed; }));
  EXPECT_EQ(s.recorder->Status().failure, "Error al enviar el buffer al A/D 11");
}

}  // namespace
}  // namespace quelmora
