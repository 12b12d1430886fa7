#pragma once

#include "detect/detection_settings.h"
#include "detect/meter_model.h"

namespace quelmora {

inline constexpr int kDurationBarMinimum = 1;
inline constexpr int kDurationBarMaximum = 300;

// What the UI thread and the worker share: the settings record and the two meters. It lives
// until the process ends, so the worker may keep reading it after the panel has gone.
struct DetectionContext {
  DetectionSettings settings;
  MeterChangeSignal meterChanges;               // wakes the panel when either meter moves
  MeterModel levelMeter{0, 30, &meterChanges};  // progress bar 1003
  MeterModel durationBar{kDurationBarMinimum, kDurationBarMaximum, &meterChanges};  // bar 1010
};

}  // namespace quelmora
