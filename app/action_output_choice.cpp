// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/action_output_choice.h"

#include <utility>

namespace quelmora {
namespace {

// Picks one ActionOutput at start-up by calling the openers in DesktopAccess in order of
// preference and keeping the first that returns an object. A Wayland session tries the
// compositor's virtual input and then the virtual device before any X Test; a plain X server goes
// straight to X Test. When nothing opens, the caller still gets an object, one whose actions do
// nothing, so it need not test for null. The outcome is printed on the console, and one that loses
// actions also goes to the desktop's notifier.
constexpr char kNoticeSummary[] = "Quelmora no puede hacer clic";
constexpr char kSetUpForWayland[] =
    "Para que lleguen a todas las aplicaciones, instale la regla udev de Quelmora "
    "(70-quelmora-uinput.rules) y vuelva a iniciar la sesión.";
constexpr char kSetUpForX[] = "Para que lleguen, el servidor X necesita la extensión XTEST.";

class DroppedActions final : public ActionOutput {
 public:
  void SendLeftClick() override {}
  void SendEnterKey() override {}
};

// X Test through XWayland, for the Enter key only. XWayland moves the X keyboard focus with the
// compositor's (to none while a native window has it), but once a synthetic click has been
// made its X pointer no longer follows the pointer out of the X windows: a click would land in
// the last X window the pointer left.
class EnterKeyOnly final : public ActionOutput {
 public:
  EnterKeyOnly(std::unique_ptr<ActionOutput> keys, std::FILE* console)
      : keys_(std::move(keys)), console_(console) {}
  void SendLeftClick() override {
    // Only the first dropped click prints the reason, so repeated clicks do not flood the console.
    if (clickDropReported_) return;
    clickDropReported_ = true;
    std::fputs(
        "Clic descartado: en XWayland no se sabe sobre qué ventana está el puntero; sin "
        "entrada virtual no se hace ningún clic.\n",
        console_);
    std::fflush(console_);
  }
  void SendEnterKey() override { keys_->SendEnterKey(); }

 private:
  std::unique_ptr<ActionOutput> keys_;
  std::FILE* console_;
  // A plain bool with no lock: clicks must all come from one thread.
  bool clickDropReported_ = false;
};

void Say(std::FILE* console, const char* line) {
  std::fputs(line, console);
  std::fflush(console);
}

void Notify(const DesktopAccess& desktop, const std::string& body) {
  // An empty std::function throws when called, so a desktop without a notifier is passed over
  // here.
  if (desktop.notify) desktop.notify(kNoticeSummary, body);
}

std::unique_ptr<ActionOutput> NoOutput(const DesktopAccess& desktop, bool wayland,
                                       std::FILE* console) {
  Say(console, "Salida de acciones: ninguna; los clics y la tecla Enter se descartan.\n");
  Notify(desktop, std::string("Los clics y la tecla Enter no llegan a ninguna aplicación. ") +
                      (wayland ? kSetUpForWayland : kSetUpForX));
  return std::make_unique<DroppedActions>();
}

}  // namespace

std::unique_ptr<ActionOutput> ChooseActionOutput(const DesktopAccess& desktop, std::FILE* console) {
  // XWayland counts as Wayland whatever the panel runs on; with no X server, panelOnWayland
  // decides. Any other server kind gives false, even with panelOnWayland set.
  const bool wayland = desktop.xServer == XServerKind::kXWayland ||
                       (desktop.xServer == XServerKind::kNone && desktop.panelOnWayland);
  if (wayland) {
    if (std::unique_ptr<ActionOutput> compositor = desktop.openCompositorInput(console)) {
      Say(console, "Salida de acciones: puntero y teclado virtuales del compositor Wayland.\n");
      return compositor;
    }
    if (std::unique_ptr<ActionOutput> device = desktop.openVirtualDevice(console)) {
      Say(console, "Salida de acciones: dispositivo virtual de entrada Quelmora (/dev/uinput).\n");
      return device;
    }
  }
  // A Wayland session without an X server skips this branch and ends at the last openXTest call,
  // where a null result brings the Wayland advice from NoOutput.
  if (desktop.xServer == XServerKind::kXWayland) {
    Say(console,
        "Aviso: sesión Wayland sin entrada virtual; no se hacen clics, y la tecla Enter solo "
        "llega a las aplicaciones X11 (XWayland). Para que lleguen a todas, instale la regla "
        "udev de Quelmora (70-quelmora-uinput.rules) y vuelva a iniciar la sesión.\n");
    std::unique_ptr<ActionOutput> xtest = desktop.openXTest(console);
    if (xtest == nullptr) return NoOutput(desktop, wayland, console);
    Say(console, "Salida de acciones: extensión XTEST del servidor X, solo la tecla Enter.\n");
    Notify(desktop, std::string("En esta sesión Wayland no se hacen clics, y la tecla Enter solo "
                                "llega a las aplicaciones X11. ") +
                        kSetUpForWayland);
    // The wrapper takes over the X Test output but only borrows `console`, which must stay open as
    // long as the result is used.
    return std::make_unique<EnterKeyOnly>(std::move(xtest), console);
  }
  std::unique_ptr<ActionOutput> xtest = desktop.openXTest(console);
  if (xtest == nullptr) return NoOutput(desktop, wayland, console);
  Say(console, "Salida de acciones: extensión XTEST del servidor X.\n");
  return xtest;
}

}  // namespace quelmora
