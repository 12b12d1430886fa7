// SPDX-License-Identifier: GPL-3.0-or-later
// A native Wayland window for tests: an xdg-shell toplevel that asks to be full-screen, so the
// pointer is over it, and prints every pointer button and keyboard key it receives, one line
// each, flushed at once:
//   ready                     the window is mapped (its first buffer is committed)
//   pointer enter             the pointer is over the window
//   button 272 pressed        wl_pointer.button: Linux code, state
//   key 28 released           wl_keyboard.key: Linux code, state
//   keyboard enter            the window has the keyboard focus
// Ends when the compositor goes away.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "xdg-shell-client.h"

namespace {

// The state shared by main and the listeners. Its address is the user data of the registry, seat,
// wm base and shell listeners, so it has to outlive the dispatch loop. Global fills in the bound
// interfaces, main creates the surface objects, and the configure handlers maintain the sizes and
// the buffer. width and height hold the latest configured size, bufferWidth and bufferHeight the
// size the buffer was made for; a difference between the pairs calls for a new buffer.
struct Client {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_pointer* pointer = nullptr;
  wl_keyboard* keyboard = nullptr;
  wl_buffer* buffer = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bufferWidth = 0;
  int32_t bufferHeight = 0;
  bool ready = false;
};

// The flush matters when stdout is a pipe: it is then block-buffered, and a reading test would not
// see the line in time.
void Say(const char* line) {
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A white buffer of the window's size.
wl_buffer* MakeBuffer(Client& client, int32_t width, int32_t height) {
  // XRGB8888 takes four bytes per pixel and the rows are not padded: 640x480 gives a stride of
  // 2560 and a size of 1228800 bytes.
  const int32_t stride = width * 4;
  const int32_t size = stride * height;
  // Anonymous shared memory: the compositor gets the descriptor and maps the same pages, so no
  // file name is needed.
  const int fd = memfd_create("quelmora-test-client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* pixels =
      mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // Setting each byte to 0xff makes each pixel white; the X byte is ignored by the format.
  std::memset(pixels, 0xff, static_cast<size_t>(size));
  // Unmapping keeps the pixels, which live in the memfd and not in this mapping.
  munmap(pixels, static_cast<size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive, so the pool object can go at once. The descriptor
  // can too, because libwayland duplicates it when it queues the request.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// --- pointer
void PointerEnter(void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {
  Say("pointer enter");
}
void PointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
  Say("pointer leave");
}
// Events that print nothing still need a handler, since libwayland aborts when an event arrives
// for a null listener slot.
void PointerMotion(void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  std::printf("button %u %s\n", button,
              state == WL_POINTER_BUTTON_STATE_PRESSED ? "pressed" : "released");
  std::fflush(stdout);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
// The slots follow the protocol's event order, so a handler cannot be moved without changing which
// event it receives.
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, nullptr};  // bound at v5

// --- keyboard
void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) {
  // The descriptor received with a keymap belongs to the client; without this close, each new
  // keymap would leak one.
  close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
  Say("keyboard enter");
}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {
  Say("keyboard leave");
}
// The code is printed as it arrives, with no keymap applied. X11 keycodes are 8 higher, so Enter
// is 28 here and 36 there. Key repeat is left to the client at this version, so a held key prints
// a single pressed line.
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
  std::printf("key %u %s\n", key, state == WL_KEYBOARD_KEY_STATE_PRESSED ? "pressed" : "released");
  std::fflush(stdout);
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void KeyboardRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap,    KeyboardEnter,
                                                KeyboardLeave,     KeyboardKey,
                                                KeyboardModifiers, KeyboardRepeatInfo};

// --- seat: the devices come and go with the compositor's input devices, virtual ones too.
void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities) {
  // The mask is the seat's full present state, not a change. With mask 3 both devices are fetched;
  // a later mask of 2 releases the pointer and leaves the keyboard as it is. The null checks keep
  // a repeated mask from creating a second object, which would print each event twice.
  auto& client = *static_cast<Client*>(data);
  const bool hasPointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  const bool hasKeyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (hasPointer && client.pointer == nullptr) {
    client.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(client.pointer, &kPointerListener, &client);
  } else if (!hasPointer && client.pointer != nullptr) {
    wl_pointer_release(client.pointer);
    // Back to null, so that a pointer that returns later is fetched and listened to again.
    client.pointer = nullptr;
  }
  if (hasKeyboard && client.keyboard == nullptr) {
    client.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(client.keyboard, &kKeyboardListener, &client);
  } else if (!hasKeyboard && client.keyboard != nullptr) {
    wl_keyboard_release(client.keyboard);
    client.keyboard = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// --- shell
void WmBasePing(void*, xdg_wm_base* wmBase, uint32_t serial) {
  // The pong has to carry the ping's serial; a compositor may treat a client that does not answer
  // as hung.
  xdg_wm_base_pong(wmBase, serial);
}
const xdg_wm_base_listener kWmBaseListener = {WmBasePing};

// Only records the size; SurfaceConfigure, whose event ends the configure sequence, acts on it. A
// zero means the client may choose, so 0x0 becomes 640x480, while 1920x0 becomes 1920x480.
void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
  auto& client = *static_cast<Client*>(data);
  client.width = width > 0 ? width : 640;
  client.height = height > 0 ? height : 480;
}
// A close request is ignored, so the window stays until the connection ends.
void ToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr,
                                                 nullptr};

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
  auto& client = *static_cast<Client*>(data);
  // The acknowledgement must come before the commit below, which is the commit that answers this
  // configure.
  xdg_surface_ack_configure(surface, serial);
  // A configure that keeps the size, such as one for a focus change, reuses the buffer. Going from
  // 640x480 to 1920x1080 replaces it.
  if (client.buffer == nullptr || client.width != client.bufferWidth ||
      client.height != client.bufferHeight) {
    if (client.buffer != nullptr) wl_buffer_destroy(client.buffer);
    client.buffer = MakeBuffer(client, client.width, client.height);
    client.bufferWidth = client.width;
    client.bufferHeight = client.height;
    wl_surface_attach(client.surface, client.buffer, 0, 0);
    // Damage marks the whole surface as changed; without it the compositor need not repaint from
    // the new buffer.
    wl_surface_damage(client.surface, 0, 0, client.width, client.height);
  }
  // Committed even when the buffer is unchanged, so that the acknowledged state takes effect.
  wl_surface_commit(client.surface);
  // Later configures repeat the steps above, but the line is printed for the first one only.
  if (!client.ready) {
    client.ready = true;
    Say("ready");
  }
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

// Called for each interface the compositor announces, during main's roundtrip and for any that
// appear later. Interfaces that match no branch are ignored, and only the first seat is used.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto& client = *static_cast<Client*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    client.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && client.seat == nullptr) {
    client.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
    // The seat reports its capabilities in answer to the bind, so the listener is attached before
    // any further dispatch could drop that event.
    wl_seat_add_listener(client.seat, &kSeatListener, &client);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    client.wmBase =
        static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(client.wmBase, &kWmBaseListener, &client);
  }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

int main() {
  // With a null name, libwayland takes the socket from the environment, normally WAYLAND_DISPLAY
  // inside XDG_RUNTIME_DIR.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wayland_test_client: no Wayland display\n", stderr);
    return 1;
  }
  Client client;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &client);
  // Waits until the compositor has answered the registry request, so that Global has seen all the
  // present interfaces before the check below. A seat is not required: without one the window
  // still maps but prints no input.
  wl_display_roundtrip(display);
  if (client.compositor == nullptr || client.shm == nullptr || client.wmBase == nullptr) {
    std::fputs("wayland_test_client: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n",
               stderr);
    return 1;
  }
  client.surface = wl_compositor_create_surface(client.compositor);
  client.xdgSurface = xdg_wm_base_get_xdg_surface(client.wmBase, client.surface);
  // Both shell listeners are attached before the first commit, whose answer is the first
  // configure.
  xdg_surface_add_listener(client.xdgSurface, &kSurfaceListener, &client);
  client.toplevel = xdg_surface_get_toplevel(client.xdgSurface);
  xdg_toplevel_add_listener(client.toplevel, &kToplevelListener, &client);
  xdg_toplevel_set_title(client.toplevel, "quelmora-target");
  xdg_toplevel_set_app_id(client.toplevel, "quelmora-target");
  // A null output leaves the choice of screen to the compositor.
  xdg_toplevel_set_fullscreen(client.toplevel, nullptr);
  // This first commit has no buffer on purpose: xdg-shell requires a configure to be received and
  // acknowledged before a buffer is attached. SurfaceConfigure then attaches the first one.
  wl_surface_commit(client.surface);
  // Blocks for events and runs the handlers on this thread. A negative result means the connection
  // failed, which is the expected end.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
