// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/wavein/wavein_capture_device.h"

#include <windows.h>
// mmsystem.h needs windows.h first.
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace quelmora {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReadFailureMessage = "Error al leer del dispositivo de audio A/D %d\n";
// A stalled device reports no error of its own: the message carries "unspecified error".
constexpr int kStallError = MMSYSERR_ERROR;
constexpr auto kStallLimit = std::chrono::seconds(2);
constexpr auto kReopenDelay = std::chrono::milliseconds(500);
// The longest the watcher sleeps without looking at the done flags, should a wake-up be missed.
constexpr DWORD kWakeBoundMs = 100;
constexpr UINT kHeaderSize = sizeof(WAVEHDR);

// The driver sets the flag from its own thread: read it afresh every time.
bool IsDone(const WAVEHDR& header) {
  return (*static_cast<const volatile DWORD*>(&header.dwFlags) & WHDR_DONE) != 0;
}

}  // namespace

// Queue runs on the reading thread, the watcher on a thread of its own; both hold mutex_ while
// they touch the device or the headers.
class WaveInCaptureDevice::Recorder {
 public:
  Recorder() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

  ~Recorder() {
    if (watcher_.joinable()) {
      stopping_.store(true, std::memory_order_relaxed);
      SetEvent(event_);
      watcher_.join();
    }
    Close();
    CloseHandle(event_);
  }

  CaptureOpenResult Open(const CaptureFormat& format, int32_t samplesPerBuffer) {
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(format.channels);
    format_.nSamplesPerSec = static_cast<DWORD>(format.sampleRate);
    format_.nAvgBytesPerSec = static_cast<DWORD>(format.avgBytesPerSec);
    format_.nBlockAlign = static_cast<WORD>(format.blockAlign);
    format_.wBitsPerSample = static_cast<WORD>(format.bitsPerSample);
    format_.cbSize = 0;
    bufferBytes_ = static_cast<DWORD>(samplesPerBuffer * format.blockAlign);
    const std::lock_guard lock(mutex_);
    if (const MMRESULT error = OpenDevice(); error != MMSYSERR_NOERROR) {
      return {CaptureOpenStep::kOpenDevice, static_cast<int>(error)};
    }
    return {};
  }

  int Queue(CaptureBuffer& buffer) {
    const std::lock_guard lock(mutex_);
    const int16_t slot = SlotOf(buffer);
    if (waveIn_ != nullptr) {
      if (const MMRESULT error = AddHeader(slot); error != MMSYSERR_NOERROR) {
        return static_cast<int>(error);
      }
    }
    // A device that had nothing to fill is given its full time from now on.
    if (pendingCount_ == 0) lastProgress_ = Clock::now();
    pending_[(pendingHead_ + pendingCount_) % kCaptureBufferCount] = slot;
    ++pendingCount_;
    return 0;
  }

  void Start() {
    {
      const std::lock_guard lock(mutex_);
      waveInStart(waveIn_);
      lastProgress_ = Clock::now();
    }
    watcher_ = std::thread([this] { Watch(); });
  }

  uint64_t WakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

 private:
  struct Slot {
    CaptureBuffer* buffer = nullptr;
    WAVEHDR header{};
  };

  MMRESULT OpenDevice() {
    return waveInOpen(&waveIn_, WAVE_MAPPER, &format_, reinterpret_cast<DWORD_PTR>(event_), 0,
                      CALLBACK_EVENT);
  }

  // The header of a buffer the device has not seen yet takes the next free slot.
  int16_t SlotOf(CaptureBuffer& buffer) {
    for (int16_t i = 0; i < slotsUsed_; ++i) {
      if (slots_[i].buffer == &buffer) return i;
    }
    slots_[slotsUsed_].buffer = &buffer;
    return slotsUsed_++;
  }

  // Hands a slot's buffer to the device with a fresh header, as at the open.
  MMRESULT AddHeader(int16_t slot) {
    WAVEHDR& header = slots_[slot].header;
    if ((header.dwFlags & WHDR_PREPARED) != 0) {
      if (const MMRESULT error = waveInUnprepareHeader(waveIn_, &header, kHeaderSize)) return error;
    }
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(slots_[slot].buffer->data);
    header.dwBufferLength = bufferBytes_;
    header.dwLoops = 1;
    if (const MMRESULT error = waveInPrepareHeader(waveIn_, &header, kHeaderSize)) return error;
    return waveInAddBuffer(waveIn_, &header, kHeaderSize);
  }

