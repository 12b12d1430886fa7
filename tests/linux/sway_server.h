// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/linux/program_process.h"
#include "tests/linux/test_user.h"

namespace quelmora::test_support {

// A headless sway with XWayland and no input devices of its own, run as the test user in a
// runtime folder of its own, with a session bus there; stopped on destruction. The only
// pointer and keyboard its seat gets are the virtual ones its clients make.
class SwayServer {
 public:
  SwayServer();
  ~SwayServer();
  SwayServer(const SwayServer&) = delete;
  SwayServer& operator=(const SwayServer&) = delete;

  bool Started() const { return !xDisplay_.empty(); }
  const TestUser& User() const { return user_; }
  const std::string& RuntimeDir() const { return runtimeDir_; }
  const std::string& WaylandDisplay() const { return waylandDisplay_; }  // "wayland-N"
  std::string WaylandSocket() const { return runtimeDir_ + "/" + waylandDisplay_; }
  const std::string& XDisplay() const { return xDisplay_; }  // ":N", started at the first client
  std::string BusAddress() const { return "unix:path=" + runtimeDir_ + "/bus"; }

  // What a process of this session sees: the runtime folder, the displays, the bus.
  ProgramProcess::Environment SessionEnvironment() const;
  // A process of this session, run as the test user.
  std::unique_ptr<ProgramProcess> Start(const std::string& path,
                                        const std::vector<std::string>& arguments,
                                        const ProgramProcess::Environment& extra) const;
  // Runs a sway command through swaymsg; its output.
  std::string Command(const std::string& command) const;

 private:
  TestUser user_;
  pid_t pid_ = -1;
  std::string runtimeDir_;
  std::string waylandDisplay_;
  std::string xDisplay_;
  std::string swaySocket_;
  std::unique_ptr<ProgramProcess> bus_;
};

}  // namespace quelmora::test_support
