// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/voicing/voicing_kernels.h"

#include <vector>

#include "cpu/kernel_table.h"
#include "detect/voicing/voicing_autocorrelation.h"
#include "detect/voicing/voicing_lpc.h"

#if defined(QUELMORA_X86_KERNELS)
#include "detect/voicing/x86/voicing_x86.h"
#endif

namespace quelmora {
namespace {

constexpr VoicingKernels kPlainVoicingKernels = {"plain", Isa::kPlain, AutocorrelatePlain,
                                                 InverseFilterPlain};

constexpr KernelTable<VoicingKernels> kVoicingTable = {
    &kPlainVoicingKernels,
    nullptr,
    nullptr,
#if defined(QUELMORA_X86_KERNELS)
    &kVoicingKernelsAvx2,
    &kVoicingKernelsAvx512,
#else
    nullptr,
    nullptr,
#endif
};

// Never destroyed: the worker thread may still classify while the process exits.
const std::vector<VoicingKernels>& Kernels() {
  static const auto* const kernels = [] {
    auto* offered = new std::vector<VoicingKernels>;
    for (Isa isa : OfferedIsas(kVoicingTable))
      offered->push_back(*kVoicingTable[int(isa)]);
    return offered;
  }();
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
