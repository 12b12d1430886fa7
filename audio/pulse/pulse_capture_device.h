// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "audio/capture_device.h"

namespace quelmora {

// Buffers per PulseAudio fragment. Two halve the wake-ups of libpulse's thread and of the
// reader against one (50 a second each) and deliver a sound at most one buffer (10 ms) later.
inline constexpr int kCaptureFragmentBuffers = 2;

// The default PulseAudio source (PipeWire's pulse server alike), recorded on libpulse's own
// thread straight into the queued buffers. When another client asks the source for shorter
// fragments the server delivers a buffer at a time whatever we ask; the reader is then woken
// once per two buffers all the same, a lone buffer's wake held until the next one comes, or for
// one buffer's time (and the read of what already waits) when none does. When the connection
// breaks it says so once and reconnects every 500 ms; the reader just waits meanwhile.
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

  // How many times the reader was woken for captured buffers so far.
  uint64_t ReaderWakeUps() const;

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace quelmora
