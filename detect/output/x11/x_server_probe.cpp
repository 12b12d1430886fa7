// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/x11/x_server_probe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string_view>

namespace quelmora {
namespace {

// Opens a short-lived X connection and classifies the server by its extension list, falling back
// to the names of its RandR outputs.
constexpr std::string_view kXWaylandPrefix = "XWAYLAND";

bool HasXWaylandOutput(Display* display) {
  int eventBase = 0, errorBase = 0;
  // The other RandR calls need the extension, so a server without it counts as having no such
  // output.
  if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  if (resources == nullptr) return false;
  bool found = false;
  // Stops at the first match. An output whose details cannot be read is skipped, and each one read
  // is freed within its pass.
  for (int i = 0; i < resources->noutput && !found; ++i) {
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (info == nullptr) continue;
    found = std::string_view(info->name, static_cast<size_t>(info->nameLen))
                .starts_with(kXWaylandPrefix);
    XRRFreeOutputInfo(info);
  }
  XRRFreeScreenResources(resources);
  return found;
}

}  // namespace

XServerKind ProbeXServer(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) return XServerKind::kNone;
  int opcode = 0, eventBase = 0, errorBase = 0;
  // The outputs are queried only when the extension is absent, and both tests must finish before
  // the connection closes.
  const bool xwayland = XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase) ||
                        HasXWaylandOutput(display);
  XCloseDisplay(display);
  return xwayland ? XServerKind::kXWayland : XServerKind::kX11;
}

}  // namespace quelmora
