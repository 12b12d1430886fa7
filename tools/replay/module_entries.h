// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/replay/listen.h"
#include "tools/replay/plot_layout.h"

// The entry points the replay's platform modules export, and their names. Both sides are
// built from these declarations in one build, so the C++ types cross unchanged.
namespace quelmora {

inline constexpr const char* kPlotModule = "quelmora-replay-plot";
inline constexpr const char* kPlotEntry = "QuelmoraReplayWritePlot";
using PlotEntry = std::string (*)(const std::string& path, const PlotInput& input);

inline constexpr const char* kListenModule = "quelmora-replay-listen";
inline constexpr const char* kListenEntry = "QuelmoraReplayListen";
using ListenEntry = Recording (*)(int32_t seconds, std::FILE* err);

}  // namespace quelmora

#define QUELMORA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
