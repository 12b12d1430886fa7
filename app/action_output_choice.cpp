// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/action_output_choice.h"

namespace quelmora {
namespace {

// Tries the openers in order of preference and returns the first output that opens, so the caller
// gets a usable object, never null. On Wayland the virtual device comes first and X Test is the
// fallback; elsewhere X Test is the only candidate. If nothing opens, this class stands in and
// swallows the actions.
class DroppedActions final : public ActionOutput {
 public:
  void SendLeftClick() override {}
  void SendEnterKey() override {}
};

void Say(std::FILE* console, const char* line) {
  std::fputs(line, console);
  std::fflush(console);
}

}  // namespace

std::unique_ptr<ActionOutput> ChooseActionOutput(const DesktopAccess& desktop, std::FILE* console) {
  // With no X server and the panel not on Wayland this is false, so openVirtualDevice is never
  // called.
  const bool wayland = desktop.xServer == XServerKind::kXWayland ||
                       (desktop.xServer == XServerKind::kNone && desktop.panelOnWayland);
  if (wayland) {
    if (std::unique_ptr<ActionOutput> device = desktop.openVirtualDevice(console)) {
      Say(console, "Salida de acciones: dispositivo virtual de entrada Quelmora (/dev/uinput).\n");
      return device;
    }
  }
  // Reached under XWayland only after the virtual device failed to open.
  if (desktop.xServer == XServerKind::kXWayland) {
    Say(console,
        "Aviso: sesión Wayland; los clics y la tecla Enter solo llegan a las aplicaciones X11 "
        "(XWayland), no a las aplicaciones Wayland nativas. Para que lleguen a todas, instale la "
        "regla udev de Quelmora (70-quelmora-uinput.rules) y vuelva a iniciar la sesión.\n");
  }
  std::unique_ptr<ActionOutput> xtest = desktop.openXTest(console);
  if (xtest == nullptr) return std::make_unique<DroppedActions>();
  Say(console, "Salida de acciones: extensión XTEST del servidor X.\n");
  return xtest;
}

}  // namespace quelmora
