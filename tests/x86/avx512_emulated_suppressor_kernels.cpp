// SPDX-License-Identifier: GPL-3.0-or-later
// The suppressor's AVX-512 kernel file itself, on emulated intrinsics (its <immintrin.h> is
// emulated_intrinsics/immintrin.h), under a name of its own beside the library's table.
#define kSuppressorKernelsAvx512 kSuppressorKernelsAvx512OnEmulatedIntrinsics
#include "denoise/x86/suppressor_avx512.cpp"  // NOLINT(bugprone-suspicious-include)
#undef kSuppressorKernelsAvx512

#include "tests/x86/avx512_emulated_kernels.h"

namespace quelmora {

const SuppressorKernels& Avx512SuppressorKernelsOnEmulatedIntrinsics() {
  return kSuppressorKernelsAvx512OnEmulatedIntrinsics;
}

}  // namespace quelmora
