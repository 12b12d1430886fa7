// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/linux/virtual_mic.h"

namespace quelmora::test_support {

// "pa" from espeak-ng, 16 kHz mono signed 16-bit raw, trimmed, with half a second of silence
// on each side; empty when it cannot be made.
inline std::string MakeSpeechClip(const std::string& dir) {
  const std::string wav = dir + "/pa.wav";
  const std::string raw = dir + "/pa.raw";
  const bool made = Shell("espeak-ng -w '" + wav + "' pa && sox -R -D '" + wav +
                          "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw +
                          "' silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0.5 0.5");
  return made ? raw : std::string();
}

// Plays a raw clip into the virtual microphone as one stream, and returns when it has played.
inline void PlayIntoMicrophone(const VirtualMic& mic, const std::string& clip) {
  ASSERT_TRUE(Shell("PULSE_SERVER='" + mic.Address() +
                    "' pacat --playback --raw --format=s16le --rate=16000 --channels=1"
                    " --device=vspk '" +
                    clip + "'"));
}

}  // namespace quelmora::test_support
