// SPDX-License-Identifier: GPL-3.0-or-later
// --plot in builds without the platform pieces: there is no drawing library.
#include "tools/replay/plot_layout.h"

namespace quelmora {

bool PlotAvailable() {
  return false;
}

std::string WritePlot(const std::string&, const PlotInput&) {
  return "--plot no está disponible en esta compilación (sin Qt)";
}

}  // namespace quelmora
