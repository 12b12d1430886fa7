// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quelmora::test_support {

// A small, almost full disk: a tmpfs of `size` bytes on a scratch folder, in a mount namespace
// that the test process makes for itself (its children see it, the machine does not), filled
// up to `room` bytes. Needs root: Mounted() is false where the test cannot mount.
class SmallDisk {
 public:
  SmallDisk(size_t size, size_t room);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return path_; }
  // Takes the rest of the room.
  void Fill();
  // What the folder holds besides the filling.
  std::vector<std::string> Files() const;

 private:
  void FillUpTo(size_t room);

  std::string path_;
  bool mounted_ = false;
};

}  // namespace quelmora::test_support
