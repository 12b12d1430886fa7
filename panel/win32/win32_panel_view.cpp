// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/win32/win32_panel_view.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "panel/control_panel_dialog.h"
#include "panel/win32/win32_dialog_template.h"
#include "panel/win32/win32_panel_icon.h"
#include "resources/panel_template.h"
#include "resources/resource_ids.h"

namespace quelmora {
namespace {

// 40 Hz: the meters move smoothly without keeping the UI thread busy.
constexpr UINT kMeterRefreshMs = 25;
// Names the timer both where the constructor starts it and in WM_TIMER, where a tick with another
// id is ignored.
constexpr UINT_PTR kMeterTimer = 1;

// The shell delivers the mouse message in the low word of the callback's lParam. A message not
// listed here, such as WM_MOUSEMOVE, returns false and leaves `event` untouched, so the caller
// forwards nothing.
bool TrayMouseEventOf(LPARAM message, TrayMouseEvent& event) {
  switch (LOWORD(message)) {
    case WM_LBUTTONDOWN:
      event = TrayMouseEvent::kLeftButtonDown;
      return true;
    case WM_LBUTTONUP:
      event = TrayMouseEvent::kLeftButtonUp;
      return true;
    case WM_LBUTTONDBLCLK:
      event = TrayMouseEvent::kLeftButtonDoubleClick;
      return true;
    case WM_RBUTTONDOWN:
      event = TrayMouseEvent::kRightButtonDown;
      return true;
    case WM_RBUTTONUP:
      event = TrayMouseEvent::kRightButtonUp;
      return true;
    case WM_MBUTTONDOWN:
      event = TrayMouseEvent::kMiddleButtonDown;
      return true;
    default:
      return false;
  }
}

// Some trackbars (wine's) place their thumb only when a redrawn position changes, so a new range
// would leave the thumb where the old range put it: move the position away and back.
void PlaceThumbForRange(HWND slider) {
  // At 40 in a range of 0 to 100 the thumb goes to 39 and back to 40; at 0 it goes to 1 instead,
  // because a step below the minimum would be clamped and change nothing.
  const LRESULT position = SendMessageW(slider, TBM_GETPOS, 0, 0);
  const LRESULT minimum = SendMessageW(slider, TBM_GETRANGEMIN, 0, 0);
  SendMessageW(slider, TBM_SETPOS, TRUE, position == minimum ? position + 1 : position - 1);
  SendMessageW(slider, TBM_SETPOS, TRUE, position);
}

// Tells a menu choice from the dialog manager's own commands, since both reach OnCommand with a
// null lParam.
bool IsMenuCommand(int id) {
  const auto& commands = PanelMenuTemplate().commands;
  return std::any_of(commands.begin(), commands.end(),
                     [id](const MenuCommand& command) { return command.command == id; });
}

// Compares the window class without regard to case, as Windows does with class names. A name too
// long for the buffer is cut and simply doesn't match.
bool IsTrackbar(HWND control) {
  wchar_t name[32]{};
  GetClassNameW(control, name, 32);
  return lstrcmpiW(name, TRACKBAR_CLASSW) == 0;
}

}  // namespace

// The order matters: the common control classes must be registered before the template that uses
// them is created, and the menu and the timer need the finished window. No panel is connected yet,
// so notifications raised in here are dropped.
Win32PanelView::Win32PanelView(AboutBoxRunner runAboutBox) : runAboutBox_(std::move(runAboutBox)) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                      ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The same string gives the same number to every program in the session, which lets the shell or
  // a second process reach this window. Failure gives 0, which HandleMessage checks for.
  taskbarCreatedMessage_ = RegisterWindowMessageW(L"TaskbarCreated");
  showPanelMessage_ = RegisterWindowMessageW(kShowPanelMessageName);
  largeIcon_ = LoadPanelIcon(GetSystemMetrics(SM_CXICON));
  smallIcon_ = LoadPanelIcon(GetSystemMetrics(SM_CXSMICON));

  // DialogProcedure already runs inside this call and receives `this` as WM_INITDIALOG's lParam,
  // so whatever that message uses must be ready before this line.
  window_ = CreateTemplateDialog(PanelDialogTemplate(), nullptr, &DialogProcedure,
                                 reinterpret_cast<LPARAM>(this));
  AttachMenu();
  // Without a callback the ticks arrive as WM_TIMER. The timer belongs to the window and ends with
  // it.
  SetTimer(window_, kMeterTimer, kMeterRefreshMs, nullptr);
}

