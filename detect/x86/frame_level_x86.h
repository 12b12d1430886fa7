// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/frame_level.h"

namespace quelmora {

// The level's SSE2 loops (the x86-64 baseline), eight samples a register.
extern const FrameLevelKernels kFrameLevelKernelsSse2;

}  // namespace quelmora
