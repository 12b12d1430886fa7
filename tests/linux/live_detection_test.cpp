// SPDX-License-Identifier: GPL-3.0-or-later
// The detection loop on the real capture path: the capture ring on the PulseAudio virtual
// microphone, with "pa" played into it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "audio/pulse/pulse_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"
#include "tests/linux/virtual_mic.h"
#include "tests/recording_action_output.h"

namespace quelmora {
namespace {

using test_support::RecordingActionOutput;
using test_support::Shell;
using test_support::VirtualMic;

// Ends a live source after a fixed number of frames, so that the loop returns.
class FrameLimit final : public FrameSource {
 public:
  FrameLimit(FrameSource& source, int frames) : source_(source), left_(frames) {}
  bool ReadFrame(int16_t* frame) override { return left_-- > 0 && source_.ReadFrame(frame); }

 private:
  FrameSource& source_;
  int left_;
};

TEST(LiveDetectionTest, PaPlayedIntoTheMicrophoneClicksOnce) {
  std::unique_ptr<VirtualMic> ownMic;
  if (std::getenv("PULSE_SERVER") == nullptr) {
    ownMic = std::make_unique<VirtualMic>();
    ownMic->Start();
    setenv("PULSE_SERVER", ownMic->Address().c_str(), 1);
  }

  DetectionContext context;
  context.levelMeter.SetRange(0, 30);
  context.settings.running = 1;
  CaptureFrameSource capture(std::make_unique<PulseCaptureDevice>());
  FrameLimit source(capture, 400);  // 4 s
  RecordingActionOutput output;
  DetectionLoop loop(context, source, output);
  capture.Open();

  std::thread worker([&loop] { loop.Run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string clip = std::string(QUELMORA_CLIP_DIR) + "/pa.wav";
  EXPECT_TRUE(Shell("paplay --device=vspk '" + clip + "'"));
  worker.join();

  ASSERT_EQ(output.actions.size(), 1u);
  EXPECT_EQ(output.actions[0], "click");
}

}  // namespace
}  // namespace quelmora
