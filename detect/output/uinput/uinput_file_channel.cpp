// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/uinput/uinput_file_channel.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace quelmora {

// Wraps one owned descriptor, turning each ioctl or write outcome into 0 or the errno value.
UinputFileChannel::~UinputFileChannel() {
  // Closing the descriptor also removes a device created on it.
  if (fd_ >= 0) close(fd_);
}

int UinputFileChannel::Control(unsigned long request, int argument) {
  return ioctl(fd_, request, static_cast<unsigned long>(argument)) == 0 ? 0 : errno;
}

int UinputFileChannel::Describe(const uinput_setup& setup) {
  return ioctl(fd_, UI_DEV_SETUP, &setup) == 0 ? 0 : errno;
}

int UinputFileChannel::Write(std::span<const input_event> events) {
  const char* data = reinterpret_cast<const char*>(events.data());
  size_t left = events.size_bytes();
  // write may take only part of the bytes, so the loop resumes after those taken. An interrupted
  // call is repeated, and an empty span returns 0 without writing.
  while (left > 0) {
    const ssize_t written = write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace quelmora
