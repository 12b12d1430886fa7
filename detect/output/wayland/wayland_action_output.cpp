// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/output/wayland/wayland_action_output.h"

#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "detect/output/wayland/wayland_keymap.h"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-virtual-pointer-unstable-v1-client.h"

namespace quelmora {
namespace {

// Opens a Wayland connection, binds the seat and the two virtual-device managers, and creates one
// pointer and one keyboard that later actions reuse. Connect drives the set-up: its first round
// trip brings the registry's events through OnGlobal into Announce, and its second confirms the
// devices. keyboard_ is set last and doubles as the ready flag that Available() reads. The send
// methods queue their requests and leave Deliver to flush them and wait for the compositor.
constexpr char kUnavailable[] = "Entrada virtual de Wayland no disponible: ";

// Event times in milliseconds of a clock that never jumps; only their order matters.
uint32_t NowMs() {
  // Seconds and nanoseconds are joined in 64 bits before the cut to 32: 5 s and 250000000 ns give
  // 5250. The result wraps to 0 after about 49.7 days.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                               static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Used for messages only; the connection itself gets the caller's raw pointer. An empty name is
// treated like null and falls through to the environment variable.
std::string DescribeDisplay(const char* displayName) {
  if (displayName != nullptr && *displayName != '\0') return displayName;
  const char* env = std::getenv("WAYLAND_DISPLAY");
  return (env != nullptr && *env != '\0') ? env : "sin WAYLAND_DISPLAY";
}

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  static_cast<WaylandActionOutput*>(data)->Announce(registry, name, interface);
}

// Ignored, but the entry must exist: libwayland calls through the listener table when a global
// goes away, and aborts on a null handler.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

WaylandActionOutput::WaylandActionOutput(const char* displayName, std::FILE* console)
    : console_(console), displayName_(DescribeDisplay(displayName)) {
  // After a failed Connect the connection is dropped at once and display_ cleared, so the
  // destructor does not disconnect twice. The other proxy pointers keep their values, and the null
  // keyboard_ stops the send methods from reaching them.
  if (!Connect(displayName)) {
    keyboard_ = nullptr;
    if (display_ != nullptr) wl_display_disconnect(display_);
    display_ = nullptr;
  }
}

WaylandActionOutput::~WaylandActionOutput() {
  // Closing the connection removes both devices from the seat.
  if (display_ != nullptr) wl_display_disconnect(display_);
}

// Binds the first global of each wanted interface and ignores later ones, so with several seats
// the first announced is used.
void WaylandActionOutput::Announce(wl_registry* registry, unsigned int name,
                                   const char* interface) {
  // Version 1 of each holds every request used here.
  if (seat_ == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (pointerManager_ == nullptr &&
             std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    pointerManager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (keyboardManager_ == nullptr &&
             std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    keyboardManager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

void WaylandActionOutput::Unavailable(const char* why) {
  std::fprintf(console_, "%s%s\n", kUnavailable, why);
  std::fflush(console_);
}

bool WaylandActionOutput::Connect(const char* displayName) {
  std::string why;
  display_ = wl_display_connect(displayName);
  if (display_ == nullptr) {
    why = "no se puede conectar con la pantalla Wayland (" + displayName_ + ").";
    Unavailable(why.c_str());
    return false;
  }
  // Asking for the registry only queues a request. The globals come back as events, which the
  // round trip below dispatches, so the listener must be attached before it and the three pointers
  // can be tested only after it.
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  if (wl_display_roundtrip(display_) < 0) {
    why = "la pantalla Wayland " + displayName_ + " ha cerrado la conexión (error " +
          std::to_string(wl_display_get_error(display_)) + ").";
    Unavailable(why.c_str());
    return false;
  }
  if (pointerManager_ == nullptr || keyboardManager_ == nullptr) {
    std::string missing;
    if (pointerManager_ == nullptr) missing = zwlr_virtual_pointer_manager_v1_interface.name;
    if (keyboardManager_ == nullptr) {
      // With both managers absent the two interface names are joined by " ni "; with one absent
      // its name stands alone.
      if (!missing.empty()) missing += " ni ";
      missing += zwp_virtual_keyboard_manager_v1_interface.name;
    }
    why = "el compositor de " + displayName_ + " no ofrece " + missing + ".";
    Unavailable(why.c_str());
    return false;
  }
  if (seat_ == nullptr) {
    why = "el compositor de " + displayName_ + " no ofrece ningún asiento (wl_seat).";
    Unavailable(why.c_str());
    return false;
  }
  unsigned int keymapSize = 0;
  const int keymap = MakeEnterKeymapFile(keymapSize);
  if (keymap < 0) {
    why = "no se puede crear el mapa de teclas (error " + std::to_string(errno) + ").";
    Unavailable(why.c_str());
    return false;
  }
  // Both devices are created on the same seat, so the click and the key act on that seat's cursor
  // and focus.
  pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointerManager_, seat_);
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(keyboardManager_, seat_);
  // The keymap has to precede any key request: the protocol treats a key sent without one as an
  // error, which would end the connection.
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap, keymapSize);
  close(keymap);  // sent: the compositor has its own copy of the descriptor
  // A compositor that refuses a device ends the connection with a protocol error.
  if (wl_display_roundtrip(display_) < 0) {
    why = "el compositor de " + displayName_ +
          " ha rechazado el puntero o el teclado virtual (error " +
          std::to_string(wl_display_get_error(display_)) + ").";
    Unavailable(why.c_str());
    return false;
  }
  // Stored only once the round trip has shown that the devices were accepted, because a non-null
  // keyboard_ makes Available() true.
  keyboard_ = keyboard;
  return true;
}

void WaylandActionOutput::Deliver() {
  // The round trip runs on every call, even after a failure has been reported; the flag silences
  // only the repeated message.
  if (wl_display_roundtrip(display_) >= 0 || sendFailureReported_) return;
  sendFailureReported_ = true;
  std::fprintf(console_, "Entrada virtual de Wayland: no se pudo enviar la acción (error %d).\n",
               wl_display_get_error(display_));
  std::fflush(console_);
}

void WaylandActionOutput::SendLeftClick() {
  if (!Available()) return;
  zwlr_virtual_pointer_v1_button(pointer_, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  zwlr_virtual_pointer_v1_button(pointer_, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer_);
  Deliver();
}

void WaylandActionOutput::SendEnterKey() {
  if (!Available()) return;
  zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), KEY_ENTER, WL_KEYBOARD_KEY_STATE_PRESSED);
  zwp_virtual_keyboard_v1_key(keyboard_, NowMs(), KEY_ENTER, WL_KEYBOARD_KEY_STATE_RELEASED);
  Deliver();
}

std::unique_ptr<WaylandActionOutput> OpenWaylandActionOutput(std::FILE* console,
                                                             const char* displayName) {
  auto output = std::make_unique<WaylandActionOutput>(displayName, console);
  // Returning null destroys the output here; its constructor has already closed any connection it
  // opened.
  if (!output->Available()) return nullptr;
  return output;
}

}  // namespace quelmora
