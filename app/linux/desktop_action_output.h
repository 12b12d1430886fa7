// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>

#include "detect/output/action_output.h"

namespace quelmora {

// The program's action output, chosen once from what this desktop lets the program open: the X
// server Xlib finds, /dev/uinput, and the platform the panel runs on. Create it on the thread
// that fires: an X Test output keeps an Xlib connection of its own.
std::unique_ptr<ActionOutput> OpenDesktopActionOutput(std::FILE* console);

}  // namespace quelmora
