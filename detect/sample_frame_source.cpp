// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/sample_frame_source.h"

#include <algorithm>

namespace quelmora {

// Hands out consecutive frames from memory; once fewer than kFrameLength samples remain, calls
// return false and change nothing.
bool SampleFrameSource::ReadFrame(int16_t* frame) {
  if (samples_.size() - next_ < size_t{kFrameLength}) return false;
  std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(next_), kFrameLength, frame);
  next_ += kFrameLength;
  ++framesRead_;
  return true;
}

}  // namespace quelmora
