// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/pulse/pulse_capture_device.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <cstdio>

#include "audio/capture_buffer_queue.h"
#include "audio/overrun_notice.h"
#include "audio/stream_capture_clock.h"

namespace quelmora {
namespace {

constexpr const char* kReadFailureMessage = "Error al leer del dispositivo de audio A/D %d\n";
constexpr pa_usec_t kReconnectDelay = 500 * PA_USEC_PER_MSEC;

// How much longer a lone buffer waits once its deadline is due: past the reads of the loop
// iteration that ran the deadline, and no further than the loop's next wait (whole
// milliseconds).
constexpr pa_usec_t kReadTurn = PA_USEC_PER_MSEC / 2;

// How long a buffer that came alone may wait for the next one before the reader is woken for
// it: the time the next one takes to be captured.
pa_usec_t LoneBufferDelay(int32_t samplesPerBuffer, int32_t sampleRate) {
  if (sampleRate <= 0) return 0;
  return static_cast<pa_usec_t>(samplesPerBuffer) * PA_USEC_PER_SEC /
         static_cast<pa_usec_t>(sampleRate);
}

}  // namespace

// Everything but Queue (lock-free) runs with the threaded main loop's lock held: the callbacks on
// libpulse's thread, Open and Start on the caller's.
class PulseCaptureDevice::Connection {
 public:
  Connection() : mainloop_(pa_threaded_mainloop_new()) {}

  ~Connection() {
    pa_threaded_mainloop_lock(mainloop_);
    if (retry_ != nullptr) Api()->time_free(retry_);
    if (release_ != nullptr) Api()->time_free(release_);
    Disconnect();
    pa_threaded_mainloop_unlock(mainloop_);
    pa_threaded_mainloop_stop(mainloop_);
    pa_threaded_mainloop_free(mainloop_);
  }

  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) {
    spec_ = {PA_SAMPLE_S16LE, static_cast<uint32_t>(format.sampleRate),
             static_cast<uint8_t>(format.channels)};
    const auto bufferBytes = static_cast<uint32_t>(samplesPerBuffer * format.blockAlign);
    // Fragments of a few buffers keep the delay from capture to reader near a fragment. When the
    // program stalls, the server keeps the oldest audio of its full queue and drops the newest,
    // so what comes after a stall is old: each run is stamped with its capture time, from how
    // the stream delivers it (StreamCaptureClock), and the reader judges how late it is.
    attr_.maxlength = bufferBytes * kCaptureBufferCount;
    attr_.tlength = static_cast<uint32_t>(-1);
    attr_.prebuf = static_cast<uint32_t>(-1);
    attr_.minreq = static_cast<uint32_t>(-1);
    attr_.fragsize = bufferBytes * kCaptureFragmentBuffers;
    clock_ = StreamCaptureClock(format.sampleRate);
    loneBufferDelay_ = LoneBufferDelay(samplesPerBuffer, format.sampleRate);

    pa_threaded_mainloop_start(mainloop_);
    pa_threaded_mainloop_lock(mainloop_);
    release_ = Api()->time_new(Api(), nullptr, &Connection::OnReleaseTime, this);
    const CaptureOpenResult result = ConnectAndWait();
    opened_ = result.error == 0;
    pa_threaded_mainloop_unlock(mainloop_);
    return result;
  }

  int Queue(CaptureBuffer& buffer) { return queue_.Push(buffer) ? 0 : PA_ERR_TOOLARGE; }

  uint64_t ReaderWakeUps() {
    pa_threaded_mainloop_lock(mainloop_);
    const uint64_t wakeUps = queue_.WakeUps();
    pa_threaded_mainloop_unlock(mainloop_);
    return wakeUps;
  }

