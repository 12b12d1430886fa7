// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 view: the dialog manager lays out templates 102 and 133 as the tables say, the
// controls' notifications reach the panel's handlers, and the notification icon's menu runs its
// four commands. The panel's behaviour itself is tested through the fake view.
#include <windows.h>
// The common controls' and accessibility headers need windows.h before them.
#include <commctrl.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "panel/control_panel_dialog.h"
#include "panel/dialog_units.h"
#include "panel/win32/win32_dialog_template.h"
#include "panel/win32/win32_panel_icon.h"
#include "panel/win32/win32_panel_view.h"
#include "resources/about_template.h"
#include "resources/panel_template.h"
#include "resources/resource_ids.h"

namespace quelmora {
namespace {

std::wstring ClassOf(HWND window) {
  wchar_t name[64]{};
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512]{};
  GetWindowTextW(window, text, 512);
  return text;
}

// The control's rectangle in the dialog's client area.
PixelRect RectOf(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// What each kind of template row must become, written out independently of the view.
struct ExpectedKind {
  ControlKind kind;
  const wchar_t* className;
  DWORD kindStyle;  // in the low 16 bits, the class's own styles
};

DWORD ExpectedStyle(const ControlTemplate& row) {
  DWORD style = WS_CHILD | WS_VISIBLE;
  const uint32_t s = row.styles;
  if (s & kTabStop) style |= WS_TABSTOP;
  if (s & kGroup) style |= WS_GROUP;
  // A progress bar draws its border itself, and a combo box gives its scroll bar to its list:
  // both take these styles off their own windows.
  if ((s & kBorder) && row.kind != ControlKind::kProgressBar) style |= WS_BORDER;
  switch (row.kind) {
    case ControlKind::kPushButton:
      style |= (s & kDefaultPushButton) ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
      break;
    case ControlKind::kAutoCheckBox:
      style |= BS_AUTOCHECKBOX;
      break;
    case ControlKind::kGroupBox:
      style |= BS_GROUPBOX;
      break;
    case ControlKind::kStaticText:
      style |= SS_LEFT;
      break;
    case ControlKind::kTrackbar:
      style |= ((s & kVertical) ? TBS_VERT : TBS_HORZ) | TBS_BOTH;
      break;
    case ControlKind::kProgressBar:
      style |= PBS_SMOOTH | ((s & kVertical) ? PBS_VERTICAL : 0);
      break;
    case ControlKind::kComboBox:
      style |= CBS_DROPDOWNLIST | CBS_SORT;
      break;
  }
  return style;
}

const wchar_t* ExpectedClass(ControlKind kind) {
  switch (kind) {
    case ControlKind::kPushButton:
    case ControlKind::kAutoCheckBox:
    case ControlKind::kGroupBox:
      return L"Button";
    case ControlKind::kStaticText:
      return L"Static";
    case ControlKind::kTrackbar:
      return L"msctls_trackbar32";
    case ControlKind::kProgressBar:
      return L"msctls_progress32";
    case ControlKind::kComboBox:
      return L"ComboBox";
  }
  return L"";
}

// Every row of the template, in tab order, against the child windows the dialog manager made.
void ExpectLaidOutAsTemplate(HWND dialog, const DialogTemplate& table) {
  const DialogBaseUnits base = MeasureBaseUnits(dialog);
  ASSERT_GT(base.baseX, 0);
  ASSERT_GT(base.baseY, 0);
  HWND child = GetWindow(dialog, GW_CHILD);
  for (const ControlTemplate& row : table.controls) {
    SCOPED_TRACE(testing::Message() << "row " << row.id << " '" << row.text << "'");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(static_cast<int>(static_cast<int16_t>(GetDlgCtrlID(child))), row.id);
    EXPECT_EQ(lstrcmpiW(ClassOf(child).c_str(), ExpectedClass(row.kind)), 0);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    EXPECT_EQ(style & ~static_cast<DWORD>(WS_DISABLED), ExpectedStyle(row)) << std::hex << style;
    if (row.kind == ControlKind::kTrackbar || row.kind == ControlKind::kProgressBar) {
      // They draw no text: the window text is their accessible name.
      EXPECT_EQ(TextOf(child), Widen(row.accessibleName));
    } else if (row.kind != ControlKind::kComboBox) {
      EXPECT_EQ(TextOf(child), Widen(row.text));
    }

    const PixelRect want = MapDialogRect(row.rect, base);
    const PixelRect got = RectOf(dialog, child);
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.width, want.width);
    // A combo box's template height includes its dropped list, which the box fits to its items.
    if (row.kind != ControlKind::kComboBox) {
      EXPECT_EQ(got.height, want.height);
    }
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr) << "more controls than template rows";

  RECT client{};
  GetClientRect(dialog, &client);
  const PixelRect size = MapDialogRect(table.rect, base);
  EXPECT_EQ(client.right, size.width);
  EXPECT_EQ(client.bottom, size.height);
  EXPECT_EQ(TextOf(dialog), Widen(table.caption));
}

class Win32PanelViewTest : public testing::Test {
 protected:
  Win32PanelViewTest() : panel_(view_, context_, {}) { view_.ConnectTo(panel_); }

