// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "denoise/suppressor_kernels.h"
#include "detect/voicing/voicing_kernels.h"

namespace quelmora {

// The wide kernels' loops compiled against lanes_emulated.h: the AVX-512 kernels' eight-lane
// schedule, runnable on any processor. For the suppressor's worker sizes only.
const SuppressorKernels& EightLaneSuppressorKernels();
const VoicingKernels& EightLaneVoicingKernels();

}  // namespace quelmora
