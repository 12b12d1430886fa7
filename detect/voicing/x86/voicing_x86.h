// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detect/voicing/voicing_kernels.h"

namespace quelmora {

// The classifier's x86 kernel tables, each compiled in its own file for its instruction set;
// pick one only where the processor has that set (SupportedVoicingKernels does).
extern const VoicingKernels kVoicingKernelsAvx2;
extern const VoicingKernels kVoicingKernelsAvx512;

}  // namespace quelmora
