// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing_kernels.h"

#include <vector>

#include "detect/voicing_autocorrelation.h"
#include "detect/voicing_lpc.h"

#ifdef QUELMORA_VOICING_SIMD
#include "detect/voicing_kernels_simd.h"
#endif

namespace quelmora {
namespace {

std::vector<VoicingKernels> DetectKernels() {
  std::vector<VoicingKernels> kernels{
      {"reference", AutocorrelateReference, InverseFilterReference}};
#ifdef QUELMORA_VOICING_SIMD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    kernels.push_back({"avx2", AutocorrelateAvx2, InverseFilterAvx2});
  }
  if (__builtin_cpu_supports("avx512f")) {
    kernels.push_back({"avx512", AutocorrelateAvx512, InverseFilterAvx512});
  }
#endif
  return kernels;
}

// Never destroyed: the worker thread may still classify while the process exits.
const std::vector<VoicingKernels>& Kernels() {
  // The static initialiser runs once even when several threads arrive together; the vector is not
  // changed afterwards, so spans and references into it stay valid.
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
