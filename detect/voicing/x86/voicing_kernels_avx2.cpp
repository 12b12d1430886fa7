// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <algorithm>

#include "detect/voicing/voicing_kernels_simd.h"
#include "detect/voicing/voicing_lane_schedule.h"
#include "detect/voicing/voicing_sizes.h"

#define QUELMORA_AVX2 __attribute__((target("avx2,fma")))

namespace quelmora {
namespace {

struct Avx2Lanes {
  static constexpr int kLanes = 4;
  // Two blocks of four vectors: 32 lags a pass, eight independent sums to hide the latency.
  static constexpr int kBlockVectors = 4;
  static constexpr int kMaxCount = 512;
  // Room past the last sample for the vector loads and the shifted copies' sources.
  static constexpr int kCopyLength = kMaxCount + 4 * kLanes;

  // copy[c][i] = samples[i + c] as double, zero past the end: a lane vector starting at any
  // position is an aligned load from one copy, so no load splits a cache line.
  struct alignas(64) Samples {
    double copy[kLanes][kCopyLength];

    const double* Plain() const { return copy[0]; }
    const double* VectorAt(int position) const {
      const int shift = position & (kLanes - 1);
      return &copy[shift][position - shift];
    }
  };

  QUELMORA_AVX2 static void Fill(const float* samples, int count, Samples& x) {
    double* plain = x.copy[0];
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      _mm256_store_pd(plain + i, _mm256_cvtps_pd(_mm_loadu_ps(samples + i)));
    }
    for (; i < count; ++i)
      plain[i] = samples[i];
    std::fill(plain + count, plain + kCopyLength, 0.0);
    for (int shift = 1; shift < kLanes; ++shift) {
      for (int k = 0; k < count + kLanes; k += kLanes) {
        _mm256_store_pd(x.copy[shift] + k, _mm256_loadu_pd(plain + k + shift));
      }
    }
  }

  template <int Active, int Blocks>
  QUELMORA_AVX2 static void Accumulate(const Samples& x, int firstLag, int begin, int end,
                                       double* sums) {
    constexpr int kBlockLags = kBlockVectors * kLanes;
    __m256d acc[Blocks][Active];
#pragma GCC unroll 8
    for (int r = 0; r < Blocks; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v)
        acc[r][v] = _mm256_load_pd(sums + r * kBlockLags + v * kLanes);
    }
    const double* plain = x.Plain();
    for (int j = begin; j < end; ++j) {
      const double* data = x.VectorAt(j + firstLag);
      __m256d term[Blocks];
#pragma GCC unroll 8
      for (int r = 0; r < Blocks; ++r)
        term[r] = _mm256_broadcast_sd(plain + j - r * kBlockLags);
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v) {
        const __m256d d = _mm256_load_pd(data + v * kLanes);
#pragma GCC unroll 8
        for (int r = 0; r < Blocks; ++r)
          acc[r][v] = _mm256_fmadd_pd(term[r], d, acc[r][v]);
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < Blocks; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v)
        _mm256_store_pd(sums + r * kBlockLags + v * kLanes, acc[r][v]);
    }
  }

  QUELMORA_AVX2 static void Finish(const Samples& x, int lag, int end, double* sum) {
    const double* plain = x.Plain();
    __m256d s = _mm256_load_pd(sum);
    for (int t = 0; t < kLanes - 1; ++t) {
      const int j = end + t;
      if (j < 0) continue;
      const __m256d next =
          _mm256_fmadd_pd(_mm256_broadcast_sd(plain + j), _mm256_loadu_pd(plain + j + lag), s);
      switch (t) {
        case 0:
          s = _mm256_blend_pd(s, next, 0b0111);
          break;
        case 1:
          s = _mm256_blend_pd(s, next, 0b0011);
          break;
        default:
          s = _mm256_blend_pd(s, next, 0b0001);
          break;
      }
    }
    _mm256_store_pd(sum, s);
  }
};

}  // namespace

void AutocorrelateAvx2(const float* samples, float* out, int lagCount, int count) {
  LaneAutocorrelation<Avx2Lanes>::Run(samples, out, lagCount, count);
}

QUELMORA_AVX2 void InverseFilterAvx2(const float* predictor, const float* samples,
                                     float* residual) {
  constexpr int kLanes = Avx2Lanes::kLanes;
  constexpr int kHistory = kInverseFilterTaps - 1;
  // x[kHistory + n] = samples[n]; the zeros before it are the filter's empty delay line.
  alignas(32) double x[kHistory + kVoicingWindowLength];
  std::fill_n(x, kHistory, 0.0);
  for (int n = 0; n < kVoicingWindowLength; ++n)
    x[kHistory + n] = samples[n];
  double taps[kInverseFilterTaps];
  for (int m = 0; m < kInverseFilterTaps; ++m)
    taps[m] = predictor[m];

  // Four lane vectors, sixteen outputs per pass; each output sums its taps from m = 0 upward.
  constexpr int kOutputsPerPass = 4 * kLanes;
  static_assert(kVoicingWindowLength % kOutputsPerPass == 0, "whole passes");
  for (int n = 0; n < kVoicingWindowLength; n += kOutputsPerPass) {
    __m256d acc0 = _mm256_setzero_pd();
    __m256d acc1 = _mm256_setzero_pd();
    __m256d acc2 = _mm256_setzero_pd();
    __m256d acc3 = _mm256_setzero_pd();
    for (int m = 0; m < kInverseFilterTaps; ++m) {
      const __m256d tap = _mm256_broadcast_sd(taps + m);
      const double* line = x + n + m;
      acc0 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(line), acc0);
      acc1 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(line + kLanes), acc1);
      acc2 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(line + 2 * kLanes), acc2);
      acc3 = _mm256_fmadd_pd(tap, _mm256_loadu_pd(line + 3 * kLanes), acc3);
    }
    _mm_storeu_ps(residual + n, _mm256_cvtpd_ps(acc0));
    _mm_storeu_ps(residual + n + kLanes, _mm256_cvtpd_ps(acc1));
    _mm_storeu_ps(residual + n + 2 * kLanes, _mm256_cvtpd_ps(acc2));
    _mm_storeu_ps(residual + n + 3 * kLanes, _mm256_cvtpd_ps(acc3));
  }
}

}  // namespace quelmora
