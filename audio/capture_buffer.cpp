// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/capture_buffer.h"

#include <chrono>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace quelmora {

int64_t CaptureClockNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#if defined(__linux__) || defined(_WIN32)
// A bare futex (on Windows its twin, WaitOnAddress): std::atomic::wait in libstdc++ spins and
// yields before it sleeps, which costs the reader more than the sleep itself at one buffer per
// 10 ms, and under wine far more.
namespace {

#if defined(__linux__)
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}
#else
void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  WaitOnAddress(&word, &expected, sizeof expected, INFINITE);
}

void FutexWakeOne(std::atomic<uint32_t>& word) {
  WakeByAddressSingle(&word);
}
#endif

}  // namespace

bool CaptureBuffer::MarkDoneQuietly() {
  return done.exchange(kDone, std::memory_order_release) == kReaderAsleep;
}

void CaptureBuffer::WakeReader() {
  FutexWakeOne(done);
}

void CaptureBuffer::WaitUntilDone() {
  uint32_t state = done.load(std::memory_order_acquire);
  while (state != kDone) {
    if (state == kQueued &&
        !done.compare_exchange_weak(state, kReaderAsleep, std::memory_order_acquire)) {
      continue;  // state now holds what the device wrote
    }
    FutexWait(done, kReaderAsleep);
    state = done.load(std::memory_order_acquire);
  }
}
#else
bool CaptureBuffer::MarkDoneQuietly() {
  // Whether the reader sleeps on this buffer is not known here: wake it at once.
  done.store(kDone, std::memory_order_release);
  done.notify_one();
  return false;
}

void CaptureBuffer::WakeReader() {
  done.notify_one();
}

void CaptureBuffer::WaitUntilDone() {
  for (uint32_t state; (state = done.load(std::memory_order_acquire)) != kDone;) {
    done.wait(state, std::memory_order_acquire);
  }
}
#endif

void CaptureBuffer::MarkDone() {
  if (MarkDoneQuietly()) WakeReader();
}

}  // namespace quelmora
