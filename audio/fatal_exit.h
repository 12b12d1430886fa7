// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// How the process ends after a fatal audio failure. The default leaves through the runtime's
// normal exit (registered exit handlers run). A program whose GUI thread is in its event loop
// installs a hook that ends the process safely from the worker thread; a hook may also return
// once it has asked another thread to end the process, and the calling thread then waits.
using FatalExitHook = void (*)(int exitCode);

// Installs the hook; nullptr restores the default. Call before the worker thread starts.
void SetFatalExitHook(FatalExitHook hook);

// Flushes standard output, pauses 1000 ms, then runs the hook. Never returns.
[[noreturn]] void FatalExit(int exitCode);

}  // namespace quelmora
