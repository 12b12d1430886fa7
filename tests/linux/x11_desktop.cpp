// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace quelmora::test_support {
namespace {

// Lists direct children only, in stacking order from bottom to top. A window that has vanished
// gives an empty list, the same as one without children.
std::vector<Window> ChildrenOf(Display* display, Window parent) {
  Window root = 0;
  Window up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, parent, &root, &up, &children, &count) != 0 && children != nullptr) {
    list.assign(children, children + count);
    XFree(children);
  }
  return list;
}

// Gives an empty string both for a window without a name and for one that has vanished.
std::string NameOf(Display* display, Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

// Polls `found` every 10 ms until it gives a window or `timeoutMs` passes.
unsigned long Poll(const std::function<unsigned long()>& found, int timeoutMs) {
  // The condition is checked before the deadline, so it is tried at least once, even with a
  // timeout of 0. With 25 ms the tries fall at about 0, 10, 20 and 30 ms, the last one just past
  // the deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const unsigned long window = found();
    if (window != 0 || std::chrono::steady_clock::now() >= deadline) return window;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Windows can vanish between listing and asking about them: ignore those errors.
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib's default handler ends the process on a protocol error. With this one the failed call
  // just returns its failure value, which the methods below test for.
  return 0;
}

}  // namespace

X11Desktop::X11Desktop(const std::string& displayName) {
  // The handler is process-wide, so it also covers other X connections in the same process.
  XSetErrorHandler(&IgnoreErrors);
  display_ = XOpenDisplay(displayName.c_str());
}

X11Desktop::~X11Desktop() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

