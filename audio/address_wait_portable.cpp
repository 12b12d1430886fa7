// SPDX-License-Identifier: GPL-3.0-or-later
// For systems without a platform piece of their own: std::atomic's wait and notify.
#include "audio/address_wait.h"

namespace quelmora {

void WaitWhileEqual(std::atomic<uint32_t>& word, uint32_t expected) {
  word.wait(expected, std::memory_order_acquire);
}

void WakeOneWaiter(std::atomic<uint32_t>& word) {
  word.notify_one();
}

}  // namespace quelmora
