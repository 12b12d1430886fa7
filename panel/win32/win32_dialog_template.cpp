// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/win32/win32_dialog_template.h"

#include <commctrl.h>

#include <cstring>

namespace quelmora {
namespace {

// Turns the toolkit-neutral dialog description into a Win32 dialog. BuildDialogTemplate writes it
// as a stream of 16-bit words, using the Put helpers for the fields and the style functions for
// the flags, and CreateTemplateDialog hands that stream to the dialog manager. The order of the
// writes is the format itself: one word too many or too few shifts everything after it.
// MeasureBaseUnits and CenterWindow work on a window that already exists.
void PutWord(std::vector<WORD>& out, WORD value) {
  out.push_back(value);
}

// Low word first, as a DWORD lies in memory on Windows: 0x00010002 is written as 0x0002, then
// 0x0001.
void PutDword(std::vector<WORD>& out, DWORD value) {
  out.push_back(LOWORD(value));
  out.push_back(HIWORD(value));
}

// The closing zero is written for an empty string too, so an empty caption or control text still
// takes its one word.
void PutString(std::vector<WORD>& out, std::string_view utf8) {
  for (wchar_t c : Widen(utf8))
    out.push_back(static_cast<WORD>(c));
  out.push_back(0);
}

// Two words make a DWORD, so an odd count needs one word of padding: 27 words become 28, while 28
// stay as they are.
void AlignToDword(std::vector<WORD>& out) {
  if (out.size() % 2 != 0) out.push_back(0);
}

// The format holds coordinates as signed 16-bit numbers, so -5 goes out as 0xFFFB. Values outside
// -32768 to 32767 would not survive the cast.
void PutRect(std::vector<WORD>& out, const DialogRect& rect) {
  for (int value : {rect.x, rect.y, rect.width, rect.height}) {
    out.push_back(static_cast<WORD>(static_cast<int16_t>(value)));
  }
}

// The low style bits mean something different in each window class, so the flags are translated by
// kind, and a flag that does not apply to the kind is ignored.
DWORD KindStyle(const ControlTemplate& control) {
  const uint32_t s = control.styles;
  switch (control.kind) {
    case ControlKind::kPushButton:
      return (s & kDefaultPushButton) != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    case ControlKind::kAutoCheckBox:
      return BS_AUTOCHECKBOX;
    case ControlKind::kGroupBox:
      return BS_GROUPBOX;
    case ControlKind::kStaticText:
      return SS_LEFT;
    case ControlKind::kTrackbar:
      return ((s & kVertical) != 0 ? TBS_VERT : TBS_HORZ) |
             ((s & kTicksBothSides) != 0 ? TBS_BOTH : 0);
    case ControlKind::kProgressBar:
      return ((s & kVertical) != 0 ? PBS_VERTICAL : 0) | ((s & kSmooth) != 0 ? PBS_SMOOTH : 0);
    case ControlKind::kComboBox:
      return ((s & kDropDownList) != 0 ? CBS_DROPDOWNLIST : CBS_DROPDOWN) |
             ((s & kSorted) != 0 ? CBS_SORT : 0);
  }
  return 0;
}

// A trackbar or a progress bar draws no text: its window text is its accessible name, which
// Active Accessibility and UI Automation report for it.
std::string_view WindowTextOf(const ControlTemplate& control) {
  const bool drawsNoText =
      control.kind == ControlKind::kTrackbar || control.kind == ControlKind::kProgressBar;
  return drawsNoText && control.text.empty() ? control.accessibleName : control.text;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call only counts the UTF-16 units and the second fills them in. As the size is
  // given, no terminator is counted: the two bytes of U+00E9 give a length of 1.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

const wchar_t* ControlClassName(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kAutoCheckBox:
    case ControlKind::kGroupBox:
      return WC_BUTTONW;
    case ControlKind::kStaticText:
      return WC_STATICW;
    case ControlKind::kTrackbar:
      return TRACKBAR_CLASSW;
    case ControlKind::kProgressBar:
      return PROGRESS_CLASSW;
    case ControlKind::kComboBox:
      return WC_COMBOBOXW;
  }
  return WC_STATICW;
}

DWORD ControlWindowStyle(const ControlTemplate& control) {
  const uint32_t s = control.styles;
  return WS_CHILD | WS_VISIBLE | KindStyle(control) | ((s & kTabStop) != 0 ? WS_TABSTOP : 0) |
         ((s & kGroup) != 0 ? WS_GROUP : 0) | ((s & kBorder) != 0 ? WS_BORDER : 0) |
         ((s & kVerticalScrollBar) != 0 ? WS_VSCROLL : 0);
}

// DS_SETFONT is set unconditionally because BuildDialogTemplate always writes the font fields;
// without it the dialog manager would read those words as the first control. The minimize and
// maximize box bits have the same values as WS_GROUP and WS_TABSTOP, which is why dialog and
// control styles are mapped separately.
DWORD DialogWindowStyle(const DialogTemplate& dialog) {
  const uint32_t s = dialog.styles;
  return DS_SETFONT | ((s & kPopup) != 0 ? WS_POPUP : 0) | ((s & kVisible) != 0 ? WS_VISIBLE : 0) |
         ((s & kCaption) != 0 ? WS_CAPTION : 0) | ((s & kSystemMenu) != 0 ? WS_SYSMENU : 0) |
         ((s & kMinimizeBox) != 0 ? WS_MINIMIZEBOX : 0) |
         ((s & kMaximizeBox) != 0 ? WS_MAXIMIZEBOX : 0) |
         ((s & kModalFrame) != 0 ? DS_MODALFRAME : 0) |
         ((s & kSizingBorder) != 0 ? WS_THICKFRAME : 0);
}

DWORD DialogExtendedStyle(const DialogTemplate& dialog) {
  return (dialog.styles & kAppWindow) != 0 ? WS_EX_APPWINDOW : 0;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog) {
  std::vector<WORD> out;
  PutWord(out, 1);       // extended template, version 1
  PutWord(out, 0xFFFF);  // its signature
  PutDword(out, 0);      // help id
  PutDword(out, DialogExtendedStyle(dialog));
  PutDword(out, DialogWindowStyle(dialog) & ~static_cast<DWORD>(WS_VISIBLE));
  // Must equal the number of items written by the loop below, since the dialog manager reads
  // exactly that many.
  PutWord(out, static_cast<WORD>(dialog.controls.size()));
  PutRect(out, dialog.rect);
  PutWord(out, 0);  // no menu
  PutWord(out, 0);  // the standard dialog class
  PutString(out, dialog.caption);
  PutWord(out, static_cast<WORD>(dialog.fontPointSize));
  PutWord(out, FW_DONTCARE);
  PutWord(out, MAKEWORD(FALSE, DEFAULT_CHARSET));  // upright, default character set
  PutString(out, dialog.fontName);

  for (const ControlTemplate& control : dialog.controls) {
    // Each item has to start on a DWORD boundary, and the strings before it can end on an odd
    // word. Padding goes before an item, so none follows the last one.
    AlignToDword(out);
    PutDword(out, 0);  // help id
    PutDword(out, 0);  // extended style
    PutDword(out, ControlWindowStyle(control));
    PutRect(out, control.rect);
    PutDword(out, static_cast<DWORD>(control.id));
    // The class is given by name, ended by a zero word; the common controls have no predefined
    // ordinal that could stand in for it.
    for (const wchar_t* c = ControlClassName(control.kind); *c != 0; ++c)
      out.push_back(*c);
    out.push_back(0);
    PutString(out, WindowTextOf(control));
    PutWord(out, 0);  // no creation data
  }
  return out;
}

HWND CreateTemplateDialog(const DialogTemplate& dialog, HWND owner, DLGPROC procedure,
                          LPARAM param) {
  // The words need to live only until the call returns: the dialog manager has read the template
  // and sent WM_INITDIALOG by then.
  const std::vector<WORD> bytes = BuildDialogTemplate(dialog);
  return CreateDialogIndirectParamW(GetModuleHandleW(nullptr),
                                    reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                    procedure, param);
}

DialogBaseUnits MeasureBaseUnits(HWND dialog) {
  static constexpr wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = GetDC(dialog);
  auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
  // A fresh device context does not use the dialog's font, so it is selected before measuring, and
  // the previous one is put back before the context is released.
  HGDIOBJ previous = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SIZE alphabet{};
  // 52 is the number of letters, without the terminating zero; AverageCharWidth works from their
  // total width.
  GetTextExtentPoint32W(dc, kAlphabet, 52, &alphabet);
  SelectObject(dc, previous);
  ReleaseDC(dialog, dc);
  return {AverageCharWidth(alphabet.cx), metrics.tmHeight};
}

void CenterWindow(HWND window, HWND over) {
  RECT area{};
  if (over != nullptr) {
    GetWindowRect(over, &area);
  } else {
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the structure's size is filled in first.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
  }
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  // Half of the spare space goes on each side: a 400 wide window in an area from 0 to 1920 lands
  // at 760. A window larger than the area sticks out equally on both sides. The zero size is
  // ignored because of SWP_NOSIZE.
  SetWindowPos(window, nullptr, area.left + (area.right - area.left - width) / 2,
               area.top + (area.bottom - area.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace quelmora
