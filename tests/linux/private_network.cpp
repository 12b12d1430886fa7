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
  // The user becomes root of the new namespace, as `unshare --map-root-user` does.
  return WriteProcFile("/proc/self/setgroups", "deny") &&
         WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(user) + " 1\n") &&
         WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(group) + " 1\n");
}

}  // namespace quelmora::test_support
