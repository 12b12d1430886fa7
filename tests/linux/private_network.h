// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora::test_support {

// Moves this process, and every process it starts from now on, into a network namespace of its
// own, so that the program's one-instance name (an abstract socket, which belongs to the
// network namespace) never meets another copy on this machine. As root only the network
// namespace is made; otherwise a user namespace that maps this user to itself comes with it.
// Call it while the process has one thread. False where neither can be made (a chroot without
// the right, a container): then the caller shares the machine's names.
bool EnterPrivateNetwork();

}  // namespace quelmora::test_support
