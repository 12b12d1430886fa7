// SPDX-License-Identifier: GPL-3.0-or-later
// The compositor's virtual pointer and keyboard on a headless sway: a native window of the
// tests' own under the pointer receives exactly the clicks and keys sent, from the output
// itself and from the program, native on Wayland and as an X client on XWayland.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPoint>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "detect/output/wayland/wayland_action_output.h"
#include "panel/qt/qt_panel_view.h"
#include "resources/resource_ids.h"
#include "tests/linux/polling.h"
#include "tests/linux/program_process.h"
#include "tests/linux/qt_test_application.h"
#include "tests/linux/spoken_pa.h"
#include "tests/linux/sway_server.h"
#include "tests/linux/virtual_mic.h"

namespace quelmora {
namespace {

using test_support::MakeSpeechClip;
using test_support::ProgramProcess;
using test_support::Shell;
using test_support::SwayServer;

constexpr auto kTimeout = std::chrono::seconds(20);
// After the last expected event, how long an unwanted one is waited for.
constexpr auto kQuiet = std::chrono::milliseconds(1500);
constexpr char kPress[] = "button 272 pressed\n";  // BTN_LEFT
constexpr char kRelease[] = "button 272 released\n";
constexpr char kKeyDown[] = "key 28 pressed\n";  // KEY_ENTER
constexpr char kKeyUp[] = "key 28 released\n";
constexpr char kUsesCompositor[] =
    "Salida de acciones: puntero y teclado virtuales del compositor Wayland.\n";

using test_support::Count;

template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds timeout = kTimeout) {
  return test_support::WaitFor(done, timeout);
}

class SwaySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sway_.Started()) << "sway did not start";
    client_ = sway_.User().CopyExecutable(QUELMORA_WAYLAND_TEST_CLIENT, sway_.RuntimeDir());
    program_ = sway_.User().CopyExecutable(test_support::ProgramUnderTest(QUELMORA_PROGRAM),
                                           sway_.RuntimeDir());
  }

  // The tests' native window, full-screen on the only output; returns once it is mapped.
  std::unique_ptr<ProgramProcess> StartTarget() {
    auto target = sway_.Start(client_, {}, {});
    EXPECT_TRUE(WaitFor([&] { return Count(target->Output(), "ready\n") > 0; }))
        << target->Errors();
    return target;
  }

  // Moves the seat's cursor onto the target until the target sees the pointer: the pointer
  // exists once a virtual pointer does.
  void PointAt(ProgramProcess& target) {
    EXPECT_TRUE(WaitFor([&] {
      sway_.Command("seat seat0 cursor set 512 384");
      return Count(target.Output(), "pointer enter\n") > 0;
    })) << target.Output();
  }

  SwayServer sway_;
  std::string client_;
  std::string program_;
};

TEST_F(SwaySessionTest, OutputClicksAndPressesEnterExactlyOnceEachInANativeWindow) {
  std::unique_ptr<ProgramProcess> target = StartTarget();
  std::FILE* console = std::tmpfile();
  WaylandActionOutput output(sway_.WaylandSocket().c_str(), console);
  ASSERT_TRUE(output.Available());
  PointAt(*target);
  for (int i = 0; i < 3; ++i)
    FireAction(output, 0);
  ASSERT_TRUE(WaitFor([&] { return Count(target->Output(), kRelease) >= 3; })) << target->Output();
  ASSERT_TRUE(WaitFor([&] { return Count(target->Output(), "keyboard enter\n") > 0; }))
      << target->Output();
  for (int i = 0; i < 3; ++i)
    FireAction(output, 1);
  ASSERT_TRUE(WaitFor([&] { return Count(target->Output(), kKeyUp) >= 3; })) << target->Output();
  std::this_thread::sleep_for(kQuiet);
  const std::string seen = target->Output();
  EXPECT_EQ(Count(seen, kPress), 3) << seen;
  EXPECT_EQ(Count(seen, kRelease), 3) << seen;
  EXPECT_EQ(Count(seen, kKeyDown), 3) << seen;
  EXPECT_EQ(Count(seen, kKeyUp), 3) << seen;
  // Each press comes before its release: the log alternates.
  EXPECT_EQ(seen.find(kRelease), seen.find(kPress) + sizeof kPress - 1) << seen;
  std::fclose(console);
}

// "pa" from espeak-ng, 16 kHz mono signed 16-bit, after half a second of silence.
// Where a control of the panel lies inside the panel: the same layout code and fonts as the
// program's own (the offscreen platform lays out as Wayland does here, at scale 1).
QPoint ControlCentre(int id) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  test_support::TestApplication();
  QtPanelView view;
  QWidget* control = view.Control(id);
  return control->mapTo(&view, control->rect().center());
}

