// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// out[k] = sum of samples[j] * samples[j + k] for j = 0 .. count - 1 - k, each lag summed in
// double from j = 0 upward and stored as float; lags of count or more are 0.
// The plain loop: the portable path and the reference the fast kernels must match.
void AutocorrelatePlain(const float* samples, float* out, int lagCount, int count);

}  // namespace quelmora
