// SPDX-License-Identifier: GPL-3.0-or-later
#include "cpu/cpu_features.h"

namespace quelmora {
namespace {

// Asks the processor for its vector instruction sets at the first HostCpuFeatures call and keeps
// the answer; where the build is not x86-64, the flags stay false.
CpuFeatures Detect() {
  CpuFeatures features;
#if defined(__x86_64__)
  __builtin_cpu_init();
  features.avx = __builtin_cpu_supports("avx");
  features.avx2Fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  features.avx512f = __builtin_cpu_supports("avx512f");
#endif
  return features;
}

}  // namespace

const CpuFeatures& HostCpuFeatures() {
  static const CpuFeatures features = Detect();
  return features;
}

}  // namespace quelmora
