// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "detect/detection_settings.h"
#include "detect/output/action_output.h"

namespace quelmora {

inline constexpr int32_t kLockoutFrames = 100;

// The first rule an ended utterance failed, checked in this order.
enum class RejectReason { kNone, kDuration, kVoicing, kLockout };

// What the tracker decided on the frame that ended an utterance.
struct UtteranceDecision {
  int32_t length;     // frames above the threshold
  float voicedShare;  // percent, as stored for the decision
  bool fired;
  int32_t actionIndex;  // read only when fired; -1 otherwise
  RejectReason reason;  // kNone when fired
};

class UtteranceObserver {
 public:
  virtual ~UtteranceObserver() = default;
  virtual void OnUtteranceEnded(const UtteranceDecision& decision) = 0;
};

// Segmentation state, counters and lockout; private to the worker thread.
struct UtteranceTracker {
  int32_t inSilence = 1;
  int32_t utteranceLength = 0;
  int32_t analysedFrames = 0;
  int32_t voicedFrames = 0;
  int32_t lockoutCounter = 0;
};

// One running frame: counts, segments against the threshold and, on the frame that ends an
// utterance, decides and may fire the action. The observer, when given, hears each decision.
void TrackFrame(UtteranceTracker& tracker, const DetectionSettings& settings, float level,
                bool voiced, ActionOutput& output, UtteranceObserver* observer = nullptr);

}  // namespace quelmora
