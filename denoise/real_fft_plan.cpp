// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/real_fft_plan.h"

#include <cmath>
#include <utility>

#include "cpu/kernel_table.h"

#if defined(QUELMORA_X86_KERNELS)
#include "denoise/x86/fft_x86.h"
#endif

namespace quelmora {
namespace {

// Works out every table for one transform size up front, then runs a real FFT as a half-size
// complex FFT plus split passes that combine each frequency with its mirror. The constructor fills
// the swaps and twiddles and picks a kernel set; Transform only reads them and changes just the
// caller's data. Float roundings and the order of operations are part of the result, since all
// kernels must agree to the bit.
constexpr double kTwoPi = 6.28318530717959;
// Not exactly half of kTwoPi, whose literal has fewer digits; deriving one from the other would
// change twiddle bits.
constexpr double kPi = 3.141592653589793;
constexpr float kHalf = 0.5f;

// The recurrence w <- w + w (e^(i theta) - 1), from (1, 0) or from e^(i theta), exactly as
// the transform itself runs it.
template <typename Twiddle>
void AppendRecurrence(std::vector<Twiddle>& out, double theta, bool startAtOne, uint32_t count) {
  const double halfSine = std::sin(0.5 * theta);
  // cos(theta) - 1 by the half-angle identity, which keeps its precision at small angles. For
  // theta = pi/2, alpha is about -1 and beta 1, so (1, 0) steps to about (0, 1).
  const double alpha = -2.0 * halfSine * halfSine;
  const double beta = std::sin(theta);
  const double onePlusAlpha = 1.0 + alpha;
  double wr = startAtOne ? 1.0 : onePlusAlpha;
  double wi = startAtOne ? 0.0 : beta;
  for (uint32_t m = 0; m < count; ++m) {
    out.push_back({wr, wi});
    const double oldWr = wr;
    wr = wr + (wr * alpha - wi * beta);
    wi = wi * onePlusAlpha + oldWr * beta;
  }
}

// The plain loops: the reference every other kernel is proven against.
void ComplexPlain(double* data, uint32_t n, const FftSwap* swaps, uint32_t swapCount,
                  const FftStages& stages) {
  for (uint32_t index = 0; index < swapCount; ++index) {
    const FftSwap& s = swaps[index];
    std::swap(data[s.i], data[s.j]);
    std::swap(data[s.i + 1], data[s.j + 1]);
  }
  const uint32_t length = n;
  const FftTwiddle* stage = stages.twiddles;
  // span counts doubles, so 2 is one complex value; n = 8 runs spans 2 and 4, the two stages of a
  // 4-point transform.
  for (uint32_t span = 2; length > span; span *= 2) {
    for (uint32_t block = 1; block <= length; block += 2 * span) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        const double wr = stage[m].re;
        const double wi = stage[m].im;
        const double tRe = wr * hi[2 * m] - wi * hi[2 * m + 1];
        // Only the imaginary part is rounded to float; rounding tRe as well would change the
        // output bits.
        const double tIm = static_cast<float>(wr * hi[2 * m + 1] + wi * hi[2 * m]);
        // hi goes first because both results need the old lo.
        hi[2 * m] = lo[2 * m] - tRe;
        hi[2 * m + 1] = lo[2 * m + 1] - tIm;
        lo[2 * m] += tRe;
        lo[2 * m + 1] += tIm;
      }
    }
    stage += span / 2;
  }
}

// Leaves every split pass to the plain loop.
uint32_t NoSplitPasses(double*, uint32_t, float, const FftTwiddle*, uint32_t k) {
  return k;
}

constexpr FftKernels kPlainFftKernels = {ComplexPlain, NoSplitPasses};

constexpr KernelTable<FftKernels> kFftTable = {
    &kPlainFftKernels,
#if defined(QUELMORA_X86_KERNELS)
    &kFftKernelsSse2,  &kFftKernelsAvx, nullptr, &kFftKernelsAvx512,
#else
    nullptr,           nullptr, nullptr, nullptr,
#endif
};

}  // namespace

std::vector<Isa> FftIsas() {
  return OfferedIsas(kFftTable);
}

