// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/real_fft_plan.h"

#include <cmath>
#include <utility>

#if defined(__x86_64__) || defined(__SSE2__)
#include <immintrin.h>
// Also set on 32-bit x86 with SSE2, but HostCpuFeatures reports no AVX there, so only the scalar
// and SSE2 kernels are offered.
#define QUELMORA_FFT_X86 1
#endif

#include "cpu/cpu_features.h"

namespace quelmora {
namespace {

// Computes the real transform of RealFft from tables made beforehand, on a kernel chosen when the
// plan is built. The constructor records the swaps and the twiddles for both directions, and
// Transform only reads them. Going forward, Transform runs the complex transform and then the
// split passes that separate the real sequence's spectrum; going back, it runs them in the
// opposite order. Complex picks the routine for the kernel, and a size that does not fit a wide
// routine falls through to a narrower one. The scalar, SSE2 and AVX routines round the same
// intermediate values to float.
constexpr double kTwoPi = 6.28318530717959;
constexpr double kPi = 3.141592653589793;
constexpr float kHalf = 0.5f;

// The recurrence w <- w + w (e^(i theta) - 1), from (1, 0) or from e^(i theta), exactly as
// the transform itself runs it.
template <typename Twiddle>
void AppendRecurrence(std::vector<Twiddle>& out, double theta, bool startAtOne, uint32_t count) {
  const double halfSine = std::sin(0.5 * theta);
  const double alpha = -2.0 * halfSine * halfSine;
  const double beta = std::sin(theta);
  const double onePlusAlpha = 1.0 + alpha;
  // 1 + alpha is cos(theta), so the second form starts at e^(i theta), the first factor the split
  // passes need.
  double wr = startAtOne ? 1.0 : onePlusAlpha;
  double wi = startAtOne ? 0.0 : beta;
  // The entries come from the running product, not from a sine and cosine each, because its
  // rounding errors are part of the result that the tables have to reproduce.
  for (uint32_t m = 0; m < count; ++m) {
    out.push_back({wr, wi});
    const double oldWr = wr;
    wr = wr + (wr * alpha - wi * beta);
    wi = wi * onePlusAlpha + oldWr * beta;
  }
}

}  // namespace

// The list runs from the narrowest kernel to the widest and starts with the scalar one, so it is
// never empty. BestFftKernel relies on both when it takes the last entry.
std::vector<FftKernel> SupportedFftKernels() {
  std::vector<FftKernel> kernels{FftKernel::kScalar};
#if defined(QUELMORA_FFT_X86)
  kernels.push_back(FftKernel::kSse2);
  if (HostCpuFeatures().avx) kernels.push_back(FftKernel::kAvx);
#endif
#if defined(QUELMORA_FFT_AVX512)
  if (HostCpuFeatures().avx512f) kernels.push_back(FftKernel::kAvx512);
#endif
  return kernels;
}

FftKernel BestFftKernel() {
  return SupportedFftKernels().back();
}

// n must be a power of two, and the kernel should come from SupportedFftKernels, as it is stored
// here without a check.
RealFftPlan::RealFftPlan(uint32_t n, FftKernel kernel) : n_(n), kernel_(kernel) {
  const uint32_t count = n / 2;
  const uint32_t length = 2 * count;
  uint32_t j = 1;
  for (uint32_t i = 1; i < length; i += 2) {
    // Stores the slots of the real parts of each pair that the bit reversal exchanges, once per
    // pair. For n = 8 the only entry is {3, 5}.
    if (j > i) swaps_.push_back({i, j});
    uint32_t h = count;
    while (h >= 2 && j > h) {
      j -= h;
      h >>= 1;
    }
    j += h;
  }
  // The stages lie end to end: span 2 adds one twiddle, span 4 two, span 8 four. A stage with h
  // twiddles therefore starts at index h - 1, and the whole table holds n / 2 - 1.
  for (uint32_t span = 2; length > span; span *= 2) {
    AppendRecurrence(forward_.twiddles, 1.0 * (kTwoPi / double(span)), true, span / 2);
    AppendRecurrence(inverse_.twiddles, -1.0 * (kTwoPi / double(span)), true, span / 2);
  }
  // The doubled tables let one 256-bit load bring two twiddles in the form wr0, wr0, wr1, wr1, one
  // copy for the real lane and one for the imaginary lane. The undoubled ones go to the AVX-512
  // routine.
  for (Stages* stages : {&forward_, &inverse_}) {
    for (const Twiddle& w : stages->twiddles) {
      stages->realTwice.insert(stages->realTwice.end(), {w.re, w.re});
      stages->imagTwice.insert(stages->imagTwice.end(), {w.im, w.im});
      stages->real.push_back(w.re);
      stages->imag.push_back(w.im);
    }
  }
  // For n = 2, n / 4 is 0 and subtracting 1 would wrap around in unsigned arithmetic, hence the
  // test. For n = 16 there are three passes.
  const uint32_t passes = n / 4 > 0 ? n / 4 - 1 : 0;
  const double theta = kPi / double(count);
  // These tables start at frequency 1, so the factor for frequency k is at index k - 1.
  AppendRecurrence(forwardSplit_, theta, false, passes);
  AppendRecurrence(inverseSplit_, -theta, false, passes);
}

void RealFftPlan::Complex(double* data, const Stages& stages) const {
  switch (kernel_) {
    case FftKernel::kAvx512:
#if defined(QUELMORA_FFT_AVX512)
      // Sizes outside this range go on to ComplexAvx, which has a size check and a fallback of its
      // own.
      if (n_ / 2 >= kAvx512MinComplexCount && n_ / 2 <= kFftBufferCount) {
        ComplexFftAvx512(data, n_ / 2, stages.real.data(), stages.imag.data());
        return;
      }
#endif
      ComplexAvx(data, stages);
      return;
    case FftKernel::kAvx:
      ComplexAvx(data, stages);
      return;
    case FftKernel::kSse2:
      ComplexSse2(data, stages);
      return;
    case FftKernel::kScalar:
      ComplexScalar(data, stages);
      return;
  }
}

// Goes block by block with the twiddles inside, where ComplexFft goes twiddle by twiddle. The
// butterflies of one stage touch separate values, so the order does not alter the result.
void RealFftPlan::ComplexScalar(double* data, const Stages& stages) const {
  for (const Swap& s : swaps_) {
    std::swap(data[s.i], data[s.j]);
    std::swap(data[s.i + 1], data[s.j + 1]);
  }
  const uint32_t length = n_;
  const Twiddle* stage = stages.twiddles.data();
  for (uint32_t span = 2; length > span; span *= 2) {
    for (uint32_t block = 1; block <= length; block += 2 * span) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        const double wr = stage[m].re;
        const double wi = stage[m].im;
        const double tRe = wr * hi[2 * m] - wi * hi[2 * m + 1];
        // The imaginary part is rounded to float while the real part stays double; the vector
        // routines have to match this.
        const double tIm = static_cast<float>(wr * hi[2 * m + 1] + wi * hi[2 * m]);
        hi[2 * m] = lo[2 * m] - tRe;
        hi[2 * m + 1] = lo[2 * m + 1] - tIm;
        lo[2 * m] += tRe;
        lo[2 * m + 1] += tIm;
      }
    }
    // Steps over this stage's twiddles to those of the next span.
    stage += span / 2;
  }
}

