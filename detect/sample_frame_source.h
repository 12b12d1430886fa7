// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

#include "detect/frame_source.h"

namespace quelmora {

// Frames from samples held in memory (a decoded recording); a trailing partial frame is not
// delivered.
class SampleFrameSource final : public FrameSource {
 public:
  explicit SampleFrameSource(std::span<const int16_t> samples) : samples_(samples) {}
  bool ReadFrame(int16_t* frame) override;
  // Whole frames delivered so far.
  int64_t FramesRead() const { return framesRead_; }

 private:
  std::span<const int16_t> samples_;
  size_t next_ = 0;
  int64_t framesRead_ = 0;
};

}  // namespace quelmora
