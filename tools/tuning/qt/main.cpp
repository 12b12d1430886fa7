// SPDX-License-Identifier: GPL-3.0-or-later
// quelmora-ajuste, "Ajuste de Quelmora": records the user's sounds from the default microphone
// through the program's own PulseAudio capture device and proposes the panel's settings. It
// stores no settings; it writes a file only when the carer saves one.
#include <QApplication>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "audio/pulse/pulse_capture_device.h"
#include "tools/tuning/live_recorder.h"
#include "tools/tuning/qt/qt_tuning_view.h"
#include "tools/tuning/tuning_flow.h"

namespace {

// The meter's and the count's refresh.
constexpr int kTickMilliseconds = 50;

}  // namespace

int main() {
  using namespace quelmora;
  // Like the program, it reads no command line; Qt wants arguments all the same.
  int argc = 1;
  char programName[] = "quelmora-ajuste";
  char* argv[] = {programName, nullptr};
  QApplication application(argc, argv);
  // Qt's file dialog keeps its history in the user's Qt settings file; this window stores
  // nothing, so that file is put where it cannot be written.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, "/dev/null");
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, "/dev/null");
  // Records until the process ends, like the program's own capture.
  auto* recorder = new LiveRecorder(std::make_unique<PulseCaptureDevice>());
  QtTuningView view;
  TuningFlow flow(view, *recorder);
  view.ConnectTo(flow);
  flow.Open();
  view.show();
  recorder->Start();
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&flow] { flow.OnTick(); });
  tick.start(kTickMilliseconds);
  const int code = QApplication::exec();
  // The capture thread still reads the device: end without running destructors under it.
  std::fflush(stdout);
  std::_Exit(code);
}
