// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "detect/detection_context.h"
#include "panel/panel_view.h"

namespace quelmora {

// Starts the worker thread that runs the detection loop on the shared context.
using WorkerStarter = std::function<void(DetectionContext&)>;

inline constexpr std::string_view kTrayTip = "Quelmora";

// The tray menu's items, in their order; views that must describe the menu ahead of time (a
// notification area that draws menus itself) take them from here.
std::span<const MenuItem> TrayMenuItems();

// The control panel's behaviour, free of any toolkit: its event table, data exchange, enable
// sets, initialisation and the notification icon. It reaches the controls only through
// `view`. The settings and the two meters live in `context`, which outlives the panel.
class ControlPanelDialog {
 public:
  ControlPanelDialog(PanelView& view, DetectionContext& context, WorkerStarter startWorker);
  ControlPanelDialog(const ControlPanelDialog&) = delete;
  ControlPanelDialog& operator=(const ControlPanelDialog&) = delete;

  // Initialises and runs the panel until it ends; returns kIdOk or kIdCancel.
  int DoModal();

  // The event table: runs the handler bound to this notification, if any.
  bool OnNotify(int id, Notification notification);
  // The notification icon's callback; the result is always 0.
  int OnTrayNotify(int iconId, TrayMouseEvent event);

  bool OnInitDialog();

  void OnStart();
  void OnStop();
  void OnSliderReleased();
  void OnSliderScrolled();
  void OnSettingClicked();
  void OnNoiseRemovalClicked();
  void OnOK();
  void OnCancel();
  void OnMinimizeToTray();
  void OnAbout();
  void RestoreFromTray();
  // The notification area went away. A panel hidden in it has no other way back: it comes
  // back as from its icon. Nothing else changes, and a returning area changes nothing.
  void OnNotificationAreaLost();

  // true reads all bound controls into `settings`; false writes all of them to the controls.
  void UpdateData(bool saveAndValidate);

 private:
  // While alive, notifications from the controls come from the panel's own writes.
  class OwnWrites {
   public:
    explicit OwnWrites(ControlPanelDialog& panel, bool active = true)
        : panel_(panel), active_(active) {
      if (active_) ++panel_.ownWrites_;
    }
    ~OwnWrites() {
      if (active_) --panel_.ownWrites_;
    }
    OwnWrites(const OwnWrites&) = delete;
    OwnWrites& operator=(const OwnWrites&) = delete;

   private:
    ControlPanelDialog& panel_;
    bool active_;
  };

  void ApplyEnableSet(bool running);
  void RunTrayMenu();
  int LevelScaleMaximum() const;

  PanelView& view_;
  DetectionContext& context_;
  WorkerStarter startWorker_;
  bool hiddenInTray_ = false;
  int ownWrites_ = 0;  // "Minimizar" hid the panel into the notification area
};

}  // namespace quelmora
