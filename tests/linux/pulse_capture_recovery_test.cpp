// SPDX-License-Identifier: GPL-3.0-or-later
// Capture with no server, and across a server restart: each on an address of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "audio/pulse/pulse_capture_device.h"
#include "audio/wave_capture.h"
#include "denoise/signal_sizes.h"
#include "tests/linux/virtual_mic.h"

namespace quelmora {
namespace {

using test_support::Shell;
using test_support::VirtualMic;
using Clock = std::chrono::steady_clock;

constexpr int32_t kFrame = kFrameLength;

TEST(PulseCaptureOpenDeathTest, NoServerPrintsTheOpenMessageAndExitsWithMinusOne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto start = Clock::now();
  EXPECT_EXIT(
      {
        // A socket nobody listens on: no server answers and none is spawned.
        setenv("PULSE_SERVER", "unix:/nonexistent/quelmora-capture/native", 1);
        dup2(STDERR_FILENO, STDOUT_FILENO);
        WaveCapture capture;
        PulseCaptureDevice device;
        OpenCapture(capture, device, kFrame, kSampleRate);
      },
      testing::ExitedWithCode(255), "Error al abrir el dispositivo de audio A/D 6\n");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
}

// A source that is not there, named or default, cannot be opened: the open message, with
// PulseAudio's "no such entity".
TEST(PulseCaptureOpenDeathTest, MissingSourcePrintsTheOpenMessage) {
  // Forked at the statement, so the child does not start a server of its own. No thread runs
  // in this process yet.
  GTEST_FLAG_SET(death_test_style, "fast");
  VirtualMic mic;
  mic.Start();
  setenv("PULSE_SERVER", mic.Address().c_str(), 1);
  const auto open = [](const char* source) {
    if (source != nullptr) setenv("PULSE_SOURCE", source, 1);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    WaveCapture capture;
    PulseCaptureDevice device;
    OpenCapture(capture, device, kFrame, kSampleRate);
  };
  EXPECT_EXIT(open("nosuchsource"), testing::ExitedWithCode(255),
              "^Error al abrir el dispositivo de audio A/D 5\n$");
  ASSERT_TRUE(Shell("pactl unload-module module-null-sink"));
  EXPECT_EXIT(open(nullptr), testing::ExitedWithCode(255),
              "^Error al abrir el dispositivo de audio A/D 5\n$");
}

class PulseCaptureRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mic.Start();
    setenv("PULSE_SERVER", mic.Address().c_str(), 1);
    OpenCapture(capture, device, kFrame, kSampleRate);
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(ReadCapture(frame, capture, kFrame), 0);
  }

  // Runs the outage on a thread of its own while this one keeps reading, until 20 frames have
  // been read after the outage ended. Returns what the capture printed meanwhile.
  std::string ReadThrough(const std::function<void()>& outage) {
    testing::internal::CaptureStdout();
    std::atomic<bool> over{false};
    Clock::time_point overAt;
    std::thread outageThread([&] {
      outage();
      overAt = Clock::now();
      over = true;
    });
    int framesAfter = 0;
    while (framesAfter < 20) {
      EXPECT_EQ(ReadCapture(frame, capture, kFrame), 0);
      if (over) ++framesAfter;
    }
    resumedAfter = Clock::now() - overAt;
    outageThread.join();
    RecordProperty(
        "resumed_after_ms",
        std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(resumedAfter).count()));
    return testing::internal::GetCapturedStdout();
  }

  VirtualMic mic;
  WaveCapture capture;  // outlives the device that fills it
  PulseCaptureDevice device;
  int16_t frame[kFrame] = {};
  Clock::duration resumedAfter{};
};

TEST_F(PulseCaptureRecoveryTest, ReadsResumeAfterTheServerIsKilledAndStartedAgain) {
  const std::string output = ReadThrough([this] {
    mic.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // a few failed reconnections
    mic.Start();
  });
  EXPECT_LT(resumedAfter, std::chrono::seconds(5));
  EXPECT_EQ(output, "Error al leer del dispositivo de audio A/D 11\n");  // connection terminated
}

TEST_F(PulseCaptureRecoveryTest, ReadsResumeAfterTheSourceIsUnpluggedAndPluggedBack) {
  const std::string output = ReadThrough([] {
    EXPECT_TRUE(Shell("pactl unload-module module-null-sink"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    EXPECT_TRUE(
        Shell("pactl load-module module-null-sink sink_name=vspk format=s16le "
              "rate=16000 channels=1 >/dev/null && pactl set-default-source vspk.monitor"));
  });
  EXPECT_LT(resumedAfter, std::chrono::seconds(5));
  // PulseAudio kills the stream of a source that goes away; PipeWire moves it elsewhere and
  // back, so nothing breaks there.
  EXPECT_EQ(output,
            test_support::OnPipeWire() ? "" : "Error al leer del dispositivo de audio A/D 12\n");
}

}  // namespace
}  // namespace quelmora
