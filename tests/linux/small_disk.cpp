// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace quelmora::test_support {
namespace {

// Builds a tmpfs with a chosen amount of free space by mounting it on a fresh folder and writing
// one filler file into it. The constructor makes the folder, mounts and fills; Fill later takes
// what is left, and Files hides the filler from callers. If a step before filling fails, the
// object stays unmounted, and the destructor undoes just what was done.
constexpr const char* kFilling = "filling";

// Once per process: a mount namespace of its own whose mounts never reach the machine.
bool PrivateMounts() {
  // The static keeps the first result, failure included. unshare moves the calling thread, and
  // threads and children started from it later inherit the namespace; the private remount then
  // stops mounts from propagating back.
  static const bool made =
      unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  return made;
}

}  // namespace

SmallDisk::SmallDisk(size_t size, size_t room) {
  std::string pattern = "/tmp/quelmora-small-disk.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  if (!PrivateMounts()) return;
  const std::string options = "size=" + std::to_string(size);
  mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  if (mounted_) FillUpTo(room);
}

SmallDisk::~SmallDisk() {
  // A lazy unmount succeeds even while a file on the disk is still open. It must precede the
  // removal, which could not delete a mount point.
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  if (!path_.empty()) std::filesystem::remove_all(path_);
}

void SmallDisk::Fill() {
  FillUpTo(0);
}

void SmallDisk::FillUpTo(size_t room) {
  // Appending lets a later Fill grow the same file instead of overwriting its start.
  const int fd = open((path_ + "/" + kFilling).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'x');
  for (;;) {
    struct statvfs status {};
    if (fstatvfs(fd, &status) != 0) break;
    const size_t free = size_t(status.f_bavail) * size_t(status.f_frsize);
    // Checked before the subtraction below, which would wrap around if less than the room were
    // free. With 1 MiB and 8 KiB of room, 1040384 bytes go in, 254 full blocks.
    if (free <= room) break;
    if (write(fd, block.data(), std::min(block.size(), free - room)) <= 0) break;
  }
  close(fd);
}

std::vector<std::string> SmallDisk::Files() const {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    if (name != kFilling) files.push_back(name);
  }
  return files;
}

}  // namespace quelmora::test_support
