// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quelmora {

// Where the tuning window's recording comes from, as the window's behaviour sees it.
struct RecorderStatus {
  bool failed = false;         // the microphone could not be opened
  std::string failure;         // then: the capture ring's own open message
  int64_t framesRecorded = 0;  // of the recording under way
  int32_t meter = 0;           // the level meter's position, 0 to meterTop
  int32_t meterTop = 30;
  int64_t soundsHeard = 0;  // as the suggestion finds them in what is recorded so far
};

class Recorder {
 public:
  virtual ~Recorder() = default;
  // Starts keeping the microphone's frames, from the next one on.
  virtual void Begin() = 0;
  virtual RecorderStatus Status() = 0;
  // Stops keeping them and hands over what was kept (whole frames).
  virtual std::vector<int16_t> End() = 0;
};

}  // namespace quelmora
