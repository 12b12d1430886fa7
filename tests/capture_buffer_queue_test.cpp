// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capture_buffer_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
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

}  // namespace
}  // namespace quelmora