#if defined(QUELMORA_FFT_X86)

// x - y is x + (-y) to the bit, so flipping the sign of b's real lanes turns one add into
// t_re's subtraction and t_im's addition; then only the imaginary lanes are rounded to float.
void RealFftPlan::ComplexSse2(double* data, const Stages& stages) const {
  for (const Swap& s : swaps_) {
    const __m128d a = _mm_loadu_pd(data + s.i);
    _mm_storeu_pd(data + s.i, _mm_loadu_pd(data + s.j));
    _mm_storeu_pd(data + s.j, a);
  }
  // _mm_set_pd names the high lane first, so the -0.0 sits in the low lane, which holds the real
  // part. XOR with it flips that sign and leaves the other lane alone.
  const __m128d negateReal = _mm_set_pd(0.0, -0.0);
  const uint32_t length = n_;
  const Twiddle* stage = stages.twiddles.data();
  for (uint32_t span = 2; length > span; span *= 2) {
    for (uint32_t block = 1; block <= length; block += 2 * span) {
      double* lo = data + block;
      double* hi = lo + span;
      for (uint32_t m = 0; m < span / 2; ++m) {
        const __m128d h = _mm_loadu_pd(hi + 2 * m);
        const __m128d a = _mm_mul_pd(_mm_set1_pd(stage[m].re), h);
        // The shuffle swaps h to (im, re), so b holds wi * im and wi * re, the cross terms of the
        // complex product.
        const __m128d b = _mm_mul_pd(_mm_set1_pd(stage[m].im), _mm_shuffle_pd(h, h, 1));
        const __m128d t = _mm_add_pd(a, _mm_xor_pd(b, negateReal));
        // Both lanes go to float and back, then _mm_move_sd puts the unrounded real part back in
        // the low lane.
        const __m128d rounded = _mm_move_sd(_mm_cvtps_pd(_mm_cvtpd_ps(t)), t);
        const __m128d l = _mm_loadu_pd(lo + 2 * m);
        _mm_storeu_pd(hi + 2 * m, _mm_sub_pd(l, rounded));
        _mm_storeu_pd(lo + 2 * m, _mm_add_pd(l, rounded));
      }
    }
    stage += span / 2;
  }
}

