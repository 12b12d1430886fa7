#include "app/detection_worker.h"

#include <chrono>
#include <thread>

namespace quelmora {

void StartDetectionWorker(DetectionContext& context) {
  // Stands in for the detection loop until it is wired here.
  std::thread([&context] {
    static_cast<void>(context);
    for (;;)
      std::this_thread::sleep_for(std::chrono::hours(1));
  }).detach();
}

}  // namespace quelmora
