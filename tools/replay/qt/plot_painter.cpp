// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/qt/plot_painter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

#include "tools/replay/replay_report.h"

namespace quelmora {
namespace {

using L = PlotLayout;

QColor Colour(uint32_t rgb) {
  // QColor::fromRgb ignores the top byte, so a plain 0xRRGGBB value comes out fully opaque.
  return QColor::fromRgb(QRgb(rgb));
}

// A step of 1, 2 or 5 times a power of ten giving at most `most` steps over `span`.
double NiceStep(double span, int most) {
  // The search starts at 0.01 s, one frame, and climbs 0.01, 0.02, 0.05, 0.1 and so on until the
  // steps fit. For 12.01 s and at most 16 steps, 0.5 would give 24.02 steps and is passed over,
  // and 1 gives 12.01 and is returned.
  double step = 0.01;
  for (;;) {
    for (double m : {1.0, 2.0, 5.0}) {
      if (span / (step * m) <= most) return step * m;
    }
    step *= 10;
  }
}

QString SecondsLabel(double seconds, double step) {
  return QString::number(seconds, 'f', step < 1 ? (step < 0.1 ? 2 : 1) : 0) + " s";
}

// Paints one picture and is then done with. The constructor scans the trace for the two scales,
// frames_ across and top_ upwards, which X and Y use to turn frames and levels into pixels; Draw
// then paints layer by layer. It keeps references to the painter and the input, so both must
// outlive it.
class Painter {
 public:
  Painter(QPainter& p, const PlotInput& input) : p_(p), input_(input) {
    const ReplayTrace& t = input.trace;
    // The start-up frame is counted too, so frames_ is at least 1 even for an empty trace.
    frames_ = static_cast<int64_t>(t.frames.size()) + 1;
    float loudest = 0;
    for (const TracedFrame& f : t.frames)
      loudest = std::max(loudest, f.level);
    // The loudest level is rounded up to the next ten, 87.2 to 90 for instance, and used only when
    // it exceeds the run's own scale.
    top_ = std::max(double(input.options.LevelScale()), std::ceil(double(loudest) / 10) * 10);
  }

  // The order matters, because each step paints over the ones before it: the opaque utterance
  // bands would hide the grid, the threshold and the level line if they came later.
  void Draw() {
    p_.fillRect(0, 0, L::kWidth, L::kHeight, Qt::white);
    Utterances();
    LevelAxis();
    Threshold();
    Level();
    Strips();
    TimeAxis();
    Title();
  }

 private:
  int Y(double level) const {
    // Levels outside the scale are drawn on the panel's edge. Level 0 lands on row 395, the
    // panel's last, and top_ on row 56, its first.
    const double clamped = std::clamp(level, 0.0, top_);
    return L::kPanelBottom - 1 - static_cast<int>(clamped * (L::kPanelHeight - 1) / top_);
  }
  int X(int64_t frame) const { return PlotColumnOfFrame(frame, frames_); }

  void Utterances() {
    // For each label row, the column from which the next label may start.
    int labelEnd[2] = {0, 0};
    int row = 0;
    const QFontMetrics metrics(p_.font());
    for (const TracedUtterance& u : input_.trace.utterances) {
      const bool fired = u.decision.fired;
      const int left = X(u.start);
      // An utterance shorter than a pixel column still gets a band one pixel wide.
      const int right = std::max(X(u.end), left + 1);
      p_.fillRect(left, L::kTop, right - left, L::kPanelHeight,
                  Colour(fired ? kPlotFiredFill : kPlotRejectedFill));
      // Labels take two rows above the panel; one that would overlap is left out.
      const QString label = QString::fromStdString(FateText(u.decision, input_.options));
      const int width = metrics.horizontalAdvance(label);
      // The other row is tried before giving up. With labels 100 pixels wide at columns 100, 150
      // and 180, the first takes row 0 up to 206, the second row 1 up to 256, and the third fits
      // neither. Its band is already painted by then, so only the text is lost.
      if (labelEnd[row] > left) row = 1 - row;
      if (labelEnd[row] > left) continue;
      p_.setPen(Colour(fired ? 0x1e8449 : 0xa04000));
      p_.drawText(left, L::kTop - 6 - row * (metrics.height() + 1), label);
      labelEnd[row] = left + width + 6;
      row = 1 - row;
    }
  }

