#include "denoise/real_fft_plan.h"

#include <cmath>
#include <utility>

namespace quelmora {
namespace {

constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;
constexpr float kHalf = 0.5f;

// The recurrence w <- w + w (e^(i theta) - 1) from w0, as the transform itself runs it.
template <typename Twiddle>
void AppendRecurrence(std::vector<Twiddle>& out, double theta, double wr, double wi,
                      bool startAtOne, uint32_t count) {
  const double halfSine = std::sin(0.5 * theta);
  const double alpha = -2.0 * halfSine * halfSine;
  const double beta = std::sin(theta);
  const double onePlusAlpha = 1.0 + alpha;
  if (!startAtOne) {
    wr = onePlusAlpha;
    wi = beta;
  }
  for (uint32_t m = 0; m < count; ++m) {
    out.push_back({wr, wi});
    const double oldWr = wr;
    wr = wr + (wr * alpha - wi * beta);
    wi = wi * onePlusAlpha + oldWr * beta;
  }
}

}  // namespace

RealFftPlan::RealFftPlan(uint32_t n) : n_(n) {
  const uint32_t count = n / 2;
  const uint32_t length = 2 * count;
  uint32_t j = 1;
  for (uint32_t i = 1; i < length; i += 2) {
    if (j > i) swaps_.push_back({i, j});
    uint32_t h = count;
    while (h >= 2 && j > h) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }
  for (uint32_t span = 2; length > span; span *= 2) {
    AppendRecurrence(forwardStages_, kTwoPi / double(span), 1.0, 0.0, true, span / 2);
    AppendRecurrence(inverseStages_, -1.0 * (kTwoPi / double(span)), 1.0, 0.0, true, span / 2);
  }
  const uint32_t passes = n / 4 > 0 ? n / 4 - 1 : 0;
  const double theta = kPi / double(count);
  AppendRecurrence(forwardSplit_, theta, 0.0, 0.0, false, passes);
  AppendRecurrence(inverseSplit_, -theta, 0.0, 0.0, false, passes);
}

void RealFftPlan::Complex(double* data, const std::vector<Twiddle>& stages) const {
  for (const Swap& s : swaps_) {
    std::swap(data[s.i], data[s.j]);
    std::swap(data[s.i + 1], data[s.j + 1]);
  }
  const uint32_t length = n_;
  const Twiddle* stage = stages.data();
  for (uint32_t span = 2; length > span; span *= 2) {
    const uint32_t step = 2 * span;
    for (uint32_t block = 1; block <= length; block += step) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        const double wr = stage[m].re;
        const double wi = stage[m].im;
        const double tRe = wr * hi[2 * m] - wi * hi[2 * m + 1];
        const double tIm = static_cast<float>(wr * hi[2 * m + 1] + wi * hi[2 * m]);
        hi[2 * m] = lo[2 * m] - tRe;
        hi[2 * m + 1] = lo[2 * m + 1] - tIm;
        lo[2 * m] += tRe;
        lo[2 * m + 1] += tIm;
      }
    }
    stage += span / 2;
  }
}

void RealFftPlan::Transform(double* data, int32_t direction) const {
  const uint32_t n = n_;
  const bool forward = direction == 1;
  const float c = forward ? -kHalf : kHalf;
  if (forward) Complex(data, forwardStages_);
  const Twiddle* split = forward ? forwardSplit_.data() : inverseSplit_.data();
  for (uint32_t k = 1; k < n / 4; ++k) {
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
    data[1] = 0.5 * (dc + data[2]);
    data[2] = 0.5 * (dc - data[2]);
    Complex(data, inverseStages_);
  }
}

}  // namespace quelmora
