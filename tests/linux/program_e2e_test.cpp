// SPDX-License-Identifier: GPL-3.0-or-later
// The real program end to end: a private X server with a tray, a virtual microphone, and a
// window of the test's own that should receive the clicks.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/linux/other_user_socket.h"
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

using test_support::ControlCentre;
using test_support::CountButtonPresses;
using test_support::DescribeStatus;
using test_support::MakeSpeechClip;
using test_support::OtherUserSocket;
using test_support::PlayIntoMicrophone;
using test_support::ProgramProcess;
using test_support::Shell;
using test_support::X11Desktop;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kClickTimeoutMs = 8000;
// After the clip has been played, how long an unwanted click is waited for.
constexpr int kQuietMs = 2500;

class ProgramEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb_.Started());
    char dir[] = "/tmp/quelmora-e2e.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    clip_ = MakeSpeechClip(dir_);
    ASSERT_FALSE(clip_.empty());
    mic_.Start();
    StartTray();
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb_.DisplayName()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    test_support::TestApplication();
  }

  void TearDown() override {
    tray_.reset();
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
  }

  void StartTray() {
    test_support::StartTrayer(desktop_, xvfb_.DisplayName(), kWindowTimeoutMs, tray_);
  }

  ProgramProcess::Environment ProgramEnvironment() const {
    return {{"DISPLAY", xvfb_.DisplayName()}, {"PULSE_SERVER", mic_.Address()}};
  }

  void HideIntoTray(unsigned long panel) {
    test_support::HideIntoTray(desktop_, panel, kWindowTimeoutMs);
  }

  // Right button on the tray icon, then keys in the menu it opens.
  void ChooseFromTrayMenu(std::initializer_list<unsigned long> keys) {
    const unsigned long icon = desktop_.WaitForTrayIcon("panel", "quelmora", kWindowTimeoutMs);
    ASSERT_NE(icon, 0u) << "no tray icon";
    const test_support::RootRect at = desktop_.Geometry(icon);
    desktop_.MovePointer(at.x + at.width / 2, at.y + at.height / 2);
    desktop_.Click(test_support::kRightButton);
    const unsigned long menu = desktop_.WaitForPopup("quelmora", kWindowTimeoutMs);
    ASSERT_NE(menu, 0u) << "no tray menu";
    // The menu grabs the keyboard a moment after it maps; keys sent earlier go to nobody.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (unsigned long key : keys)
      desktop_.PressKey(key);
    EXPECT_TRUE(desktop_.WaitForViewable(menu, false, kWindowTimeoutMs));
  }

  test_support::XvfbServer xvfb_;
  X11Desktop desktop_{xvfb_.DisplayName()};
  test_support::VirtualMic mic_;
  std::unique_ptr<ProgramProcess> tray_;
  std::string dir_;
  std::string clip_;
};

