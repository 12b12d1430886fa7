// SPDX-License-Identifier: GPL-3.0-or-later
#include <memory>
#include <thread>

#include "app/detection_worker.h"
#include "audio/wavein/wavein_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"
#include "detect/output/win32/win32_action_output.h"

namespace quelmora {
namespace {

void RunDetection(DetectionContext* context) {
  // Everything here lives until the process ends: the loop never returns on a live source.
  Win32ActionOutput output;
  CaptureFrameSource source(std::make_unique<WaveInCaptureDevice>());
  DetectionLoop loop(*context, source, output);
  source.Open();
  loop.Run();
}

}  // namespace

void StartDetectionWorker(DetectionContext& context) {
  std::thread(RunDetection, &context).detach();
}

}  // namespace quelmora
