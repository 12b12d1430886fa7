// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/win32/single_instance.h"

#include <windows.h>

#include "panel/win32/win32_panel_view.h"
#include "resources/panel_template.h"

namespace quelmora {
namespace {

// A named mutex tells the first start from later ones; a later start finds the panel among the
// top-level windows by a property and posts it a message.
constexpr wchar_t kMutexName[] = L"Local\\Quelmora.Panel";
constexpr wchar_t kPanelProperty[] = L"Quelmora.Panel";

BOOL CALLBACK BringPanelForward(HWND window, LPARAM) {
  if (GetPropW(window, kPanelProperty) == nullptr) return TRUE;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // Must precede the post: Windows otherwise restricts which processes may take the foreground.
  AllowSetForegroundWindow(process);
  PostMessageW(window, RegisterWindowMessageW(kShowPanelMessageName), 0, 0);
  return FALSE;
}

}  // namespace

bool ClaimSingleInstance() {
  // Held until the process ends.
  CreateMutexW(nullptr, FALSE, kMutexName);
  // Read straight after CreateMutexW, before another call can overwrite it.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  EnumWindows(&BringPanelForward, 0);
  return false;
}

void MarkPanelWindow(void* window) {
  // Any non-null value will do, since GetPropW returns null for a missing property.
  SetPropW(static_cast<HWND>(window), kPanelProperty, reinterpret_cast<HANDLE>(1));
}

}  // namespace quelmora
