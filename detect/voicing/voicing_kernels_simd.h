// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// Wide-vector kernels; call each only where the processor has its instruction set. A float
// product is exact in double, so a fused multiply-add rounds exactly like the plain loops'
// multiply then add, and each lane carries one sum in the plain loop's order.
// AVX2 and FMA:
void AutocorrelateAvx2(const float* samples, float* out, int lagCount, int count);
void InverseFilterAvx2(const float* predictor, const float* samples, float* residual);
// AVX-512F:
void AutocorrelateAvx512(const float* samples, float* out, int lagCount, int count);
void InverseFilterAvx512(const float* predictor, const float* samples, float* residual);

}  // namespace quelmora
