// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/panel_app.h"

#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <type_traits>

#include "app/detection_worker.h"
#include "app/linux/about_dialog.h"
#include "app/linux/desktop_session_guard.h"
#include "app/linux/single_instance.h"
#include "audio/fatal_exit.h"
#include "panel/control_panel_dialog.h"
#include "panel/qt/qt_panel_view.h"

namespace quelmora {
namespace {

constexpr const char* kAlreadyRunningMessage = "Quelmora ya está en marcha\n";

// The worker may read it until the very end of the process: never destroyed.
static_assert(std::is_trivially_destructible_v<DetectionContext>);
DetectionContext sharedContext;

}  // namespace

void EndProcessAfterFatalAudioError(int exitCode) {
  std::fflush(stdout);
  _exit(exitCode & 0xFF);
}

bool PanelApp::InitInstance() {
  SetFatalExitHook(&EndProcessAfterFatalAudioError);

  // Qt wants arguments; the program's own are never looked at.
  int argc = 1;
  char programName[] = "quelmora";
  char* argv[] = {programName, nullptr};
  DesktopSessionGuard desktop;
  QApplication application(argc, argv);
  desktop.Connected();
  QApplication::setQuitOnLastWindowClosed(false);

  QtPanelView view(&AboutDialog::Run);
  ControlPanelDialog panel(view, sharedContext, &StartDetectionWorker);
  SingleInstance instance([&panel] { panel.RestoreFromTray(); });
  if (!instance.Claim()) {
    std::fputs(kAlreadyRunningMessage, stdout);
    std::fflush(stdout);
    return false;
  }
  view.ConnectTo(panel);
  panel.DoModal();
  return false;
}

}  // namespace quelmora
