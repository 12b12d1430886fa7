// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>

#include "detect/output/uinput/uinput_action_output.h"

namespace quelmora {

inline constexpr char kUinputPath[] = "/dev/uinput";

// Opens `path` for writing only (all the device needs) and creates the virtual device on it.
// On failure says why on `console`, with the errno, and returns nothing.
std::unique_ptr<UinputActionOutput> OpenUinputActionOutput(std::FILE* console,
                                                           const char* path = kUinputPath);

// The line that says why `path` could not be opened, for the errno `error`.
void ReportUinputOpenFailure(int error, const char* path, std::FILE* console);

}  // namespace quelmora
