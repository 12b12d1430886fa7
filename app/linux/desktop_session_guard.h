// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

inline constexpr int kNoDesktopExitCode = 1;

// Watches the toolkit's messages while it connects to the desktop. A fatal one there means
// there is no desktop session to show the panel on: the program says so in one line on
// standard output and ends with kNoDesktopExitCode instead of aborting. The toolkit's other
// messages of that time are held back and passed on once the connection stands.
class DesktopSessionGuard {
 public:
  DesktopSessionGuard();
  ~DesktopSessionGuard();
  DesktopSessionGuard(const DesktopSessionGuard&) = delete;
  DesktopSessionGuard& operator=(const DesktopSessionGuard&) = delete;

  // The toolkit is connected: held messages go out, and later ones take their usual way.
  void Connected();
};

}  // namespace quelmora
