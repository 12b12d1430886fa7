// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a real window manager that draws frames: where its windows sit and
// whether the panel is a window a taskbar lists.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "panel/qt/qt_panel_view.h"
#include "tests/linux/program_process.h"
#include "tests/linux/qt_test_application.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

using test_support::ProgramProcess;
using test_support::RootRect;
using test_support::X11Desktop;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kSettleMs = 1500;

// Where the "&Acerca de" command lies inside the panel's window: the same layout code, fonts
// and display as the program's own.
QPoint AboutCommandCentre() {
  QtPanelView view;
  QMenuBar* bar = view.MenuBar();
  return bar->mapTo(&view, bar->actionGeometry(bar->actions().front()).center());
}

int CentreX(const RootRect& r) {
  return r.x + r.width / 2;
}
int CentreY(const RootRect& r) {
  return r.y + r.height / 2;
}

// The frame's centre lies on the area's centre, give or take a pixel of rounding.
void ExpectCentred(const RootRect& frame, const RootRect& area) {
  EXPECT_NEAR(CentreX(frame), CentreX(area), 1)
      << "frame at " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
  EXPECT_NEAR(CentreY(frame), CentreY(area), 1)
      << "frame at " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height;
}

// The frame once it has kept still for half a second (the window manager frames a window, and
// the program may place it again, after it is mapped).
RootRect SettledFrame(X11Desktop& desktop, unsigned long window) {
  constexpr int kStillPolls = 5;
  RootRect last = desktop.FrameGeometry(window);
  for (int still = 0, polls = 0; still < kStillPolls && polls < kSettleMs / 100 * 4; ++polls) {
    usleep(100 * 1000);
    const RootRect now = desktop.FrameGeometry(window);
    const bool same =
        now.x == last.x && now.y == last.y && now.width == last.width && now.height == last.height;
    still = same ? still + 1 : 0;
    last = now;
  }
  return last;
}

class ProgramWindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started());
    ASSERT_TRUE(desktop_.Ready());
    mic_.Start();
    windowManager_ = std::make_unique<ProgramProcess>(
        "openbox", std::vector<std::string>{"--sm-disable"},
        ProgramProcess::Environment{{"DISPLAY", xvfb_.DisplayName()}});
    ASSERT_TRUE(desktop_.WaitForWindowManager(kWindowTimeoutMs)) << "no window manager";
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb_.DisplayName()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    test_support::TestApplication();
  }

  test_support::XvfbServer xvfb_;
  X11Desktop desktop_{xvfb_.DisplayName()};
  test_support::VirtualMic mic_;
  std::unique_ptr<ProgramProcess> windowManager_;
};

TEST_F(ProgramWindowManagerTest, PanelIsAListedTopLevelCentredWithItsFrameAndSoIsTheAboutBox) {
  ProgramProcess program(QUELMORA_PROGRAM, {},
                         {{"DISPLAY", xvfb_.DisplayName()}, {"PULSE_SERVER", mic_.Address()}});
  const unsigned long panel = desktop_.WaitForManagedWindow("Quelmora", kWindowTimeoutMs);
  ASSERT_NE(panel, 0u) << "the panel is not among the window manager's clients";

  // A normal top-level that a taskbar lists.
  EXPECT_EQ(desktop_.AtomNames(panel, "_NET_WM_WINDOW_TYPE").front(), "_NET_WM_WINDOW_TYPE_NORMAL");
  EXPECT_FALSE(desktop_.HasProperty(panel, "WM_TRANSIENT_FOR"));
  const std::vector<std::string> state = desktop_.AtomNames(panel, "_NET_WM_STATE");
  EXPECT_EQ(std::count(state.begin(), state.end(), "_NET_WM_STATE_SKIP_TASKBAR"), 0);

  // Centred on the screen, frame and all; the frame is really there.
  const RootRect panelFrame = SettledFrame(desktop_, panel);
  EXPECT_GT(panelFrame.height, desktop_.Geometry(panel).height);
  ExpectCentred(panelFrame, desktop_.ScreenGeometry());

  // The About box centred over the panel, both with their frames.
  const RootRect client = desktop_.Geometry(panel);
  const QPoint about = AboutCommandCentre();
  desktop_.MovePointer(client.x + about.x(), client.y + about.y());
  desktop_.Click(test_support::kLeftButton);
  const unsigned long box = desktop_.WaitForManagedWindow("Acerca de: Quelmora", kWindowTimeoutMs);
  ASSERT_NE(box, 0u) << "no About box";
  ExpectCentred(SettledFrame(desktop_, box), panelFrame);
}

}  // namespace
}  // namespace quelmora
