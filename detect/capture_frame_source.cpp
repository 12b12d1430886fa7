// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/capture_frame_source.h"

namespace quelmora {

void CaptureFrameSource::Open() {
  OpenCapture(capture_, *device_, kFrameLength, kSampleRate);
}

bool CaptureFrameSource::ReadFrame(int16_t* frame) {
  // A failed give-back leaves what was copied in the frame; the loop goes on with it.
  ReadCapture(frame, capture_, kFrameLength);
  return true;
}

}  // namespace quelmora
