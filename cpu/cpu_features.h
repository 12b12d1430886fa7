// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// The vector instruction sets this processor offers, read once. Every kernel with a wider
// variant asks here, so one place decides what runs.
struct CpuFeatures {
  bool avx = false;
  bool avx2Fma = false;  // AVX2 together with FMA
  bool avx512f = false;
};

// What this build may use on this processor; all false where the build has no x86 kernels.
// Safe to call during static initialisation.
const CpuFeatures& HostCpuFeatures();

}  // namespace quelmora
