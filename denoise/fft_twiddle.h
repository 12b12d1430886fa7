// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace quelmora {

// One twiddle factor as the transform's tables hold it: the real part, then the imaginary
// part, so a run of them is a run of interleaved complex values.
struct FftTwiddle {
  double re;
  double im;
};
static_assert(sizeof(FftTwiddle) == 2 * sizeof(double), "twiddles pack as complex values");

}  // namespace quelmora
