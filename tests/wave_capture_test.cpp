// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wave_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/fatal_exit.h"
#include "audio/scripted_capture_device.h"
#include "denoise/signal_sizes.h"

namespace quelmora {
namespace {

// Drives the capture ring with a scripted device and checks the samples read, the ring position
// and the number of queue calls. Opening queues all buffers; the device fills them in order, and
// ReadCapture copies them out and queues each drained one again. Sample values are computed from
// their stream position, so a lost, repeated or swapped piece shows up as a mismatch. One test
// delivers from a second thread, and the fatal exits run in child processes.
constexpr int32_t kSamplesPerBuffer = kFrameLength;
// exit(-1) as the parent sees it: the low 8 bits on POSIX, the whole 32-bit code on Windows.
#if defined(_WIN32)
constexpr int kFatalExitStatus = -1;
#else
constexpr int kFatalExitStatus = 255;
#endif
constexpr const char* kOverrunNotice = "!!!!Saturacion en el buffer de audio A/D\r";

// The value the device captured at a position of the stream.
int16_t CapturedAt(int64_t position) {
  // Values stay within -16374..16374 and repeat only after 32749 positions, as 7 and 32749 share
  // no factor. That is longer than a full ring of 200 * 160 = 32000 samples, so data that is off
  // by one whole ring cannot match.
  return static_cast<int16_t>(position * 7 % 32749 - 16374);
}

std::vector<int16_t> Stream(int64_t first, int64_t count) {
  std::vector<int16_t> samples;
  for (int64_t p = first; p < first + count; ++p)
    samples.push_back(CapturedAt(p));
  return samples;
}

class ScriptedRingTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenCapture(capture, device, kSamplesPerBuffer, kSampleRate); }

  // Captures the next count samples of the stream.
  size_t Capture(int64_t count) {
    const std::vector<int16_t> samples = Stream(captured, count);
    // Moves on by the full count even if the device drops samples, so lost audio leaves a gap in
    // the stream positions, as it would in real time.
    captured += count;
    return device.Deliver(samples);
  }

  std::vector<int16_t> Read(int32_t count, int* result = nullptr) {
    // The -1 fill lets a test see which entries ReadCapture left alone.
    std::vector<int16_t> samples(static_cast<size_t>(count), int16_t{-1});
    const int r = ReadCapture(samples.data(), capture, count);
    if (result != nullptr) *result = r;
    return samples;
  }

  int DoneCount() const {
    int done = 0;
    for (const CaptureBuffer& b : capture.buffers)
      done += b.IsDone();
    return done;
  }

  // Members are destroyed in reverse order of declaration, so this one must stay above device.
  WaveCapture capture;  // outlives the device that fills it
  ScriptedCaptureDevice device;
  int64_t captured = 0;
};

TEST_F(ScriptedRingTest, OpenQueuesEveryBufferInTheFormatAskedFor) {
  EXPECT_EQ(device.OpenedSamplesPerBuffer(), kSamplesPerBuffer);
  EXPECT_EQ(device.OpenedFormat().channels, 1);
  EXPECT_EQ(device.OpenedFormat().sampleRate, kSampleRate);
  EXPECT_EQ(device.OpenedFormat().avgBytesPerSec, 2 * kSampleRate);
  EXPECT_EQ(device.OpenedFormat().blockAlign, 2);
  EXPECT_EQ(device.OpenedFormat().bitsPerSample, 16);
  EXPECT_EQ(device.QueueCalls(), kCaptureBufferCount);
  EXPECT_TRUE(device.Started());
  EXPECT_EQ(DoneCount(), 0);
  EXPECT_EQ(capture.ringIndex, 0);
  EXPECT_EQ(capture.readOffset, 0);
  for (const CaptureBuffer& b : capture.buffers)
    EXPECT_EQ(b.byteLength, 2 * kSamplesPerBuffer);
}

TEST_F(ScriptedRingTest, CountZeroTouchesNothingButStillReportsAnOverrun) {
  int result = -1;
  testing::internal::CaptureStdout();
  Read(0, &result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(result, 0);

  // With every buffer full and none queued, the device has nowhere to put new samples. That state
  // alone triggers the notice, whatever the count; nothing is drained, so the queue calls stay at
  // those made by opening.
  Capture(int64_t{kSamplesPerBuffer} * kCaptureBufferCount);
  testing::internal::CaptureStdout();
  Read(0, &result);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kOverrunNotice);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capture.ringIndex, 0);
  EXPECT_EQ(capture.readOffset, 0);
  EXPECT_EQ(device.QueueCalls(), kCaptureBufferCount);
  EXPECT_EQ(DoneCount(), kCaptureBufferCount);
}

