// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/test_user.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "tests/linux/virtual_mic.h"

namespace quelmora::test_support {
namespace {

// Picks the identity for session processes once, in the constructor, and applies it in two ways:
// files and folders are handed over with chown, and commands get the prefix in front. For a test
// not run as root, the prefix is empty and the chown calls name the user's own ids.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

}  // namespace

TestUser::TestUser() {
  if (geteuid() == 0) {
    uid = kNobody;
    gid = kNoGroup;
    // The closing "--" ends setpriv's own options, so those of the command that follows are left
    // alone.
    prefix = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
              "--clear-groups", "--"};
  } else {
    uid = geteuid();
    gid = getegid();
  }
}

std::string TestUser::MakePrivateDir(const char* pattern) const {
  std::string dir = pattern;
  // mkdtemp replaces the trailing XXXXXX in the buffer, so the pattern must end in them and the
  // copy must be writable.
  if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  if (chown(dir.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  return dir;
}

std::string TestUser::CopyExecutable(const std::string& path, const std::string& dir) const {
  // The build tree may lie where this user cannot reach it (a clone under /root).
  const std::string copy = dir + "/" + std::filesystem::path(path).filename().string();
  std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0755);
  if (chown(copy.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
  return copy;
}

// The inner sh makes pipes and redirections in the command run as this user too, not just its
// first word. The command sits in single quotes and so must not contain any.
bool TestUser::Run(const std::string& command) const {
  std::string line;
  for (const std::string& word : prefix)
    line += word + " ";
  return Shell(line + "sh -c '" + command + "'");
}

}  // namespace quelmora::test_support
