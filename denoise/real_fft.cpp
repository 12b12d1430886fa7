// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/real_fft.h"

#include <cmath>
#include <utility>

namespace quelmora {
namespace {

// 2 pi written to 15 significant digits: 4 ulp above the double nearest 2 pi.
constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;
constexpr float kHalf = 0.5f;

}  // namespace

// Puts the points in bit-reversed order, then joins them in passes of butterflies whose span
// doubles until it covers the data.
void ComplexFft(double* data, uint32_t count, int32_t direction) {
  const uint32_t length = 2 * count;
  uint32_t j = 1;
  // i and j are the slots of real parts, j being the bit-reversed partner of i. Swapping only when
  // j > i exchanges a pair once: with count 4, slots 3 and 5 swap at i = 3 and are left alone at i
  // = 5.
  for (uint32_t i = 1; i < length; i += 2) {
    if (j > i) {
      std::swap(data[j], data[i]);
      std::swap(data[j + 1], data[i + 1]);
    }
    uint32_t h = count;
    while (h >= 2 && j > h) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }

  uint32_t span = 2;
  while (length > span) {
    const uint32_t step = 2 * span;
    const double theta = double(direction) * (kTwoPi / double(span));
    const double halfSine = std::sin(0.5 * theta);
    // This is cos(theta) - 1, written so that small angles lose no digits to cancellation.
    const double alpha = -2.0 * halfSine * halfSine;
    const double beta = std::sin(theta);
    const double onePlusAlpha = 1.0 + alpha;
    double wr = 1.0;
    double wi = 0.0;
    for (uint32_t offset = 1; offset < span; offset += 2) {
      for (uint32_t i = offset; i <= length; i += step) {
        const uint32_t k = i + span;
        const double tRe = wr * data[k] - wi * data[k + 1];
        // Only the imaginary part is rounded to float; changing that would change the output bits.
        const double tIm = static_cast<float>(wr * data[k + 1] + wi * data[k]);
        data[k] = data[i] - tRe;
        data[k + 1] = data[i + 1] - tIm;
        data[i] += tRe;
        data[i + 1] += tIm;
      }
      // The update of wi needs wr from before this step.
      const double oldWr = wr;
      wr = wr + (wr * alpha - wi * beta);
      wi = wi * onePlusAlpha + oldWr * beta;
    }
    span = step;
  }
}

void RealFft(double* data, uint32_t n, int32_t direction) {
  const uint32_t half = n >> 1;
  double theta = kPi / double(half);
  float c = kHalf;
  if (direction == 1) {
    c = -kHalf;
    ComplexFft(data, half, 1);
  } else {
    theta = -theta;
  }
  const double halfSine = std::sin(0.5 * theta);
  const double alpha = -2.0 * halfSine * halfSine;
  const double beta = std::sin(theta);
  const double onePlusAlpha = 1.0 + alpha;
  double wr = onePlusAlpha;
  double wi = beta;
  // Pass k handles frequencies k and n/2 - k together. Frequency n/4 is its own partner and needs
  // no change: with n = 8 only k = 1 runs, on slots 3, 4 and 7, 8.
  for (uint32_t k = 1; k < n / 4; ++k) {
    const uint32_t a = 2 * k + 1;
    const uint32_t b = 2 * k + 2;
    const uint32_t a2 = n - 2 * k + 1;
    const uint32_t b2 = n - 2 * k + 2;
    const double eRe = static_cast<float>(0.5 * (data[a] + data[a2]));
    const double eIm = static_cast<float>(0.5 * (data[b] - data[b2]));
    const double oRe = static_cast<float>(-double(c) * (data[b] + data[b2]));
    const double oIm = static_cast<float>(double(c) * (data[a] - data[a2]));
    data[a] = (eRe + wr * oRe) - wi * oIm;
    data[b] = eIm + (wr * oIm + wi * oRe);
    data[a2] = (eRe - wr * oRe) + wi * oIm;
    data[b2] = (wr * oIm + wi * oRe) - eIm;
    const double oldWr = wr;
    wr = wr + (wr * alpha - wi * beta);
    wi = wi * onePlusAlpha + oldWr * beta;
  }
  const double dc = data[1];
  // DC and Nyquist are both real and share the first pair. Forward turns (3, 1) into (4, 2), and
  // the inverse's halving turns that back into (3, 1).
  if (direction == 1) {
    data[1] = dc + data[2];
    data[2] = dc - data[2];
  } else {
    data[1] = 0.5 * (dc + data[2]);
    data[2] = 0.5 * (dc - data[2]);
    ComplexFft(data, half, -1);
  }
}

}  // namespace quelmora
