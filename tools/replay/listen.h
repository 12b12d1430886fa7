// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "detect/frame_source.h"

namespace quelmora {

struct Recording {
  std::vector<int16_t> samples;
  bool interrupted = false;  // ended early by the stop flag
  std::string error;         // empty on success; one line, in Spanish
};

// Reads whole frames from a live source for the given number of seconds, or until stop is set
// (looked at after every frame), with a countdown on err once a second.
Recording RecordFrames(FrameSource& source, int32_t seconds, const volatile std::sig_atomic_t& stop,
                       std::FILE* err);

// The default microphone through the capture ring, as the program opens it; Ctrl-C ends the
// recording early. A microphone that cannot be opened prints the ring's open message and ends
// the process with exit status 2. Builds without the platform return an error instead.
bool MicrophoneAvailable();
Recording ListenToMicrophone(int32_t seconds, std::FILE* err);

}  // namespace quelmora
