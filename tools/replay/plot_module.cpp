// SPDX-License-Identifier: GPL-3.0-or-later
// --plot through the drawing module, loaded when first asked for.
#include "tools/replay/module_entries.h"
#include "tools/replay/platform_module.h"

namespace quelmora {
namespace {

const ModuleEntry<PlotEntry>& Plot() {
  static const auto loaded = LoadModule<PlotEntry>(kPlotModule, kPlotEntry);
  return loaded;
}

}  // namespace

bool PlotAvailable() {
  return Plot().function != nullptr;
}

std::string WritePlot(const std::string& path, const PlotInput& input) {
  if (Plot().function == nullptr) return "--plot no está disponible: " + Plot().error;
  return Plot().function(path, input);
}

}  // namespace quelmora
