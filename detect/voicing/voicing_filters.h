// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// First-difference emphasis in place, from the end backwards; the first sample, having no
// predecessor in the buffer, is scaled by 1 - coefficient.
void PreEmphasize(float* samples, float coefficient, int count);

// Weights the samples by the analysis window in place, each product rounded to float.
void ApplyWindow(float* samples, const float* window, int count);

}  // namespace quelmora
