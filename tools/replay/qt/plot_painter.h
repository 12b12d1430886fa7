// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPaintDevice>

#include "tools/replay/plot_layout.h"

namespace quelmora {

// Draws the picture of a run with Qt's painter, PlotLayout::kWidth by kHeight pixels from the
// device's top left corner: what --plot writes and what the tuning window shows. Needs a
// QGuiApplication for the fonts.
void PaintPlot(QPaintDevice& device, const PlotInput& input);

}  // namespace quelmora
