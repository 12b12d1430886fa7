// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "denoise/suppressor_kernels.h"

namespace quelmora {

// Frequency smoothing of source[1..n/2] into destination[1..e3]: 2-, 5- and 9-bin means in the
// three bands whose edges come from n / 32000. Every kernel gives the same bits.
void SmoothAcrossBins(const float* source, float* destination, int32_t n,
                      const BinSmoothingKernels& kernels = PlainBinSmoothingKernels());

}  // namespace quelmora