// The icon goes first because the shell identifies it by window handle and id; with the window
// gone it could linger in the notification area.
Win32PanelView::~Win32PanelView() {
  if (trayIcon_) RemoveTrayIcon(trayIcon_->id);
  DestroyWindow(window_);
}

void Win32PanelView::AttachMenu() {
  const MenuTemplate& menu = PanelMenuTemplate();
  HMENU bar = CreateMenu();
  for (const MenuCommand& command : menu.commands) {
    AppendMenuW(bar, MF_STRING, static_cast<UINT_PTR>(command.command),
                Widen(command.text).c_str());
  }
  // The dialog manager sized the window for the client area alone: grow it by the menu bar.
  RECT client{};
  // Measured before SetMenu, because the bar takes its height out of the client area and this is
  // the size to restore.
  GetClientRect(window_, &client);
  SetMenu(window_, bar);
  RECT frame = client;
  // TRUE allows for a menu bar of one row only, which is why the result is measured again below.
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), TRUE,
                     static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A menu bar that wraps makes the client area shorter than asked: grow by what is missing.
  RECT now{};
  GetClientRect(window_, &now);
  // If 250 pixels of height were wanted and 230 are left after wrapping, the window grows by
  // another 20.
  if (now.bottom < client.bottom) {
    GetWindowRect(window_, &frame);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left,
                 frame.bottom - frame.top + client.bottom - now.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

// Keeps a plain pointer without owning it, so the panel must live as long as this view handles
// messages. Until this call, notifications are ignored.
void Win32PanelView::ConnectTo(ControlPanelDialog& panel) {
  panel_ = &panel;
}

INT_PTR CALLBACK Win32PanelView::DialogProcedure(HWND window, UINT message, WPARAM wParam,
                                                 LPARAM lParam) {
  // Windows sends some messages, such as WM_SETFONT, before this one. They find DWLP_USER still
  // zero and get FALSE, the default handling.
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    auto* view = reinterpret_cast<Win32PanelView*>(lParam);
    // CreateTemplateDialog has not returned yet, so window_ would still be null when HandleMessage
    // fills the lists.
    view->window_ = window;
  }
  auto* view = reinterpret_cast<Win32PanelView*>(GetWindowLongPtrW(window, DWLP_USER));
  return view != nullptr ? view->HandleMessage(message, wParam, lParam) : FALSE;
}

// TRUE means handled and FALSE leaves the message to the dialog manager. A result meant for the
// sender goes through DWLP_MSGRESULT instead, apart from the few messages whose result is returned
// directly.
INT_PTR Win32PanelView::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The list's initial data.
      for (const ListInitialData& list : PanelDialogTemplate().listData) {
        for (std::string_view item : list.items) {
          // The widened string is a temporary that lives until the end of this statement, long
          // enough because the message is sent and not posted.
          SendDlgItemMessageW(window_, list.controlId, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(Widen(item).c_str()));
        }
      }
      return TRUE;
    case WM_COMMAND:
      OnCommand(wParam, lParam);
      return TRUE;
    case WM_NOTIFY:
      if (OnNotifyMessage(*reinterpret_cast<const NMHDR*>(lParam))) {
        SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      auto control = reinterpret_cast<HWND>(lParam);
      // lParam is null when the scroll comes from a window's own scroll bar and not from a
      // control.
      if (panel_ != nullptr && control != nullptr && IsTrackbar(control)) {
        panel_->OnNotify(GetDlgCtrlID(control), Notification::kScrolled);
      }
      return TRUE;
    }
    case kTrayNotifyMessage: {
      // wParam carries the icon's id and lParam the mouse message, the layout set up by
      // ShellAddIcon.
      TrayMouseEvent event{};
      if (panel_ != nullptr && TrayMouseEventOf(lParam, event)) {
        panel_->OnTrayNotify(static_cast<int>(wParam), event);
      }
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, 0);
      return TRUE;
    }
    case WM_TIMER:
      if (wParam == kMeterTimer && IsWindowVisible(window_) && !IsIconic(window_)) {
        RefreshMeters();
      }
      return TRUE;
    case WM_QUERYDRAGICON:
      // One of the messages whose result a dialog procedure returns directly, without
      // DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(largeIcon_);
    default:
      break;
  }
  // Registered numbers are known only at run time, so they can't be case labels. The zero test
  // matters because WM_NULL is 0 and TrackPopupMenu posts it: after a failed registration it would
  // match here.
  if (message == taskbarCreatedMessage_ && taskbarCreatedMessage_ != 0) {
    // The shell restarted and forgot the icon: add it again. A refusal here means the icon is
    // still there (the message also comes when a shell starts up), so the panel stays hidden.
    if (trayIcon_) ShellAddIcon(*trayIcon_);
    return TRUE;
  }
  if (message == showPanelMessage_ && showPanelMessage_ != 0) {
    // A panel that is already visible and not minimised is only brought to the front.
    if (panel_ != nullptr && (!IsWindowVisible(window_) || IsIconic(window_))) {
      panel_->RestoreFromTray();
    }
    SetForegroundWindow(window_);
    return TRUE;
  }
  return FALSE;
}

