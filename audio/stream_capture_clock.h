// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quelmora {

// When the audio a sound server streams to us was captured, from how the stream comes: the
// local clock at each delivery, the stream's own positions, and the server's latency figure
// only where nothing better is known.
//
// - Audio that follows earlier audio without a gap was captured right after it (its position
//   says so), but never after it reached us.
// - A delivery that comes when the stream had kept us waiting (a few milliseconds of waiting
//   since the one before) carries audio the server has just captured: a server with older audio
//   queued sends it at once, not at the pace of capture. Two such deliveries in a row move the
//   stream's capture time to the delivery's clock; if that is far later than the positions said,
//   the server dropped audio it never sent.
// - After a long silence of the stream (the program stalled, or the source stopped), and for
//   the first delivery, only the server knows how old the audio is: its latency figure, taken
//   as no age when it is negative or missing. A figure read later can lag behind a skip of the
//   server's, so it is used only there.
class StreamCaptureClock {
 public:
  explicit StreamCaptureClock(int32_t sampleRate) : sampleRate_(sampleRate) {}

  // A delivery of `samples` samples taken at `nowUs`; `serverAgeUs` is the server's word on how
  // long ago its first sample was captured, negative when it has none; `waitedUs` how long the
  // reader waited for it since it took the one before (0 when it was there already: the reader
  // may have been busy meanwhile, which says nothing of the server). Returns when that first
  // sample was captured. Runs of one delivery (a server may split it) are told one by one.
  int64_t Deliver(int64_t nowUs, int64_t samples, int64_t serverAgeUs, int64_t waitedUs);
  // Samples the server skipped (a hole in the stream): they were captured but never come.
  void Skip(int64_t samples);
  // A new stream: nothing known.
  void Reset();

  // True once after each loss of audio the stream itself revealed: a skip, or audio that came
  // far later than its position said it was captured (not counted at a stream's start, where
  // the positions rest on the server's first figure alone).
  bool TakeLoss();

  // Since the last delivery, this long without audio: the server's figure rules the next one.
  static constexpr int64_t kLongSilenceUs = 500000;
  // A delivery waited for less than this is part of the same burst.
  static constexpr int64_t kBurstGapUs = 4000;
  // A delivery after a wait, with what follows it in the same burst, holds no more audio than
  // the wait and this much more when the server sends as it captures.
  static constexpr int64_t kBurstAudioUs = 100000;
  // Audio that came this much later than its position said reveals a loss.
  static constexpr int64_t kLossUs = 300000;

 private:
  int64_t DurationUs(int64_t samples) const;

  int32_t sampleRate_;
  bool known_ = false;         // a delivery was stamped since the stream began
  int64_t lastArrivalUs_ = 0;  // local clock of the last delivery
  int64_t nextCaptureUs_ = 0;  // capture time of the sample after the last one delivered
  bool paceKnown_ = false;     // a delivery of this stream was stamped by its pace
  int paced_ = 0;              // deliveries in a row that came after a wait
  int64_t burstSamples_ = 0;   // samples since the last delivery that came after a wait
  int64_t waitUs_ = 0;         // how long that wait was
  bool lost_ = false;
};

}  // namespace quelmora
