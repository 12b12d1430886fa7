// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>

#include "audio/capture_device.h"

namespace quelmora {

// The system's default wave input, recorded straight into the queued buffers. A buffer's done
// flag in its header is the only sign that it is full; the device's event only wakes the watcher
// that looks at the flags, and the watcher never waits for it long. A device that stops marking
// buffers done for 2 s while one is queued (a restarted audio server, a microphone pulled out)
// is said to have failed once, closed, and reopened every 500 ms until it records again.
class WaveInCaptureDevice final : public CaptureDevice {
 public:
  WaveInCaptureDevice();
  ~WaveInCaptureDevice() override;
  WaveInCaptureDevice(const WaveInCaptureDevice&) = delete;
  WaveInCaptureDevice& operator=(const WaveInCaptureDevice&) = delete;

  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) override;
  int Queue(CaptureBuffer& buffer) override;
  void Start() override;

  // How often the watcher has woken since Start, for measuring.
  uint64_t WatcherWakeUps() const;

 private:
  class Recorder;
  std::unique_ptr<Recorder> recorder_;
};

}  // namespace quelmora
