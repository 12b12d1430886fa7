// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/suppressor_kernels.h"

#include "cpu/kernel_table.h"
#include "denoise/suppressor_state.h"

#if defined(QUELMORA_X86_KERNELS)
#include "denoise/x86/suppressor_x86.h"
#endif

namespace quelmora {
namespace {

// Builds one table of loop functions per instruction set and picks from them the set a suppressor
// state will run. A pick starts from the table found for the requested set, then swaps single
// groups back to the plain loops where the sizes in params do not suit the wide ones. The tables
// are built once and shared, while each pick is a copy that can be altered freely.
const SuppressorKernels& PlainSuppressorKernels() {
  static const SuppressorKernels plain = {Isa::kPlain,
                                          PlainSpectralKernels(),
                                          PlainBinSmoothingKernels(),
                                          PlainNoiseTrackingKernels(),
                                          PlainPresenceKernels(),
                                          PlainSynthesisKernels()};
  return plain;
}

#if defined(QUELMORA_X86_KERNELS)
const SuppressorKernels& Sse2SuppressorKernels() {
  static const SuppressorKernels sse2 = [] {
    // Starts from a copy of the plain table, so every group but smoothing still runs the plain
    // loops.
    SuppressorKernels kernels = PlainSuppressorKernels();
    kernels.isa = Isa::kSse2;
    kernels.smoothing = kBinSmoothingKernelsSse2;
    return kernels;
  }();
  return sse2;
}
#endif

const KernelTable<SuppressorKernels>& Table() {
  // A null entry marks a set with no table of its own; a request for it falls back to the widest
  // set below that has one.
  static const KernelTable<SuppressorKernels> table = {
    &PlainSuppressorKernels(),
#if defined(QUELMORA_X86_KERNELS)
    &Sse2SuppressorKernels(),
    nullptr,
    &kSuppressorKernelsAvx2,
    &kSuppressorKernelsAvx512,
#else
    nullptr,
    nullptr,
    nullptr,
    nullptr,
#endif
  };
  return table;
}

bool SpectralSizesFit(const SuppressorParams& params) {
  // An fftSize of 96 fails, since 96 % 64 leaves 32 and the last vectors would not be full.
  return params.fftSize % kWideFftMultiple == 0 && params.windowLength % kWideWindowMultiple == 0;
}

bool PresenceSizesFit(const SuppressorParams& params) {
  return params.fftSize / 2 == kPresenceBins;
}

bool SynthesisSizesFit(const SuppressorParams& params) {
  const int32_t hop = params.hopSize;
  // The wide overlap-add stores whole blocks of sixteen. With a hop of 24, the block at sample 16
  // would go to output as a whole and run eight samples past the hop.
  return params.fftSize == kFftSize && hop >= kOverlapBlock && hop <= params.fftSize &&
         hop % kOverlapBlock == 0;
}

}  // namespace

SuppressorKernels PickSuppressorKernels(Isa isa, const SuppressorParams& params) {
  SuppressorKernels kernels = PickKernels(Table(), isa);
  const SuppressorKernels& plain = PlainSuppressorKernels();
  // Noise tracking follows the same size rule as the spectral loops, so the two groups fall back
  // together. Smoothing has no check because it takes any range.
  if (!SpectralSizesFit(params)) {
    kernels.spectral = plain.spectral;
    kernels.noiseTracking = plain.noiseTracking;
  }
  if (!PresenceSizesFit(params)) kernels.presence = plain.presence;
  if (!SynthesisSizesFit(params)) kernels.synthesis = plain.synthesis;
  return kernels;
}

const BinSmoothingKernels& BinSmoothingKernelsFor(Isa isa) {
  return PickKernels(Table(), isa).smoothing;
}

std::vector<Isa> SuppressorIsas() {
  return OfferedIsas(Table());
}

Isa BestSuppressorIsa() {
  return BestIsa(Table());
}

void UseSuppressorKernels(Isa isa, const SuppressorParams& params, SuppressorState& state) {
  state.kernels = PickSuppressorKernels(isa, params);
}

}  // namespace quelmora
