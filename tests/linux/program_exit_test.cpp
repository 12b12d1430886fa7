// SPDX-License-Identifier: GPL-3.0-or-later
// The real program under a private X server: how it ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <regex>
#include <string>

#include "tests/linux/program_process.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/x11_desktop.h"
#include "tests/linux/xvfb_server.h"

namespace quelmora {
namespace {

using test_support::DescribeStatus;
using test_support::ProgramProcess;
using test_support::X11Desktop;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 20000;

TEST(ProgramExitTest, AudioDeviceThatCannotOpenEndsTheProgramWith255) {
  test_support::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.Started());
  X11Desktop desktop(xvfb.DisplayName());
  ASSERT_TRUE(desktop.Ready());

  // A PulseAudio address where no server listens.
  ProgramProcess program(test_support::ProgramUnderTest(QUELMORA_PROGRAM), {},
                         {{"DISPLAY", xvfb.DisplayName()},
                          {"PULSE_SERVER", "unix:/nonexistent/quelmora-no-server/native"}});
  ASSERT_TRUE(program.Started());
  // The panel comes up while the worker waits out its second before ending everything.
  EXPECT_NE(desktop.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs), 0u);
  const std::optional<int> status = program.WaitForExit(kExitTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(DescribeStatus(*status), "exit 255") << program.Errors();
  // The worker says which action output it uses before it opens the microphone.
  EXPECT_TRUE(std::regex_match(program.Output(),
                               std::regex("Salida de acciones: extensión XTEST del servidor X\\.\n"
                                          "Error al abrir el dispositivo de audio A/D -?[0-9]+\n")))
      << program.Output();
}

TEST(ProgramExitTest, WithoutADisplayItSaysSoInOneLineAndExitsWith1) {
  ProgramProcess program(QUELMORA_PROGRAM, {},
                         {{"DISPLAY", ""},
                          {"WAYLAND_DISPLAY", ""},
                          {"PULSE_SERVER", "unix:/nonexistent/quelmora-no-server/native"}});
  ASSERT_TRUE(program.Started());
  const std::optional<int> status = program.WaitForExit(kExitTimeoutMs);
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(DescribeStatus(*status), "exit 1") << program.Errors();
  EXPECT_EQ(program.Output(),
            "Quelmora necesita una sesión de escritorio y no ha encontrado ninguna\n");
  EXPECT_EQ(program.Errors(), "");
}

TEST(ProgramExitTest, ClosingThePanelWhileDetectionRunsEndsWithZero) {
  test_support::XvfbServer xvfb;
  ASSERT_TRUE(xvfb.Started());
  test_support::VirtualMic mic;
  mic.Start();
  X11Desktop desktop(xvfb.DisplayName());
  ASSERT_TRUE(desktop.Ready());

  struct Closer {
    const char* how;
    std::function<void(unsigned long panel)> close;
  };
  const Closer closers[] = {
      {"Escape", [&](unsigned long) { desktop.PressKey(test_support::kKeyEscape); }},
      {"close box", [&](unsigned long panel) { desktop.SendCloseBox(panel); }},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.how);
    ProgramProcess program(test_support::ProgramUnderTest(QUELMORA_PROGRAM), {},
                           {{"DISPLAY", xvfb.DisplayName()}, {"PULSE_SERVER", mic.Address()}});
    const unsigned long panel = desktop.WaitForTopLevel("Quelmora", true, kWindowTimeoutMs);
    ASSERT_NE(panel, 0u);
    ASSERT_TRUE(desktop.Focus(panel, kWindowTimeoutMs));
    desktop.PressKey(test_support::kKeyReturn);  // "Iniciar" has the focus
    closer.close(panel);
    const std::optional<int> status = program.WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(DescribeStatus(*status), "exit 0") << program.Errors();
  }
}

}  // namespace
}  // namespace quelmora
