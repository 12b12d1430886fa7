// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/listen.h"

namespace quelmora {

// Gathers whole frames until the requested length is reached, stop is set or the source fails.
// Length is counted in frames, not by a clock, and samples gathered before an early end are kept.
Recording RecordFrames(FrameSource& source, int32_t seconds, const volatile std::sig_atomic_t& stop,
                       std::FILE* err) {
  constexpr int32_t kFramesPerSecond = kSampleRate / kFrameLength;
  const int64_t total = int64_t{seconds} * kFramesPerSecond;
  Recording recording;
  recording.samples.reserve(static_cast<size_t>(total) * kFrameLength);
  int16_t frame[kFrameLength];
  for (int64_t read = 0; read < total; ++read) {
    if (stop != 0) {
      recording.interrupted = true;
      break;
    }
    if (read % kFramesPerSecond == 0) {
      std::fprintf(err, "\rEscuchando el micrófono: quedan %lld s  ",
                   static_cast<long long>((total - read) / kFramesPerSecond));
      std::fflush(err);
    }
    // A failed read leaves interrupted false, which marks the stop flag alone.
    if (!source.ReadFrame(frame)) break;
    recording.samples.insert(recording.samples.end(), frame, frame + kFrameLength);
  }
  const size_t frames = recording.samples.size() / kFrameLength;
  // The remainder printed as hundredths relies on 100 frames a second, where 250 frames give 2.50
  // s.
  std::fprintf(err, "\rGrabación terminada%s: %zu.%02zu s                \n",
               recording.interrupted ? " con Ctrl-C" : "", frames / kFramesPerSecond,
               frames % kFramesPerSecond);
  return recording;
}

}  // namespace quelmora