  void Start() {
    pa_threaded_mainloop_lock(mainloop_);
    started_ = true;
    if (stream_ != nullptr) {
      if (pa_operation* o = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(o);
    }
    pa_threaded_mainloop_unlock(mainloop_);
  }

 private:
  pa_mainloop_api* Api() { return pa_threaded_mainloop_get_api(mainloop_); }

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
      pa_threaded_mainloop_wait(mainloop_);
    }
    if (contextState != PA_CONTEXT_READY) return {kOpen, ContextError()};

    if (!CreateStream() || !ConnectStream()) return {kOpen, ContextError()};
    pa_stream_state_t streamState;
    while (PA_STREAM_IS_GOOD(streamState = pa_stream_get_state(stream_)) &&
           streamState != PA_STREAM_READY) {
      pa_threaded_mainloop_wait(mainloop_);
    }
    if (streamState != PA_STREAM_READY) return {kOpen, ContextError()};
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
    // Until Start the stream stays corked, so nothing is captured before the ring is queued.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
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
    if (!self->opened_) {
      pa_threaded_mainloop_signal(self->mainloop_, 0);
      return;
    }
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
    if (!self->opened_) {
      pa_threaded_mainloop_signal(self->mainloop_, 0);
      return;
    }
    switch (pa_stream_get_state(stream)) {
      case PA_STREAM_READY:
        self->broken_ = false;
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
        const CaptureStamp stamp{self->clock_.Deliver(now, samples, ServerAgeUs(stream)),
                                 static_cast<int32_t>(self->spec_.rate)};
        self->queue_.Fill({static_cast<const int16_t*>(data), bytes / sizeof(int16_t)}, stamp);
      }
      pa_stream_drop(stream);
    }
    if (self->clock_.TakeLoss()) PrintOverrunNotice();
    self->TimeHeldWake(stream);
  }

  // The server's queue for us overflowed: it dropped audio.
  static void OnOverflow(pa_stream* /*stream*/, void* /*userdata*/) { PrintOverrunNotice(); }

  // The ring holds the reader's wake for a buffer that came alone, until the next one comes:
  // when the server delivers a buffer at a time, the reader wakes once per two. The wake is
  // released at the latest a lone buffer's delay after it came, so a source that stops or
  // stalls never keeps its last buffer from the reader.
  void TimeHeldWake(pa_stream* stream) {
    const bool held = queue_.HoldsWake();
    if (held == releaseArmed_) return;  // a deadline already runs from the lone buffer's arrival
    releaseArmed_ = held;
    releaseDeferred_ = false;
    pa_context_rttime_restart(pa_stream_get_context(stream), release_,
                              held ? pa_rtclock_now() + loneBufferDelay_ : PA_USEC_INVALID);
  }

  static void OnReleaseTime(pa_mainloop_api* api, pa_time_event* event, const timeval* /*when*/,
                            void* userdata) {
    auto* self = static_cast<Connection*>(userdata);
    api->time_restart(event, nullptr);
    if (!self->releaseDeferred_ && self->context_ != nullptr) {
      // The loop runs its due timers before it reads the server: the run that pairs the lone
      // buffer may be waiting on the socket already (at the deadline, or when the loop ran
      // late). Its read comes first; without it the deadline loses a third of these races.
      self->releaseDeferred_ = true;
      pa_context_rttime_restart(self->context_, event, pa_rtclock_now() + kReadTurn);
      return;
    }
    self->releaseArmed_ = false;
    self->queue_.ReleaseWake();
  }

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

  pa_threaded_mainloop* mainloop_;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  pa_time_event* retry_ = nullptr;
  pa_time_event* release_ = nullptr;  // releases the wake the ring holds for a lone buffer
  bool releaseArmed_ = false;
  bool releaseDeferred_ = false;  // the deadline passed: the next firing releases
  pa_usec_t loneBufferDelay_ = 0;
  pa_sample_spec spec_{};
  pa_buffer_attr attr_{};
  CaptureBufferQueue queue_{ReaderWake::kInPairs};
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

uint64_t PulseCaptureDevice::ReaderWakeUps() const {
  return connection_->ReaderWakeUps();
}

}  // namespace quelmora
