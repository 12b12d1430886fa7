// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>

namespace quelmora {

// Wakes the thread that shows the meters. Called from the worker: must neither block nor
// allocate.
class MeterWaker {
 public:
  virtual ~MeterWaker() = default;
  virtual void Wake() = 0;
};

// Tells the display that a meter changed, at most once until the display re-arms it, so the
// worker pays one atomic exchange per change and one wake-up per refresh at most; when nothing
// moves, nothing happens. The display re-arms it when it is ready to show a change again, so
// it sets the refresh rate; a disarmed signal (the panel hidden) never wakes anyone.
class MeterChangeSignal {
 public:
  // Display thread. The waker must outlive its use; null detaches it.
  void SetWaker(MeterWaker* waker) { waker_.store(waker, std::memory_order_release); }

  // Any thread, after a meter's position or range changed.
  void Notify() {
    // Pairs with the fence in Rearm: either this sees the signal armed, or the display, looking
    // after it re-armed, sees the change.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (pending_.load(std::memory_order_relaxed)) return;
    if (pending_.exchange(true, std::memory_order_acq_rel)) return;
    if (MeterWaker* waker = waker_.load(std::memory_order_acquire)) waker->Wake();
  }

  // Display thread: from now on the next change wakes it. Changes made while it was disarmed
  // did not, so the display looks at the meters right after re-arming.
  void Rearm() {
    pending_.store(false, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  // Display thread: no wake-ups until the next Rearm. True when it was armed.
  bool Disarm() { return !pending_.exchange(true, std::memory_order_acq_rel); }

 private:
  std::atomic<bool> pending_{true};  // disarmed until a display arms it
  std::atomic<MeterWaker*> waker_{nullptr};
};

}  // namespace quelmora
