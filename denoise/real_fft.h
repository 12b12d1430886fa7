// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace quelmora {

// In-place complex FFT of count points (a power of two) in data[1..2*count], interleaved
// re/im; slot 0 is never touched. Z_k = sum z_m e^(direction 2 pi i mk/count), not scaled.
void ComplexFft(double* data, uint32_t count, int32_t direction);

// In-place real FFT of n points (a power of two, n >= 2) in data[1..n]; slot 0 is never
// touched. direction == 1: real sequence -> packed spectrum (DC, Nyquist, then re/im pairs of
// frequencies 1..n/2-1, exponent +). Any other direction: packed spectrum -> n/2 times the
// sequence.
void RealFft(double* data, uint32_t n, int32_t direction);

}  // namespace quelmora