TEST_F(ScriptedRingTest, WholeBufferReadsWalkTheRingAndGiveEachBufferBack) {
  // Goes round the ring twice and three buffers further, so the index wraps from the last buffer
  // to 0 more than once.
  for (int read = 0; read < 2 * kCaptureBufferCount + 3; ++read) {
    SCOPED_TRACE(read);
    ASSERT_EQ(Capture(kSamplesPerBuffer), 0u);
    int result = -1;
    EXPECT_EQ(Read(kSamplesPerBuffer, &result), Stream(int64_t{read} * kSamplesPerBuffer, 160));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(capture.ringIndex, (read + 1) % kCaptureBufferCount);
    EXPECT_EQ(capture.readOffset, 0);
    EXPECT_EQ(device.QueueCalls(), kCaptureBufferCount + read + 1);
    EXPECT_EQ(DoneCount(), 0);
  }
}

TEST(ScriptedRingReadsTest, ReadsOfOtherCountsHoldOrRunOnAcrossBuffers) {
  // The state expected after one read. queueCalls is a running total that starts at the 200 calls
  // made by opening.
  struct After {
    int32_t count;
    int16_t readOffset;
    int16_t ringIndex;
    int queueCalls;
  };
  // In the first case, 100 samples leave buffer 0 open at offset 100. The next 100 take its last
  // 60, give it back (201) and take 40 from buffer 1. In the third, 321 is two whole buffers and
  // one sample, which ends at offset 1 of buffer 3.
  const std::vector<std::vector<After>> cases = {
      {{100, 100, 0, 200}, {100, 40, 1, 201}, {100, 140, 1, 201}},
      {{400, 80, 2, 202}},
      {{159, 159, 0, 200}, {1, 0, 1, 201}, {321, 1, 3, 203}},
      {{0, 0, 0, 200}, {160, 0, 1, 201}},
  };
  for (const std::vector<After>& reads : cases) {
    SCOPED_TRACE(reads.front().count);
    WaveCapture capture;
    ScriptedCaptureDevice device;
    OpenCapture(capture, device, kSamplesPerBuffer, kSampleRate);
    const std::vector<int16_t> stream = Stream(0, 10 * kSamplesPerBuffer);
    device.Deliver(stream);
    int64_t position = 0;
    for (const After& after : reads) {
      std::vector<int16_t> samples(static_cast<size_t>(after.count));
      EXPECT_EQ(ReadCapture(samples.data(), capture, after.count), 0);
      EXPECT_EQ(samples, Stream(position, after.count));
      position += after.count;
      EXPECT_EQ(capture.readOffset, after.readOffset);
      EXPECT_EQ(capture.ringIndex, after.ringIndex);
      EXPECT_EQ(device.QueueCalls(), after.queueCalls);
    }
  }
}

TEST_F(ScriptedRingTest, FullRingReportsTheOverrunOnceAndReadsTheBacklogOldestFirst) {
  Capture(int64_t{kSamplesPerBuffer} * kCaptureBufferCount);
  EXPECT_EQ(Capture(kSamplesPerBuffer), static_cast<size_t>(kSamplesPerBuffer));  // lost

  testing::internal::CaptureStdout();
  EXPECT_EQ(Read(kSamplesPerBuffer), Stream(0, kSamplesPerBuffer));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kOverrunNotice);

  // One buffer went back to the device during the first read, so the ring no longer counts as full
  // and the notice is not repeated.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Read(kSamplesPerBuffer), Stream(kSamplesPerBuffer, kSamplesPerBuffer));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Buffer 0 was queued again first: the next capture lands there, behind the 198 unread.
  EXPECT_EQ(Capture(kSamplesPerBuffer), 0u);
  const int64_t backlog = int64_t{kSamplesPerBuffer} * (kCaptureBufferCount - 2);
  EXPECT_EQ(Read(static_cast<int32_t>(backlog)), Stream(2 * kSamplesPerBuffer, backlog));
  // The lost samples had positions 32000 to 32159, so the stream resumes at 201 * 160 = 32160.
  EXPECT_EQ(Read(kSamplesPerBuffer),
            Stream(int64_t{kSamplesPerBuffer} * (kCaptureBufferCount + 1), kSamplesPerBuffer));
}

