// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/linux/desktop_action_output.h"

#include <QGuiApplication>

#include "app/action_output_choice.h"
#include "detect/output/uinput/uinput_device_open.h"
#include "detect/output/x11/x11_action_output.h"
#include "detect/output/x11/x_server_probe.h"

namespace quelmora {

// Gathers what this desktop offers into a DesktopAccess and lets ChooseActionOutput decide; the
// openers are lambdas, so a device is opened only if the choice gets that far.
std::unique_ptr<ActionOutput> OpenDesktopActionOutput(std::FILE* console) {
  DesktopAccess desktop;
  desktop.xServer = ProbeXServer();
  // Set once while the application object was built, before the worker thread started.
  desktop.panelOnWayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  desktop.openVirtualDevice = [](std::FILE* out) -> std::unique_ptr<ActionOutput> {
    return OpenUinputActionOutput(out);
  };
  // The return type is spelled out because nullptr and the concrete unique_ptr would otherwise
  // deduce different types.
  desktop.openXTest = [](std::FILE* out) -> std::unique_ptr<ActionOutput> {
    auto output = std::make_unique<X11ActionOutput>(nullptr, out);
    if (!output->Available()) return nullptr;
    return output;
  };
  return ChooseActionOutput(desktop, console);
}

}  // namespace quelmora
