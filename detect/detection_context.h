// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/detection_settings.h"
#include "detect/meter_model.h"

namespace quelmora {

// What the UI thread and the worker share: the settings record and the two meters. It lives
// until the process ends, so the worker may keep reading it after the panel has gone.
struct DetectionContext {
  DetectionSettings settings;
  MeterChangeSignal meterChanges;  // wakes the panel when either meter moves
  // The microphone's level, up to the threshold scale in use.
  MeterModel levelMeter{0, static_cast<int32_t>(kLevelScaleWithNoiseRemoval), &meterChanges};
  // How long the level has stayed above the threshold, in frames.
  MeterModel durationBar{kDurationMin, kDurationMax, &meterChanges};
};

}  // namespace quelmora
