// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pulse/pulse_capture_device.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <time.h>

#include <cerrno>
#include <cstdio>

#include "audio/capture_buffer_queue.h"
#include "audio/overrun_notice.h"
#include "audio/stream_capture_clock.h"

namespace quelmora {
namespace {

constexpr const char* kReadFailureMessage = "Error al leer del dispositivo de audio A/D %d\n";
constexpr pa_usec_t kReconnectDelay = 500 * PA_USEC_PER_MSEC;

// How long after the second buffer of a pair is due it is read: the server's post may come a
// little late.
constexpr int64_t kPairMarginUs = 1000;
// Pairs read on the pace alone before the reader waits on the server once more, to take the
// pace afresh and to see whether the server still posts one buffer at a time.
constexpr int kPacedPairs = 25;
// How often the stream's timing information is asked for, from a read.
constexpr int64_t kTimingIntervalUs = 2 * kMicrosecondsPerSecond;
// Non-blocking loop runs after a wake: each reads what one source of events has ready.
constexpr int kDrainRuns = 16;

int64_t BufferUs(int32_t samplesPerBuffer, int32_t sampleRate) {
  if (sampleRate <= 0) return 0;
  return int64_t{samplesPerBuffer} * kMicrosecondsPerSecond / sampleRate;
}

void SleepUntil(int64_t captureClockUs) {
  const timespec until{static_cast<time_t>(captureClockUs / kMicrosecondsPerSecond),
                       static_cast<long>(captureClockUs % kMicrosecondsPerSecond) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace

// Everything runs on the reading thread: Open, Queue, Start and AwaitBuffer, and the callbacks
// from within the main loop that AwaitBuffer runs.
class PulseCaptureDevice::Connection {
 public:
  Connection() : mainloop_(pa_mainloop_new()) {}

  ~Connection() {
    if (retry_ != nullptr) Api()->time_free(retry_);
    Disconnect();
    pa_mainloop_free(mainloop_);
  }

  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) {
    spec_ = {PA_SAMPLE_S16LE, static_cast<uint32_t>(format.sampleRate),
             static_cast<uint8_t>(format.channels)};
    const auto bufferBytes = static_cast<uint32_t>(samplesPerBuffer * format.blockAlign);
    // Fragments of a few buffers keep the delay from capture to reader near a fragment. The
    // server holds what the reader has not asked for yet, up to the ring's size. When the
    // program stalls, the server keeps the oldest audio of its full queue and drops the newest,
    // so what comes after a stall is old: each run is stamped with its capture time, from how
    // the stream delivers it (StreamCaptureClock), and the reader judges how late it is.
    attr_.maxlength = bufferBytes * kCaptureBufferCount;
    attr_.tlength = static_cast<uint32_t>(-1);
    attr_.prebuf = static_cast<uint32_t>(-1);
    attr_.minreq = static_cast<uint32_t>(-1);
    attr_.fragsize = bufferBytes * kCaptureFragmentBuffers;
    clock_ = StreamCaptureClock(format.sampleRate);
    bufferUs_ = BufferUs(samplesPerBuffer, format.sampleRate);

    const CaptureOpenResult result = ConnectAndWait();
    opened_ = result.error == 0;
    return result;
  }

  int Queue(CaptureBuffer& buffer) { return queue_.Push(buffer) ? 0 : PA_ERR_TOOLARGE; }

  uint64_t ReaderWakeUps() const { return wakeUps_; }

  void Start() {
    started_ = true;
    if (stream_ != nullptr) {
      if (pa_operation* o = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(o);
    }
  }

  // Runs the main loop until the buffer is done, and returns it as soon as it is: a buffer that
  // came alone is not held for the next. Only once two posts in a row each completed one buffer,
  // a buffer's time apart (another client asks the source for 10 ms), the reader sleeps past the
  // first of each two and reads both when the second is due, until it waits on the server again.
  // A fragment split in two, or posts of uneven sizes, never set that pace: it would read audio
  // that came already up to two buffers late.
  void AwaitBuffer(CaptureBuffer& buffer) {
    while (!buffer.IsDone()) {
      const int64_t now = CaptureClockNowUs();
      if (pairDueUs_ != 0 && pairDueUs_ > now - bufferUs_) {
        WaitUntil(pairDueUs_);
        ++wakeUps_;
        Drain();
        pairDueUs_ = ++pacedPairs_ < kPacedPairs ? pairDueUs_ + 2 * bufferUs_ : 0;
        continue;
      }
      pairDueUs_ = 0;
      const uint64_t before = queue_.Completed();
      blockedSinceUs_ = now;
      if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) return;
      const int64_t woke = CaptureClockNowUs();
      if (blockedSinceUs_ != 0) waitedUs_ += woke - blockedSinceUs_;  // no delivery took it
      blockedSinceUs_ = 0;
      ++wakeUps_;
      Drain();
      const uint64_t completed = queue_.Completed() - before;
      if (completed == 1) {
        if (lastSingleUs_ != 0 && woke - lastSingleUs_ >= bufferUs_ / 2) {
          // One buffer a post: the next two are due a buffer's time apart after this one.
          pairDueUs_ = woke + 2 * bufferUs_ + kPairMarginUs;
          pacedPairs_ = 0;
          lastSingleUs_ = 0;
        } else {
          lastSingleUs_ = woke;
        }
      } else if (completed > 1) {
        lastSingleUs_ = 0;
      }
    }
  }

 private:
  // Sleeps, the server's posts left for later; the time counts as waited for them.
  void WaitUntil(int64_t untilUs) {
    const int64_t from = CaptureClockNowUs();
    SleepUntil(untilUs);
    waitedUs_ += CaptureClockNowUs() - from;
  }

  // How long the reader waited for the delivery taken now, since the one before.
  int64_t TakeWaited(int64_t now) {
    int64_t waited = waitedUs_;
    if (blockedSinceUs_ != 0) waited += now - blockedSinceUs_;
    waitedUs_ = 0;
    blockedSinceUs_ = 0;
    return waited;
  }

  // Whatever the loop has ready, without waiting.
  void Drain() {
    for (int i = 0; i < kDrainRuns && pa_mainloop_iterate(mainloop_, 0, nullptr) > 0; ++i) {
    }
  }

  pa_mainloop_api* Api() { return pa_mainloop_get_api(mainloop_); }

  int ContextError() const {
    const int error = context_ != nullptr ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
    return error != 0 ? error : PA_ERR_UNKNOWN;
  }

  // The first connection, waited for. Every failure on the way (no server, no such source, a
  // format or a stream the server refuses) means the input cannot be opened; the buffers are
  // the ring's own and are handed over only later, through Queue.
  CaptureOpenResult ConnectAndWait() {
    constexpr CaptureOpenStep kOpen = CaptureOpenStep::kOpenDevice;
    if (!ConnectContext()) return {kOpen, ContextError()};
    pa_context_state_t contextState;
    while (PA_CONTEXT_IS_GOOD(contextState = pa_context_get_state(context_)) &&
           contextState != PA_CONTEXT_READY) {
      if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) return {kOpen, PA_ERR_UNKNOWN};
    }
    if (contextState != PA_CONTEXT_READY) return {kOpen, ContextError()};

    if (!CreateStream() || !ConnectStream()) return {kOpen, ContextError()};
    pa_stream_state_t streamState;
    while (PA_STREAM_IS_GOOD(streamState = pa_stream_get_state(stream_)) &&
           streamState != PA_STREAM_READY) {
      if (pa_mainloop_iterate(mainloop_, 1, nullptr) < 0) return {kOpen, PA_ERR_UNKNOWN};
    }
    if (streamState != PA_STREAM_READY) return {kOpen, ContextError()};
    RequestTiming(stream_, CaptureClockNowUs(), true);
    return {};
  }

  bool ConnectContext() {
    context_ = pa_context_new(Api(), "Quelmora");
    if (context_ == nullptr) return false;
    pa_context_set_state_callback(context_, &Connection::OnContextState, this);
    return pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0;
  }

  bool CreateStream() {
    stream_ = pa_stream_new(context_, "Microfono", &spec_, nullptr);
    if (stream_ == nullptr) return false;
    pa_stream_set_state_callback(stream_, &Connection::OnStreamState, this);
    pa_stream_set_read_callback(stream_, &Connection::OnStreamRead, this);
    pa_stream_set_overflow_callback(stream_, &Connection::OnOverflow, this);
    clock_.Reset();
    return true;
  }

  bool ConnectStream() {
    // Until Start the stream stays corked, so nothing is captured before the ring is queued. The
    // timing information is asked for from the reads (RequestTiming): an automatic update would
    // wake the loop by itself.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                       (started_ ? PA_STREAM_NOFLAGS : PA_STREAM_START_CORKED));
    return pa_stream_connect_record(stream_, nullptr, &attr_, flags) >= 0;
  }

  void Disconnect() {
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
      if (pa_stream_get_state(stream_) == PA_STREAM_READY) pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }

  // The connection broke, or a reconnection failed: say so once per break and try again later.
  // The dead objects are released by the retry, outside their own callbacks.
  void Break() {
    if (retry_ != nullptr) return;
    if (!broken_) {
      std::printf(kReadFailureMessage, ContextError());
      std::fflush(stdout);
      broken_ = true;
    }
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
    }
    if (context_ != nullptr) pa_context_set_state_callback(context_, nullptr, nullptr);
    timeval when{};
    pa_timeval_add(pa_gettimeofday(&when), kReconnectDelay);
    retry_ = Api()->time_new(Api(), &when, &Connection::OnRetry, this);
  }

