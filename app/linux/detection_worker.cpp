// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/detection_worker.h"

#if defined(__linux__)
#include <pthread.h>
#endif

#include <memory>
#include <thread>

#include "app/linux/desktop_action_output.h"
#include "audio/pulse/pulse_capture_device.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_loop.h"

namespace quelmora {
namespace {

void RunDetection(DetectionContext* context) {
#if defined(__linux__)
  pthread_setname_np(pthread_self(), "quelmora-loop");  // tells it apart in profiles
#endif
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
