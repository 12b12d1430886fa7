// SPDX-License-Identifier: GPL-3.0-or-later
// --listen on PulseAudio: the program's own capture device behind the capture ring.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "audio/fatal_exit.h"
#include "audio/pulse/pulse_capture_device.h"
#include "detect/capture_frame_source.h"
#include "tools/replay/listen.h"
#include "tools/replay/module_entries.h"

namespace quelmora {
namespace {

constexpr int kExitMicrophoneUnavailable = 2;

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
  interrupted = 1;
}

// The ring has printed its message and flushed standard output; libpulse's thread may still
// run, so the process ends without running destructors.
void ExitUnopened(int) {
  std::fflush(stderr);
  std::_Exit(kExitMicrophoneUnavailable);
}

Recording Listen(int32_t seconds, std::FILE* err) {
  // The ring says why the microphone cannot be opened on standard output, as the program does;
  // here standard output is the report (JSON lines, say), so the message goes to standard error.
  std::fflush(stdout);
  const int report = dup(STDOUT_FILENO);
  dup2(STDERR_FILENO, STDOUT_FILENO);
  SetFatalExitHook(&ExitUnopened);
  CaptureFrameSource source(std::make_unique<PulseCaptureDevice>());
  source.Open();
  SetFatalExitHook(nullptr);
  std::fflush(stdout);
  dup2(report, STDOUT_FILENO);
  close(report);

  interrupted = 0;
  struct sigaction action = {};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  struct sigaction previous = {};
  sigaction(SIGINT, &action, &previous);
  Recording recording = RecordFrames(source, seconds, interrupted, err);
  sigaction(SIGINT, &previous, nullptr);
  return recording;
}

}  // namespace
}  // namespace quelmora

QUELMORA_MODULE_ENTRY quelmora::Recording QuelmoraReplayListen(int32_t seconds, std::FILE* err) {
  return quelmora::Listen(seconds, err);
}
