// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

enum class XServerKind {
  kNone,      // no X display could be opened
  kXWayland,  // the X server of a Wayland compositor: X Test reaches only its X11 clients
  kX11,       // any other X server: X Test reaches every application
};

// Asks the X server at `displayName` (null: $DISPLAY, as Xlib reads it) what it is, on a
// connection of its own that is closed before returning. XWayland is known by its XWAYLAND
// extension (newer servers) or by its RandR outputs, named XWAYLAND0, XWAYLAND1, ...
XServerKind ProbeXServer(const char* displayName = nullptr);

}  // namespace quelmora
