// SPDX-License-Identifier: GPL-3.0-or-later
// The suppressor's wide loops on the emulated eight-lane type.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "denoise/spectral_analysis.h"
#include "denoise/spectral_constants.h"
#include "denoise/speech_presence.h"
#include "denoise/suppressor_state.h"
#include "tests/eight_lane_kernels.h"
#include "tests/lanes_emulated.h"

namespace quelmora {
namespace {

using namespace lanes_emulated;
using namespace spectral;

#include "denoise/x86/bin_smoothing_lanes.inc"
#include "denoise/x86/noise_tracking_lanes.inc"
#include "denoise/x86/spectral_analysis_lanes.inc"
#include "denoise/x86/speech_presence_lanes.inc"
#include "denoise/x86/synthesis_lanes.inc"

}  // namespace

// Builds the suppressor's kernel table from loops that are compiled here against the emulated lane
// type. The .inc files sit inside the unnamed namespace, after the using directives, so their
// unqualified lane operations resolve to the emulated ones and the results stay private to this
// source file. The table is a function-local static, built on the first call, and callers share
// one reference to it.
const SuppressorKernels& EightLaneSuppressorKernels() {
  static const SuppressorKernels kernels = {Isa::kAvx512,         kSpectralKernels,
                                            kBinSmoothingKernels, kNoiseTrackingKernels,
                                            kPresenceKernels,     kSynthesisKernels};
  return kernels;
}

}  // namespace quelmora
