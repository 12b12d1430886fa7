// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace quelmora::test_support {

// One input event as a test window saw it.
struct SeenEvent {
  int type;           // ButtonPress, ButtonRelease, KeyPress, KeyRelease, MotionNotify
  unsigned int code;  // button number or keycode
  int rootX;
  int rootY;
};

// A small mapped window on `displayName` that holds the pointer and the input focus and
// records the button and key events it receives.
class X11TestWindow {
 public:
  explicit X11TestWindow(const std::string& displayName);
  ~X11TestWindow();
  X11TestWindow(const X11TestWindow&) = delete;
  X11TestWindow& operator=(const X11TestWindow&) = delete;

  bool Ready() const { return ready_; }
  // Puts the pointer at the window's centre and gives it the input focus.
  void TakePointerAndFocus();
  // Collects events until `count` have arrived or `timeoutMs` passes; returns all seen so far.
  std::vector<SeenEvent> Collect(size_t count, int timeoutMs);
  unsigned int KeycodeOf(unsigned long keysym) const;

 private:
  _XDisplay* display_ = nullptr;
  unsigned long window_ = 0;
  bool ready_ = false;
  std::vector<SeenEvent> events_;
};

}  // namespace quelmora::test_support
