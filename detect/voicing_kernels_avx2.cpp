#include "detect/voicing_kernels_avx2.h"

#include <immintrin.h>

#include <algorithm>

#include "detect/voicing_autocorrelation.h"
#include "detect/voicing_sizes.h"

// Enables the instruction set per function, so the intrinsics compile without raising the
// requirements of the whole file.
#define QUELMORA_AVX2 __attribute__((target("avx2,fma")))

namespace quelmora {
namespace {

constexpr int kLanes = 4;
// Lag vectors carried per pass: eight independent sums hide the fused multiply-add latency.
constexpr int kBlockVectors = 8;
constexpr int kBlockLags = kBlockVectors * kLanes;
// Longest input the fast autocorrelation keeps on the stack; longer ones take the plain loop.
constexpr int kMaxFastCount = 1024;
// Loads of a lane vector may reach kLanes - 1 values past the last sample.
constexpr int kPadding = kLanes;

// Adds samples[j] * samples[j + lag] for j in [begin, end) to lag vectors 0 .. N-1 of the
// block at firstLag: vector v holds lags firstLag + 4v .. firstLag + 4v + 3, one sum per lane.
template <int N>
QUELMORA_AVX2 inline void AccumulateLags(const double* x, int firstLag, int begin, int end,
                                         __m256d* sums) {
  __m256d acc[N];
  for (int v = 0; v < N; ++v)
    acc[v] = sums[v];
  const double* shifted = x + firstLag;
  for (int j = begin; j < end; ++j) {
    const __m256d xj = _mm256_broadcast_sd(x + j);
    for (int v = 0; v < N; ++v) {
      acc[v] = _mm256_fmadd_pd(xj, _mm256_loadu_pd(shifted + j + v * kLanes), acc[v]);
    }
  }
  for (int v = 0; v < N; ++v)
    sums[v] = acc[v];
}

QUELMORA_AVX2 void AccumulateActive(int active, const double* x, int firstLag, int begin, int end,
                                    __m256d* sums) {
  switch (active) {
    case 1:
      AccumulateLags<1>(x, firstLag, begin, end, sums);
      break;
    case 2:
      AccumulateLags<2>(x, firstLag, begin, end, sums);
      break;
    case 3:
      AccumulateLags<3>(x, firstLag, begin, end, sums);
      break;
    case 4:
      AccumulateLags<4>(x, firstLag, begin, end, sums);
      break;
    case 5:
      AccumulateLags<5>(x, firstLag, begin, end, sums);
      break;
    case 6:
      AccumulateLags<6>(x, firstLag, begin, end, sums);
      break;
    case 7:
      AccumulateLags<7>(x, firstLag, begin, end, sums);
      break;
    default:
      AccumulateLags<kBlockVectors>(x, firstLag, begin, end, sums);
      break;
  }
  static_assert(kBlockVectors == 8, "one case per active vector count");
}

// The last three terms of a lag vector, added only to the lanes whose lag still has them:
// at step t past `end`, lanes 0 .. 2 - t.
QUELMORA_AVX2 __m256d FinishLagVector(const double* x, int vectorLag, int end, __m256d sum) {
  for (int t = 0; t < kLanes - 1; ++t) {
    const int j = end + t;
    if (j < 0) continue;
    const __m256d next =
        _mm256_fmadd_pd(_mm256_broadcast_sd(x + j), _mm256_loadu_pd(x + j + vectorLag), sum);
    switch (t) {
      case 0:
        sum = _mm256_blend_pd(sum, next, 0b0111);
        break;
      case 1:
        sum = _mm256_blend_pd(sum, next, 0b0011);
        break;
      default:
        sum = _mm256_blend_pd(sum, next, 0b0001);
        break;
    }
  }
  return sum;
}

}  // namespace

QUELMORA_AVX2 void AutocorrelateAvx2(const float* samples, float* out, int lagCount, int count) {
  if (count > kMaxFastCount) {
    AutocorrelateReference(samples, out, lagCount, count);
    return;
  }
  // Float to double is exact, so products of the copies are the reference's products.
  alignas(32) double x[kMaxFastCount + kPadding];
  for (int i = 0; i < count; ++i)
    x[i] = samples[i];
  std::fill_n(x + std::max(count, 0), kPadding, 0.0);

  const int lagsWithTerms = std::clamp(count, 0, std::max(lagCount, 0));
  for (int k = lagsWithTerms; k < lagCount; ++k)
    out[k] = 0.0f;

  for (int firstLag = 0; firstLag < lagsWithTerms; firstLag += kBlockLags) {
    const int vectors = std::min(kBlockVectors, (lagsWithTerms - firstLag + kLanes - 1) / kLanes);
    __m256d sums[kBlockVectors];
    for (int v = 0; v < vectors; ++v)
      sums[v] = _mm256_setzero_pd();
    // Every lane of vector v has terms for j < count - (its lag + 3): run all vectors while
    // the highest one does, then retire it with its ragged end and go on with one fewer.
    int j = 0;
    for (int active = vectors; active > 0; --active) {
      const int v = active - 1;
      const int vectorLag = firstLag + v * kLanes;
      const int end = count - (vectorLag + kLanes - 1);
      if (end > j) {
        AccumulateActive(active, x, firstLag, j, end, sums);
        j = end;
      }
      sums[v] = FinishLagVector(x, vectorLag, end, sums[v]);
    }
    alignas(32) float block[kBlockLags];
    for (int v = 0; v < vectors; ++v)
      _mm_store_ps(block + v * kLanes, _mm256_cvtpd_ps(sums[v]));
    std::copy_n(block, std::min(kBlockLags, lagsWithTerms - firstLag), out + firstLag);
  }
}

QUELMORA_AVX2 void InverseFilterAvx2(const float* predictor, const float* samples,
                                     float* residual) {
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
