// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace quelmora {

// The virtual keyboard's keymap in XKB text form: one key, Return, on the XKB keycode of the
// Linux KEY_ENTER (28 + 8), and nothing to include, so any compositor compiles it alone.
std::string_view EnterKeymap();

// A sealed, read-only-shareable memory file holding EnterKeymap() and its terminating NUL, as
// wl_keyboard keymaps are passed. Returns the descriptor (the caller closes it) and sets `size`;
// -1 with errno set on failure.
int MakeEnterKeymapFile(unsigned int& size);

}  // namespace quelmora
