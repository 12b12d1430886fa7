// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/action_output_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/console_capture.h"

namespace quelmora {
namespace {

using test_support::ConsoleCapture;

// Adds its name and the action to a shared log, so the test sees which output acted.
class NamedOutput final : public ActionOutput {
 public:
  // The log is borrowed: the string must outlive the output. Each entry ends in a space, so two
  // clicks and an Enter through "device" read "device:click device:click device:enter ".
  NamedOutput(std::string name, std::string* log) : name_(std::move(name)), log_(log) {}
  void SendLeftClick() override { *log_ += name_ + ":click "; }
  void SendEnterKey() override { *log_ += name_ + ":enter "; }

 private:
  std::string name_;
  std::string* log_;
};

// The openers' own notices stand in for the real outputs' texts.
constexpr char kCompositorFailure[] = "<compositor: fallo>\n";
// Each opener has its own text, so the console shows which one failed and in what order.
constexpr char kDeviceFailure[] = "<dispositivo: fallo>\n";
constexpr char kXTestFailure[] = "<xtest: fallo>\n";
constexpr char kUsesCompositor[] =
    "Salida de acciones: puntero y teclado virtuales del compositor Wayland.\n";
constexpr char kUsesDevice[] =
    "Salida de acciones: dispositivo virtual de entrada Quelmora (/dev/uinput).\n";
constexpr char kUsesXTest[] = "Salida de acciones: extensión XTEST del servidor X.\n";
// Used when XTEST opens under XWayland: Enter is sent and clicks are not, unlike the plain XTEST
// line above, where both are.
constexpr char kUsesXTestKeys[] =
    "Salida de acciones: extensión XTEST del servidor X, solo la tecla Enter.\n";
constexpr char kUsesNone[] =
    "Salida de acciones: ninguna; los clics y la tecla Enter se descartan.\n";
constexpr char kWaylandWarning[] =
    "Aviso: sesión Wayland sin entrada virtual; no se hacen clics, y la tecla Enter solo llega a "
    "las aplicaciones X11 (XWayland). Para que lleguen a todas, instale la regla udev de "
    "Quelmora (70-quelmora-uinput.rules) y vuelva a iniciar la sesión.\n";
// Expected once in the console even though the test fires two clicks.
constexpr char kClickDropped[] =
    "Clic descartado: en XWayland no se sabe sobre qué ventana está el puntero; sin entrada "
    "virtual no se hace ningún clic.\n";
// Ending shared by the two Wayland notices below. The X notice has its own, because there the
// remedy is the XTEST extension and not the udev rule.
constexpr char kWaylandSetUp[] =
    "Para que lleguen a todas las aplicaciones, instale la regla udev de Quelmora "
    "(70-quelmora-uinput.rules) y vuelva a iniciar la sesión.";
// A std::string, unlike the texts above, because it is joined when the program starts.
const std::string kNothingOnWayland =
    std::string("Los clics y la tecla Enter no llegan a ninguna aplicación. ") + kWaylandSetUp;
const std::string kNothingOnX =
    "Los clics y la tecla Enter no llegan a ninguna aplicación. Para que lleguen, el servidor X "
    "necesita la extensión XTEST.";
// For the case where something works in part, so it must not claim that Enter reaches nothing.
const std::string kEnterOnly =
    std::string(
        "En esta sesión Wayland no se hacen clics, y la tecla Enter solo llega a las "
        "aplicaciones X11. ") +
    kWaylandSetUp;

// Each case describes a desktop by what would open, then checks four results: which openers were
// tried, which output acted, the whole console text and the desktop notice.
TEST(ActionOutputChoiceTest, ChoosesOnceFromWhatTheDesktopLetsItOpen) {
  struct Case {
    const char* desktop;
    XServerKind xServer;
    bool panelOnWayland;
    bool compositorOpens;
    bool deviceOpens;
    bool xtestOpens;
    const char* tried;    // the openers asked, in order
    const char* actions;  // what two clicks and an Enter reached, and through which output
    std::string console;  // after the two clicks and the Enter
    std::string notice;   // the one desktop notice, "" for none
  };
  // What follows the warning when only XTEST opens under XWayland: the chosen output first, then
  // the notice for the first dropped click. The second click adds nothing.
  const std::string dropped = std::string(kUsesXTestKeys) + kClickDropped;
  // In the X11 cases the compositor and the device would open, yet only "xtest " may be tried. On
  // Wayland the order is compositor, device, XTEST, stopping at the first that opens. With no
  // display at all, the expectations are those of X11 without XTEST.
  const Case cases[] = {
      {"X11", XServerKind::kX11, false, true, true, true, "xtest ",
       "xtest:click xtest:click xtest:enter ", kUsesXTest, ""},
      {"X11 without XTEST", XServerKind::kX11, false, true, true, false, "xtest ", "",
       std::string(kXTestFailure) + kUsesNone, kNothingOnX},
      {"XWayland, compositor input", XServerKind::kXWayland, false, true, true, true, "compositor ",
       "compositor:click compositor:click compositor:enter ", kUsesCompositor, ""},
      {"XWayland, no compositor input, device writable", XServerKind::kXWayland, false, false, true,
       true, "compositor device ", "device:click device:click device:enter ",
       std::string(kCompositorFailure) + kUsesDevice, ""},
      {"XWayland, neither: X Test for Enter alone, clicks dropped once", XServerKind::kXWayland,
       false, false, false, true, "compositor device xtest ", "xtest:enter ",
       std::string(kCompositorFailure) + kDeviceFailure + kWaylandWarning + dropped, kEnterOnly},
      {"XWayland, nothing opens", XServerKind::kXWayland, false, false, false, false,
       "compositor device xtest ", "",
       std::string(kCompositorFailure) + kDeviceFailure + kWaylandWarning + kXTestFailure +
           kUsesNone,
       kNothingOnWayland},
      {"native Wayland panel, compositor input", XServerKind::kNone, true, true, false, false,
       "compositor ", "compositor:click compositor:click compositor:enter ", kUsesCompositor, ""},
      {"native Wayland panel, device writable", XServerKind::kNone, true, false, true, false,
       "compositor device ", "device:click device:click device:enter ",
       std::string(kCompositorFailure) + kUsesDevice, ""},
      {"native Wayland panel, nothing opens", XServerKind::kNone, true, false, false, false,
       "compositor device xtest ", "",
       std::string(kCompositorFailure) + kDeviceFailure + kXTestFailure + kUsesNone,
       kNothingOnWayland},
      {"no display at all", XServerKind::kNone, false, true, true, false, "xtest ", "",
       std::string(kXTestFailure) + kUsesNone, kNothingOnX},
  };
  for (const Case& c : cases) {
    // Adds the case's name to any failure message, since all cases share the same checks.
    SCOPED_TRACE(c.desktop);
    std::string actions;
    std::string tried;
    std::vector<std::string> notices;
    // Builds a fake opener that records its name and then either returns a NamedOutput or prints
    // its failure and returns null.
    auto opener = [&](const char* name, bool opens, const char* failure) {
      // The name, flag and text are copied because they are parameters of the outer lambda and are
      // gone by the time the opener runs. The logs are taken by reference and live until the end
      // of the loop body.
      return [&, name, opens, failure](std::FILE* console) -> std::unique_ptr<ActionOutput> {
        tried += std::string(name) + " ";
        if (opens) return std::make_unique<NamedOutput>(name, &actions);
        std::fputs(failure, console);
        return nullptr;
      };
    };
    DesktopAccess desktop;
    desktop.xServer = c.xServer;
    desktop.panelOnWayland = c.panelOnWayland;
    desktop.openCompositorInput = opener("compositor", c.compositorOpens, kCompositorFailure);
    desktop.openVirtualDevice = opener("device", c.deviceOpens, kDeviceFailure);
    desktop.openXTest = opener("xtest", c.xtestOpens, kXTestFailure);
    // Collects the notices instead of showing them, so that their number can be checked too.
    desktop.notify = [&](const std::string& summary, const std::string& body) {
      EXPECT_EQ(summary, "Quelmora no puede hacer clic");
      notices.push_back(body);
    };
    ConsoleCapture console;
    std::unique_ptr<ActionOutput> output = ChooseActionOutput(desktop, console.File());
    // An output is expected even when nothing opens; it just discards the actions. The assertion
    // stops the test before a null pointer would be dereferenced below.
    ASSERT_NE(output, nullptr);
    // Action 0 is a click and 1 is Enter. The second click is there to show that the dropped-click
    // notice isn't repeated.
    FireAction(*output, 0);
    FireAction(*output, 0);
    FireAction(*output, 1);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(actions, c.actions);
    // Compares the complete text, so a line that is extra, repeated or out of order fails as well.
    EXPECT_EQ(console.Text(), c.console);
    if (c.notice.empty()) {
      EXPECT_TRUE(notices.empty());
    } else {
      // An assertion and not an expectation, because the next line reads the first element.
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0], c.notice);
    }
  }
}

}  // namespace
}  // namespace quelmora
