// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

namespace quelmora::test_support {

// A headless Weston compositor with XWayland, in a runtime directory of its own, stopped on
// destruction. Weston picks a free X display number and starts Xwayland at the first X client.
class WestonServer {
 public:
  WestonServer();
  ~WestonServer();
  WestonServer(const WestonServer&) = delete;
  WestonServer& operator=(const WestonServer&) = delete;

  bool Started() const { return !xDisplay_.empty(); }
  const std::string& XDisplay() const { return xDisplay_; }  // ":N"
  const std::string& RuntimeDir() const { return runtimeDir_; }
  static constexpr const char* kSocketName = "quelmora-wayland";

 private:
  pid_t pid_ = -1;
  std::string runtimeDir_;
  std::string xDisplay_;
};

}  // namespace quelmora::test_support
