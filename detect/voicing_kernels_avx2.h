#pragma once

namespace quelmora {

// AVX2 + FMA kernels; call only where the processor has both. A float product is exact in
// double, so a fused multiply-add rounds exactly like the reference's multiply then add.
void AutocorrelateAvx2(const float* samples, float* out, int lagCount, int count);
void InverseFilterAvx2(const float* predictor, const float* samples, float* residual);

}  // namespace quelmora
