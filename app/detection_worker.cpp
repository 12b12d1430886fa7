// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/detection_worker.h"

#include <memory>
#include <thread>

#include "app/desktop_action_output.h"
#include "audio/pulse/pulse_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"

namespace quelmora {
namespace {

void RunDetection(DetectionContext* context) {
  // Everything here lives until the process ends: the loop never returns on a live source.
  const std::unique_ptr<ActionOutput> output = OpenDesktopActionOutput(stdout);
  CaptureFrameSource source(std::make_unique<PulseCaptureDevice>());
  DetectionLoop loop(*context, source, *output);
  source.Open();
  loop.Run();
}

}  // namespace

void StartDetectionWorker(DetectionContext& context) {
  std::thread(RunDetection, &context).detach();
}

}  // namespace quelmora
