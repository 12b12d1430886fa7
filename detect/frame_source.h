// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/signal_sizes.h"

namespace quelmora {

// Where the detection loop's frames come from: the capture ring in the program, a recording
// in the replay tool and the tests.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills kFrameLength samples, oldest first. False when the input has ended (a recording);
  // a live source blocks until the frame is there and never ends.
  virtual bool ReadFrame(int16_t* frame) = 0;
  // True when the frame last read was captured too long ago for an action on it to make
  // sense now (the program was stalled): it still feeds the meters, but fires nothing.
  virtual bool LastFrameStale() const { return false; }
};

}  // namespace quelmora
