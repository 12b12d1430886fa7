// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include <sys/types.h>

namespace quelmora::test_support {

// A private Xvfb on a free display number (chosen by -displayfd), killed on destruction.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Started() const { return !displayName_.empty(); }
  const std::string& DisplayName() const { return displayName_; }

 private:
  pid_t pid_ = -1;
  std::string displayName_;
};

}  // namespace quelmora::test_support
