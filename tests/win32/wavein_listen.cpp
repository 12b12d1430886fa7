// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows capture path end to end, for the tests under wine:
//   wavein_listen record SECONDS FILE   writes what the capture ring delivers as raw samples
//   wavein_listen detect SECONDS X Y    runs the detection loop with the pointer at X Y
// Both say "listening" once the device records, and at the end how often the device's watcher
// woke up per second.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "audio/wave_capture.h"
#include "audio/wavein/wavein_capture_device.h"
#include "denoise/signal_sizes.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"
#include "detect/output/win32/win32_action_output.h"

namespace quelmora {
namespace {

constexpr int kFramesPerSecond = kSampleRate / kFrameLength;

void Say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

void ReportWakeUps(const WaveInCaptureDevice& device, int seconds) {
  std::printf("wake-ups per second: %.1f\n",
              static_cast<double>(device.WatcherWakeUps()) / static_cast<double>(seconds));
  std::fflush(stdout);
}

int Record(int seconds, const char* path) {
  WaveInCaptureDevice device;
  WaveCapture capture;
  OpenCapture(capture, device, kFrameLength, kSampleRate);
  Say("listening");
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return 1;
  int16_t frame[kFrameLength];
  for (int i = 0; i < seconds * kFramesPerSecond; ++i) {
    ReadCapture(frame, capture, kFrameLength);
    std::fwrite(frame, sizeof(int16_t), kFrameLength, out);
  }
  std::fclose(out);
  ReportWakeUps(device, seconds);
  return 0;
}

// Ends the live source after a fixed number of frames, so that the loop returns.
class FrameLimit final : public FrameSource {
 public:
  FrameLimit(FrameSource& source, int frames) : source_(source), left_(frames) {}
  bool ReadFrame(int16_t* frame) override { return left_-- > 0 && source_.ReadFrame(frame); }

 private:
  FrameSource& source_;
  int left_;
};

// Counts the actions on their way to the system.
class CountingOutput final : public ActionOutput {
 public:
  void SendLeftClick() override {
    Say("click");
    output_.SendLeftClick();
  }
  void SendEnterKey() override {
    Say("enter");
    output_.SendEnterKey();
  }

 private:
  Win32ActionOutput output_;
};

int Detect(int seconds, int x, int y) {
  SetCursorPos(x, y);
  auto owned = std::make_unique<WaveInCaptureDevice>();
  const WaveInCaptureDevice& device = *owned;
  CaptureFrameSource capture(std::move(owned));
  FrameLimit source(capture, seconds * kFramesPerSecond);
  DetectionContext context;
  context.levelMeter.SetRange(0, 30);
  context.settings.running = 1;
  CountingOutput output;
  DetectionLoop loop(context, source, output);
  capture.Open();
  Say("listening");
  loop.Run();
  ReportWakeUps(device, seconds);
  return 0;
}

}  // namespace
}  // namespace quelmora

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "record" && argc == 4) return quelmora::Record(std::atoi(argv[2]), argv[3]);
  if (mode == "detect" && argc == 5) {
    return quelmora::Detect(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fprintf(stderr, "usage: wavein_listen record SECONDS FILE | detect SECONDS X Y\n");
  return 2;
}
