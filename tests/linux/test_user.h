// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quelmora::test_support {

// The user a desktop session of the tests runs as. A compositor like sway refuses to run as
// root: a test started as root runs the session's processes as the unused user nobody, through
// setpriv; a test started as an ordinary user runs them as that user.
struct TestUser {
  TestUser();
  uid_t uid;
  gid_t gid;
  // Put before a command to run it as this user; empty when the test already is this user.
  std::vector<std::string> prefix;

  // A fresh directory under /tmp owned by this user, mode 0700 (a runtime folder).
  std::string MakePrivateDir(const char* pattern) const;
  // Copies `path` into `dir` as an executable this user may run; returns the copy's path.
  std::string CopyExecutable(const std::string& path, const std::string& dir) const;
  // Runs `command` (a shell line) as this user; true when it exits 0.
  bool Run(const std::string& command) const;
};

}  // namespace quelmora::test_support