namespace {

// Two butterflies: h and l each hold two complex values, wr and wi their twiddles twice.
__attribute__((target("avx"))) inline void AvxButterflies(__m256d& l, __m256d& h, __m256d wr,
                                                          __m256d wi) {
  const __m256d negateReal = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d a = _mm256_mul_pd(wr, h);
  const __m256d b = _mm256_mul_pd(wi, _mm256_permute_pd(h, 0x5));
  const __m256d t = _mm256_add_pd(a, _mm256_xor_pd(b, negateReal));
  // Mask 0xA takes lanes 1 and 3, the imaginary parts, from the rounded copy and keeps the real
  // lanes in double.
  const __m256d rounded = _mm256_blend_pd(t, _mm256_cvtps_pd(_mm256_cvtpd_ps(t)), 0xA);
  // h must be written first, because both results need the old l.
  h = _mm256_sub_pd(l, rounded);
  l = _mm256_add_pd(l, rounded);
}

}  // namespace

// The bit reversal is read out of place. With count = 4 quarter values, position 2 P + s
// lands on 2 quarter s + rev(P) (rev reversing log2(2 quarter) bits), so the four registers
// loaded from 2 rev(g) + quarter rev2(r), r = 0..3 (rev2 swapping two bits), hold in lane s
// the four values of group g + quarter s / 2: spans 2 and 4 run between whole registers,
// and a transpose puts each group's four results next to each other.
__attribute__((target("avx"))) void RealFftPlan::ComplexAvx(double* data,
                                                            const Stages& stages) const {
  const uint32_t count = n_ / 2;
  // Below 8 points there would be no group to process, and above kFftBufferCount the scratch array
  // would be too small.
  if (count < 8 || count > kFftBufferCount) {
    ComplexSse2(data, stages);
    return;
  }
  double* values = data + 1;
  alignas(32) double scratch[2 * kFftBufferCount];
  const uint32_t quarter = count / 4;
  const uint32_t groups = count / 8;
  // Span 2's twiddle is the first; span 4's two follow.
  const __m256d wr2 = _mm256_set1_pd(stages.twiddles[0].re);
  const __m256d wi2 = _mm256_set1_pd(stages.twiddles[0].im);
  const __m256d wr4First = _mm256_set1_pd(stages.twiddles[1].re);
  const __m256d wi4First = _mm256_set1_pd(stages.twiddles[1].im);
  const __m256d wr4Second = _mm256_set1_pd(stages.twiddles[2].re);
  const __m256d wi4Second = _mm256_set1_pd(stages.twiddles[2].im);
  uint32_t reversed = 0;
  for (uint32_t g = 0; g < groups; ++g) {
    // An offset of 4 doubles is two complex values. With count = 8 the registers r0 to r3 load
    // points 0 and 1, 4 and 5, 2 and 3, 6 and 7; their first halves read 0, 4, 2, 6 and their
    // second halves 1, 5, 3, 7, which is bit-reversed order.
    const double* in = values + 4 * reversed;
    __m256d r0 = _mm256_loadu_pd(in);
    __m256d r1 = _mm256_loadu_pd(in + 4 * quarter);
    __m256d r2 = _mm256_loadu_pd(in + 2 * quarter);
    __m256d r3 = _mm256_loadu_pd(in + 6 * quarter);
    AvxButterflies(r0, r1, wr2, wi2);
    AvxButterflies(r2, r3, wr2, wi2);
    // Span 4 joins results of span 2: the first outputs, r0 and r2, take its first twiddle, and
    // the second outputs, r1 and r3, take its second.
    AvxButterflies(r0, r2, wr4First, wi4First);
    AvxButterflies(r1, r3, wr4Second, wi4Second);
    double* group = scratch + 8 * g;
    // 0x20 gathers the low halves and 0x31 the high halves. The low ones form group g in the first
    // half of the scratch buffer, the high ones the matching group count doubles later.
    _mm256_storeu_pd(group, _mm256_permute2f128_pd(r0, r1, 0x20));
    _mm256_storeu_pd(group + 4, _mm256_permute2f128_pd(r2, r3, 0x20));
    _mm256_storeu_pd(group + count, _mm256_permute2f128_pd(r0, r1, 0x31));
    _mm256_storeu_pd(group + count + 4, _mm256_permute2f128_pd(r2, r3, 0x31));
    // The next g, bit-reversed: a carry that runs from the top bit down.
    uint32_t bit = groups >> 1;
    // With four groups, reversed runs 0, 2, 1, 3. After the last group the carry runs out, bit
    // becomes 0 and the loop stops.
    for (; reversed & bit; bit >>= 1)
      reversed ^= bit;
    reversed |= bit;
  }
  // Spans 8 and up in the scratch buffer; the last writes the results back into data.
  uint32_t stageStart = 3;
  // half counts complex values, so the distance between partners is 2 * half doubles. As count is
  // at least 8, this loop runs at least once, and so the results always reach data.
  for (uint32_t half = 4; half < count; half *= 2) {
    double* out = 2 * half == count ? values : scratch;
    // The doubled tables use two doubles per twiddle, hence the factor 2 on the index.
    const double* wrStage = stages.realTwice.data() + 2 * stageStart;
    const double* wiStage = stages.imagTwice.data() + 2 * stageStart;
    // Twiddles are the outer loop, so each pair is loaded once and used for all blocks. half is at
    // least 4 and a power of two, so stepping by 2 comes out even.
    for (uint32_t m = 0; m < half; m += 2) {
      const __m256d wr = _mm256_loadu_pd(wrStage + 2 * m);
      const __m256d wi = _mm256_loadu_pd(wiStage + 2 * m);
      for (uint32_t block = 0; block < count; block += 2 * half) {
        const uint32_t lo = 2 * (block + m);
        const uint32_t hi = lo + 2 * half;
        __m256d l = _mm256_loadu_pd(scratch + lo);
        __m256d h = _mm256_loadu_pd(scratch + hi);
        AvxButterflies(l, h, wr, wi);
        _mm256_storeu_pd(out + lo, l);
        _mm256_storeu_pd(out + hi, h);
      }
    }
    stageStart += half;
  }
}

