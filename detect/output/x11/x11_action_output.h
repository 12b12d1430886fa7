// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>

#include "detect/output/action_output.h"

// Keeps Xlib's types out of the engine's headers.
struct _XDisplay;

namespace quelmora {

// Injects clicks and key presses through the X Test extension on a display connection of its
// own. Create it on the thread that fires: Xlib connections are not shared between threads.
// When no display or no XTEST is available it says so once and drops every action.
class X11ActionOutput final : public ActionOutput {
 public:
  // `displayName` null means $DISPLAY. Notices go to `console`.
  explicit X11ActionOutput(const char* displayName = nullptr, std::FILE* console = stdout);
  ~X11ActionOutput() override;
  X11ActionOutput(const X11ActionOutput&) = delete;
  X11ActionOutput& operator=(const X11ActionOutput&) = delete;

  bool Available() const { return display_ != nullptr; }

  void SendLeftClick() override;
  void SendEnterKey() override;

 private:
  _XDisplay* display_ = nullptr;
  unsigned int returnKeycode_ = 0;
};

}  // namespace quelmora