  static void OnContextState(pa_context* context, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    if (!self->opened_) return;  // the first connection is waited for by its states
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        if (!self->CreateStream() || !self->ConnectStream()) self->Break();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        self->Break();
        break;
      default:
        break;
    }
  }

  static void OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    if (!self->opened_) return;
    switch (pa_stream_get_state(stream)) {
      case PA_STREAM_READY:
        self->broken_ = false;
        self->RequestTiming(stream, CaptureClockNowUs(), true);
        break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        self->Break();
        break;
      default:
        break;
    }
  }

  static void OnStreamRead(pa_stream* stream, size_t /*bytes*/, void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    const int64_t now = CaptureClockNowUs();
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      const auto samples = static_cast<int64_t>(bytes / sizeof(int16_t));
      if (data == nullptr) {
        self->clock_.Skip(samples);  // a hole: the server skipped audio it never sent
      } else {
        const CaptureStamp stamp{
            self->clock_.Deliver(now, samples, ServerAgeUs(stream), self->TakeWaited(now)),
            static_cast<int32_t>(self->spec_.rate)};
        self->queue_.Fill({static_cast<const int16_t*>(data), bytes / sizeof(int16_t)}, stamp);
      }
      pa_stream_drop(stream);
    }
    if (self->clock_.TakeLoss()) PrintOverrunNotice();
    self->RequestTiming(stream, now);
  }

  // The latency figure is interpolated from the last timing information; asking for it anew
  // now and then, on a read, keeps it from drifting, and its answer comes with a later
  // delivery.
  // A new stream asks at once: its first delivery needs the figure, and may come long after
  // (the program may stall before it).
  void RequestTiming(pa_stream* stream, int64_t now, bool anew = false) {
    if (!anew && now - lastTimingUs_ < kTimingIntervalUs) return;
    lastTimingUs_ = now;
    if (pa_operation* o = pa_stream_update_timing_info(stream, nullptr, nullptr)) {
      pa_operation_unref(o);
    }
  }

  // The server's queue for us overflowed: it dropped audio.
  static void OnOverflow(pa_stream* /*stream*/, void* /*userdata*/) { PrintOverrunNotice(); }

  // The stream's latency: how long ago the sample at its read index was captured, as the server
  // tells; -1 when it does not.
  static int64_t ServerAgeUs(pa_stream* stream) {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) != 0) return -1;
    return negative != 0 ? 0 : static_cast<int64_t>(latency);
  }

  static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval* /*when*/,
                      void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    api->time_free(event);
    self->retry_ = nullptr;
    self->Disconnect();
    if (!self->ConnectContext()) self->Break();
  }

  pa_mainloop* mainloop_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* retry_ = nullptr;
  int64_t bufferUs_ = 0;
  int64_t pairDueUs_ = 0;     // when the next two buffers are read on the pace; 0: on the server
  int pacedPairs_ = 0;        // pairs read on the pace since the reader last waited on the server
  int64_t lastSingleUs_ = 0;  // the last post completed one buffer alone then; 0: it did not
  uint64_t wakeUps_ = 0;
  int64_t waitedUs_ = 0;        // how long the reader waited since the last delivery
  int64_t blockedSinceUs_ = 0;  // the loop waits on the server since then; 0: it does not
  int64_t lastTimingUs_ = 0;
  pa_sample_spec spec_{};
  pa_buffer_attr attr_{};
  CaptureBufferQueue queue_;  // filled on this thread: no reader ever sleeps on it
  StreamCaptureClock clock_{0};
  bool opened_ =
      false;  // past the first connection: breaks are mended, not reported as open errors
  bool started_ = false;
  bool broken_ = false;  // a break was reported and the stream is not back yet
};

PulseCaptureDevice::PulseCaptureDevice() : connection_(std::make_unique<Connection>()) {}

PulseCaptureDevice::~PulseCaptureDevice() = default;

CaptureOpenResult PulseCaptureDevice::Open(const CaptureFormat& format, int32_t samplesPerBuffer) {
  return connection_->Open(format, samplesPerBuffer);
}

int PulseCaptureDevice::Queue(CaptureBuffer& buffer) {
  return connection_->Queue(buffer);
}

void PulseCaptureDevice::Start() {
  connection_->Start();
}

void PulseCaptureDevice::AwaitBuffer(CaptureBuffer& buffer) {
  connection_->AwaitBuffer(buffer);
}

uint64_t PulseCaptureDevice::ReaderWakeUps() const {
  return connection_->ReaderWakeUps();
}

}  // namespace quelmora
