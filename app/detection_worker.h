// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/detection_context.h"

namespace quelmora {

// Starts the one worker thread, at normal priority, detached: it runs the detection loop on
// `context` until the process ends and is never joined.
void StartDetectionWorker(DetectionContext& context);

}  // namespace quelmora
