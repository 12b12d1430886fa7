// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <linux/uinput.h>

#include <span>

namespace quelmora {

// What the virtual-device output needs from /dev/uinput: the set-up requests and the event
// writes. Each call returns 0, or the errno of the call that failed.
class UinputChannel {
 public:
  virtual ~UinputChannel() = default;
  // A request with an integer argument: UI_SET_EVBIT, UI_SET_KEYBIT, UI_SET_RELBIT, UI_DEV_CREATE.
  virtual int Control(unsigned long request, int argument) = 0;
  // UI_DEV_SETUP: the device's name and identity.
  virtual int Describe(const uinput_setup& setup) = 0;
  virtual int Write(std::span<const input_event> events) = 0;
};

}  // namespace quelmora
