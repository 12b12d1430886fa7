// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <cstdio>
#include <type_traits>

#include "app/detection_worker.h"
#include "app/panel_app.h"
#include "app/win32/single_instance.h"
#include "app/win32/win32_about_box.h"
#include "audio/fatal_exit.h"
#include "panel/control_panel_dialog.h"
#include "panel/win32/win32_panel_view.h"

namespace quelmora {
namespace {

// The worker may read it until the very end of the process: never destroyed.
static_assert(std::is_trivially_destructible_v<DetectionContext>);
DetectionContext sharedContext;

}  // namespace

void EndProcessAfterFatalAudioError(int exitCode) {
  std::fflush(stdout);
  // From the worker, while the panel's loop runs: nothing is torn down under the UI thread.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
}

bool PanelApp::InitInstance() {
  if (!ClaimSingleInstance()) return false;
  SetFatalExitHook(&EndProcessAfterFatalAudioError);
  {
    Win32PanelView view(&RunAboutBox);
    if (view.Window() == nullptr) return false;  // as a closed panel
    MarkPanelWindow(view.Window());
    ControlPanelDialog panel(view, sharedContext, &StartDetectionWorker);
    view.ConnectTo(panel);
    panel.DoModal();
  }
  // The worker and the capture thread still run: the runtime's exit would destroy what they use
  // under them, and so would the libraries' detach notifications that ExitProcess sends (the
  // wave-in device is still open). Nothing is left to save: the process ends here at once.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return false;
}

}  // namespace quelmora
