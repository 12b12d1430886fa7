// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

namespace quelmora {

// One 32-bit word that the UI thread writes whole and the worker reads whole, without a lock.
template <typename T>
class SharedWord {
  static_assert(sizeof(T) == 4, "settings fields are 32-bit words");

 public:
  constexpr SharedWord(T initial = T{}) : value_(initial) {}
  SharedWord(const SharedWord&) = delete;
  SharedWord& operator=(const SharedWord&) = delete;

  T load() const { return value_.load(std::memory_order_relaxed); }
  void store(T value) { value_.store(value, std::memory_order_relaxed); }
  operator T() const { return load(); }
  SharedWord& operator=(T value) {
    store(value);
    return *this;
  }

 private:
  std::atomic<T> value_;
  static_assert(std::atomic<T>::is_always_lock_free);
};

// The run switch: stored with release after the settings "Iniciar" reads, loaded with acquire
// by the worker, so a frame that sees it set also sees those settings.
class RunSwitch {
 public:
  RunSwitch(const RunSwitch&) = delete;
  RunSwitch& operator=(const RunSwitch&) = delete;
  constexpr RunSwitch() = default;

  int32_t load() const { return value_.load(std::memory_order_acquire); }
  void store(int32_t value) { value_.store(value, std::memory_order_release); }
  operator int32_t() const { return load(); }
  RunSwitch& operator=(int32_t value) {
    store(value);
    return *this;
  }

 private:
  std::atomic<int32_t> value_{0};
};

inline constexpr float kLevelScaleWithNoiseRemoval = 30.0f;
inline constexpr float kLevelScaleWithoutNoiseRemoval = 90.0f;
// The duration sliders' range and the duration bar's, in frames.
inline constexpr int kDurationMin = 1;
inline constexpr int kDurationMax = 300;

// The settings every run starts from, in the panel and in the replay tool alike.
inline constexpr int32_t kDefaultThresholdPosition = 15;
inline constexpr int32_t kDefaultAcceptUnvoiced = 1;
inline constexpr int32_t kDefaultAcceptVoiced = 1;
inline constexpr int32_t kDefaultDurationLimitA = 1;
inline constexpr int32_t kDefaultActionIndex = 0;
inline constexpr int32_t kDefaultDurationLimitB = 100;
inline constexpr int32_t kDefaultAllowDoubleClick = 0;
inline constexpr int32_t kDefaultNoiseRemoval = 1;

// The user's settings and the run switch. The UI thread is the only writer, the worker the
// only reader; `running` is published with release after the fields "Iniciar" reads.
struct DetectionSettings {
  SharedWord<float> levelScale{kLevelScaleWithNoiseRemoval};
  SharedWord<int32_t> thresholdPosition{kDefaultThresholdPosition};
  SharedWord<int32_t> acceptUnvoiced{kDefaultAcceptUnvoiced};
  SharedWord<int32_t> acceptVoiced{kDefaultAcceptVoiced};
  SharedWord<int32_t> durationLimitA{kDefaultDurationLimitA};
  SharedWord<int32_t> actionIndex{kDefaultActionIndex};
  SharedWord<int32_t> durationLimitB{kDefaultDurationLimitB};
  SharedWord<int32_t> allowDoubleClick{kDefaultAllowDoubleClick};
  SharedWord<int32_t> noiseRemoval{kDefaultNoiseRemoval};

  RunSwitch running;
};

// Writes every field's default, `levelScale` first and `running` last.
void ResetToDefaults(DetectionSettings& settings);

// `levelScale` - `thresholdPosition`; a level is above it only when strictly greater.
bool IsAboveThreshold(float level, const DetectionSettings& settings);

struct LengthBounds {
  int32_t lower;
  int32_t upper;
};
// The two duration sliders may stand in either order; both bounds are inclusive.
LengthBounds ReadLengthBounds(const DetectionSettings& settings);

// Converts a threshold position between the 90 and 30 scales with the single-precision
// factors, evaluated in double and truncated toward zero.
int32_t RescaledPosition(int32_t position, bool noiseRemoval);

// Applies the rescale to the record after the controls have been read: `levelScale` first,
// then the new position.
void RescaleForNoiseRemoval(DetectionSettings& settings);

}  // namespace quelmora
