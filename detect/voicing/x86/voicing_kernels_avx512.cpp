// SPDX-License-Identifier: GPL-3.0-or-later
#include <immintrin.h>

#include <algorithm>

#include "detect/voicing/voicing_kernels_simd.h"
#include "detect/voicing/voicing_lane_schedule.h"
#include "detect/voicing/voicing_sizes.h"

#define QUELMORA_AVX512 __attribute__((target("avx512f")))

namespace quelmora {
namespace {

// All lanes, for the masked forms of the conversions (the unmasked ones trip GCC 12's
// uninitialised-value warning inside its own header).
constexpr __mmask8 kAllLanes = 0xFF;

struct Avx512Lanes {
  static constexpr int kLanes = 8;
  // Two blocks of four vectors: 64 lags a pass, eight independent sums to hide the latency.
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

  QUELMORA_AVX512 static void Fill(const float* samples, int count, Samples& x) {
    double* plain = x.copy[0];
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      _mm512_store_pd(plain + i, _mm512_maskz_cvtps_pd(kAllLanes, _mm256_loadu_ps(samples + i)));
    }
    for (; i < count; ++i)
      plain[i] = samples[i];
    std::fill(plain + count, plain + kCopyLength, 0.0);
    for (int shift = 1; shift < kLanes; ++shift) {
      for (int k = 0; k < count + kLanes; k += kLanes) {
        _mm512_store_pd(x.copy[shift] + k, _mm512_loadu_pd(plain + k + shift));
      }
    }
  }

  template <int Active, int Blocks>
  QUELMORA_AVX512 static void Accumulate(const Samples& x, int firstLag, int begin, int end,
                                         double* sums) {
    constexpr int kBlockLags = kBlockVectors * kLanes;
    __m512d acc[Blocks][Active];
#pragma GCC unroll 8
    for (int r = 0; r < Blocks; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v)
        acc[r][v] = _mm512_load_pd(sums + r * kBlockLags + v * kLanes);
    }
    const double* plain = x.Plain();
    for (int j = begin; j < end; ++j) {
      const double* data = x.VectorAt(j + firstLag);
      __m512d term[Blocks];
#pragma GCC unroll 8
      for (int r = 0; r < Blocks; ++r)
        term[r] = _mm512_set1_pd(plain[j - r * kBlockLags]);
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v) {
        const __m512d d = _mm512_load_pd(data + v * kLanes);
#pragma GCC unroll 8
        for (int r = 0; r < Blocks; ++r)
          acc[r][v] = _mm512_fmadd_pd(term[r], d, acc[r][v]);
      }
    }
#pragma GCC unroll 8
    for (int r = 0; r < Blocks; ++r) {
#pragma GCC unroll 8
      for (int v = 0; v < Active; ++v)
        _mm512_store_pd(sums + r * kBlockLags + v * kLanes, acc[r][v]);
    }
  }

  QUELMORA_AVX512 static void Finish(const Samples& x, int lag, int end, double* sum) {
    const double* plain = x.Plain();
    __m512d s = _mm512_load_pd(sum);
    for (int t = 0; t < kLanes - 1; ++t) {
      const int j = end + t;
      if (j < 0) continue;
      // Lanes 0 .. kLanes - 2 - t still have the term of step j.
      const auto lanes = static_cast<__mmask8>((1u << (kLanes - 1 - t)) - 1u);
      s = _mm512_mask3_fmadd_pd(_mm512_set1_pd(plain[j]), _mm512_loadu_pd(plain + j + lag), s,
                                lanes);
    }
    _mm512_store_pd(sum, s);
  }
};

}  // namespace

void AutocorrelateAvx512(const float* samples, float* out, int lagCount, int count) {
  LaneAutocorrelation<Avx512Lanes>::Run(samples, out, lagCount, count);
}

QUELMORA_AVX512 void InverseFilterAvx512(const float* predictor, const float* samples,
                                         float* residual) {
  constexpr int kLanes = Avx512Lanes::kLanes;
  constexpr int kHistory = kInverseFilterTaps - 1;
  // x[kHistory + n] = samples[n]; the zeros before it are the filter's empty delay line.
  alignas(64) double x[kHistory + kVoicingWindowLength];
  std::fill_n(x, kHistory, 0.0);
  for (int n = 0; n < kVoicingWindowLength; ++n)
    x[kHistory + n] = samples[n];
  double taps[kInverseFilterTaps];
  for (int m = 0; m < kInverseFilterTaps; ++m)
    taps[m] = predictor[m];

  // Five lane vectors, forty outputs per pass; each output sums its taps from m = 0 upward.
  constexpr int kVectors = 5;
  constexpr int kOutputsPerPass = kVectors * kLanes;
  static_assert(kVoicingWindowLength % kOutputsPerPass == 0, "whole passes");
  for (int n = 0; n < kVoicingWindowLength; n += kOutputsPerPass) {
    __m512d acc[kVectors];
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v)
      acc[v] = _mm512_setzero_pd();
    for (int m = 0; m < kInverseFilterTaps; ++m) {
      const __m512d tap = _mm512_set1_pd(taps[m]);
      const double* line = x + n + m;
#pragma GCC unroll 8
      for (int v = 0; v < kVectors; ++v) {
        acc[v] = _mm512_fmadd_pd(tap, _mm512_loadu_pd(line + v * kLanes), acc[v]);
      }
    }
#pragma GCC unroll 8
    for (int v = 0; v < kVectors; ++v) {
      _mm256_storeu_ps(residual + n + v * kLanes, _mm512_maskz_cvtpd_ps(kAllLanes, acc[v]));
    }
  }
}

}  // namespace quelmora
