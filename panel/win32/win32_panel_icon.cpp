// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/win32/win32_panel_icon.h"

#include "resources/resource_ids.h"

namespace quelmora {

// Loads the icon resource from the running module; with LR_SHARED the system owns the handle, so
// callers must not destroy it.
HICON LoadPanelIcon(int size) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kPanelIconId),
                                       IMAGE_ICON, size, size, LR_SHARED));
}

}  // namespace quelmora
