// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/private_network.h"

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace quelmora::test_support {
namespace {

bool WriteProcFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

bool EnterPrivateNetwork() {
  if (geteuid() == 0) return unshare(CLONE_NEWNET) == 0;
  const uid_t user = geteuid();
  const gid_t group = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  // The user stays itself inside (sessions such as sway refuse root), as
  // `unshare --map-current-user` does.
  const std::string self = std::to_string(user) + " " + std::to_string(user) + " 1\n";
  const std::string selfGroup = std::to_string(group) + " " + std::to_string(group) + " 1\n";
  return WriteProcFile("/proc/self/setgroups", "deny") &&
         WriteProcFile("/proc/self/uid_map", self) &&
         WriteProcFile("/proc/self/gid_map", selfGroup);
}

}  // namespace quelmora::test_support
