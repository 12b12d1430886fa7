// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor_kernel.h"

#include "cpu/cpu_features.h"

namespace quelmora {

// Builds the list from narrowest to widest, so BestSuppressorKernel can simply take the last
// entry; the plain kernel goes in unconditionally, so back() never meets an empty list.
std::vector<SuppressorKernel> SupportedSuppressorKernels() {
  std::vector<SuppressorKernel> kernels{SuppressorKernel::kPlain};
#if defined(QUELMORA_SUPPRESSOR_SIMD)
  const CpuFeatures& cpu = HostCpuFeatures();
  if (cpu.avx2Fma) kernels.push_back(SuppressorKernel::kAvx2);
  if (cpu.avx512f) kernels.push_back(SuppressorKernel::kAvx512);
#endif
  return kernels;
}

SuppressorKernel BestSuppressorKernel() {
  return SupportedSuppressorKernels().back();
}

}  // namespace quelmora
