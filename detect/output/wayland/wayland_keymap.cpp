// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/wayland/wayland_keymap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace quelmora {
namespace {

// Holds a fixed one-key XKB keymap as text and copies it into an anonymous memory file whose
// descriptor can be handed to another process.
constexpr char kEnterKeymap[] = R"(xkb_keymap {
  xkb_keycodes "quelmora" {
    minimum = 8;
    maximum = 255;
    <RTRN> = 36;
  };
  xkb_types "quelmora" {
    type "ONE_LEVEL" {
      modifiers = none;
      level_name[Level1] = "Any";
    };
  };
  xkb_compatibility "quelmora" {
  };
  xkb_symbols "quelmora" {
    key <RTRN> { type = "ONE_LEVEL", symbols[Group1] = [ Return ] };
  };
};
)";

}  // namespace

std::string_view EnterKeymap() {
  // Leaves out the NUL, so the view is one byte shorter than the size MakeEnterKeymapFile reports.
  return {kEnterKeymap, sizeof kEnterKeymap - 1};
}

int MakeEnterKeymapFile(unsigned int& size) {
  // Sealing must be allowed at creation, or the later F_ADD_SEALS call would be refused.
  const int fd = memfd_create("quelmora-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const char* data = kEnterKeymap;
  size_t left = sizeof kEnterKeymap;  // with the NUL: the compositor reads a C string
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO is reported instead of looping forever. The error
    // is saved first because close may overwrite errno.
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      close(fd);
      errno = error;
      return -1;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  // The compositor maps it; nobody may change it under that mapping.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
  size = static_cast<unsigned int>(sizeof kEnterKeymap);
  return fd;
}

}  // namespace quelmora
