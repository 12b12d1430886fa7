// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quelmora::test_support {

// A fresh directory under /tmp, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A headless PulseAudio server with a virtual microphone (tools/virtual-mic.sh) in a directory
// of its own; whatever is played into its sink "vspk" is what its default source records.
class VirtualMic {
 public:
  VirtualMic();  // the server is not running yet
  ~VirtualMic();
  VirtualMic(const VirtualMic&) = delete;
  VirtualMic& operator=(const VirtualMic&) = delete;

  void Start();  // returns once the server is up and warmed up
  void Stop();   // returns once the server has exited
  std::string Address() const { return "unix:" + dir_.Path() + "/native"; }

 private:
  ScratchDir dir_;
  bool running_ = false;
};

// Whether the test's virtual microphones run on PipeWire's pulse server (the test's environment
// says QUELMORA_TEST_SOUND_SERVER=pipewire) rather than on PulseAudio.
bool OnPipeWire();

// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command);

}  // namespace quelmora::test_support
