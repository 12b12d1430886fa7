// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/action_output_choice.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/console_capture.h"

namespace quelmora {
namespace {

using test_support::ConsoleCapture;

// Adds its name to a shared log for every click, so the test sees which output was chosen.
class NamedOutput final : public ActionOutput {
 public:
  // The log is borrowed and must outlive the output.
  NamedOutput(std::string name, std::string* log) : name_(std::move(name)), log_(log) {}
  // Both actions log the same name: the test asks who was chosen, not what was sent.
  void SendLeftClick() override { *log_ += name_; }
  void SendEnterKey() override { *log_ += name_; }

 private:
  std::string name_;
  std::string* log_;
};

// The openers' own notices stand in for the real outputs' texts.
constexpr char kDeviceFailure[] = "<dispositivo: fallo>\n";
constexpr char kXTestFailure[] = "<xtest: fallo>\n";
// This text and the next two come from ChooseActionOutput itself, as the openers in the test print
// only when they fail.
constexpr char kUsesDevice[] =
    "Salida de acciones: dispositivo virtual de entrada Quelmora (/dev/uinput).\n";
constexpr char kUsesXTest[] = "Salida de acciones: extensión XTEST del servidor X.\n";
constexpr char kWaylandWarning[] =
    "Aviso: sesión Wayland; los clics y la tecla Enter solo llegan a las aplicaciones X11 "
    "(XWayland), no a las aplicaciones Wayland nativas. Para que lleguen a todas, instale la "
    "regla udev de Quelmora (70-quelmora-uinput.rules) y vuelva a iniciar la sesión.\n";

// On plain X11 the virtual device is not even tried. With a Wayland session, seen as XWayland or
// as a native panel, the device comes first and XTEST is the fallback. The console text is
// compared whole, which fixes the order of the notices too: XWayland without a device gives the
// device failure, then the Wayland warning, then the XTEST notice.
TEST(ActionOutputChoiceTest, ChoosesOnceFromWhatTheDesktopLetsItOpen) {
  struct Case {
    const char* desktop;
    XServerKind xServer;
    bool panelOnWayland;
    bool deviceOpens;
    bool xtestOpens;
    const char* chosen;  // "" when every action is dropped
    bool deviceTried;
    std::string console;
  };
  // The warning belongs to XWayland alone: a native Wayland panel without a device goes straight
  // from the device failure to the XTEST one. With no display at all a device that would open
  // stays untried.
  const Case cases[] = {
      {"X11", XServerKind::kX11, false, true, true, "xtest", false, kUsesXTest},
      {"X11 without XTEST", XServerKind::kX11, false, true, false, "", false, kXTestFailure},
      {"XWayland, device writable", XServerKind::kXWayland, false, true, true, "device", true,
       kUsesDevice},
      {"XWayland, no device", XServerKind::kXWayland, false, false, true, "xtest", true,
       std::string(kDeviceFailure) + kWaylandWarning + kUsesXTest},
      {"XWayland, no device, no XTEST", XServerKind::kXWayland, false, false, false, "", true,
       std::string(kDeviceFailure) + kWaylandWarning + kXTestFailure},
      {"native Wayland panel, device writable", XServerKind::kNone, true, true, false, "device",
       true, kUsesDevice},
      {"native Wayland panel, no device", XServerKind::kNone, true, false, false, "", true,
       std::string(kDeviceFailure) + kXTestFailure},
      {"no display at all", XServerKind::kNone, false, true, false, "", false, kXTestFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desktop);
    std::string clicks;
    bool deviceTried = false;
    DesktopAccess desktop;
    desktop.xServer = c.xServer;
    desktop.panelOnWayland = c.panelOnWayland;
    // The openers capture this round's locals by reference, so they may run only within the round.
    desktop.openVirtualDevice = [&](std::FILE* console) -> std::unique_ptr<ActionOutput> {
      deviceTried = true;
      if (c.deviceOpens) return std::make_unique<NamedOutput>("device", &clicks);
      std::fputs(kDeviceFailure, console);
      // An opener reports failure by printing its own reason and returning null; the chooser then
      // moves on to its next option or gives up.
      return nullptr;
    };
    desktop.openXTest = [&](std::FILE* console) -> std::unique_ptr<ActionOutput> {
      if (c.xtestOpens) return std::make_unique<NamedOutput>("xtest", &clicks);
      std::fputs(kXTestFailure, console);
      return nullptr;
    };
    ConsoleCapture console;
    std::unique_ptr<ActionOutput> output = ChooseActionOutput(desktop, console.File());
    // Even when nothing opens there is an output, one that drops every action, so a caller needs
    // no null check.
    ASSERT_NE(output, nullptr);
    // Firing one action leaves exactly one name in the log, or none when actions are dropped.
    FireAction(*output, 0);
    EXPECT_EQ(clicks, c.chosen);
    // Checked apart from the choice, since an attempt on the device that failed would otherwise
    // show only in the console.
    EXPECT_EQ(deviceTried, c.deviceTried);
    EXPECT_EQ(console.Text(), c.console);
  }
}

}  // namespace
}  // namespace quelmora
