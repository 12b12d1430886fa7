// SPDX-License-Identifier: GPL-3.0-or-later
// The real program end to end: a private X server with a tray, a virtual microphone, and a
// window of the test's own that should receive the clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/program_process.h"
#include "tests/qt_test_application.h"
#include "tests/virtual_mic.h"
#include "tests/x11_desktop.h"
#include "tests/x11_test_window.h"
#include "tests/xvfb_server.h"

namespace quelmora {
namespace {

using test_support::DescribeStatus;
using test_support::ProgramProcess;
using test_support::Shell;
using test_support::X11Desktop;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kClickTimeoutMs = 8000;
// After the clip has been played, how long an unwanted click is waited for.
constexpr int kQuietMs = 2500;

// "pa" from espeak-ng, 16 kHz mono signed 16-bit, after half a second of silence.
std::string MakeSpeechClip(const std::string& dir) {
  const std::string wav = dir + "/pa.wav";
  const std::string raw = dir + "/pa.raw";
  const bool made = Shell("espeak-ng -w '" + wav + "' pa && sox -R -D '" + wav +
                          "' -r 16000 -c 1 -b 16 -e signed-integer -t raw '" + raw +
                          "' silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse pad 0.5 0.5");
  return made ? raw : std::string();
}

void PlayIntoMicrophone(const test_support::VirtualMic& mic, const std::string& clip) {
  ASSERT_TRUE(Shell("PULSE_SERVER='" + mic.Address() +
                    "' pacat --playback --raw --format=s16le --rate=16000 --channels=1"
                    " --device=vspk '" +
                    clip + "'"));
}

int CountButtonPresses(const std::vector<test_support::SeenEvent>& events) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [](const auto& e) {
    return e.type == test_support::kButtonPressEvent && e.code == test_support::kLeftButton;
  }));
}

// Where a control of the panel lies inside the panel's window: the same layout code, fonts and
// display as the program's own.
QPoint ControlCentre(int id) {
  QtPanelView view;
  QWidget* control = view.Control(id);
  return control->mapTo(&view, control->rect().center());
}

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
    tray_ = std::make_unique<ProgramProcess>(
        "trayer",
        std::vector<std::string>{"--edge", "bottom", "--align", "right", "--widthtype", "pixel",
                                 "--width", "120", "--heighttype", "pixel", "--height", "24",
                                 "--transparent", "false"},
        ProgramProcess::Environment{{"DISPLAY", xvfb_.DisplayName()}});
    ASSERT_NE(desktop_.WaitForTopLevel("panel", true, kWindowTimeoutMs), 0u) << "no tray";
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb_.DisplayName()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    test_support::TestApplication();
  }

  void TearDown() override {
    tray_.reset();
    if (!dir_.empty()) Shell("rm -rf '" + dir_ + "'");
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
  const test_support::RootRect window = desktop_.Geometry(panel);
  const QPoint minimize = ControlCentre(kIdMinimize);
  desktop_.MovePointer(window.x + minimize.x(), window.y + minimize.y());
  desktop_.Click(test_support::kLeftButton);
  ASSERT_TRUE(desktop_.WaitForViewable(panel, false, kWindowTimeoutMs)) << "panel still shown";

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

}  // namespace
}  // namespace quelmora