void Win32PanelView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (panel_ == nullptr) return;
  // For example, wParam 0x000103F0 splits into id 1008, the action list, and code 1, which is
  // CBN_SELCHANGE.
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (lParam == 0) {
    // From the menu bar, or the dialog manager's own: Return, Escape and the close box.
    if (code == 0 && IsMenuCommand(id)) {
      panel_->OnNotify(id, Notification::kMenuCommand);
    } else {
      panel_->OnNotify(id, Notification::kClicked);
    }
    return;
  }
  if (code == BN_CLICKED) {
    panel_->OnNotify(id, Notification::kClicked);
  } else if (code == CBN_SELCHANGE) {
    panel_->OnNotify(id, Notification::kSelectionChanged);
  }
}

// Dragging a slider gives a series of kScrolled notifications through WM_HSCROLL or WM_VSCROLL;
// letting go of it gives this one. False leaves the notification to default handling.
bool Win32PanelView::OnNotifyMessage(const NMHDR& header) {
  if (panel_ == nullptr || header.code != static_cast<UINT>(NM_RELEASEDCAPTURE)) return false;
  if (!IsTrackbar(header.hwndFrom)) return false;
  panel_->OnNotify(static_cast<int>(header.idFrom), Notification::kReleasedCapture);
  return true;
}

void Win32PanelView::SetSliderRangeMin(int id, int minimum) {
  // FALSE skips the redraw here, since PlaceThumbForRange redraws with the new range.
  SendDlgItemMessageW(window_, id, TBM_SETRANGEMIN, FALSE, minimum);
  PlaceThumbForRange(Control(id));
}

void Win32PanelView::SetSliderRangeMax(int id, int maximum) {
  SendDlgItemMessageW(window_, id, TBM_SETRANGEMAX, FALSE, maximum);
  PlaceThumbForRange(Control(id));
}

int Win32PanelView::SliderPosition(int id) const {
  return static_cast<int>(SendDlgItemMessageW(window_, id, TBM_GETPOS, 0, 0));
}

void Win32PanelView::SetSliderPosition(int id, int position) {
  SendDlgItemMessageW(window_, id, TBM_SETPOS, TRUE, position);
}

