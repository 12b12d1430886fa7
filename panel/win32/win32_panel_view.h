// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_view.h"

namespace quelmora {

class ControlPanelDialog;

// The notification icon's callback message.
inline constexpr UINT kTrayNotifyMessage = WM_USER + 1;
// Registered message that asks a running panel to come forward (a second start of the program).
inline constexpr wchar_t kShowPanelMessageName[] = L"Quelmora.ShowPanel";

// The control panel as a Win32 dialog: template 102 laid out by the dialog manager, menu 132 and
// icon 128. It holds no behaviour: every notification goes to the ControlPanelDialog given to
// ConnectTo, which drives the controls back through PanelView.
class Win32PanelView final : public PanelView {
 public:
  // Runs the About box modally with the panel as its owner.
  using AboutBoxRunner = std::function<void(HWND owner)>;

  explicit Win32PanelView(AboutBoxRunner runAboutBox = {});
  ~Win32PanelView() override;
  Win32PanelView(const Win32PanelView&) = delete;
  Win32PanelView& operator=(const Win32PanelView&) = delete;

  // Forwards control notifications, the menu command, Escape, Return, the close box and the
  // notification icon's mouse messages to `panel`.
  void ConnectTo(ControlPanelDialog& panel);

  HWND Window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  bool HasTrayIcon() const { return trayIcon_.has_value(); }

  // Copies each attached meter into its progress bar; a timer does it while the panel is shown.
  void RefreshMeters();

  // PanelView.
  void SetSliderRangeMin(int id, int minimum) override;
  void SetSliderRangeMax(int id, int maximum) override;
  int SliderPosition(int id) const override;
  void SetSliderPosition(int id, int position) override;
  bool IsChecked(int id) const override;
  void SetChecked(int id, bool checked) override;
  int ListSelection(int id) const override;
  void SetListSelection(int id, int index) override;
  void AttachMeter(int id, const MeterModel& meter) override;
  void EnableControl(int id, bool enabled) override;
  void FocusControl(int id) override;
  int FocusedControl() const override;
  void SetWindowIcons() override;
  void ShowNormalAndActivate() override;
  void Hide() override;
  void Minimize() override;
  bool HasNotificationArea() const override;
  bool AddTrayIcon(int iconId, std::string_view tip) override;
  void RemoveTrayIcon(int iconId) override;
  int TrackPopupMenu(std::span<const MenuItem> items) override;
  int RunModalLoop() override;
  void EndDialog(int result) override;
  void RunAboutBox() override;

 private:
  struct AttachedMeter {
    HWND bar;
    const MeterModel* meter;
    int minimum;
    int maximum;
  };
  struct TrayIcon {
    int id;
    std::string tip;
  };

  static INT_PTR CALLBACK DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(WPARAM wParam, LPARAM lParam);
  bool OnNotifyMessage(const NMHDR& header);
  void AttachMenu();
  bool ShellAddIcon(const TrayIcon& icon);

  AboutBoxRunner runAboutBox_;
  ControlPanelDialog* panel_ = nullptr;
  HWND window_ = nullptr;
  HICON largeIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  UINT taskbarCreatedMessage_ = 0;
  UINT showPanelMessage_ = 0;
  std::vector<AttachedMeter> meters_;
  std::optional<TrayIcon> trayIcon_;
  int focusId_ = 0;
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace quelmora
