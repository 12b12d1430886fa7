// SPDX-License-Identifier: GPL-3.0-or-later
// A Wayland session for real: a headless Weston with XWayland. The program must take the kernel
// virtual device there; these machines have no /dev/uinput, so it must say that and fall back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "detect/output/x11/x_server_probe.h"
#include "tests/linux/program_process.h"
#include "tests/linux/virtual_mic.h"
#include "tests/linux/weston_server.h"

namespace quelmora {
namespace {

using test_support::ProgramProcess;
using test_support::WestonServer;

constexpr auto kChoiceTimeout = std::chrono::seconds(20);
constexpr char kChoice[] = "Salida de acciones: ";
constexpr char kNoDevice[] =
    "Dispositivo virtual no disponible: no existe /dev/uinput (error 2).\n";

TEST(WaylandSessionTest, XWaylandIsKnownByAskingTheServer) {
  WestonServer weston;
  ASSERT_TRUE(weston.Started()) << "weston did not start";
  EXPECT_EQ(ProbeXServer(weston.XDisplay().c_str()), XServerKind::kXWayland);
}

TEST(WaylandSessionTest, ProgramTriesTheVirtualDeviceAndSaysWhatItUses) {
  WestonServer weston;
  ASSERT_TRUE(weston.Started()) << "weston did not start";
  test_support::VirtualMic mic;
  mic.Start();
  // What a Wayland session gives its programs; Qt draws the panel through XWayland.
  ProgramProcess program(QUELMORA_PROGRAM, {},
                         {{"DISPLAY", weston.XDisplay()},
                          {"WAYLAND_DISPLAY", WestonServer::kSocketName},
                          {"XDG_RUNTIME_DIR", weston.RuntimeDir()},
                          {"XDG_SESSION_TYPE", "wayland"},
                          {"QT_QPA_PLATFORM", "xcb"},
                          {"PULSE_SERVER", mic.Address()}});
  ASSERT_TRUE(program.Started());
  const auto deadline = std::chrono::steady_clock::now() + kChoiceTimeout;
  while (program.Output().find(kChoice) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline && program.Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string output = program.Output();
  ASSERT_NE(output.find(kChoice), std::string::npos) << output << program.Errors();
  EXPECT_TRUE(program.Running()) << "the program must keep listening";

  if (access("/dev/uinput", F_OK) != 0) {
    EXPECT_EQ(output.find(kNoDevice), 0u) << output;
    EXPECT_NE(output.find("Aviso: sesión Wayland"), std::string::npos) << output;
    EXPECT_NE(output.find("Salida de acciones: extensión XTEST del servidor X.\n"),
              std::string::npos)
        << output;
  } else {
    // A machine with the device: whichever way it went, the device was tried first.
    EXPECT_TRUE(output.starts_with("Salida de acciones: dispositivo virtual") ||
                output.starts_with("Dispositivo virtual no disponible: "))
        << output;
  }
}

}  // namespace
}  // namespace quelmora
