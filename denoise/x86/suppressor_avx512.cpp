// SPDX-License-Identifier: GPL-3.0-or-later
// The suppressor's per-bin loops for AVX-512F: eight doubles a vector. The loops themselves are in
// the
// *_lanes.inc files, written once for every width; this file only gives them their lane type
// and target, inside an anonymous namespace so that nothing compiled here is shared.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cpu/x86/lanes_avx512.h"
#include "denoise/spectral_analysis.h"
#include "denoise/spectral_constants.h"
#include "denoise/speech_presence.h"
#include "denoise/suppressor_state.h"
#include "denoise/x86/suppressor_x86.h"

#define QUELMORA_KERNEL QUELMORA_AVX512

namespace quelmora {
namespace {

using namespace lanes_avx512;
using namespace spectral;

#include "denoise/x86/bin_smoothing_lanes.inc"
#include "denoise/x86/noise_tracking_lanes.inc"
#include "denoise/x86/spectral_analysis_lanes.inc"
#include "denoise/x86/speech_presence_lanes.inc"
#include "denoise/x86/synthesis_lanes.inc"

}  // namespace

const SuppressorKernels kSuppressorKernelsAvx512 = {Isa::kAvx512,         kSpectralKernels,
                                                    kBinSmoothingKernels, kNoiseTrackingKernels,
                                                    kPresenceKernels,     kSynthesisKernels};

}  // namespace quelmora
