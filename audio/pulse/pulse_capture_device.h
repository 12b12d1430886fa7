#pragma once

#include <memory>

#include "audio/capture_device.h"

namespace quelmora {

// The default PulseAudio source (PipeWire's pulse server alike), recorded on libpulse's own
// thread straight into the queued buffers. When the connection breaks it says so once and
// reconnects every 500 ms; the reader just waits meanwhile.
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

 private:
  class Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace quelmora