  HWND Control(int id) { return view_.Control(id); }
  void Click(int id) { SendMessageW(Control(id), BM_CLICK, 0, 0); }
  // Runs the modal loop over messages already posted; the last one must end the panel.
  struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  int RunWith(std::initializer_list<Posted> posted) {
    for (const Posted& m : posted)
      PostMessageW(m.window, m.message, m.wParam, m.lParam);
    return view_.RunModalLoop();
  }
  void TrayNotify(UINT mouseMessage) {
    SendMessageW(view_.Window(), kTrayNotifyMessage, kPanelIconId, mouseMessage);
  }

  int aboutBoxes_ = 0;
  Win32PanelView view_{[this](HWND) { ++aboutBoxes_; }};
  DetectionContext context_;
  ControlPanelDialog panel_;
};

TEST(Win32Templates, ThePanelAndTheAboutBoxAreLaidOutAsTheirTables) {
  Win32PanelView view;
  ExpectLaidOutAsTemplate(view.Window(), PanelDialogTemplate());

  // The list's initial data, the menu bar's one command, the extended style.
  HWND list = view.Control(kIdActionList);
  ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
  wchar_t item[64]{};
  SendMessageW(list, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"Boton Izdo Raton");
  SendMessageW(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"Tecla \"ENTER\"");
  HMENU menu = GetMenu(view.Window());
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(kIdAboutCommand));
  wchar_t text[32]{};
  GetMenuStringW(menu, 0, text, 32, MF_BYPOSITION);
  EXPECT_STREQ(text, L"&Acerca de");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(view.Window(), GWL_STYLE));
  EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_SYSMENU),
            static_cast<DWORD>(WS_MINIMIZEBOX | WS_SYSMENU));
  EXPECT_TRUE(GetWindowLongPtrW(view.Window(), GWL_EXSTYLE) & WS_EX_APPWINDOW);

  HWND about = CreateTemplateDialog(AboutDialogTemplate(), view.Window(), nullptr, 0);
  ASSERT_NE(about, nullptr);
  ExpectLaidOutAsTemplate(about, AboutDialogTemplate());
  DestroyWindow(about);
}

