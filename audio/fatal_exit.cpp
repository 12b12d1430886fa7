// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fatal_exit.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quelmora {
namespace {

constexpr auto kFatalPause = std::chrono::milliseconds(1000);

void ExitThroughRuntime(int exitCode) {
  std::exit(exitCode);
}

std::atomic<FatalExitHook> fatalExitHook{&ExitThroughRuntime};

}  // namespace

void SetFatalExitHook(FatalExitHook hook) {
  fatalExitHook.store(hook != nullptr ? hook : &ExitThroughRuntime);
}

void FatalExit(int exitCode) {
  std::fflush(stdout);
  std::this_thread::sleep_for(kFatalPause);
  fatalExitHook.load()(exitCode);
  // The hook handed the exit to another thread: this one stays out of the way until it comes.
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

}  // namespace quelmora
