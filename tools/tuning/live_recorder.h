// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audio/capture_device.h"
#include "tools/tuning/recorder.h"

namespace quelmora {

// The microphone through the program's own capture ring and detection loop, on a thread of its
// own: the loop keeps the level meter moving from the start, and between Begin and End every
// frame is kept and, once a second, the suggestion counts the sounds in what was kept. A device
// that cannot be opened is reported in the status, in the ring's words, instead of ending the
// process. Like the ring, it has no close: it records until the process ends, so it is never
// destroyed (the process ends with std::_Exit or the like).
class LiveRecorder final : public Recorder {
 public:
  explicit LiveRecorder(std::unique_ptr<CaptureDevice> device);
  // Starts the thread, which opens the device; once per process.
  void Start();

  void Begin() override;
  RecorderStatus Status() override;
  std::vector<int16_t> End() override;

 private:
  class WatchedDevice;
  class KeepingSource;
  static void OnOpenFailure(int exitCode);
  void Run();
  void Keep(const int16_t* frame);
  void UpdateCount();

  std::unique_ptr<CaptureDevice> device_;
  WatchedDevice* watched_ = nullptr;
  std::mutex mutex_;
  bool keeping_ = false;
  std::vector<int16_t> kept_;
  int64_t recordingNumber_ = 0;  // which Begin the kept frames belong to
  RecorderStatus status_;
};

}  // namespace quelmora