  void LevelAxis() {
    p_.setPen(QColor(0xdd, 0xdd, 0xdd));
    for (double level = 0; level <= top_; level += 10)
      p_.drawLine(L::kLeft, Y(level), L::kLeft + L::kPlotWidth - 1, Y(level));
    p_.setPen(Qt::black);
    for (double level = 0; level <= top_; level += 10) {
      p_.drawText(QRect(0, Y(level) - 8, L::kLeft - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                  QString::number(level, 'f', 0));
    }
    p_.drawText(QRect(0, L::kTop - 20, L::kLeft - 8, 16), Qt::AlignRight, "nivel");
    // Qt's outline reaches one pixel beyond the given width and height, so this frame runs just
    // outside the plot area and covers no data.
    p_.drawRect(L::kLeft - 1, L::kTop - 1, L::kPlotWidth + 1, L::kPanelHeight + 1);
  }

  void Threshold() {
    const ReplayOptions& o = input_.options;
    // The position counts down from the top of the scale: 0 is the highest threshold, and a
    // position equal to the scale puts the line at level 0.
    const double level = double(o.LevelScale()) - o.thresholdPosition;
    p_.setPen(QPen(Colour(kPlotThreshold), 2, Qt::DashLine));
    p_.drawLine(L::kLeft, Y(level), L::kLeft + L::kPlotWidth - 1, Y(level));
    p_.drawText(L::kLeft + 4, Y(level) - 4, "umbral " + QString::number(level, 'f', 0));
  }

  // One polyline down each column from its lowest to its highest level and on to the next.
  void Level() {
    QPolygon line;
    const std::vector<PlotColumn> columns = PlotColumns(input_.trace.frames);
    for (size_t c = 0; c < columns.size(); ++c) {
      const PlotColumn& column = columns[c];
      // A column without frames adds no point, so the line runs straight across the gap to the
      // next filled column.
      if (column.empty) continue;
      const int x = L::kLeft + static_cast<int>(c);
      const bool rising = line.isEmpty() || Y(column.low) <= line.back().y();
      line << QPoint(x, Y(rising ? column.high : column.low));
      if (column.low != column.high) line << QPoint(x, Y(rising ? column.low : column.high));
    }
    p_.setPen(QPen(Colour(kPlotLevel), 1));
    p_.drawPolyline(line);
  }

  void Strips() {
    const std::vector<PlotColumn> columns = PlotColumns(input_.trace.frames);
    Strip(columns, &PlotColumn::above, L::kAboveStripTop, kPlotAboveMark);
    Strip(columns, &PlotColumn::voiced, L::kVoicedStripTop, kPlotVoicedMark);
    p_.setPen(Qt::black);
    // The 16-pixel text box starts 3 pixels above the 10-pixel strip, which centres it on the
    // strip.
    p_.drawText(QRect(0, L::kAboveStripTop - 3, L::kLeft - 8, 16), Qt::AlignRight, "encima");
    p_.drawText(QRect(0, L::kVoicedStripTop - 3, L::kLeft - 8, 16), Qt::AlignRight, "sonora");
  }

  // One rectangle per run of marked columns.
  void Strip(const std::vector<PlotColumn>& columns, bool PlotColumn::*marked, int top,
             uint32_t colour) {
    // The header has no increment because both paths advance c. Columns marked no, yes, yes, no
    // give a single rectangle from column 1, two pixels wide.
    for (size_t c = 0; c < columns.size();) {
      if (!(columns[c].*marked)) {
        ++c;
        continue;
      }
      const size_t first = c;
      while (c < columns.size() && columns[c].*marked)
        ++c;
      p_.fillRect(L::kLeft + static_cast<int>(first), top, static_cast<int>(c - first),
                  L::kStripHeight, Colour(colour));
    }
  }

  void TimeAxis() {
    const double seconds = double(frames_) / 100;
    const double step = NiceStep(seconds, 16);
    p_.setPen(Qt::black);
    // Each tick is computed from its index, not by adding up steps, so rounding errors do not
    // build up along the axis.
    for (int i = 0; i * step <= seconds; ++i) {
      const double t = i * step;
      // Rounded, since the product can fall just under a whole frame and a plain cast would then
      // move the tick one frame back.
      const int x = X(static_cast<int64_t>(std::llround(t * 100)));
      p_.drawLine(x, L::kAxisTop, x, L::kAxisTop + 5);
      p_.drawText(QRect(x - 40, L::kAxisTop + 6, 80, 16), Qt::AlignHCenter, SecondsLabel(t, step));
    }
    p_.drawText(QRect(L::kLeft, L::kAxisTop + 22, L::kPlotWidth, 16), Qt::AlignHCenter, "tiempo");
  }

  void Title() {
    p_.setPen(Qt::black);
    p_.drawText(QRect(L::kLeft, 4, L::kPlotWidth, 16), Qt::AlignLeft,
                QString::fromStdString(input_.title));
  }

  QPainter& p_;
  const PlotInput& input_;
  int64_t frames_ = 1;
  double top_ = 30;
};

}  // namespace

// The font is set before Painter runs, because the label widths in Utterances are measured with
// the painter's current font. A size in pixels keeps the text in proportion to the fixed layout
// whatever the device's resolution.
void PaintPlot(QPaintDevice& device, const PlotInput& input) {
  QPainter p(&device);
  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  Painter(p, input).Draw();
}

}  // namespace quelmora
