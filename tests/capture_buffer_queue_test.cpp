// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capture_buffer_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <numeric>
#include <span>
#include <thread>
#include <vector>

namespace quelmora {
namespace {

struct Buffers {
  explicit Buffers(int32_t samplesPerBuffer)
      : storage(static_cast<size_t>(samplesPerBuffer) * kCaptureBufferCount) {
    for (size_t i = 0; i < all.size(); ++i) {
      all[i].data = storage.data() + i * static_cast<size_t>(samplesPerBuffer);
      all[i].byteLength = samplesPerBuffer * 2;
    }
  }
  std::vector<int16_t> storage;
  std::array<CaptureBuffer, kCaptureBufferCount> all;
};

TEST(CaptureBufferQueueTest, FillsInQueueOrderAcrossChunksOfAnySizeAndDropsWhatFindsNoBuffer) {
  Buffers buffers(4);
  CaptureBufferQueue queue;
  // Queued out of address order: the queue's order decides.
  ASSERT_TRUE(queue.Push(buffers.all[5]));
  ASSERT_TRUE(queue.Push(buffers.all[2]));

  std::vector<int16_t> stream(11);
  std::iota(stream.begin(), stream.end(), int16_t{1});
  EXPECT_EQ(queue.Fill({stream.data(), 3}), 0u);
  EXPECT_FALSE(buffers.all[5].IsDone());  // three of four samples: not done yet
  EXPECT_EQ(queue.Fill({stream.data() + 3, 2}), 0u);
  EXPECT_TRUE(buffers.all[5].IsDone());
  EXPECT_EQ(queue.Fill({stream.data() + 5, 6}), 3u);  // 3 fill buffer 2, 3 are lost
  EXPECT_TRUE(buffers.all[2].IsDone());

  const auto contents = [&](int i) {
    return std::vector<int16_t>(buffers.all[i].data, buffers.all[i].data + 4);
  };
  EXPECT_EQ(contents(5), (std::vector<int16_t>{1, 2, 3, 4}));
  EXPECT_EQ(contents(2), (std::vector<int16_t>{5, 6, 7, 8}));

  // Once a buffer is queued again, filling resumes with the samples that come next.
  ASSERT_TRUE(queue.Push(buffers.all[0]));
  EXPECT_EQ(queue.Fill({stream.data(), 4}), 0u);
  EXPECT_EQ(contents(0), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST(CaptureBufferQueueTest, HoldsEveryBufferOfTheRingAtOnce) {
  Buffers buffers(1);
  CaptureBufferQueue queue;
  for (CaptureBuffer& b : buffers.all)
    ASSERT_TRUE(queue.Push(b));
  const std::vector<int16_t> samples(kCaptureBufferCount, 5);
  EXPECT_EQ(queue.Fill(samples), 0u);
  for (CaptureBuffer& b : buffers.all)
    EXPECT_TRUE(b.IsDone());
  for (CaptureBuffer& b : buffers.all)
    ASSERT_TRUE(queue.Push(b));
}

// Waits for the buffers one after the other, as the ring's reader does.
class Reader {
 public:
  explicit Reader(std::span<CaptureBuffer> buffers)
      : thread_([buffers] {
          for (CaptureBuffer& b : buffers)
            b.WaitUntilDone();
        }) {}
  ~Reader() { thread_.join(); }  // a reader never woken hangs the test
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  static void WaitUntilAsleepOn(const CaptureBuffer& buffer) {
    while (buffer.done.load() != CaptureBuffer::kReaderAsleep)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  std::thread thread_;
};

TEST(CaptureBufferQueueTest, InPairsTheReaderWakesOncePerTwoBuffersAndALoneOneWaitsForItsRelease) {
  constexpr int kNone = -1;
  constexpr int kRelease = 0;  // a step that releases the held wake instead of filling
  struct Step {
    int asleepOn;  // the buffer the reader sleeps on before the step, or kNone
    int samples;   // samples of the run (4 a buffer), or kRelease
    bool held;
    uint64_t wakeUps;
  };
  const Step steps[] = {
      {0, 4, true, 0},       // a lone buffer: no wake-up
      {kNone, 2, true, 0},   // half the next one: still held
      {kNone, 2, false, 1},  // the next one done: one wake-up for both
      {2, 8, false, 2},      // two buffers in one run: woken at once
      {4, 6, true, 2},       // one and a half: the full one is lone
      {kNone, kRelease, false, 3},
      {5, 2, true, 3},  // the last buffer, lone
      {kNone, kRelease, false, 4},
  };
  Buffers buffers(4);
  CaptureBufferQueue queue(ReaderWake::kInPairs);
  const std::span<CaptureBuffer> used(buffers.all.data(), 6);
  for (CaptureBuffer& b : used)
    ASSERT_TRUE(queue.Push(b));
  const Reader reader(used);
  const std::vector<int16_t> samples(8, 3);
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    if (step.asleepOn != kNone) Reader::WaitUntilAsleepOn(buffers.all[step.asleepOn]);
    if (step.samples == kRelease) {
      queue.ReleaseWake();
    } else {
      EXPECT_EQ(queue.Fill({samples.data(), static_cast<size_t>(step.samples)}), 0u);
    }
    EXPECT_EQ(queue.HoldsWake(), step.held) << "step " << i;
    EXPECT_EQ(queue.WakeUps(), step.wakeUps) << "step " << i;
  }
}

TEST(CaptureBufferQueueTest, AtOnceTheReaderWakesForEveryBufferItSleepsOn) {
  Buffers buffers(4);
  CaptureBufferQueue queue;
  const std::span<CaptureBuffer> used(buffers.all.data(), 2);
  for (CaptureBuffer& b : used)
    ASSERT_TRUE(queue.Push(b));
  const Reader reader(used);
  const std::vector<int16_t> samples(4, 3);
  for (uint64_t i = 0; i < used.size(); ++i) {
    Reader::WaitUntilAsleepOn(used[i]);
    EXPECT_EQ(queue.Fill(samples), 0u);
    EXPECT_FALSE(queue.HoldsWake());
    EXPECT_EQ(queue.WakeUps(), i + 1);
  }
}

}  // namespace
}  // namespace quelmora
