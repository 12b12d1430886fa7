// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <bit>

namespace quelmora {

// The signal's sizes, each derived from the sample rate: the capture's frames, the
// suppressor's hop, window and transform, and the voicing classifier's window.
inline constexpr int kSampleRate = 16000;
// One frame, the suppressor's hop: 10 ms.
inline constexpr int kFrameLength = kSampleRate / 100;
// Both analysis windows, the suppressor's and the voicing classifier's: 25 ms.
inline constexpr int kAnalysisLength = kFrameLength * 5 / 2;
// The suppressor's transform: the smallest power of two that holds the window.
inline constexpr int kFftSize = static_cast<int>(std::bit_ceil(unsigned{kAnalysisLength}));
static_assert(kFrameLength == 160 && kAnalysisLength == 400 && kFftSize == 512);

}  // namespace quelmora
