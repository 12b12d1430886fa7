// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

struct _XDisplay;

namespace quelmora::test_support {

// X values the tests need, without Xlib's macros in their headers.
inline constexpr unsigned int kLeftButton = 1;   // Button1
inline constexpr unsigned int kRightButton = 3;  // Button3
inline constexpr int kButtonPressEvent = 4;      // ButtonPress
inline constexpr unsigned long kKeyReturn = 0xff0d;
inline constexpr unsigned long kKeyEscape = 0xff1b;
inline constexpr unsigned long kKeyUp = 0xff52;
inline constexpr unsigned long kKeyDown = 0xff54;

struct RootRect {
  int x;
  int y;
  int width;
  int height;
};

// Drives a display without a window manager the way a user would: finds windows, gives the
// input focus, moves the pointer, clicks and types through the X Test extension, and asks a
// window to close as a window manager's close box does.
class X11Desktop {
 public:
  explicit X11Desktop(const std::string& displayName);
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  bool Ready() const { return display_ != nullptr; }

  // A child of the root named exactly `name`; 0 when none is there within `timeoutMs`.
  unsigned long WaitForTopLevel(const std::string& name, bool viewable, int timeoutMs);
  bool Viewable(unsigned long window);
  // Waits until `window` is viewable (or not); false on time-out.
  bool WaitForViewable(unsigned long window, bool viewable, int timeoutMs);
  RootRect Geometry(unsigned long window);

  // Gives `window` the input focus and waits until the server says it has it.
  bool Focus(unsigned long window, int timeoutMs);
  void MovePointer(int x, int y);
  void Click(unsigned int button);
  void PressKey(unsigned long keysym);
  // WM_DELETE_WINDOW, as a window manager sends it for the close box.
  void SendCloseBox(unsigned long window);

  // A viewable window of the client class `resClass` inside the top-level `trayName`: that
  // client's icon docked in the tray.
  unsigned long WaitForTrayIcon(const std::string& trayName, const std::string& resClass,
                                int timeoutMs);
  // A viewable override-redirect top-level of the client class `resClass`: a pop-up menu.
  unsigned long WaitForPopup(const std::string& resClass, int timeoutMs);

  // Under a window manager.
  // True once a window manager has announced itself on the root (_NET_SUPPORTING_WM_CHECK).
  bool WaitForWindowManager(int timeoutMs);
  // A viewable client named exactly `name` that the window manager lists in _NET_CLIENT_LIST.
  unsigned long WaitForManagedWindow(const std::string& name, int timeoutMs);
  // The window's frame: its ancestor that is a child of the root.
  RootRect FrameGeometry(unsigned long window);
  RootRect ScreenGeometry();
  // The atoms of an ATOM property, by name; empty when it is not set.
  std::vector<std::string> AtomNames(unsigned long window, const std::string& property);
  bool HasProperty(unsigned long window, const std::string& property);

 private:
  unsigned long FindTopLevel(const std::string& name, bool viewable);
  unsigned long FindPopup(const std::string& resClass);
  bool OfClass(unsigned long window, const std::string& resClass);
  unsigned long FindDescendant(unsigned long parent, const std::string& resClass);
  // The 32-bit items of a property of the given type (an Atom).
  std::vector<unsigned long> WindowList(unsigned long window, const std::string& property,
                                        unsigned long type);

  _XDisplay* display_ = nullptr;
};

}  // namespace quelmora::test_support