  void Watch() {
    while (!stopping_.load(std::memory_order_relaxed)) {
      WaitForSingleObject(event_, kWakeBoundMs);
      wakeUps_.fetch_add(1, std::memory_order_relaxed);
      const std::lock_guard lock(mutex_);
      const Clock::time_point now = Clock::now();
      if (waveIn_ != nullptr) {
        CollectDone(now);
        if (pendingCount_ > 0 && now - lastProgress_ >= kStallLimit) Fail(now);
      } else if (now >= nextOpen_) {
        Reopen(now);
      }
    }
  }

  // Hands the filled buffers to the reader, in the order they were queued.
  void CollectDone(Clock::time_point now) {
    while (pendingCount_ > 0 && IsDone(slots_[pending_[pendingHead_]].header)) {
      std::atomic_thread_fence(std::memory_order_acquire);
      CaptureBuffer& buffer = *slots_[pending_[pendingHead_]].buffer;
      pendingHead_ = static_cast<int16_t>((pendingHead_ + 1) % kCaptureBufferCount);
      --pendingCount_;
      lastProgress_ = now;
      broken_ = false;
      // Wave-in tells no capture time: the moment the flag is seen bounds it, a wake-up late.
      buffer.capturedAtUs = CaptureClockNowUs();
      buffer.MarkDone();
    }
  }

  // The device stopped filling buffers: say so once, close it and try again later.
  void Fail(Clock::time_point now) {
    if (!broken_) {
      std::printf(kReadFailureMessage, kStallError);
      std::fflush(stdout);
      broken_ = true;
    }
    Close();
    nextOpen_ = now + kReopenDelay;
  }

  // Opens the device again and queues the buffers the reader gave back, in their order.
  void Reopen(Clock::time_point now) {
    nextOpen_ = now + kReopenDelay;
    if (OpenDevice() != MMSYSERR_NOERROR) {
      waveIn_ = nullptr;
      return;
    }
    for (int16_t i = 0; i < pendingCount_; ++i) {
      if (AddHeader(pending_[(pendingHead_ + i) % kCaptureBufferCount]) != MMSYSERR_NOERROR) {
        Close();
        return;
      }
    }
    waveInStart(waveIn_);
    lastProgress_ = now;
  }

  // Stops the device and takes every header back; what a reset hands back unfilled is not
  // audio, so the queued buffers stay queued, to be added again.
  void Close() {
    if (waveIn_ == nullptr) return;
    waveInReset(waveIn_);
    for (int16_t i = 0; i < slotsUsed_; ++i) {
      WAVEHDR& header = slots_[i].header;
      if ((header.dwFlags & WHDR_PREPARED) != 0) {
        waveInUnprepareHeader(waveIn_, &header, kHeaderSize);
      }
    }
    for (int16_t i = 0; i < pendingCount_; ++i) {
      slots_[pending_[(pendingHead_ + i) % kCaptureBufferCount]].header.dwFlags = 0;
    }
    waveInClose(waveIn_);
    waveIn_ = nullptr;
  }

  HANDLE event_;
  std::mutex mutex_;
  std::thread watcher_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> wakeUps_{0};
  HWAVEIN waveIn_ = nullptr;
  WAVEFORMATEX format_{};
  DWORD bufferBytes_ = 0;
  std::array<Slot, kCaptureBufferCount> slots_{};
  int16_t slotsUsed_ = 0;
  std::array<int16_t, kCaptureBufferCount> pending_{};  // queued slots, oldest first
  int16_t pendingHead_ = 0;
  int16_t pendingCount_ = 0;
  Clock::time_point lastProgress_{};  // a buffer was done, or the device got one to fill
  Clock::time_point nextOpen_{};
  bool broken_ = false;  // the failure was reported and no buffer has been filled since
};

WaveInCaptureDevice::WaveInCaptureDevice() : recorder_(std::make_unique<Recorder>()) {}

WaveInCaptureDevice::~WaveInCaptureDevice() = default;

CaptureOpenResult WaveInCaptureDevice::Open(const CaptureFormat& format, int32_t samplesPerBuffer) {
  return recorder_->Open(format, samplesPerBuffer);
}

int WaveInCaptureDevice::Queue(CaptureBuffer& buffer) {
  return recorder_->Queue(buffer);
}

void WaveInCaptureDevice::Start() {
  recorder_->Start();
}

uint64_t WaveInCaptureDevice::WatcherWakeUps() const {
  return recorder_->WakeUps();
}

}  // namespace quelmora