#else

// Without x86 support SupportedFftKernels does not list this kernel, but Complex still names it,
// so the call is passed to the scalar routine.
void RealFftPlan::ComplexSse2(double* data, const Stages& stages) const {
  ComplexScalar(data, stages);
}
void RealFftPlan::ComplexAvx(double* data, const Stages& stages) const {
  ComplexScalar(data, stages);
}

#endif

#if defined(QUELMORA_FFT_X86)

// Split passes k and k + 1 together: the SSE2 pass's lane operations on both halves of a
// 256-bit register. Returns the first pass left undone.
__attribute__((target("avx"))) uint32_t RealFftPlan::SplitPassesAvx(double* data, uint32_t n,
                                                                    float c, const Twiddle* split,
                                                                    uint32_t k) {
  const __m256d negateLow = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
  const __m256d negateHigh = _mm256_set_pd(-0.0, 0.0, -0.0, 0.0);
  const __m256d negateBoth = _mm256_set1_pd(-0.0);
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d factors = _mm256_set_pd(double(c), -double(c), double(c), -double(c));
  // Both k and k + 1 must stay below n / 4. With n = 16 this does passes 1 and 2 and returns 3,
  // leaving the last pass to the narrower code.
  for (; k + 1 < n / 4; k += 2) {
    double* low = data + 2 * k + 1;
    // The partners run the other way: for n = 16 and k = 1, low holds frequencies 1 and 2 while
    // high holds 6 and 7. Swapping the halves of high puts 7 opposite 1 and 6 opposite 2.
    double* high = data + n - 2 * k - 1;
    const __m256d a = _mm256_loadu_pd(low);
    const __m256d highPair = _mm256_loadu_pd(high);
    const __m256d b = _mm256_permute2f128_pd(highPair, highPair, 0x01);
    const __m256d e = _mm256_cvtps_pd(
        _mm256_cvtpd_ps(_mm256_mul_pd(half, _mm256_add_pd(a, _mm256_xor_pd(b, negateHigh)))));
    // Holds a.im + b.im in the real lane and a.re - b.re in the imaginary lane; factors then
    // multiplies them by -c and c.
    const __m256d crossed = _mm256_add_pd(_mm256_permute_pd(a, 0x5),
                                          _mm256_xor_pd(_mm256_permute_pd(b, 0x5), negateHigh));
    const __m256d o = _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_mul_pd(factors, crossed)));
    const Twiddle& w0 = split[k - 1];
    const Twiddle& w1 = split[k];
    const __m256d p = _mm256_mul_pd(_mm256_set_pd(w1.re, w1.re, w0.re, w0.re), o);
    const __m256d q =
        _mm256_mul_pd(_mm256_set_pd(w1.im, w1.im, w0.im, w0.im), _mm256_permute_pd(o, 0x5));
    // Each real lane now holds eRe + wr oRe, and each imaginary lane wr oIm + wi oRe, which r1 and
    // l2 both build on.
    const __m256d l1 = _mm256_add_pd(_mm256_blend_pd(p, e, 0x5), _mm256_blend_pd(q, p, 0x5));
    const __m256d r1 = _mm256_add_pd(l1, _mm256_xor_pd(_mm256_blend_pd(e, q, 0x5), negateLow));
    const __m256d l2 = _mm256_add_pd(_mm256_blend_pd(l1, e, 0x5),
                                     _mm256_xor_pd(_mm256_blend_pd(e, p, 0x5), negateBoth));
    // wi oIm is added last and only to the real lanes, as in the scalar expression; another order
    // of additions could round differently.
    const __m256d r2 = _mm256_blend_pd(l2, _mm256_add_pd(l2, _mm256_unpacklo_pd(q, q)), 0x5);
    _mm256_storeu_pd(low, r1);
    // The halves are swapped back, so that each result returns to the frequency it was loaded
    // from.
    _mm256_storeu_pd(high, _mm256_permute2f128_pd(r2, r2, 0x01));
  }
  return k;
}

