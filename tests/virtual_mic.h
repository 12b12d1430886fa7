#pragma once

#include <string>

namespace quelmora::testing_support {

// A headless PulseAudio server with a virtual microphone (tools/virtual-mic.sh) in a directory
// of its own; whatever is played into its sink "vspk" is what its default source records.
class VirtualMic {
 public:
  VirtualMic();  // makes the directory; the server is not running yet
  ~VirtualMic();
  VirtualMic(const VirtualMic&) = delete;
  VirtualMic& operator=(const VirtualMic&) = delete;

  void Start();  // returns once the server is up and warmed up
  void Stop();   // returns once the server has exited
  std::string Address() const { return "unix:" + dir_ + "/native"; }
  const std::string& Dir() const { return dir_; }

 private:
  std::string dir_;
  bool running_ = false;
};

// Runs a shell command; true when it exits 0.
bool Shell(const std::string& command);

}  // namespace quelmora::testing_support
