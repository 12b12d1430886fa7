// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "detect/output/action_output.h"
#include "detect/output/x11/x_server_probe.h"

namespace quelmora {

// What the desktop offers at start-up, and how to open each action output. Each opener says
// on the console why it failed and then returns nothing.
struct DesktopAccess {
  XServerKind xServer = XServerKind::kNone;
  bool panelOnWayland = false;  // the panel runs as a native Wayland client
  // The Wayland compositor's virtual pointer and keyboard.
  std::function<std::unique_ptr<ActionOutput>(std::FILE*)> openCompositorInput;
  // The kernel virtual device.
  std::function<std::unique_ptr<ActionOutput>(std::FILE*)> openVirtualDevice;
  std::function<std::unique_ptr<ActionOutput>(std::FILE*)> openXTest;
  // Shows a short notice on the desktop itself (summary, body); may be empty.
  std::function<void(const std::string&, const std::string&)> notify;
};

// Chooses the action output once. On a Wayland session (XWayland, or no X display with the
// panel on Wayland): the compositor's virtual pointer and keyboard, else the kernel virtual
// device, else, on XWayland, X Test for the Enter key alone: the X pointer of XWayland stays
// over the last X window the pointer left, so a click there could land in a window the user is
// not pointing at. On a plain X server, X Test. Says on `console` which output is used, or that
// none is (the result then drops every action); when clicks cannot reach every application it
// also says so once through `notify`.
std::unique_ptr<ActionOutput> ChooseActionOutput(const DesktopAccess& desktop, std::FILE* console);

}  // namespace quelmora
