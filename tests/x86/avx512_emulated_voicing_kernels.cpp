// SPDX-License-Identifier: GPL-3.0-or-later
// The classifier's AVX-512 kernel file itself, on emulated intrinsics (its <immintrin.h> is
// emulated_intrinsics/immintrin.h), under a name of its own beside the library's table.
#define kVoicingKernelsAvx512 kVoicingKernelsAvx512OnEmulatedIntrinsics
#include "detect/voicing/x86/voicing_kernels_avx512.cpp"  // NOLINT(bugprone-suspicious-include)
#undef kVoicingKernelsAvx512

#include "tests/x86/avx512_emulated_kernels.h"

namespace quelmora {

const VoicingKernels& Avx512VoicingKernelsOnEmulatedIntrinsics() {
  static const VoicingKernels kernels = [] {
    VoicingKernels k = kVoicingKernelsAvx512OnEmulatedIntrinsics;
    k.name = "avx512_emulated";
    return k;
  }();
  return kernels;
}

}  // namespace quelmora
