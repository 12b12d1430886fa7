// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/virtual_mic.h"

#include <cstdlib>
#include <stdexcept>

namespace quelmora::test_support {

// Runs shell commands to give tests a scratch directory and a virtual microphone server that lives
// in one.
bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

bool OnPipeWire() {
  const char* kind = std::getenv("QUELMORA_TEST_SOUND_SERVER");
  return kind != nullptr && std::string(kind) == "pipewire";
}

ScratchDir::ScratchDir() : path_("/tmp/quelmora-capture.XXXXXX") {
  // mkdtemp writes the name it chose over the X's, so path_ then holds the real directory.
  if (mkdtemp(path_.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
}

ScratchDir::~ScratchDir() {
  Shell("rm -rf '" + path_ + "'");
}

VirtualMic::VirtualMic() = default;

VirtualMic::~VirtualMic() {
  // Runs before dir_ is destroyed, so the server stops before its directory is removed; after an
  // explicit Stop() it does nothing.
  Stop();
}

void VirtualMic::Start() {
  if (!Shell("'" QUELMORA_SOURCE_DIR "/tools/virtual-mic.sh' start '" + dir_.Path() + "'")) {
    throw std::runtime_error("the virtual microphone did not start in " + dir_.Path());
  }
  running_ = true;
}

void VirtualMic::Stop() {
  if (!running_) return;
  Shell("'" QUELMORA_SOURCE_DIR "/tools/virtual-mic.sh' stop '" + dir_.Path() + "'");
  running_ = false;
}

}  // namespace quelmora::test_support