Isa BestFftIsa() {
  return BestIsa(kFftTable);
}

FftStages RealFftPlan::Stages::View() const {
  return {twiddles.data(), realTwice.data(), imagTwice.data(), real.data(), imag.data()};
}

RealFftPlan::RealFftPlan(uint32_t n, Isa isa) : n_(n), kernels_(&PickKernels(kFftTable, isa)) {
  const uint32_t count = n / 2;
  const uint32_t length = 2 * count;
  uint32_t j = 1;
  for (uint32_t i = 1; i < length; i += 2) {
    // Slots of real parts, counted from 1: for n = 8, i = 1, 3, 5, 7 meets j = 1, 5, 3, 7, which
    // records the single swap {3, 5}. Recording a pair twice would undo its exchange.
    if (j > i) swaps_.push_back({i, j});
    uint32_t h = count;
    while (h >= 2 && j > h) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }
  for (uint32_t span = 2; length > span; span *= 2) {
    AppendRecurrence(forward_.twiddles, 1.0 * (kTwoPi / double(span)), true, span / 2);
    AppendRecurrence(inverse_.twiddles, -1.0 * (kTwoPi / double(span)), true, span / 2);
  }
  for (Stages* stages : {&forward_, &inverse_}) {
    for (const FftTwiddle& w : stages->twiddles) {
      stages->realTwice.insert(stages->realTwice.end(), {w.re, w.re});
      stages->imagTwice.insert(stages->imagTwice.end(), {w.im, w.im});
      stages->real.push_back(w.re);
      stages->imag.push_back(w.im);
    }
  }
  // Without the test, n below 4 would wrap 0 - 1 to the largest uint32.
  const uint32_t passes = n / 4 > 0 ? n / 4 - 1 : 0;
  const double theta = kPi / double(count);
  AppendRecurrence(forwardSplit_, theta, false, passes);
  AppendRecurrence(inverseSplit_, -theta, false, passes);
}

void RealFftPlan::Complex(double* data, const Stages& stages) const {
  kernels_->complex(data, n_, swaps_.data(), uint32_t(swaps_.size()), stages.View());
}

void RealFftPlan::Transform(double* data, int32_t direction) const {
  const uint32_t n = n_;
  const bool forward = direction == 1;
  const float c = forward ? -kHalf : kHalf;
  if (forward) Complex(data, forward_);
  const FftTwiddle* split = forward ? forwardSplit_.data() : inverseSplit_.data();
  uint32_t k = kernels_->splitPasses(data, n, c, split, 1);
  // Pass n/4 would pair a value with itself and leave it unchanged, so the loop stops before it.
  // For n = 8 only k = 1 runs, on slots 3, 4 and 7, 8.
  for (; k < n / 4; ++k) {
    const uint32_t a = 2 * k + 1;
    const uint32_t b = 2 * k + 2;
    const uint32_t a2 = n - 2 * k + 1;
    const uint32_t b2 = n - 2 * k + 2;
    const double wr = split[k - 1].re;
    const double wi = split[k - 1].im;
    const double eRe = static_cast<float>(0.5 * (data[a] + data[a2]));
    const double eIm = static_cast<float>(0.5 * (data[b] - data[b2]));
    const double oRe = static_cast<float>(-double(c) * (data[b] + data[b2]));
    const double oIm = static_cast<float>(double(c) * (data[a] - data[a2]));
    data[a] = (eRe + wr * oRe) - wi * oIm;
    data[b] = eIm + (wr * oIm + wi * oRe);
    data[a2] = (eRe - wr * oRe) + wi * oIm;
    data[b2] = (wr * oIm + wi * oRe) - eIm;
  }
  const double dc = data[1];
  if (forward) {
    data[1] = dc + data[2];
    data[2] = dc - data[2];
  } else {
    // Undoes the forward sum and difference: (3, 1) became (4, 2), and half of 4 + 2 and of 4 - 2
    // gives (3, 1) again. The complex transform must come last here, and its missing scaling
    // leaves the factor n/2.
    data[1] = 0.5 * (dc + data[2]);
    data[2] = 0.5 * (dc - data[2]);
    Complex(data, inverse_);
  }
}

}  // namespace quelmora
