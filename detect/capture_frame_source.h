#pragma once

#include "audio/capture_device.h"
#include "audio/wave_capture.h"
#include "detect/frame_source.h"

namespace quelmora {

// Frames from the capture ring on a live device. It never ends: a read blocks until the
// device has captured the frame.
class CaptureFrameSource final : public FrameSource {
 public:
  explicit CaptureFrameSource(CaptureDevice& device) : device_(device) {}
  // Opens the ring on the device; a device that cannot be opened ends the process.
  void Open();
  bool ReadFrame(int16_t* frame) override;

 private:
  CaptureDevice& device_;
  WaveCapture capture_;
};

}  // namespace quelmora