struct Platform {
  const char* qt;  // Qt's platform plugin
  bool xDisplay;   // whether the program is given the X display
  int32_t actionIndex;
};

void PrintTo(const Platform& platform, std::ostream* out) {
  *out << platform.qt << (platform.actionIndex == 0 ? " click" : " enter");
}

class SwayProgramTest : public SwaySessionTest, public ::testing::WithParamInterface<Platform> {};

TEST_P(SwayProgramTest, ThreeSpokenPaGiveThreeActionsInANativeWindow) {
  const bool enter = GetParam().actionIndex != 0;
  const QPoint list = ControlCentre(kIdActionList);
  const test_support::ScratchDir scratch;
  const std::string clip = MakeSpeechClip(scratch.Path());
  ASSERT_FALSE(clip.empty());
  test_support::VirtualMic mic;
  mic.Start();
  // The server's folder is the test's own: let the session's user reach the socket in it.
  const std::string micDir = mic.Address().substr(5, mic.Address().rfind('/') - 5);
  chmod(micDir.c_str(), 0711);

  // The test's own keyboard, made before the program's panel exists, presses "Iniciar".
  std::FILE* console = std::tmpfile();
  WaylandActionOutput keys(sway_.WaylandSocket().c_str(), console);
  ASSERT_TRUE(keys.Available());
  std::unique_ptr<ProgramProcess> program =
      sway_.Start(program_, {},
                  {{"QT_QPA_PLATFORM", GetParam().qt},
                   {"DISPLAY", GetParam().xDisplay ? sway_.XDisplay() : ""},
                   {"PULSE_SERVER", mic.Address()}});
  ASSERT_TRUE(WaitFor([&] { return program->Output().find(kUsesCompositor) != std::string::npos; }))
      << program->Output() << program->Errors();
  ASSERT_TRUE(WaitFor([&] {
    return sway_.Command("-t get_tree").find("\"name\": \"Quelmora\"") != std::string::npos;
  })) << sway_.Command("-t get_tree");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the panel takes the focus
  if (enter) {
    // The list is no tab stop: the wheel over it chooses its second item, "Tecla ENTER". The
    // panel floats (it has a fixed size); without borders its content starts where it is put.
    sway_.Command("'[title=\"Quelmora\"]' move position 0 0");
    sway_.Command("seat seat0 cursor set " + std::to_string(list.x()) + " " +
                  std::to_string(list.y()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sway_.Command("seat seat0 cursor press button5");
    sway_.Command("seat seat0 cursor release button5");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  keys.SendEnterKey();  // "Iniciar" has the focus
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // The target, full-screen, takes the keyboard focus and is under the pointer.
  std::unique_ptr<ProgramProcess> target = StartTarget();
  PointAt(*target);
  if (enter) {
    ASSERT_TRUE(WaitFor([&] { return Count(target->Output(), "keyboard enter\n") > 0; }))
        << target->Output();
  }
  const char* const down = enter ? kKeyDown : kPress;
  const char* const up = enter ? kKeyUp : kRelease;
  for (int i = 1; i <= 3; ++i) {
    test_support::PlayIntoMicrophone(mic, clip);
    ASSERT_TRUE(WaitFor([&] { return Count(target->Output(), up) >= i; }))
        << "action " << i << "\n"
        << target->Output() << program->Output() << program->Errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // past the lockout
  }
  std::this_thread::sleep_for(kQuiet);
  const std::string seen = target->Output();
  EXPECT_EQ(Count(seen, down), 3) << seen;
  EXPECT_EQ(Count(seen, up), 3) << seen;
  // Nothing of the other action.
  EXPECT_EQ(Count(seen, enter ? kPress : kKeyDown), 0) << seen;
  EXPECT_TRUE(program->Running()) << program->Output() << program->Errors();
  std::fclose(console);
}

// Clicks from both panels; Enter, whose output is the same for both, from the native one.
INSTANTIATE_TEST_SUITE_P(Platforms, SwayProgramTest,
                         ::testing::Values(Platform{"wayland", false, 0}, Platform{"xcb", true, 0},
                                           Platform{"wayland", false, 1}),
                         [](const ::testing::TestParamInfo<Platform>& param) {
                           return std::string(param.param.xDisplay ? "OnXWayland"
                                                                   : "NativeWayland") +
                                  (param.param.actionIndex == 0 ? "Clicks" : "PressesEnter");
                         });

}  // namespace
}  // namespace quelmora
