// SPDX-License-Identifier: GPL-3.0-or-later
// Capture from the shared virtual microphone (PULSE_SERVER); without one, a server of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/pulse/pulse_capture_device.h"
#include "audio/wave_capture.h"
#include "denoise/signal_sizes.h"
#include "test_support/raw_clip.h"
#include "tests/linux/shared_mic_environment.h"
#include "tests/linux/virtual_mic.h"

namespace quelmora {
namespace {

using test_support::ScratchDir;
using test_support::Shell;
using test_support::VirtualMic;

constexpr int32_t kFrame = kFrameLength;

[[maybe_unused]] ::testing::Environment* const sharedMic =
    ::testing::AddGlobalTestEnvironment(new test_support::SharedMicEnvironment);

// A bare parec asking for 10 ms fragments: beside it the source delivers a buffer at a time.
class TenMillisecondReader {
 public:
  TenMillisecondReader() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>("parec"), const_cast<char*>("--latency-msec=10"),
                          const_cast<char*>("--raw"), nullptr};
    EXPECT_EQ(posix_spawnp(&pid_, "parec", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~TenMillisecondReader() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  TenMillisecondReader(const TenMillisecondReader&) = delete;
  TenMillisecondReader& operator=(const TenMillisecondReader&) = delete;

 private:
  pid_t pid_ = 0;
};

// A spoken vowel padded with silence, made the same on every run; returns its samples.
std::vector<int16_t> MakeClip(const std::string& dir) {
  const std::string speech = dir + "/speech.wav";
  const std::string raw = dir + "/clip.raw";
  const std::string wav = dir + "/clip.wav";
  const std::string pcm = "-r 16000 -c 1 -b 16 -e signed-integer";
  EXPECT_TRUE(Shell("espeak-ng -w '" + speech + "' '[[A:]]'"));
  EXPECT_TRUE(Shell("sox -R -D '" + speech + "' " + pcm + " -t raw '" + raw + "' pad 0.5 0.3"));
  EXPECT_TRUE(Shell("sox -R -D -t raw " + pcm + " '" + raw + "' '" + wav + "'"));
  return test_support::ReadRawClip(raw);
}

// The lag at which the snippet fits the capture best (normalised correlation).
size_t BestLag(const std::vector<int16_t>& capture, const int16_t* snippet, size_t length) {
  size_t best = 0;
  double bestScore = -1;
  for (size_t lag = 0; lag + length <= capture.size(); ++lag) {
    double dot = 0;
    double energy = 0;
    for (size_t i = 0; i < length; ++i) {
      dot += double(snippet[i]) * double(capture[lag + i]);
      energy += double(capture[lag + i]) * double(capture[lag + i]);
    }
    const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

class PulseCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenCapture(capture, device, kFrame, kSampleRate); }

  void ReadFrame(std::vector<int16_t>& into) {
    int16_t frame[kFrame];
    ASSERT_EQ(ReadCapture(frame, capture, kFrame), 0);
    into.insert(into.end(), frame, frame + kFrame);
  }

  int DoneCount() const {
    return static_cast<int>(std::count_if(capture.buffers.begin(), capture.buffers.end(),
                                          [](const CaptureBuffer& b) { return b.IsDone(); }));
  }

  WaveCapture capture;  // outlives the device that fills it
  PulseCaptureDevice device;
};

TEST_F(PulseCaptureTest, ClipPlayedIntoTheMicrophoneComesBackBitExact) {
  const ScratchDir scratch;
  const std::vector<int16_t> clip = MakeClip(scratch.Path());
  ASSERT_GT(clip.size(), size_t{kSampleRate});

  std::atomic<bool> played{false};
  std::thread player([&] {
    EXPECT_TRUE(Shell("paplay --device=vspk '" + scratch.Path() + "/clip.wav'"));
    played = true;
  });
  std::vector<int16_t> captured;
  int framesAfter = 0;
  while (framesAfter < 30 && captured.size() < size_t{10} * kSampleRate) {
    ReadFrame(captured);
    if (played) ++framesAfter;
  }
  player.join();

  size_t first = 0;
  while (first < clip.size() && clip[first] == 0)
    ++first;
  size_t last = clip.size();
  while (last > first && clip[last - 1] == 0)
    --last;
  constexpr size_t kSnippet = 1600;
  ASSERT_GT(last - first, kSnippet);
  const size_t lag = BestLag(captured, clip.data() + first, kSnippet);
  ASSERT_LE(lag + (last - first), captured.size()) << "the clip runs past the capture";
  size_t mismatches = 0;
  for (size_t i = 0; i < last - first; ++i)
    mismatches += captured[lag + i] != clip[first + i];
  EXPECT_EQ(mismatches, 0u) << "of " << last - first << " samples";
  // Around the clip the microphone heard digital silence: nothing was doubled or invented.
  for (size_t i = lag + (last - first); i < captured.size(); ++i)
    ASSERT_EQ(captured[i], 0) << i;
}

TEST_F(PulseCaptureTest, FramesArriveAtTheRateOfRealTime) {
  std::vector<int16_t> captured;
  ReadFrame(captured);
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  std::chrono::duration<double> elapsed{};
  while (elapsed.count() < 3.0) {
    captured.clear();
    ReadFrame(captured);
    ++frames;
    elapsed = std::chrono::steady_clock::now() - start;
  }
  const double expected = elapsed.count() * kSampleRate / kFrame;
  EXPECT_GE(frames, 0.75 * expected);
  EXPECT_LE(frames, 1.25 * expected);
}

TEST_F(PulseCaptureTest, BesideATenMillisecondReaderTheReaderWakesOncePerTwoBuffers) {
  const TenMillisecondReader parec;
  std::vector<int16_t> captured;
  for (int i = 0; i < 100; ++i)  // until parec's latency holds on the source
    ReadFrame(captured);
  const uint64_t before = device.ReaderWakeUps();
  constexpr int kFrames = 300;
  for (int i = 0; i < kFrames; ++i)
    ReadFrame(captured);
  // Half, when every lone buffer pairs with the next; one per buffer without pairing.
  EXPECT_LE(device.ReaderWakeUps() - before, uint64_t{kFrames} * 3 / 4);
}

// Each time the source stops, its last buffer may have come alone; the reader still gets it.
TEST_F(PulseCaptureTest, EveryBufferCapturedIsReadWhenTheSourceStops) {
  const TenMillisecondReader parec;
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    // The end of each pactl, signalled here, would cut the reader's sleep short and so hide a
    // wake never given.
    sigset_t childExit;
    sigemptyset(&childExit);
    sigaddset(&childExit, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &childExit, nullptr);
    int16_t frame[kFrame];
    while (!stop)
      ASSERT_EQ(ReadCapture(frame, capture, kFrame), 0);
  });
  for (int cycle = 0; cycle < 12; ++cycle) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + 7 * cycle));
    EXPECT_TRUE(Shell("pactl suspend-sink vspk 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last runs on their way
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (DoneCount() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(DoneCount(), 0) << "cycle " << cycle;
    EXPECT_TRUE(Shell("pactl suspend-sink vspk 0"));
  }
  stop = true;
  reader.join();
}

// A rate the input cannot take: it cannot be opened.
TEST(PulseCaptureOpenDeathTest, RateTheServerRejectsPrintsTheOpenMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        WaveCapture capture;
        PulseCaptureDevice device;
        OpenCapture(capture, device, kFrame, 0);
      },
      testing::ExitedWithCode(255),
      "Error al abrir el dispositivo de audio A/D 3\n");  // invalid argument
}

}  // namespace
}  // namespace quelmora