TEST_F(ScriptedRingTest, RefusedGiveBackReturnsMinusOneAndIsRetriedByTheNextRead) {
  Capture(3 * kSamplesPerBuffer);
  device.FailQueue(7);
  int result = 0;
  EXPECT_EQ(Read(kSamplesPerBuffer, &result), Stream(0, kSamplesPerBuffer));
  EXPECT_EQ(result, -1);
  // The samples were delivered although the result is -1, yet index and offset look just like
  // those of an unread buffer 0. The pending give-back has to be remembered apart from them, or
  // the next read would copy the same samples again.
  EXPECT_EQ(capture.ringIndex, 0);
  EXPECT_EQ(capture.readOffset, 0);

  // Still refused: nothing is delivered, and buffer 0's samples are never delivered twice.
  std::vector<int16_t> untouched = Read(kSamplesPerBuffer, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(untouched, std::vector<int16_t>(kSamplesPerBuffer, -1));
  EXPECT_EQ(capture.ringIndex, 0);

  device.FailQueue(0);
  // This read first gives buffer 0 back, then delivers and returns buffer 1, which moves the index
  // by two.
  EXPECT_EQ(Read(kSamplesPerBuffer, &result), Stream(kSamplesPerBuffer, kSamplesPerBuffer));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(capture.ringIndex, 2);

  // A refusal in the middle of a long read keeps what was copied before it.
  device.FailQueue(7);
  std::vector<int16_t> partial = Read(2 * kSamplesPerBuffer, &result);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(std::vector<int16_t>(partial.begin(), partial.begin() + kSamplesPerBuffer),
            Stream(2 * kSamplesPerBuffer, kSamplesPerBuffer));
  EXPECT_EQ(partial[kSamplesPerBuffer], -1);
}

TEST_F(ScriptedRingTest, ReaderAndDeviceThreadHandOverEveryBufferWithoutLossOrStall) {
  constexpr int64_t kTotal = int64_t{kSamplesPerBuffer} * kCaptureBufferCount * 10;
  std::thread deviceThread([this] {
    for (int64_t position = 0; position < kTotal;) {
      // Pieces of 37 and reads of 100 do not divide a buffer of 160, so both sides cross buffer
      // borders in the middle of a call.
      const int64_t n = std::min<int64_t>(37, kTotal - position);
      const size_t dropped = device.Deliver(Stream(position, n));  // a full ring: offer it again
      // Only accepted samples count. If 10 of 37 are dropped, the position moves by 27 and the
      // next piece starts with the first refused sample.
      position += n - static_cast<int64_t>(dropped);
      if (dropped != 0) std::this_thread::yield();
    }
  });
  std::vector<int16_t> samples(static_cast<size_t>(kTotal));
  testing::internal::CaptureStdout();  // the device runs ahead: the ring fills up now and then
  int failures = 0;
  for (int64_t position = 0; position < kTotal; position += 100) {
    const auto count = static_cast<int32_t>(std::min<int64_t>(100, kTotal - position));
    failures += ReadCapture(samples.data() + position, capture, count) != 0;
  }
  deviceThread.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(samples == Stream(0, kTotal));
}

// The fatal exit leaves through the runtime: the message is flushed before the exit handlers.
void OpenFailingAt(CaptureOpenStep step, int error) {
  // Death tests match only stderr, so stdout is joined to it. The handler's line then also shows
  // the order: a message still sitting in stdout's buffer when the handlers run would come after
  // it.
  dup2(STDERR_FILENO, STDOUT_FILENO);
  std::atexit([] { std::fputs("exit handlers ran\n", stderr); });
  WaveCapture capture;
  ScriptedCaptureDevice device;
  device.FailOpen(step, error);
  OpenCapture(capture, device, kSamplesPerBuffer, kSampleRate);
}

TEST(ScriptedRingDeathTest, EachFailedOpenStepPrintsItsMessageAndExitsWithMinusOne) {
  // Starts the test binary anew for the child instead of merely forking, since a fork copies only
  // the calling thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    CaptureOpenStep step;
    int error;
    const char* output;
  };
  const Case cases[] = {
      {CaptureOpenStep::kOpenDevice, 6, "Error al abrir el dispositivo de audio A/D 6\n"},
      {CaptureOpenStep::kPrepareBuffers, -3, "Error al preparar la cabecera A/D -3\n"},
      {CaptureOpenStep::kQueueBuffers, 25, "Error al enviar el buffer al A/D 25\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(OpenFailingAt(c.step, c.error), testing::ExitedWithCode(kFatalExitStatus),
                std::string(c.output) + "exit handlers ran\n");
    // EXPECT_EXIT waits for the child, so this covers its whole run, including the time the fatal
    // exit takes before it leaves.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  }
}

// The hook is a plain function that receives only the exit code, so the device reaches it through
// this global. It runs inside OpenCapture, while the device is still alive.
ScriptedCaptureDevice* hookedDevice = nullptr;

void ReportAndLeave(int exitCode) {
  std::fprintf(stderr, "hook %d after %d queued\n", exitCode, hookedDevice->QueueCalls());
  // Status 3 tells the hook's exit from the normal fatal one. _Exit flushes nothing, so the
  // message is seen only if it was flushed before the hook ran.
  std::_Exit(3);
}

TEST(ScriptedRingDeathTest, FatalExitRunsTheInstalledHookAfterTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto openWith = [](auto script) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    SetFatalExitHook(&ReportAndLeave);
    WaveCapture capture;
    ScriptedCaptureDevice device;
    hookedDevice = &device;
    script(device);
    OpenCapture(capture, device, kSamplesPerBuffer, kSampleRate);
  };
  EXPECT_EXIT(
      openWith([](ScriptedCaptureDevice& d) { d.FailOpen(CaptureOpenStep::kOpenDevice, 2); }),
      testing::ExitedWithCode(3),
      "Error al abrir el dispositivo de audio A/D 2\nhook -1 after 0 queued\n");
  // A refused call counts too: opening stops at the first refusal, hence 1.
  EXPECT_EXIT(openWith([](ScriptedCaptureDevice& d) { d.FailQueue(9); }),
              testing::ExitedWithCode(3),
              "Error al enviar el buffer al A/D 9\nhook -1 after 1 queued\n");
}

}  // namespace
}  // namespace quelmora
