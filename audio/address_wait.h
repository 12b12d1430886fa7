// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

namespace quelmora {

// Sleeping on a 32-bit word until another thread wakes it, with the operating system's own
// primitive: a bare futex on Linux (linux/), WaitOnAddress on Windows (win32/), std::atomic's
// wait elsewhere. std::atomic::wait in libstdc++ spins and yields before it sleeps, which costs
// the capture ring's reader more than the sleep itself at one buffer per 10 ms, and under wine
// far more.

// Sleeps while `word` holds `expected`. It may return early (a signal, a spurious wake-up):
// the caller reads the word again.
void WaitWhileEqual(std::atomic<uint32_t>& word, uint32_t expected);

// Wakes one thread sleeping in WaitWhileEqual on `word`, if any.
void WakeOneWaiter(std::atomic<uint32_t>& word);

}  // namespace quelmora
