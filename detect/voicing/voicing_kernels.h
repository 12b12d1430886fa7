// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

#include "cpu/isa.h"

namespace quelmora {

// One implementation of the classifier's two hot loops. All give the same bits: they keep
// every sum in its own order and differ only in how many sums they carry at once.
struct VoicingKernels {
  const char* name;  // IsaName(isa)
  Isa isa;
  void (*autocorrelate)(const float* samples, float* out, int lagCount, int count);
  void (*inverseFilter)(const float* predictor, const float* samples, float* residual);
};

// Every kernel set this processor can run, the plain one first: the identity tests' list.
std::span<const VoicingKernels> SupportedVoicingKernels();
// The widest supported set, chosen once.
const VoicingKernels& ActiveVoicingKernels();

}  // namespace quelmora
