#include "audio/capture_buffer.h"

#include <chrono>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace quelmora {

int64_t CaptureClockNowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#if defined(__linux__)
// A bare futex: std::atomic::wait in libstdc++ spins and yields before it sleeps, which costs
// the reader more than the sleep itself at one buffer per 10 ms.
namespace {

void FutexWait(std::atomic<uint32_t>& word, uint32_t expected) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
          nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
          0);
}

}  // namespace

void CaptureBuffer::MarkDone() {
  if (done.exchange(kDone, std::memory_order_release) == kReaderAsleep) FutexWakeOne(done);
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
void CaptureBuffer::MarkDone() {
  done.store(kDone, std::memory_order_release);
  done.notify_one();
}

void CaptureBuffer::WaitUntilDone() {
  for (uint32_t state; (state = done.load(std::memory_order_acquire)) != kDone;) {
    done.wait(state, std::memory_order_acquire);
  }
}
#endif

}  // namespace quelmora
