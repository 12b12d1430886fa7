// SPDX-License-Identifier: GPL-3.0-or-later
// --plot through the drawing module, loaded when first asked for.
#include "tools/replay/module_entries.h"
#include "tools/replay/platform_module.h"

namespace quelmora {
namespace {

struct LoadedPlot {
  PlotEntry entry = nullptr;
  std::string error;
};

const LoadedPlot& Plot() {
  static const LoadedPlot loaded = [] {
    LoadedPlot plot;
    plot.entry = reinterpret_cast<PlotEntry>(LoadModuleEntry(kPlotModule, kPlotEntry, plot.error));
    return plot;
  }();
  return loaded;
}

}  // namespace

bool PlotAvailable() {
  return Plot().entry != nullptr;
}

std::string WritePlot(const std::string& path, const PlotInput& input) {
  if (Plot().entry == nullptr) return "--plot no está disponible: " + Plot().error;
  return Plot().entry(path, input);
}

}  // namespace quelmora
