// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// The console notice that captured audio was lost: the ring ran full, or the device says its
// server dropped audio before it came. Safe from any thread.
void PrintOverrunNotice();

}  // namespace quelmora
