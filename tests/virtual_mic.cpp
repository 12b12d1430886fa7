/*
 * Runs a shell script that starts and stops a virtual microphone in a temporary directory, which
 * the constructor makes and the destructor removes after stopping the server.
 */
#include "tests/virtual_mic.h"

#include <cstdlib>
#include <stdexcept>

namespace quelmora::testing_support {

bool Shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

VirtualMic::VirtualMic() {
  // mkdtemp overwrites the six X's in place, so the pattern must be a writable string.
  std::string pattern = "/tmp/quelmora-capture-mic.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

VirtualMic::~VirtualMic() {
  Stop();
  Shell("rm -rf '" + dir_ + "'");
}

void VirtualMic::Start() {
  if (!Shell("'" QUELMORA_SOURCE_DIR "/tools/virtual-mic.sh' start '" + dir_ + "'")) {
    throw std::runtime_error("the virtual microphone did not start in " + dir_);
  }
  running_ = true;
}

void VirtualMic::Stop() {
  // Makes a repeated call, or one without a successful Start, do nothing.
  if (!running_) return;
  Shell("'" QUELMORA_SOURCE_DIR "/tools/virtual-mic.sh' stop '" + dir_ + "'");
  running_ = false;
}

}  // namespace quelmora::testing_support
