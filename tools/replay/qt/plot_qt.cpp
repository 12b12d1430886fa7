// SPDX-License-Identifier: GPL-3.0-or-later
// --plot with Qt's painter: PNG through QImage, SVG through Qt SVG's generator, both offscreen.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSvgGenerator>

#include "tools/replay/atomic_output_file.h"
#include "tools/replay/module_entries.h"
#include "tools/replay/plot_layout.h"
#include "tools/replay/qt/plot_painter.h"
#include "tools/replay/replay_options.h"

namespace quelmora {
namespace {

using L = PlotLayout;

// Qt's own notices (about the session, fonts, ...) mean nothing to the tool's users; failures
// to write are reported by the tool itself.
void IgnoreQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Fonts need an application object; the tool never shows a window.
void EnsureGuiApplication() {
  // A later call finds the application and leaves the message handler and the environment as they
  // are.
  if (QGuiApplication::instance() != nullptr) return;
  qInstallMessageHandler(&IgnoreQtMessage);
  // Qt picks its platform while the application object is built, so this must be set before that.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QGuiApplication keeps referring to argc and argv for its whole life, so they are static like
  // the application itself.
  static int argc = 1;
  static char name[] = "quelmora-replay";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

// The picture as the bytes of its file. It is a fixed number of columns, so it stays small
// whatever the recording's length; the file itself is then written by the tool, which checks
// every write (Qt's SVG writer does not say when its device fails).
QByteArray Draw(const std::string& path, const PlotInput& input) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (HasExtension(path, ".svg")) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(L::kWidth, L::kHeight));
    svg.setViewBox(QRect(0, 0, L::kWidth, L::kHeight));
    svg.setTitle("quelmora-replay");
    PaintPlot(svg, input);
  } else {
    QImage image(L::kWidth, L::kHeight, QImage::Format_RGB32);
    PaintPlot(image, input);
    if (!image.save(&buffer, "PNG")) bytes.clear();
  }
  return bytes;
}

std::string DrawPlot(const std::string& path, const PlotInput& input) {
  EnsureGuiApplication();
  AtomicOutputFile file(path);
  std::string error;
  if (!file.Open(error)) return error;
  const QByteArray bytes = Draw(path, input);
  if (bytes.isEmpty()) return "no se pudo dibujar «" + path + "»";
  if (!file.Write(bytes.constData(), size_t(bytes.size()), error)) return error;
  if (!file.Commit(error)) return error;
  return {};
}

}  // namespace
}  // namespace quelmora

// The name must equal kPlotEntry, and C linkage keeps it unmangled so that dlsym can find it.
QUELMORA_MODULE_ENTRY std::string QuelmoraReplayWritePlot(const std::string& path,
                                                          const quelmora::PlotInput& input) {
  return quelmora::DrawPlot(path, input);
}
