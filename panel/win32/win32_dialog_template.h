// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "panel/dialog_units.h"
#include "resources/dialog_template.h"

namespace quelmora {

// The window class of a template control.
const wchar_t* ControlClassName(ControlKind kind);
// The window styles of a template control and of the dialog itself.
DWORD ControlWindowStyle(const ControlTemplate& control);
DWORD DialogWindowStyle(const DialogTemplate& dialog);
DWORD DialogExtendedStyle(const DialogTemplate& dialog);

std::wstring Widen(std::string_view utf8);

// The dialog as an extended in-memory dialog template, its font set and its menu left out (the
// view attaches the menu once the window exists). The template's visible style is dropped: the
// dialog is shown once it is laid out and centred.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog);

// Creates the dialog, modeless and hidden, from the template; `param` reaches WM_INITDIALOG.
HWND CreateTemplateDialog(const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                          LPARAM param);

// The dialog font's base units, measured as the dialog manager measures them.
DialogBaseUnits MeasureBaseUnits(HWND dialog);

// Centres `window` over `over`, or over the work area of its monitor when `over` is null.
void CenterWindow(HWND window, HWND over);

}  // namespace quelmora
