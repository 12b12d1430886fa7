// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_kernels.h"

#include <vector>

#include "cpu/cpu_features.h"
#include "detect/voicing/voicing_autocorrelation.h"
#include "detect/voicing/voicing_lpc.h"

#ifdef QUELMORA_VOICING_SIMD
#include "detect/voicing/voicing_kernels_simd.h"
#endif

namespace quelmora {
namespace {

std::vector<VoicingKernels> DetectKernels() {
  std::vector<VoicingKernels> kernels{
      {"reference", AutocorrelateReference, InverseFilterReference}};
#ifdef QUELMORA_VOICING_SIMD
  const CpuFeatures& cpu = HostCpuFeatures();
  if (cpu.avx2Fma) {
    kernels.push_back({"avx2", AutocorrelateAvx2, InverseFilterAvx2});
  }
  if (cpu.avx512f) {
    kernels.push_back({"avx512", AutocorrelateAvx512, InverseFilterAvx512});
  }
#endif
  return kernels;
}

// Never destroyed: the worker thread may still classify while the process exits.
const std::vector<VoicingKernels>& Kernels() {
  static const auto* const kernels = new std::vector<VoicingKernels>(DetectKernels());
  return *kernels;
}

}  // namespace

std::span<const VoicingKernels> SupportedVoicingKernels() {
  return Kernels();
}

const VoicingKernels& ActiveVoicingKernels() {
  static const VoicingKernels& active = Kernels().back();
  return active;
}

}  // namespace quelmora
