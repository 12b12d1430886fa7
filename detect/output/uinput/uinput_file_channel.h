// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/output/uinput/uinput_channel.h"

namespace quelmora {

// The channel on an open file descriptor, which it owns: /dev/uinput in the program, a pipe or
// a socket in tests (where the set-up requests fail with ENOTTY).
class UinputFileChannel final : public UinputChannel {
 public:
  explicit UinputFileChannel(int fd) : fd_(fd) {}
  ~UinputFileChannel() override;
  UinputFileChannel(const UinputFileChannel&) = delete;
  UinputFileChannel& operator=(const UinputFileChannel&) = delete;

  int Control(unsigned long request, int argument) override;
  int Describe(const uinput_setup& setup) override;
  int Write(std::span<const input_event> events) override;

 private:
  int fd_;
};

}  // namespace quelmora
