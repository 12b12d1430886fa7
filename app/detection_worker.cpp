// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/detection_worker.h"

#include <memory>
#include <thread>

#include "audio/pulse/pulse_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"
#include "detect/x11/x11_action_output.h"

namespace quelmora {
namespace {

void RunDetection(DetectionContext* context) {
  // Everything here lives until the process ends: the loop never returns on a live source.
  X11ActionOutput output;  // its own display connection, used only by this thread
  CaptureFrameSource source(std::make_unique<PulseCaptureDevice>());
  DetectionLoop loop(*context, source, output);
  source.Open();
  loop.Run();
}

}  // namespace

void StartDetectionWorker(DetectionContext& context) {
  std::thread(RunDetection, &context).detach();
}

}  // namespace quelmora
