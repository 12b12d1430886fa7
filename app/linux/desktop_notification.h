// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace quelmora {

// Asks the desktop's notification service (org.freedesktop.Notifications on the session bus)
// to show `summary` and `body` until the user closes it. Sent without waiting for an answer:
// with no bus or no service the notice is simply not shown. Any thread may call it once the
// application object exists.
void ShowDesktopNotification(const std::string& summary, const std::string& body);

}  // namespace quelmora
