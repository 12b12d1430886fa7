// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/stream_capture_clock.h"

#include <algorithm>

#include "audio/capture_buffer.h"

namespace quelmora {

int64_t StreamCaptureClock::DurationUs(int64_t samples) const {
  return sampleRate_ > 0 ? samples * kMicrosecondsPerSecond / sampleRate_ : 0;
}

int64_t StreamCaptureClock::Deliver(int64_t nowUs, int64_t samples, int64_t serverAgeUs,
                                    int64_t waitedUs) {
  // The newest sample cannot have been captured after it reached us.
  const int64_t latestFirstUs = nowUs - DurationUs(std::max<int64_t>(samples - 1, 0));
  const int64_t gapUs = nowUs - lastArrivalUs_;
  int64_t firstUs;
  if (!known_ || gapUs >= kLongSilenceUs) {
    firstUs = nowUs - std::max<int64_t>(serverAgeUs, 0);
    paced_ = 0;
    burstSamples_ = samples;
    waitUs_ = 0;
  } else {
    firstUs = nextCaptureUs_;
    const bool waited = waitedUs >= kBurstGapUs;
    if (waited) {
      burstSamples_ = samples;
      waitUs_ = waitedUs;
      // More audio than the wait explains was queued for us: not the pace of capture.
      paced_ = DurationUs(samples) <= waitedUs + kBurstAudioUs ? paced_ + 1 : 0;
    } else {
      burstSamples_ += samples;
      if (DurationUs(burstSamples_) > waitUs_ + kBurstAudioUs) paced_ = 0;  // a backlog read out
    }
    if (waited && paced_ >= 2) {
      // Came at the pace of capture, twice: just captured, whatever the positions said.
      // Till the first time, the positions came from the server's word at the stream's start.
      if (paceKnown_ && latestFirstUs - firstUs > kLossUs) lost_ = true;
      paceKnown_ = true;
      firstUs = latestFirstUs;
    }
  }
  firstUs = std::min(firstUs, latestFirstUs);
  known_ = true;
  lastArrivalUs_ = nowUs;
  nextCaptureUs_ = firstUs + DurationUs(samples);
  return firstUs;
}

void StreamCaptureClock::Skip(int64_t samples) {
  nextCaptureUs_ += DurationUs(samples);
  lost_ = true;
}

void StreamCaptureClock::Reset() {
  known_ = false;
  paceKnown_ = false;
  paced_ = 0;
}

bool StreamCaptureClock::TakeLoss() {
  const bool lost = lost_;
  lost_ = false;
  return lost;
}

}  // namespace quelmora
