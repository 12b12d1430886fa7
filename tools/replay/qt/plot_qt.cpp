// SPDX-License-Identifier: GPL-3.0-or-later
// --plot with Qt's painter: PNG through QImage, SVG through Qt SVG's generator, both offscreen.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSvgGenerator>

#include "tools/replay/module_entries.h"
#include "tools/replay/plot_layout.h"
#include "tools/replay/qt/plot_painter.h"

namespace quelmora {
namespace {

using L = PlotLayout;

// Qt's own notices (about the session, fonts, ...) mean nothing to the tool's users; failures
// to write are reported by the tool itself.
void IgnoreQtMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

// Fonts need an application object; the tool never shows a window.
void EnsureGuiApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  qInstallMessageHandler(&IgnoreQtMessage);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "quelmora-replay";
  static char* argv[] = {name, nullptr};
  static QGuiApplication application(argc, argv);
}

std::string DrawPlot(const std::string& path, const PlotInput& input) {
  EnsureGuiApplication();
  const QString file = QString::fromStdString(path);
  if (file.endsWith(".svg")) {
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(L::kWidth, L::kHeight));
    svg.setViewBox(QRect(0, 0, L::kWidth, L::kHeight));
    svg.setTitle("quelmora-replay");
    PaintPlot(svg, input);
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0) {
      return "no se pudo escribir el dibujo " + path;
    }
    return {};
  }
  QImage image(L::kWidth, L::kHeight, QImage::Format_RGB32);
  PaintPlot(image, input);
  if (!image.save(file, "PNG")) return "no se pudo escribir el dibujo " + path;
  return {};
}

}  // namespace
}  // namespace quelmora

QUELMORA_MODULE_ENTRY std::string QuelmoraReplayWritePlot(const std::string& path,
                                                          const quelmora::PlotInput& input) {
  return quelmora::DrawPlot(path, input);
}
