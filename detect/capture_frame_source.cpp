// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/capture_frame_source.h"

namespace quelmora {
namespace {

// The ring's slack: kCaptureBufferCount frames of 10 ms.
constexpr int64_t kStaleAudioAgeUs =
    int64_t{kCaptureBufferCount} * kFrameLength * kMicrosecondsPerSecond / kSampleRate;

}  // namespace

void CaptureFrameSource::Open() {
  OpenCapture(capture_, *device_, kFrameLength, kSampleRate);
}

bool CaptureFrameSource::ReadFrame(int16_t* frame) {
  // A failed give-back leaves what was copied in the frame; the loop goes on with it.
  ReadCapture(frame, capture_, kFrameLength);
  stale_ = DeliveredAudioAgeUs(capture_) > kStaleAudioAgeUs;
  return true;
}

}  // namespace quelmora
