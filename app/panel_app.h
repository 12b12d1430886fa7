// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// The program, one implementation per platform: on Linux a Qt application (app/linux/), on
// Windows a dialog-manager one (app/win32/). Either runs the control panel modally and ends
// with it; it reads no command line, no environment setting and no settings file.
class PanelApp {
 public:
  // Runs the panel until it ends. The result is false: nothing follows but the process's exit.
  bool InitInstance();
};

// Ends the whole process at once after the capture ring's fatal message: standard output
// flushed, exit code the low 8 bits of `exitCode`. Safe from the worker thread while the
// GUI thread runs.
void EndProcessAfterFatalAudioError(int exitCode);

}  // namespace quelmora
