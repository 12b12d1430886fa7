// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

namespace quelmora {

// The About box from template 133, modal over `owner` and centred on it. "Aceptar", Escape and
// the close box close it; nothing else happens.
void RunAboutBox(HWND owner);

}  // namespace quelmora
