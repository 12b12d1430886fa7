// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/win32_about_box.h"

#include <vector>

#include "panel/win32/win32_dialog_template.h"
#include "resources/about_template.h"

namespace quelmora {
namespace {

// Shows a modal dialog from a template built in memory, with a procedure that centres it at start
// and ends it on a command. Unhandled messages return FALSE, which leaves them to the system's
// dialog handling.
INT_PTR CALLBACK AboutProcedure(HWND box, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(box, GetWindow(box, GW_OWNER));
      return TRUE;
    case WM_COMMAND:
      // Escape and the close box both arrive as IDCANCEL.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(box, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void RunAboutBox(HWND owner) {
  const std::vector<WORD> bytes = BuildDialogTemplate(AboutDialogTemplate());
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                          reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner, &AboutProcedure,
                          0);
}

}  // namespace quelmora
