// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "denoise/suppressor_kernels.h"
#include "detect/voicing/voicing_kernels.h"

namespace quelmora {

// The AVX-512 kernels' own sources, lanes_avx512.h included, compiled against the emulated
// intrinsics of avx512_emulation.h: runnable on any processor, so the identity tests check how
// the lanes map onto the instructions even where no AVX-512 kernel can run. For the
// suppressor's worker sizes only.
const SuppressorKernels& Avx512SuppressorKernelsOnEmulatedIntrinsics();
const VoicingKernels& Avx512VoicingKernelsOnEmulatedIntrinsics();

}  // namespace quelmora
