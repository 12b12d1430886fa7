// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/tuning/live_recorder.h"

#include <atomic>
#include <thread>

#include "audio/fatal_exit.h"
#include "audio/wave_capture.h"
#include "detect/capture_frame_source.h"
#include "detect/detection_context.h"
#include "detect/detection_loop.h"
#include "tools/replay/counting_action_output.h"
#include "tools/tuning/tuning_analysis.h"

namespace quelmora {
namespace {

constexpr int64_t kFramesPerSecond = kSampleRate / kFrameLength;

// The recorder whose thread is opening its device; the ring's fatal-exit hook has no argument.
std::atomic<LiveRecorder*> opening{nullptr};

}  // namespace

// Remembers why the device failed to open, for the ring's message.
class LiveRecorder::WatchedDevice final : public CaptureDevice {
 public:
  explicit WatchedDevice(std::unique_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) override {
    const CaptureOpenResult result = device_->Open(format, samplesPerBuffer);
    if (result.error != 0) failure = result;
    return result;
  }
  int Queue(CaptureBuffer& buffer) override {
    const int error = device_->Queue(buffer);
    if (error != 0 && !started) failure = {CaptureOpenStep::kQueueBuffers, error};
    return error;
  }
  void Start() override {
    started = true;
    device_->Start();
  }
  // A device that records on the reading thread records here: the wrapper must pass it on.
  void AwaitBuffer(CaptureBuffer& buffer) override { device_->AwaitBuffer(buffer); }

  CaptureOpenResult failure;
  bool started = false;

 private:
  std::unique_ptr<CaptureDevice> device_;
};

// The ring's frames, each handed to the recorder before the loop takes it.
class LiveRecorder::KeepingSource final : public FrameSource {
 public:
  KeepingSource(FrameSource& source, LiveRecorder& recorder)
      : source_(source), recorder_(recorder) {}
  bool ReadFrame(int16_t* frame) override {
    if (!source_.ReadFrame(frame)) return false;
    recorder_.Keep(frame);
    return true;
  }
  bool LastFrameStale() const override { return source_.LastFrameStale(); }

 private:
  FrameSource& source_;
  LiveRecorder& recorder_;
};

LiveRecorder::LiveRecorder(std::unique_ptr<CaptureDevice> device) {
  auto watched = std::make_unique<WatchedDevice>(std::move(device));
  watched_ = watched.get();
  device_ = std::move(watched);
}

void LiveRecorder::Start() {
  std::thread([this] { Run(); }).detach();
}

// Runs on the recorder's thread once the ring has printed its message: the window shows it,
// and the thread, returning into the ring, waits for the process to end.
void LiveRecorder::OnOpenFailure(int) {
  LiveRecorder* recorder = opening.load();
  const CaptureOpenResult failure = recorder->watched_->failure;
  const std::lock_guard lock(recorder->mutex_);
  recorder->status_.failed = true;
  recorder->status_.failure = CaptureOpenFailureLine(failure.step, failure.error);
}

void LiveRecorder::Run() {
  CaptureFrameSource ring(std::move(device_));
  opening.store(this);
  SetFatalExitHook(&OnOpenFailure);
  ring.Open();
  SetFatalExitHook(nullptr);

  DetectionContext context;
  ResetToDefaults(context.settings);
  const auto top = static_cast<int32_t>(context.settings.levelScale.load());
  context.levelMeter.SetRange(0, top);
  {
    const std::lock_guard lock(mutex_);
    status_.meterTop = top;
  }
  KeepingSource source(ring, *this);
  CountingActionOutput output;  // detection never runs: nothing fires
  DetectionLoop loop(context, source, output);
  loop.Start();
  FrameReport report{};
  while (loop.Step(&report)) {
    bool count = false;
    {
      const std::lock_guard lock(mutex_);
      status_.meter = report.meter;
      const auto frames = static_cast<int64_t>(kept_.size() / kFrameLength);
      count = keeping_ && frames >= kTuningRoomFrames && frames % kFramesPerSecond == 0;
    }
    if (count) UpdateCount();
  }
}

void LiveRecorder::Keep(const int16_t* frame) {
  const std::lock_guard lock(mutex_);
  if (!keeping_) return;
  kept_.insert(kept_.end(), frame, frame + kFrameLength);
  status_.framesRecorded = static_cast<int64_t>(kept_.size() / kFrameLength);
}

// The suggestion runs over a copy, so that the reading goes on meanwhile; the ring holds two
// seconds of audio, far more than the count of a minute's recording takes.
void LiveRecorder::UpdateCount() {
  std::vector<int16_t> copy;
  int64_t number = 0;
  {
    const std::lock_guard lock(mutex_);
    copy = kept_;
    number = recordingNumber_;
  }
  const int64_t sounds = SoundsHeard(copy);
  const std::lock_guard lock(mutex_);
  if (keeping_ && recordingNumber_ == number) status_.soundsHeard = sounds;
}

void LiveRecorder::Begin() {
  const std::lock_guard lock(mutex_);
  keeping_ = true;
  ++recordingNumber_;
  kept_.clear();
  kept_.reserve(size_t{kTuningMostSeconds} * kSampleRate);
  status_.framesRecorded = 0;
  status_.soundsHeard = 0;
}

RecorderStatus LiveRecorder::Status() {
  const std::lock_guard lock(mutex_);
  return status_;
}

std::vector<int16_t> LiveRecorder::End() {
  const std::lock_guard lock(mutex_);
  keeping_ = false;
  status_.framesRecorded = 0;
  status_.soundsHeard = 0;
  return std::move(kept_);
}

}  // namespace quelmora