TEST(Win32Templates, Icon128HoldsBothSizes) {
  for (int size : {32, 16}) {
    HICON icon = LoadPanelIcon(size);
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask{};
    GetObjectW(info.hbmMask, sizeof mask, &mask);
    EXPECT_EQ(mask.bmWidth, size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

TEST_F(Win32PanelViewTest, ControlNotificationsReachTheirHandlers) {
  panel_.OnInitDialog();
  EXPECT_EQ(SendMessageW(Control(kIdThresholdSlider), TBM_GETRANGEMAX, 0, 0), 30);
  EXPECT_EQ(SendMessageW(Control(kIdDurationSliderA), TBM_GETRANGEMIN, 0, 0), 1);
  EXPECT_FALSE(IsWindowEnabled(Control(kIdStop)));

  Click(kIdAcceptUnvoiced);  // BN_CLICKED from a check box reads the controls
  EXPECT_EQ(context_.settings.acceptUnvoiced, 0);

  Click(kIdStart);
  EXPECT_EQ(context_.settings.running, 1);
  EXPECT_FALSE(IsWindowEnabled(Control(kIdStart)));
  EXPECT_FALSE(IsWindowEnabled(Control(kIdActionList)));

  // A press and release of the mouse on the threshold slider's channel: the trackbar pages its
  // thumb, then reports NM_RELEASEDCAPTURE, which reads it.
  HWND slider = Control(kIdThresholdSlider);
  RECT channel{};
  SendMessageW(slider, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
  const LPARAM bottom = MAKELPARAM((channel.left + channel.right) / 2, channel.bottom - 2);
  SendMessageW(slider, WM_LBUTTONDOWN, MK_LBUTTON, bottom);
  SendMessageW(slider, WM_LBUTTONUP, 0, bottom);
  const int moved = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
  EXPECT_NE(moved, 15);
  EXPECT_EQ(context_.settings.thresholdPosition, moved);

  // A trackbar moved by the keyboard counts at once: each scroll code, the end of the move too.
  for (int code : {TB_LINEDOWN, TB_PAGEUP, TB_THUMBTRACK, TB_THUMBPOSITION, TB_ENDTRACK}) {
    SCOPED_TRACE(code);
    const int position = 3 + code;
    SendMessageW(slider, TBM_SETPOS, TRUE, position);
    SendMessageW(view_.Window(), WM_VSCROLL, static_cast<WPARAM>(code),
                 reinterpret_cast<LPARAM>(slider));
    EXPECT_EQ(context_.settings.thresholdPosition, position);
  }
  // The keys themselves, on the focused trackbar.
  SendMessageW(slider, TBM_SETPOS, TRUE, 10);
  SendMessageW(slider, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(slider, WM_KEYUP, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 11);
  EXPECT_EQ(context_.settings.thresholdPosition, 11);

  Click(kIdStop);
  EXPECT_EQ(context_.settings.running, 0);
  EXPECT_TRUE(IsWindowEnabled(Control(kIdStart)));

  PostMessageW(view_.Window(), WM_COMMAND, kIdAboutCommand, 0);  // the menu bar's command
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageW(&message);
  EXPECT_EQ(aboutBoxes_, 1);

  Click(kIdNoiseRemoval);  // off: the threshold's scale grows
  EXPECT_EQ(context_.settings.levelScale, 90.0f);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 90);
}

// What Active Accessibility reports for each control: its name from the template (the text it
// shows, or for a trackbar and a progress bar the window text that carries the name). Where the
// system gives no accessible object at all (wine answers E_NOINTERFACE), the test is skipped:
// the window texts themselves are checked with the layout.
TEST(Win32Accessibility, EveryControlIsNamedAsTheTemplateSays) {
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  int answered = 0;
  HRESULT refusal = S_OK;
  {
    Win32PanelView view;
    for (const ControlTemplate& row : PanelDialogTemplate().controls) {
      // The list's name comes from its chosen item in the standard proxy.
      if (row.id == kIdStatic || row.kind == ControlKind::kComboBox) continue;
      SCOPED_TRACE(row.id);
      IAccessible* accessible = nullptr;
      const HRESULT got =
          AccessibleObjectFromWindow(view.Control(row.id), static_cast<DWORD>(OBJID_CLIENT),
                                     IID_IAccessible, reinterpret_cast<void**>(&accessible));
      if (FAILED(got) || accessible == nullptr) {
        refusal = got;
        continue;
      }
      VARIANT self{};
      self.vt = VT_I4;
      self.lVal = CHILDID_SELF;
      BSTR name = nullptr;
      if (accessible->get_accName(self, &name) == S_OK && name != nullptr) {
        ++answered;
        EXPECT_EQ(std::wstring(name),
                  Widen(row.accessibleName.empty() ? row.text : row.accessibleName));
        SysFreeString(name);
      }
      accessible->Release();
    }
  }
  CoUninitialize();
  if (answered == 0) {
    GTEST_SKIP() << "no accessible object for any control, HRESULT 0x" << std::hex
                 << static_cast<unsigned long>(refusal);
  }
  EXPECT_EQ(answered, 11);
}

// The keyboard is never left on a disabled button: Iniciar hands the focus to Detener and
// back, also when they are pressed from the tray menu while the panel is hidden.
TEST_F(Win32PanelViewTest, TheFocusFollowsTheButtonThatStartsOrStops) {
  panel_.OnInitDialog();
  ShowWindow(view_.Window(), SW_SHOWNORMAL);
  SetForegroundWindow(view_.Window());
  view_.FocusControl(kIdStart);
  ASSERT_EQ(GetFocus(), Control(kIdStart));
  Click(kIdStart);
  EXPECT_EQ(GetFocus(), Control(kIdStop));
  Click(kIdStop);
  EXPECT_EQ(GetFocus(), Control(kIdStart));

  // Hidden: nothing is focused meanwhile, and the panel shows with the focus on Detener.
  view_.Hide();
  panel_.OnStart();
  EXPECT_FALSE(IsWindowVisible(view_.Window()));
  EXPECT_EQ(view_.FocusedControl(), kIdStop);
  view_.ShowNormalAndActivate();
  EXPECT_EQ(GetFocus(), Control(kIdStop));
}

// What the dialog manager makes of the keyboard and the close box.
TEST_F(Win32PanelViewTest, ReturnStartsEscapeAndTheCloseBoxEndWithoutReading) {
  panel_.OnInitDialog();
  HWND window = view_.Window();
  // Return presses the default button "Iniciar"; Escape ends the panel with Cancel.
  EXPECT_EQ(RunWith({{window, WM_KEYDOWN, VK_RETURN, 0}, {window, WM_KEYDOWN, VK_ESCAPE, 0}}),
            kIdCancel);
  EXPECT_EQ(context_.settings.running, 1);

  Click(kIdStop);
  CheckDlgButton(window, kIdAllowDoubleClick, BST_CHECKED);  // never read: the close box
  EXPECT_EQ(RunWith({{window, WM_SYSCOMMAND, SC_CLOSE, 0}}), kIdCancel);
  EXPECT_EQ(context_.settings.allowDoubleClick, 0);

  EXPECT_EQ(RunWith({{window, WM_COMMAND, MAKEWPARAM(kIdQuit, BN_CLICKED),
                      reinterpret_cast<LPARAM>(Control(kIdQuit))}}),
            kIdOk);
  EXPECT_EQ(context_.settings.allowDoubleClick, 1);  // "Salir" reads the controls first
}

// Chooses the `index`-th item of the next pop-up menu with the keyboard, or closes it with
// Escape when index is -1, from another thread once the menu is up.
std::thread ChooseFromMenu(DWORD uiThread, int index) {
  return std::thread([uiThread, index] {
    for (int i = 0; i < 500 && FindWindowW(L"#32768", nullptr) == nullptr; ++i)
      Sleep(10);
    HWND menu = FindWindowW(L"#32768", nullptr);
    auto key = [&](WPARAM vk) {
      PostMessageW(menu, WM_KEYDOWN, vk, 0);
      PostMessageW(menu, WM_KEYUP, vk, 0xC0000001);
      PostThreadMessageW(uiThread, WM_NULL, 0, 0);
      Sleep(30);
    };
    if (index < 0) {
      key(VK_ESCAPE);
      return;
    }
    for (int i = 0; i <= index; ++i)
      key(VK_DOWN);
    key(VK_RETURN);
  });
}

TEST_F(Win32PanelViewTest, TheNotificationIconAndItsMenu) {
  panel_.OnInitDialog();
  ShowWindow(view_.Window(), SW_SHOWNORMAL);
  Click(kIdMinimize);
  ASSERT_TRUE(view_.HasTrayIcon()) << "the notification area refused the icon";
  EXPECT_FALSE(IsWindowVisible(view_.Window()));
  // The shell restarted: the icon is added again and the panel stays hidden.
  SendMessageW(view_.Window(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  EXPECT_TRUE(view_.HasTrayIcon());
  EXPECT_FALSE(IsWindowVisible(view_.Window()));

  const DWORD uiThread = GetCurrentThreadId();
  struct Case {
    int item;  // -1: closed without a choice
    int running;
    bool visible;
  };
  for (const Case& c :
       {Case{0, 1, false}, Case{-1, 1, false}, Case{1, 0, false}, Case{2, 0, true}}) {
    SCOPED_TRACE(c.item);
    std::thread chooser = ChooseFromMenu(uiThread, c.item);
    TrayNotify(WM_RBUTTONUP);
    chooser.join();
    EXPECT_EQ(context_.settings.running, c.running);
    EXPECT_EQ(IsWindowVisible(view_.Window()) != FALSE, c.visible);
    EXPECT_EQ(view_.HasTrayIcon(), !c.visible);
  }

  // A left-button press restores the panel; the release after it does nothing more.
  Click(kIdMinimize);
  TrayNotify(WM_LBUTTONDOWN);
  EXPECT_TRUE(IsWindowVisible(view_.Window()));
  EXPECT_FALSE(view_.HasTrayIcon());

  // "Salir" from the menu reads the controls and ends the panel with OK; the icon goes.
  Click(kIdMinimize);
  std::thread chooser = ChooseFromMenu(uiThread, 3);
  PostMessageW(view_.Window(), kTrayNotifyMessage, kPanelIconId, WM_RBUTTONUP);
  EXPECT_EQ(view_.RunModalLoop(), kIdOk);
  chooser.join();
  EXPECT_FALSE(view_.HasTrayIcon());
}

}  // namespace
}  // namespace quelmora
