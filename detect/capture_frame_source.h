// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "audio/capture_device.h"
#include "audio/wave_capture.h"
#include "detect/frame_source.h"

namespace quelmora {

// Frames from the capture ring on a live device. It never ends: a read blocks until the
// device has captured the frame. It owns the device, so that the device stops filling the
// ring's buffers before they are freed.
class CaptureFrameSource final : public FrameSource {
 public:
  explicit CaptureFrameSource(std::unique_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  // Opens the ring on the device; a device that cannot be opened ends the process.
  void Open();
  bool ReadFrame(int16_t* frame) override;
  // Older than the ring's own slack: a reader that keeps up never sees such audio.
  bool LastFrameStale() const override { return stale_; }

 private:
  WaveCapture capture_;
  bool stale_ = false;
  std::unique_ptr<CaptureDevice> device_;  // declared last: destroyed first
};

}  // namespace quelmora
