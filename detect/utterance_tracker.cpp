// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/utterance_tracker.h"

namespace quelmora {
namespace {

constexpr double kHalf = 50.0;
constexpr double kPercent = 100.0;

bool AcceptsShare(const DetectionSettings& settings, float share) {
  const bool unvoiced = settings.acceptUnvoiced != 0;
  const bool voiced = settings.acceptVoiced != 0;
  if (unvoiced && voiced) return true;
  if (unvoiced) return double(share) < kHalf;
  if (voiced) return double(share) > kHalf;
  return false;
}

}  // namespace

void TrackFrame(UtteranceTracker& tracker, const DetectionSettings& settings, float level,
                bool voiced, ActionOutput& output, UtteranceObserver* observer) {
  // Count the frame, run the lockout since the last action, count a voiced frame.
  ++tracker.analysedFrames;
  if (tracker.lockoutCounter > 0) {
    ++tracker.lockoutCounter;
    if (tracker.lockoutCounter > kLockoutFrames) tracker.lockoutCounter = 0;
  }
  if (voiced) ++tracker.voicedFrames;

  // The utterance's voiced share so far, stored as float.
  const float share =
      static_cast<float>(double(tracker.voicedFrames) * kPercent / double(tracker.analysedFrames));

  // Whether that share passes the voiced and unvoiced choices.
  const bool accept = AcceptsShare(settings, share);

  // A level above the threshold starts or extends an utterance; the first one below ends it.
  const bool above = IsAboveThreshold(level, settings);
  if (tracker.inSilence != 0) {
    if (above) {
      tracker.inSilence = 0;
      tracker.utteranceLength = 1;
      tracker.voicedFrames = 0;
      tracker.analysedFrames = 0;
    }
    return;
  }
  if (above) {
    ++tracker.utteranceLength;
    return;
  }
  tracker.inSilence = 1;
  tracker.voicedFrames = 0;
  tracker.analysedFrames = 0;

  // The utterance has just ended: check its length, its voicing and the lockout, then fire.
  const LengthBounds bounds = ReadLengthBounds(settings);
  UtteranceDecision decision{tracker.utteranceLength, share, false, -1, RejectReason::kNone};
  if (tracker.utteranceLength < bounds.lower || tracker.utteranceLength > bounds.upper) {
    decision.reason = RejectReason::kDuration;
  } else if (!accept) {
    decision.reason = RejectReason::kVoicing;
  } else if (tracker.lockoutCounter > 0 && settings.allowDoubleClick == 0) {
    decision.reason = RejectReason::kLockout;
  } else {
    decision.actionIndex = settings.actionIndex;
    FireAction(output, decision.actionIndex);
    tracker.lockoutCounter = 1;
    decision.fired = true;
  }
  if (observer != nullptr) observer->OnUtteranceEnded(decision);
}

}  // namespace quelmora