TEST_F(ProgramEndToEndTest, SpokenPaClicksUntilStoppedFromTheTrayThenSalirEnds) {
  test_support::X11TestWindow target(xvfb_.DisplayName());
  ASSERT_TRUE(target.Ready());
  ProgramProcess program(test_support::ProgramUnderTest(QUELMORA_PROGRAM), {},
                         {{"DISPLAY", xvfb_.DisplayName()}, {"PULSE_SERVER", mic_.Address()}});
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  ASSERT_TRUE(desktop_.Focus(panel, kWindowTimeoutMs));
  desktop_.PressKey(test_support::kKeyReturn);  // "Iniciar" has the focus

  // Running: one "pa", one click where the pointer is.
  target.TakePointerAndFocus();
  PlayIntoMicrophone(mic_, clip_);
  std::vector<test_support::SeenEvent> events = target.Collect(2, kClickTimeoutMs);
  events = target.Collect(events.size() + 1, kQuietMs);
  EXPECT_EQ(CountButtonPresses(events), 1);

  // "Minimizar" hides the panel into the tray.
  HideIntoTray(panel);

  // "Detener" from the tray menu: the panel stays hidden and "pa" clicks no more.
  ChooseFromTrayMenu({test_support::kKeyDown, test_support::kKeyDown, test_support::kKeyReturn});
  EXPECT_FALSE(desktop_.Viewable(panel));
  target.TakePointerAndFocus();
  PlayIntoMicrophone(mic_, clip_);
  events = target.Collect(events.size() + 1, kQuietMs);
  EXPECT_EQ(CountButtonPresses(events), 1);

  // "Salir" from the tray menu ends the program normally.
  ChooseFromTrayMenu({test_support::kKeyUp, test_support::kKeyReturn});
  const std::optional<int> status = program.WaitForExit(kWindowTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(DescribeStatus(*status), "exit 0") << program.Errors();
}

TEST_F(ProgramEndToEndTest, ASoundMadeWhileTheProgramStalledDoesNotClickLate) {
  test_support::X11TestWindow target(xvfb_.DisplayName());
  ASSERT_TRUE(target.Ready());
  ProgramProcess program(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  ASSERT_TRUE(desktop_.Focus(panel, kWindowTimeoutMs));
  desktop_.PressKey(test_support::kKeyReturn);  // "Iniciar" has the focus
  target.TakePointerAndFocus();

  // "pa" at the start of a five-second stall: after the resume it is older than two seconds.
  const auto stalled = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(program.Pid(), SIGSTOP), 0);
  PlayIntoMicrophone(mic_, clip_);
  std::this_thread::sleep_until(stalled + std::chrono::seconds(5));
  ASSERT_EQ(kill(program.Pid(), SIGCONT), 0);
  std::vector<test_support::SeenEvent> events = target.Collect(1, kQuietMs + 2000);
  EXPECT_EQ(CountButtonPresses(events), 0);

  // A sound after the resume clicks once.
  PlayIntoMicrophone(mic_, clip_);
  events = target.Collect(events.size() + 2, kClickTimeoutMs);
  events = target.Collect(events.size() + 1, kQuietMs);
  EXPECT_EQ(CountButtonPresses(events), 1);
}

TEST_F(ProgramEndToEndTest, ThePanelComesBackWhenTheTrayGoesAwayAndStaysWhenItReturns) {
  ProgramProcess program(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  HideIntoTray(panel);
  ASSERT_NE(desktop_.WaitForTrayIcon("panel", "quelmora", kWindowTimeoutMs), 0u);

  tray_.reset();  // the tray host dies
  EXPECT_TRUE(desktop_.WaitForViewable(panel, true, kWindowTimeoutMs)) << "panel still hidden";

  StartTray();  // and comes back: the panel stays, no icon is added
  EXPECT_EQ(desktop_.WaitForTrayIcon("panel", "quelmora", kQuietMs), 0u);
  EXPECT_TRUE(desktop_.Viewable(panel));
  EXPECT_TRUE(program.Running());
}

TEST_F(ProgramEndToEndTest, ASecondStartBringsTheHiddenPanelBackAndEndsWithZero) {
  ProgramProcess first(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  HideIntoTray(panel);

  ProgramProcess second(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const std::optional<int> status = second.WaitForExit(kWindowTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "the second start still runs";
  EXPECT_EQ(DescribeStatus(*status), "exit 0") << second.Errors();
  EXPECT_EQ(second.Output(), "Quelmora ya está en marcha\n");
  EXPECT_TRUE(desktop_.WaitForViewable(panel, true, kWindowTimeoutMs)) << "panel still hidden";
  EXPECT_TRUE(first.Running());

  // A killed instance leaves nothing behind: the next start runs.
  kill(first.Pid(), SIGKILL);
  ASSERT_TRUE(first.WaitForExit(kWindowTimeoutMs).has_value());
  ProgramProcess third(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  EXPECT_NE(desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs), 0u);
  EXPECT_TRUE(third.Running()) << third.Output();
}

// The name a start of this user asks first.
std::string InstanceName() {
  return "quelmora-" + std::to_string(getuid());
}

TEST_F(ProgramEndToEndTest, AnotherUsersListenerOnTheNameNeitherStopsTheProgramNorItsSecondStart) {
  OtherUserSocket squatter(OtherUserSocket::Kind::kListen, InstanceName());
  if (!squatter.Started()) GTEST_SKIP() << "the test cannot become another user (needs root)";

  ProgramProcess first(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u) << first.Output();
  EXPECT_TRUE(first.Running());

  // The user's own second start still finds the first and brings its panel back.
  HideIntoTray(panel);
  ProgramProcess second(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const std::optional<int> status = second.WaitForExit(kWindowTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "the second start still runs";
  EXPECT_EQ(second.Output(), "Quelmora ya está en marcha\n");
  EXPECT_TRUE(desktop_.WaitForViewable(panel, true, kWindowTimeoutMs)) << "panel still hidden";
}

TEST_F(ProgramEndToEndTest, OnlyAConnectionOfTheSameUserBringsThePanelBack) {
  ProgramProcess program(QUELMORA_PROGRAM, {}, ProgramEnvironment());
  const unsigned long panel = desktop_.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
  ASSERT_NE(panel, 0u);
  HideIntoTray(panel);

  {
    OtherUserSocket caller(OtherUserSocket::Kind::kConnect, InstanceName());
    if (!caller.Started()) GTEST_SKIP() << "the test cannot become another user (needs root)";
    EXPECT_FALSE(desktop_.WaitForViewable(panel, true, kQuietMs)) << "another user showed it";
  }
  ASSERT_TRUE(test_support::ConnectToAbstractName(InstanceName()));
  EXPECT_TRUE(desktop_.WaitForViewable(panel, true, kWindowTimeoutMs)) << "panel still hidden";
  EXPECT_TRUE(program.Running());
}

}  // namespace
}  // namespace quelmora