#endif

void RealFftPlan::Transform(double* data, int32_t direction) const {
  const uint32_t n = n_;
  const bool forward = direction == 1;
  const float c = forward ? -kHalf : kHalf;
  if (forward) Complex(data, forward_);
  const Twiddle* split = forward ? forwardSplit_.data() : inverseSplit_.data();
  uint32_t k = 1;
#if defined(QUELMORA_FFT_X86)
#if defined(QUELMORA_FFT_AVX512)
  if (kernel_ == FftKernel::kAvx512) k = SplitPassesAvx512(data, n, c, split, k);
#endif
  // The wide passes hand on the first k they left undone, so the AVX-512 kernel uses this code for
  // its remainder and the SSE2 loop finishes what is left.
  if (kernel_ == FftKernel::kAvx || kernel_ == FftKernel::kAvx512) {
    k = SplitPassesAvx(data, n, c, split, k);
  }
  if (kernel_ != FftKernel::kScalar) {
    // Frequency k's (re, im) and frequency n/2 - k's in one register each; every lane does
    // the scalar pass's own operations, and the shuffles only pick operands.
    const __m128d negateLow = _mm_set_pd(0.0, -0.0);
    const __m128d negateHigh = _mm_set_pd(-0.0, 0.0);
    const __m128d negateBoth = _mm_set_pd(-0.0, -0.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d factors = _mm_set_pd(double(c), -double(c));
    for (; k < n / 4; ++k) {
      double* low = data + 2 * k + 1;
      double* high = data + n - 2 * k + 1;
      const __m128d a = _mm_loadu_pd(low);
      const __m128d b = _mm_loadu_pd(high);
      const __m128d e =
          _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(half, _mm_add_pd(a, _mm_xor_pd(b, negateHigh)))));
      const __m128d crossed =
          _mm_add_pd(_mm_shuffle_pd(a, a, 1), _mm_xor_pd(_mm_shuffle_pd(b, b, 1), negateHigh));
      const __m128d o = _mm_cvtps_pd(_mm_cvtpd_ps(_mm_mul_pd(factors, crossed)));
      const __m128d p = _mm_mul_pd(_mm_set1_pd(split[k - 1].re), o);
      const __m128d q = _mm_mul_pd(_mm_set1_pd(split[k - 1].im), _mm_shuffle_pd(o, o, 1));
      // l1 = (eRe + wr oRe, wr oIm + wi oRe)
      const __m128d l1 = _mm_add_pd(_mm_move_sd(p, e), _mm_move_sd(q, p));
      // (l1 - wi oIm, eIm + l1)
      const __m128d r1 = _mm_add_pd(l1, _mm_xor_pd(_mm_move_sd(e, q), negateLow));
      // (eRe - wr oRe, l1 - eIm)
      const __m128d l2 = _mm_add_pd(_mm_move_sd(l1, e), _mm_xor_pd(_mm_move_sd(e, p), negateBoth));
      // (l2 + wi oIm, l2)
      const __m128d r2 = _mm_move_sd(l2, _mm_add_pd(l2, _mm_unpacklo_pd(q, q)));
      _mm_storeu_pd(low, r1);
      _mm_storeu_pd(high, r2);
    }
  }
#endif
  // Does the split passes for the scalar kernel. After the SSE2 loop k is no longer below n / 4,
  // so nothing is done twice.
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
  // Kept aside because both slots are computed from the old data[1], which the first assignment
  // overwrites.
  const double dc = data[1];
  if (forward) {
    data[1] = dc + data[2];
    data[2] = dc - data[2];
  } else {
    data[1] = 0.5 * (dc + data[2]);
    data[2] = 0.5 * (dc - data[2]);
    // The inverse can run the complex transform only now, once the split passes and the first pair
    // have rebuilt its input. The result is n / 2 times the sequence, and no scaling follows.
    Complex(data, inverse_);
  }
}

}  // namespace quelmora
