// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/x11/x11_action_output.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>

namespace quelmora {
namespace {

// Sends clicks and Enter through XTEST on a private Xlib connection. The constructor stores
// display_ only after the display opens and the extension is found, and the send methods return
// early while it is null.
constexpr unsigned int kLeftButton = 1;

const char* DescribeDisplay(const char* displayName) {
  if (displayName != nullptr && *displayName != '\0') return displayName;
  const char* env = std::getenv("DISPLAY");
  return (env != nullptr && *env != '\0') ? env : "sin DISPLAY";
}

}  // namespace

X11ActionOutput::X11ActionOutput(const char* displayName, std::FILE* console) {
  Display* display = XOpenDisplay(displayName);
  if (display == nullptr) {
    // Nothing is open at this point, so the name comes from the argument or the environment; the
    // later message can ask the connection itself.
    std::fprintf(console,
                 "Entrada sintética no disponible: no se puede abrir la pantalla X (%s).\n",
                 DescribeDisplay(displayName));
    std::fflush(console);
    return;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(console,
                 "Entrada sintética no disponible: la pantalla X %s no tiene la extensión "
                 "XTEST.\n",
                 DisplayString(display));
    std::fflush(console);
    // display_ is still null, so the destructor would not close this connection. It is closed
    // after the message, which reads the display's own string.
    XCloseDisplay(display);
    return;
  }
  // Injected events must not be held back by a grab another client keeps on the server.
  XTestGrabControl(display, True);
  display_ = display;
  // The keycode is 0 when no key on the server carries Return; SendEnterKey then does nothing,
  // while clicks still work.
  returnKeycode_ = XKeysymToKeycode(display, XK_Return);
  std::fflush(console);
}

X11ActionOutput::~X11ActionOutput() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11ActionOutput::SendLeftClick() {
  if (display_ == nullptr) return;
  // Press and release at the pointer's current position: no motion event is sent.
  XTestFakeButtonEvent(display_, kLeftButton, True, CurrentTime);
  XTestFakeButtonEvent(display_, kLeftButton, False, CurrentTime);
  // Xlib buffers requests, so without the flush the click could wait for a later call. XFlush does
  // not wait for the server to process it.
  XFlush(display_);
}

void X11ActionOutput::SendEnterKey() {
  if (display_ == nullptr || returnKeycode_ == 0) return;
  XTestFakeKeyEvent(display_, returnKeycode_, True, CurrentTime);
  XTestFakeKeyEvent(display_, returnKeycode_, False, CurrentTime);
  XFlush(display_);
}

}  // namespace quelmora
