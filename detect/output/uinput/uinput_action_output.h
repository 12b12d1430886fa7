// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <linux/uinput.h>

#include <cstdio>
#include <memory>

#include "detect/output/action_output.h"
#include "detect/output/uinput/uinput_channel.h"

namespace quelmora {

inline constexpr char kUinputDeviceName[] = "Quelmora";

// One capability of the virtual device: a UI_SET_*BIT request and its code.
struct UinputCapability {
  unsigned long request;
  int code;
};

// A left button with relative X/Y motion, so the compositor treats the device as a mouse, and
// the Enter key.
inline constexpr UinputCapability kUinputCapabilities[] = {
    {UI_SET_EVBIT, EV_KEY}, {UI_SET_KEYBIT, BTN_LEFT}, {UI_SET_KEYBIT, KEY_ENTER},
    {UI_SET_EVBIT, EV_REL}, {UI_SET_RELBIT, REL_X},    {UI_SET_RELBIT, REL_Y},
};

// Injects clicks and key presses through one kernel virtual input device, created with the
// output and kept for its whole life: compositors take a moment to pick a new device up, so a
// device made just before a click would miss it. Called only from the worker thread.
// When the device cannot be created it says so once and drops every action.
class UinputActionOutput final : public ActionOutput {
 public:
  // Declares the capabilities on `channel` and creates the device. Notices go to `console`.
  UinputActionOutput(std::unique_ptr<UinputChannel> channel, std::FILE* console);
  UinputActionOutput(const UinputActionOutput&) = delete;
  UinputActionOutput& operator=(const UinputActionOutput&) = delete;

  bool Available() const { return available_; }

  // Press, sync, release, sync, with no motion: the click lands where the pointer is.
  void SendLeftClick() override;
  void SendEnterKey() override;

 private:
  int CreateDevice();
  void PressAndRelease(int code);

  std::unique_ptr<UinputChannel> channel_;
  std::FILE* console_;
  bool available_ = false;
  bool writeFailureReported_ = false;
};

}  // namespace quelmora
