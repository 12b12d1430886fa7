// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "detect/output/action_output.h"
#include "detect/output/x11/x_server_probe.h"

namespace quelmora {

// What the desktop offers at start-up, and how to open each action output. Each opener says
// on the console why it failed and then returns nothing.
struct DesktopAccess {
  XServerKind xServer = XServerKind::kNone;
  bool panelOnWayland = false;  // the panel runs as a native Wayland client
  std::function<std::unique_ptr<ActionOutput>(std::FILE*)> openVirtualDevice;
  std::function<std::unique_ptr<ActionOutput>(std::FILE*)> openXTest;
};

// Chooses the action output once: X Test on a plain X server; the kernel virtual device on a
// Wayland session (XWayland, or no X display with the panel on Wayland), else X Test there too,
// with a warning that native Wayland applications get nothing. Says on `console` which output
// is used, or that none is; the result then drops every action.
std::unique_ptr<ActionOutput> ChooseActionOutput(const DesktopAccess& desktop, std::FILE* console);

}  // namespace quelmora
