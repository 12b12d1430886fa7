// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/x11_test_window.h"

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace quelmora::test_support {
namespace {

// Opens its own X connection, maps a plain window and turns the input events the server delivers
// to it into a log that a test can read. When the display cannot be opened the constructor returns
// early and Ready() stays false; the event methods use display_ directly, so a test checks Ready()
// first. TakePointerAndFocus throws away whatever is queued, while Collect appends to events_,
// which is never cleared, so its count is a running total over all calls.
constexpr int kSize = 200;

}  // namespace

X11TestWindow::X11TestWindow(const std::string& displayName) {
  display_ = XOpenDisplay(displayName.c_str());
  if (display_ == nullptr) return;
  const int screen = DefaultScreen(display_);
  window_ = XCreateSimpleWindow(display_, RootWindow(display_, screen), 100, 100, kSize, kSize, 0,
                                BlackPixel(display_, screen), WhitePixel(display_, screen));
  XSelectInput(display_, window_,
               StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                   KeyReleaseMask | PointerMotionMask);
  XMapWindow(display_, window_);
  XEvent event;
  // Focus can only go to a viewable window, and XMapWindow merely sends a request. The same mask
  // also delivers other structure events, hence the loop until MapNotify.
  do {
    XWindowEvent(display_, window_, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  ready_ = true;
}

X11TestWindow::~X11TestWindow() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

void X11TestWindow::TakePointerAndFocus() {
  XWarpPointer(display_, None, window_, 0, 0, 0, 0, kSize / 2, kSize / 2);
  XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
  // The round trip makes the server handle the warp and the focus change first, so their events
  // are already queued when the loop below drains them.
  XSync(display_, False);
  // The warp itself produces a motion event; only what comes after counts.
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
  }
}

std::vector<SeenEvent> X11TestWindow::Collect(size_t count, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (events_.size() < count) {
    while (XPending(display_) > 0 && events_.size() < count) {
      XEvent event;
      XNextEvent(display_, &event);
      switch (event.type) {
        case ButtonPress:
        case ButtonRelease:
          events_.push_back(
              {event.type, event.xbutton.button, event.xbutton.x_root, event.xbutton.y_root});
          break;
        case KeyPress:
        case KeyRelease:
          events_.push_back({event.type, event.xkey.keycode, event.xkey.x_root, event.xkey.y_root});
          break;
        case MotionNotify:
          events_.push_back({event.type, 0, event.xmotion.x_root, event.xmotion.y_root});
          break;
        default:
          break;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (events_.size() >= count || left <= 0) break;
    // XPending has just flushed the output and found Xlib's queue empty, so sleeping on the socket
    // cannot overlook an event that was already read.
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  return events_;
}

unsigned int X11TestWindow::KeycodeOf(unsigned long keysym) const {
  return XKeysymToKeycode(display_, keysym);
}

}  // namespace quelmora::test_support
