// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/plot_layout.h"

#include <algorithm>

namespace quelmora {

// Maps frame 0 to the left edge and `frame` equal to `frames` to one past the last column.
// Multiplying before the division keeps the fraction, which is rounded down.
int PlotColumnOfFrame(int64_t frame, int64_t frames) {
  // An empty run would otherwise divide by zero.
  const int64_t span = std::max<int64_t>(frames, 1);
  return PlotLayout::kLeft + static_cast<int>(frame * PlotLayout::kPlotWidth / span);
}

std::string PlotTitle(const ReplayOptions& o) {
  // The threshold shown runs opposite to the position: position 30 on a scale of 100 reads as 70.
  const int scale = static_cast<int>(o.LevelScale());
  return o.file + "  ·  umbral " + std::to_string(scale - o.thresholdPosition) + " (posición " +
         std::to_string(o.thresholdPosition) + " de " + std::to_string(scale) +
         "), eliminar ruido " + (o.noiseRemoval ? "sí" : "no") + ", duración " +
         std::to_string(o.durationLimitA) + " a " + std::to_string(o.durationLimitB) + " tramas";
}

std::vector<PlotColumn> PlotColumns(const std::vector<TracedFrame>& frames) {
  std::vector<PlotColumn> columns(PlotLayout::kPlotWidth);
  std::vector<int64_t> counts(columns.size()), voiced(columns.size());
  // With three traced frames the total is 4, so they start at one, two and three quarters of the
  // width.
  const int64_t total = static_cast<int64_t>(frames.size()) + 1;  // and the start-up frame
  for (size_t i = 0; i < frames.size(); ++i) {
    // frames[i] is loop frame i + 1, which spans frame times i + 1 to i + 2.
    const int x = PlotColumnOfFrame(int64_t(i) + 1, total) - PlotLayout::kLeft;
    const size_t c = std::min(static_cast<size_t>(x), columns.size() - 1);
    PlotColumn& column = columns[c];
    const TracedFrame& f = frames[i];
    // The first frame in a column sets both bounds, so the initial values never count as levels.
    column.low = column.empty ? f.level : std::min(column.low, f.level);
    column.high = column.empty ? f.level : std::max(column.high, f.level);
    column.empty = false;
    column.above = column.above || f.above;
    ++counts[c];
    voiced[c] += f.voiced ? 1 : 0;
  }
  // A tie counts as voiced: 2 of 4 frames is enough, 1 of 3 is not. Without the zero check,
  // columns no frame fell in would pass as 0 >= 0.
  for (size_t c = 0; c < columns.size(); ++c)
    columns[c].voiced = counts[c] != 0 && 2 * voiced[c] >= counts[c];
  return columns;
}

}  // namespace quelmora
