#pragma once

namespace quelmora {

// How the process ends after a fatal audio failure. The default flushes standard output and
// leaves through the runtime's normal exit; a program whose GUI thread is in its event loop
// installs a hook that ends the process safely from the worker thread.
using FatalExitHook = void (*)(int exitCode);

void SetFatalExitHook(FatalExitHook hook);

[[noreturn]] void FatalExit(int exitCode);

}  // namespace quelmora
