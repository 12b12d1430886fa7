// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "audio/capture_device.h"

namespace quelmora {

// Buffers per PulseAudio fragment. Two halve the wake-ups of the reader against one (50 a second)
// and deliver a sound at most one buffer (10 ms) later.
inline constexpr int kCaptureFragmentBuffers = 2;

// The default PulseAudio source (PipeWire's pulse server alike), recorded on the reading thread
// itself: libpulse's main loop runs where the ring waits for a buffer, so one thread wakes per
// delivery, and until the reader asks for audio the server holds it (up to the ring's size).
// When another client asks the source for shorter fragments the server delivers a buffer at a
// time whatever we ask; the reader then sleeps past the first of each two and reads both when
// the second is due, on the recording's own pace (a buffer may so come one buffer's time late).
// When the connection breaks it says so once and reconnects every 500 ms; the reader just waits
// meanwhile.
class PulseCaptureDevice final : public CaptureDevice {
 public:
  PulseCaptureDevice();
  ~PulseCaptureDevice() override;
  PulseCaptureDevice(const PulseCaptureDevice&) = delete;
  PulseCaptureDevice& operator=(const PulseCaptureDevice&) = delete;

  // Any failure to reach the server or to record from its source is an open failure.
  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) override;
  int Queue(CaptureBuffer& buffer) override;
  void Start() override;
  void AwaitBuffer(CaptureBuffer& buffer) override;

  // How many times the reader was woken for captured buffers so far.
  uint64_t ReaderWakeUps() const;

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace quelmora
