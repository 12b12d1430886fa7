// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <vector>

namespace quelmora {

// How the suppressor's per-bin loops run; every kernel gives the same bits. The wide ones
// work lane by lane in the plain loop's order: sums across bins stay sequential and the
// logarithms and exponentials stay scalar calls.
enum class SuppressorKernel {
  kPlain,
  kAvx2,    // four doubles per register, chosen when the processor has AVX2
  kAvx512,  // eight doubles per register, chosen when the processor has AVX-512F
};

// Every kernel this build and this processor can run, the plain one first.
std::vector<SuppressorKernel> SupportedSuppressorKernels();
// The widest of them.
SuppressorKernel BestSuppressorKernel();

}  // namespace quelmora
