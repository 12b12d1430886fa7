// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>
#include <string_view>

#include "detect/meter_model.h"

namespace quelmora {

// What a control or the menu bar reports to the panel; the panel's event table decides which
// of them reach a handler.
enum class Notification {
  kClicked,           // a push button was pressed, or a check box changed state (mouse,
                      // keyboard or an assistive tool), or a dialog command came
  kReleasedCapture,   // a trackbar let go of the mouse after a press on it
  kScrolled,          // a trackbar moved by keyboard, wheel, drag or an assistive tool
  kSelectionChanged,  // the list's choice changed
  kMenuCommand,       // a menu command was chosen
};

// Mouse messages that the notification area reports for the panel's icon.
enum class TrayMouseEvent {
  kLeftButtonDown,
  kLeftButtonUp,
  kLeftButtonDoubleClick,
  kRightButtonDown,
  kRightButtonUp,
  kMiddleButtonDown,
};

struct MenuItem {
  int command;  // never 0: 0 is the answer for a menu closed without a choice
  std::string_view text;
};

// The panel's window and controls as one toolkit shows them. Controls are named by their
// resource ids. Every call comes from the user-interface thread.
class PanelView {
 public:
  virtual ~PanelView() = default;

  // Trackbars.
  virtual void SetSliderRangeMin(int id, int minimum) = 0;
  virtual void SetSliderRangeMax(int id, int maximum) = 0;
  virtual int SliderPosition(int id) const = 0;
  virtual void SetSliderPosition(int id, int position) = 0;  // redrawn

  // Automatic check boxes: ticked or not.
  virtual bool IsChecked(int id) const = 0;
  virtual void SetChecked(int id, bool checked) = 0;

  // The drop-down list: the chosen item's index, -1 for none.
  virtual int ListSelection(int id) const = 0;
  virtual void SetListSelection(int id, int index) = 0;

  // A progress bar shows `meter` from now on, at display rate while the panel is visible.
  virtual void AttachMeter(int id, const MeterModel& meter) = 0;

  virtual void EnableControl(int id, bool enabled) = 0;
  // Gives the focus to `id`; a hidden panel gives it when it is shown again, without being
  // activated now.
  virtual void FocusControl(int id) = 0;
  // The control that has the focus within the panel (or will have it when the hidden panel is
  // shown again); 0 for none.
  virtual int FocusedControl() const = 0;

  // The panel's window.
  virtual void SetWindowIcons() = 0;  // the panel's icon, big and small
  virtual void ShowNormalAndActivate() = 0;
  virtual void Hide() = 0;
  virtual void Minimize() = 0;

  // The notification area: asked afresh each time, since one can appear or vanish. While the
  // icon is shown, the view tells the panel when the area goes away (OnNotificationAreaLost).
  virtual bool HasNotificationArea() const = 0;
  // false when the notification area refused the icon.
  virtual bool AddTrayIcon(int iconId, std::string_view tip) = 0;
  virtual void RemoveTrayIcon(int iconId) = 0;
  // Builds a pop-up menu of `items` at the icon (where the mouse was at the notification, or
  // the icon's place where the notification area tells it) and waits for the choice; returns
  // its command, 0 when the menu closed without one. A notification area that showed the menu
  // itself has the choice already: it is returned at once.
  virtual int TrackPopupMenu(std::span<const MenuItem> items) = 0;

  // Runs the panel's modal loop until EndDialog; returns the result given there.
  virtual int RunModalLoop() = 0;
  virtual void EndDialog(int result) = 0;

  // The About box, modal, over the panel.
  virtual void RunAboutBox() = 0;
};

}  // namespace quelmora