bool Win32PanelView::IsChecked(int id) const {
  return IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void Win32PanelView::SetChecked(int id, bool checked) {
  CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// Gives -1 (CB_ERR) when nothing is selected; passing -1 to SetListSelection clears the selection.
int Win32PanelView::ListSelection(int id) const {
  return static_cast<int>(SendDlgItemMessageW(window_, id, CB_GETCURSEL, 0, 0));
}

void Win32PanelView::SetListSelection(int id, int index) {
  SendDlgItemMessageW(window_, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Stores the meter's address, so the meter must outlive its use here. The bar's handle is looked
// up once, and the 0 and 0 make the first refresh send any other range.
void Win32PanelView::AttachMeter(int id, const MeterModel& meter) {
  meters_.push_back({Control(id), &meter, 0, 0});
}

void Win32PanelView::RefreshMeters() {
  for (AttachedMeter& attached : meters_) {
    const int minimum = attached.meter->Minimum();
    const int maximum = attached.meter->Maximum();
    // The range is sent only when it changes, and before the position, because the bar clamps a
    // position to the range it has at that moment.
    if (attached.minimum != minimum || attached.maximum != maximum) {
      SendMessageW(attached.bar, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
      attached.minimum = minimum;
      attached.maximum = maximum;
    }
    SendMessageW(attached.bar, PBM_SETPOS, static_cast<WPARAM>(attached.meter->Position()), 0);
  }
}

void Win32PanelView::EnableControl(int id, bool enabled) {
  EnableWindow(Control(id), enabled ? TRUE : FALSE);
}

void Win32PanelView::FocusControl(int id) {
  focusId_ = id;
  // Setting the focus in a hidden panel would activate it and take the keyboard from the
  // application the user works in: it waits until the panel is shown again.
  if (!IsWindowVisible(window_)) return;
  // Unlike a bare SetFocus, this message also lets the dialog manager move the default button's
  // border. TRUE says that wParam is a control's handle.
  SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
}

// While hidden, this answers with the control that will get the focus on showing. While visible,
// it gives 0 if the focus is outside the panel.
int Win32PanelView::FocusedControl() const {
  if (!IsWindowVisible(window_)) return focusId_;
  HWND focused = GetFocus();
  return focused != nullptr && IsChild(window_, focused) ? GetDlgCtrlID(focused) : 0;
}

void Win32PanelView::SetWindowIcons() {
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
}

// The window must be shown before the focus is given back, because FocusControl only records the
// id while the panel is hidden.
void Win32PanelView::ShowNormalAndActivate() {
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  if (focusId_ != 0) FocusControl(focusId_);
}

// Hiding twice does no harm to the saved focus: the second time FocusedControl returns focusId_
// itself.
void Win32PanelView::Hide() {
  // The control to give the focus back to when the panel is shown again.
  focusId_ = FocusedControl();
  ShowWindow(window_, SW_HIDE);
}

void Win32PanelView::Minimize() {
  ShowWindow(window_, SW_MINIMIZE);
}

bool Win32PanelView::HasNotificationArea() const {
  // Only the shell knows: adding the icon answers, and a refusal minimises instead.
  return true;
}

bool Win32PanelView::ShellAddIcon(const TrayIcon& icon) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window_;
  data.uID = static_cast<UINT>(icon.id);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayNotifyMessage;
  data.hIcon = largeIcon_;
  const size_t length = std::min(icon.tip.size(), sizeof data.szTip - 1);
  std::memcpy(data.szTip, icon.tip.data(), length);
  return Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
}

// The icon is remembered only once the shell has accepted it, so the restart handler and the
// destructor never act on one that was refused.
bool Win32PanelView::AddTrayIcon(int iconId, std::string_view tip) {
  TrayIcon icon{iconId, std::string(tip)};
  if (!ShellAddIcon(icon)) return false;
  trayIcon_ = std::move(icon);
  return true;
}

void Win32PanelView::RemoveTrayIcon(int iconId) {
  NOTIFYICONDATAA data{};
  data.cbSize = NOTIFYICONDATAA_V1_SIZE;
  data.hWnd = window_;
  data.uID = static_cast<UINT>(iconId);
  Shell_NotifyIconA(NIM_DELETE, &data);
  if (trayIcon_ && trayIcon_->id == iconId) trayIcon_.reset();
}

int Win32PanelView::TrackPopupMenu(std::span<const MenuItem> items) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : items) {
    // AppendMenuA needs a terminated string, which a string_view doesn't promise, hence the copy.
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(item.command),
                std::string(item.text).c_str());
  }
  // Where the mouse was when the shell reported the click; signed, for screens left or above.
  const DWORD position = GetMessagePos();
  // The owner must be in front, or the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(window_);
  // TPM_RETURNCMD returns the chosen command, or 0 when the menu is dismissed. The coordinates are
  // read as signed: a low word of 0xFF9C means x = -100, not 65436.
  const int choice = static_cast<int>(
      ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                       GET_X_LPARAM(position), GET_Y_LPARAM(position), 0, window_, nullptr));
  // A harmless message that makes the window's queue turn over after the menu, a known need of
  // notification-area menus for closing properly the next time.
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  return choice;
}

// The dialog is modeless, so this loop supplies the modality: it pumps messages until EndDialog,
// called from some handler, sets ended_. The flags are reset first so that it can run again.
int Win32PanelView::RunModalLoop() {
  ended_ = false;
  result_ = 0;
  CenterWindow(window_, nullptr);
  ShowWindow(window_, SW_SHOWNORMAL);
  SetForegroundWindow(window_);
  if (focusId_ != 0) FocusControl(focusId_);
  // Fills the bars at once instead of waiting for the first timer tick.
  RefreshMeters();
  MSG message{};
  while (!ended_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    // Handles Tab, Return and Escape and dispatches the message itself, so a message it takes must
    // not be dispatched a second time.
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return result_;
}

// Only hides the window and sets the flag; RunModalLoop returns after the current handler
// finishes. The window exists until the destructor, so its controls can still be read.
void Win32PanelView::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  if (trayIcon_) RemoveTrayIcon(trayIcon_->id);
  ShowWindow(window_, SW_HIDE);
}

void Win32PanelView::RunAboutBox() {
  // The runner is empty by default, and calling an empty std::function throws.
  if (runAboutBox_) runAboutBox_(window_);
}

}  // namespace quelmora
