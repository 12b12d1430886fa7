// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <span>

namespace quelmora {

// The instruction sets a kernel can be written for, narrowest first. Every engine with wide
// kernels (the transform, the suppressor, the voicing test, the frame level) names its
// variants by these, and the plain loops, the reference every other kernel is proven
// against, are kPlain.
enum class Isa {
  kPlain,
  kSse2,  // the x86-64 baseline
  kAvx,
  kAvx2,    // AVX2 together with FMA
  kAvx512,  // AVX-512F (with AVX2 and FMA)
};
inline constexpr int kIsaCount = 5;

// "plain", "sse2", "avx", "avx2", "avx512".
const char* IsaName(Isa isa);

// Every instruction set this build has kernels for and this processor offers, kPlain first,
// in the enum's order. Read once; safe to call during static initialisation.
std::span<const Isa> HostIsas();

// Whether isa is among HostIsas().
bool HostHas(Isa isa);

}  // namespace quelmora
