// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/address_wait.h"

#include <windows.h>

namespace quelmora {

// Blocks on a 32-bit word until woken; wakes can be spurious, so callers must recheck the value.
void WaitWhileEqual(std::atomic<uint32_t>& word, uint32_t expected) {
  WaitOnAddress(&word, &expected, sizeof expected, INFINITE);
}

void WakeOneWaiter(std::atomic<uint32_t>& word) {
  WakeByAddressSingle(&word);
}

}  // namespace quelmora
