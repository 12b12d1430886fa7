// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu of the real program on a real XEmbed notification area: every item, chosen with
// the mouse and with the keyboard, several times over, and what each one does.
#include <gtest/gtest.h>

#include <QMenu>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "panel/control_panel_dialog.h"
#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/linux/program_process.h"
#include "tests/linux/qt_test_application.h"
#include "tests/linux/spoken_pa.h"
#include "tests/linux/tray_desktop.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/x11_test_window.h"
#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

using test_support::CountButtonPresses;
using test_support::DescribeStatus;
using test_support::MakeSpeechClip;
using test_support::ProgramProcess;
using test_support::RootRect;
using test_support::Shell;
using test_support::X11Desktop;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kClickTimeoutMs = 8000;
constexpr int kQuietMs = 2500;
// "Maximizar" then "Minimizar" again, this many times in one run.
constexpr int kRestoreRounds = 3;

enum class Way { kMouse, kKeyboard };

enum Item { kIniciar, kDetener, kMaximizar, kSalir };

// Where item `item` lies inside the tray menu's window: the same menu, style and fonts as the
// program's own.
QPoint MenuItemCentre(int item) {
  QMenu menu;
  for (const MenuItem& entry : TrayMenuItems()) {
    menu.addAction(QString::fromUtf8(entry.text.data(), static_cast<qsizetype>(entry.text.size())));
  }
  menu.ensurePolished();
  menu.adjustSize();
  return menu.actionGeometry(menu.actions().at(item)).center();
}

class ProgramTrayMenuTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started());
    char dir[] = "/tmp/quelmora-tray.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    clip_ = MakeSpeechClip(dir_);
    ASSERT_FALSE(clip_.empty());
    mic_.Start();
    ASSERT_NO_FATAL_FAILURE(
        test_support::StartTrayer(desktop_, xvfb_.DisplayName(), kWindowTimeoutMs, tray_));
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb_.DisplayName()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    test_support::TestApplication();
  }

  void TearDown() override {
    tray_.reset();
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }

  void PlayIntoMicrophone() { test_support::PlayIntoMicrophone(mic_, clip_); }

  void HideIntoTray(unsigned long panel) {
    test_support::HideIntoTray(desktop_, panel, kWindowTimeoutMs);
  }

  // Right button on the icon, then the item chosen the test's way.
  void Choose(Item item) {
    const unsigned long icon = desktop_.WaitForTrayIcon("panel", "quelmora", kWindowTimeoutMs);
    ASSERT_NE(icon, 0u) << "no tray icon";
    const RootRect at = desktop_.Geometry(icon);
    desktop_.MovePointer(at.x + at.width / 2, at.y + at.height / 2);
    desktop_.Click(test_support::kRightButton);
    const unsigned long menu = desktop_.WaitForPopup("quelmora", kWindowTimeoutMs);
    ASSERT_NE(menu, 0u) << "no tray menu";
    // The menu grabs the pointer and keyboard a moment after it maps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (GetParam() == Way::kMouse) {
      const RootRect where = desktop_.Geometry(menu);
      const QPoint centre = MenuItemCentre(item);
      desktop_.MovePointer(where.x + centre.x(), where.y + centre.y());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      desktop_.Click(test_support::kLeftButton);
    } else {
      for (int i = 0; i <= item; ++i)
        desktop_.PressKey(test_support::kKeyDown);
      desktop_.PressKey(test_support::kKeyReturn);
    }
    EXPECT_TRUE(desktop_.WaitForViewable(menu, false, kWindowTimeoutMs)) << "menu still open";
  }

  int PressesAfterPa(test_support::X11TestWindow& target,
                     std::vector<test_support::SeenEvent>& seen, int timeoutMs) {
    target.TakePointerAndFocus();
    const int before = CountButtonPresses(seen);
    PlayIntoMicrophone();
    seen = target.Collect(seen.size() + 2, timeoutMs);
    seen = target.Collect(seen.size() + 1, kQuietMs);
    return CountButtonPresses(seen) - before;
  }

  test_support::XvfbServer xvfb_;
  X11Desktop desktop_{xvfb_.DisplayName()};
  test_support::VirtualMic mic_;
  std::unique_ptr<ProgramProcess> tray_;
  std::string dir_;
  std::string clip_;
};

TEST_P(ProgramTrayMenuTest, EveryItemDoesItsJobAndMaximizarComesBackEveryTime) {
  test_support::X11TestWindow target(xvfb_.DisplayName());
  ASSERT_TRUE(target.Ready());
  ProgramProcess program(test_support::ProgramUnderTest(QUELMORA_PROGRAM), {},
                         {{"DISPLAY", xvfb_.DisplayName()}, {"PULSE_SERVER", mic_.Address()}});
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  std::vector<test_support::SeenEvent> seen;

  for (int round = 0; round < kRestoreRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    HideIntoTray(panel);
    if (round == 0) {
      // "Iniciar": the panel stays hidden and "pa" clicks.
      Choose(kIniciar);
      EXPECT_FALSE(desktop_.Viewable(panel));
      EXPECT_EQ(PressesAfterPa(target, seen, kClickTimeoutMs), 1);
      // "Detener": still hidden, and "pa" clicks no more.
      Choose(kDetener);
      EXPECT_FALSE(desktop_.Viewable(panel));
      EXPECT_EQ(PressesAfterPa(target, seen, kQuietMs), 0);
    }
    // "Maximizar": the panel comes back, and the program lives on.
    Choose(kMaximizar);
    EXPECT_TRUE(desktop_.WaitForViewable(panel, true, kWindowTimeoutMs)) << "panel still hidden";
    ASSERT_TRUE(program.Running()) << DescribeStatus(program.WaitForExit(0).value_or(0));
  }

  // "Salir" ends the program with 0.
  HideIntoTray(panel);
  Choose(kSalir);
  const std::optional<int> status = program.WaitForExit(kWindowTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(DescribeStatus(*status), "exit 0") << program.Errors();
}

INSTANTIATE_TEST_SUITE_P(ByMouseAndByKeyboard, ProgramTrayMenuTest,
                         ::testing::Values(Way::kMouse, Way::kKeyboard),
                         [](const ::testing::TestParamInfo<Way>& param) {
                           return std::string(param.param == Way::kMouse ? "Mouse" : "Keyboard");
                         });

}  // namespace
}  // namespace quelmora
