// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/linux/program_process.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/x11_test_window.h"

namespace quelmora::test_support {

// Left-button presses among the events a test window saw.
inline int CountButtonPresses(const std::vector<SeenEvent>& events) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.type == kButtonPressEvent && e.code == kLeftButton;
  }));
}

// Where a control of the panel lies inside the panel's window: the same layout code, fonts and
// display as the program's own.
inline QPoint ControlCentre(int id) {
  QtPanelView view;
  QWidget* control = view.Control(id);
  return control->mapTo(&view, control->rect().center());
}

// trayer as the notification area at the bottom right of `display`, once its panel is mapped.
inline void StartTrayer(X11Desktop& desktop, const std::string& display, int timeoutMs,
                        std::unique_ptr<ProgramProcess>& tray) {
  tray = std::make_unique<ProgramProcess>(
      "trayer",
      std::vector<std::string>{"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                               "--width", "120", "--heighttype", "pixel", "--height", "24",
                               "--transparent", "false"},
      ProgramProcess::Environment{{"DISPLAY", display}});
  ASSERT_NE(desktop.WaitForTopLevel("panel", true, timeoutMs), 0u) << "no tray";
}

// A left click on "Minimizar" of the shown panel; returns once the panel is hidden.
inline void HideIntoTray(X11Desktop& desktop, unsigned long panel, int timeoutMs) {
  ASSERT_TRUE(desktop.WaitForViewable(panel, true, timeoutMs));
  const RootRect window = desktop.Geometry(panel);
  const QPoint minimize = ControlCentre(kIdMinimize);
  desktop.MovePointer(window.x + minimize.x(), window.y + minimize.y());
  desktop.Click(kLeftButton);
  ASSERT_TRUE(desktop.WaitForViewable(panel, false, timeoutMs)) << "panel still shown";
}

}  // namespace quelmora::test_support