bool X11Desktop::Viewable(unsigned long window) {
  XWindowAttributes attributes{};
  // IsViewable requires the window and all its ancestors to be mapped; a mapped window inside an
  // unmapped parent does not count. A vanished window is not viewable either.
  return XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Looks at direct children of the root only. Under a window manager that reparents windows, the
// named window sits inside a frame, and WaitForManagedWindow is the one to use.
unsigned long X11Desktop::FindTopLevel(const std::string& name, bool viewable) {
  for (Window window : ChildrenOf(display_, DefaultRootWindow(display_))) {
    if (NameOf(display_, window) == name && (!viewable || Viewable(window))) return window;
  }
  return 0;
}

unsigned long X11Desktop::WaitForTopLevel(const std::string& name, bool viewable, int timeoutMs) {
  return Poll([&] { return FindTopLevel(name, viewable); }, timeoutMs);
}

bool X11Desktop::WaitForViewable(unsigned long window, bool viewable, int timeoutMs) {
  // Turns the answer into the nonzero value Poll waits for. Waiting for viewable == false also
  // succeeds when the window has been destroyed.
  return Poll([&] { return Viewable(window) == viewable ? 1ul : 0ul; }, timeoutMs) != 0;
}

RootRect X11Desktop::Geometry(unsigned long window) {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to the root instead. A window at (5, 20) in a borderless frame at (100, 50) gives
  // (105, 70).
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

bool X11Desktop::Focus(unsigned long window, int timeoutMs) {
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);
  // The request can be refused, for instance for a window that is not viewable, and that error is
  // swallowed. Reading the focus back is what shows whether it worked.
  return Poll(
             [&] {
               Window focus = 0;
               int revert = 0;
               XGetInputFocus(display_, &focus, &revert);
               return focus == window ? 1ul : 0ul;
             },
             timeoutMs) != 0;
}

void X11Desktop::MovePointer(int x, int y) {
  // Screen -1 means the screen the pointer is on; x and y are absolute root coordinates.
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void X11Desktop::Click(unsigned int button) {
  // The click lands wherever the pointer is, so MovePointer comes first. XSync makes the server
  // process both events before the method returns.
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void X11Desktop::PressKey(unsigned long keysym) {
  // Only the key itself is pressed, without modifiers: a keysym that needs Shift comes out as the
  // key's unshifted symbol.
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

// Asks the window to close the way a window manager does, with a WM_DELETE_WINDOW message. The
// client decides what to do, so the window may still exist on return.
void X11Desktop::SendCloseBox(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

// Compares the class part of WM_CLASS, not the instance name. Xlib allocates both strings, so both
// are freed whichever one is used.
bool X11Desktop::OfClass(unsigned long window, const std::string& resClass) {
  XClassHint hint{};
  if (XGetClassHint(display_, window, &hint) == 0) return false;
  const bool same = hint.res_class != nullptr && resClass == hint.res_class;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return same;
}

// Depth first: each child is tested before its own subtree, and the first match wins. The parent
// itself is not tested.
unsigned long X11Desktop::FindDescendant(unsigned long parent, const std::string& resClass) {
  for (Window child : ChildrenOf(display_, parent)) {
    if (Viewable(child) && OfClass(child, resClass)) return child;
    if (const unsigned long found = FindDescendant(child, resClass)) return found;
  }
  return 0;
}

unsigned long X11Desktop::WaitForTrayIcon(const std::string& trayName, const std::string& resClass,
                                          int timeoutMs) {
  return Poll(
      [&]() -> unsigned long {
        // The tray is looked up again on each try, so it may appear, or be replaced, while
        // waiting.
        const unsigned long tray = FindTopLevel(trayName, true);
        return tray == 0 ? 0 : FindDescendant(tray, resClass);
      },
      timeoutMs);
}

unsigned long X11Desktop::FindPopup(const std::string& resClass) {
  for (Window window : ChildrenOf(display_, DefaultRootWindow(display_))) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) continue;
    // Menus and similar popups set override_redirect to bypass the window manager; this tells them
    // apart from ordinary windows of the same class.
    if (attributes.map_state != IsViewable || attributes.override_redirect == 0) continue;
    if (OfClass(window, resClass)) return window;
  }
  return 0;
}

unsigned long X11Desktop::WaitForPopup(const std::string& resClass, int timeoutMs) {
  return Poll([&] { return FindPopup(resClass); }, timeoutMs);
}

std::vector<unsigned long> X11Desktop::WindowList(unsigned long window, const std::string& property,
                                                  unsigned long type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display_, window, XInternAtom(display_, property.c_str(), False), 0, 4096,
                         False, type, &actualType, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib returns format 32 items as an array of long, 8 bytes each on 64-bit Linux, so the cast
    // to unsigned long is right there too. The 4096 in the request counts 32-bit units, so at most
    // 4096 items are read. A missing property or another type gives an empty list.
    if (format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

bool X11Desktop::WaitForWindowManager(int timeoutMs) {
  return Poll(
             [&]() -> unsigned long {
               // A window manager that follows EWMH sets this property on the root window, so its
               // presence shows that one is running.
               const auto check =
                   WindowList(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
               return check.empty() ? 0 : check.front();
             },
             timeoutMs) != 0;
}

unsigned long X11Desktop::WaitForManagedWindow(const std::string& name, int timeoutMs) {
  return Poll(
      [&]() -> unsigned long {
        // Uses the window manager's own list of clients, which names the client windows even when
        // they are inside frames.
        for (unsigned long window :
             WindowList(DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
          if (NameOf(display_, window) == name && Viewable(window)) return window;
        }
        return 0;
      },
      timeoutMs);
}

RootRect X11Desktop::FrameGeometry(unsigned long window) {
  const Window root = DefaultRootWindow(display_);
  Window frame = window;
  // Climbs until the parent is the root. For a client inside a frame, the first round moves to the
  // frame and the second stops there. A window without a frame gives its own geometry, and the
  // root, whose parent is 0, gives the screen's.
  for (;;) {
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display_, frame, &rootReturn, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  return Geometry(frame);
}

RootRect X11Desktop::ScreenGeometry() {
  return Geometry(DefaultRootWindow(display_));
}

std::vector<std::string> X11Desktop::AtomNames(unsigned long window, const std::string& property) {
  std::vector<std::string> names;
  // Reads a property that is a list of atoms, such as _NET_WM_STATE, and turns each into its name,
  // since atom numbers differ between servers.
  for (unsigned long atom : WindowList(window, property, XA_ATOM)) {
    char* name = XGetAtomName(display_, atom);
    if (name != nullptr) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

bool X11Desktop::HasProperty(unsigned long window, const std::string& property) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display_, window, XInternAtom(display_, property.c_str(), False), 0, 1, False,
                     AnyPropertyType, &actualType, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  // The type tells whether the property exists, so one that exists but is empty still counts.
  // Reading a single unit is enough for that.
  return actualType != 0;
}

}  // namespace quelmora::test_support
