// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/scripted_capture_device.h"

namespace quelmora {

// Captures nothing itself: Open only records its arguments and hands back the preset result, so
// FailOpen has to be called before Open to have an effect. Deliver plays the driver's part,
// filling queued buffers under the same mutex that Queue takes, whether or not Start has been
// called.
CaptureOpenResult ScriptedCaptureDevice::Open(const CaptureFormat& format,
                                              int32_t samplesPerBuffer) {
  std::lock_guard lock(mutex_);
  format_ = format;
  samplesPerBuffer_ = samplesPerBuffer;
  return openResult_;
}

int ScriptedCaptureDevice::Queue(CaptureBuffer& buffer) {
  std::lock_guard lock(mutex_);
  ++queueCalls_;
  // A refused call has already been counted, and its buffer does not enter the queue.
  if (queueError_ != 0) return queueError_;
  return queue_.Push(buffer) ? 0 : -1;
}

void ScriptedCaptureDevice::Start() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void ScriptedCaptureDevice::FailOpen(CaptureOpenStep step, int error) {
  std::lock_guard lock(mutex_);
  openResult_ = {step, error};
}

void ScriptedCaptureDevice::FailQueue(int error) {
  std::lock_guard lock(mutex_);
  queueError_ = error;
}

size_t ScriptedCaptureDevice::Deliver(std::span<const int16_t> samples, CaptureStamp stamp) {
  std::lock_guard lock(mutex_);
  return queue_.Fill(samples, stamp);
}

int ScriptedCaptureDevice::QueueCalls() const {
  std::lock_guard lock(mutex_);
  return queueCalls_;
}

bool ScriptedCaptureDevice::Started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

}  // namespace quelmora
