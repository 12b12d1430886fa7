// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "detect/output/action_output.h"

// Keeps libwayland's types out of the engine's headers.
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

namespace quelmora {

// Injects clicks and key presses through the Wayland compositor's virtual pointer
// (zwlr_virtual_pointer_v1) and virtual keyboard (zwp_virtual_keyboard_v1), on a connection of
// its own. Both devices are made once, with the output, and kept for its whole life: a client
// that sees a keyboard (and its keymap) appear just before a key may lose that key. The click
// lands where the seat's cursor is; Enter goes to the focused surface. Called only from the
// worker thread. When the compositor cannot give both devices it says so once and drops every
// action.
class WaylandActionOutput final : public ActionOutput {
 public:
  // `displayName` null means what libwayland itself connects to ($WAYLAND_DISPLAY, as Xlib
  // reads $DISPLAY). Notices go to `console`.
  explicit WaylandActionOutput(const char* displayName = nullptr, std::FILE* console = stdout);
  ~WaylandActionOutput() override;
  WaylandActionOutput(const WaylandActionOutput&) = delete;
  WaylandActionOutput& operator=(const WaylandActionOutput&) = delete;

  bool Available() const { return keyboard_ != nullptr; }

  // Press and release of BTN_LEFT, each its own pointer frame, with no motion.
  void SendLeftClick() override;
  // Press and release of KEY_ENTER, the Linux key code the kernel device sends.
  void SendEnterKey() override;

  // The registry's announcements, from libwayland's callback.
  void Announce(wl_registry* registry, unsigned int name, const char* interface);

 private:
  bool Connect(const char* displayName);
  void Unavailable(const char* why);
  // Waits until the compositor has taken every request sent; says once if it could not.
  void Deliver();

  std::FILE* console_;
  std::string displayName_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointerManager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboardManager_ = nullptr;
  zwlr_virtual_pointer_v1* pointer_ = nullptr;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  bool sendFailureReported_ = false;
};

// The output when the compositor gives both devices, else nothing (the reason said on
// `console`).
std::unique_ptr<WaylandActionOutput> OpenWaylandActionOutput(std::FILE* console,
                                                             const char* displayName = nullptr);

}  // namespace quelmora
