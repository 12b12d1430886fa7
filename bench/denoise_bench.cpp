// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "denoise/real_fft.h"
#include "denoise/real_fft_plan.h"
#include "denoise/signal_sizes.h"
#include "denoise/spectral_analysis.h"
#include "denoise/speech_presence.h"
#include "denoise/suppressor.h"
#include "denoise/suppressor_kernels.h"
#include "denoise/synthesis.h"
#include "test_support/raw_clip.h"

namespace quelmora {
namespace {

// Times the noise suppressor and its transform with Google Benchmark, next to FFTW and speexdsp as
// peers. The transform runs do a forward and an inverse pass over the same pseudo-random samples,
// copied in afresh for each round. The suppressor and speexdsp runs walk a speech clip that is
// loaded once and shared. A suppressor state goes through SetUpSuppressor first, and
// AdvanceFrameNumber then comes before each SuppressFrame. Set-up and kernel checks stand ahead of
// the timed loops, so only the loop bodies are measured.
constexpr size_t kFrame = kFrameLength;
constexpr size_t kWindow = kAnalysisLength;

// The fixed seed gives the same sequence on each call, so the transform benchmarks work on the
// same whole numbers from the 16-bit sample range.
std::vector<double> SampleRange(size_t count) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  std::vector<double> values(count);
  for (double& v : values)
    v = sample(rng);
  return values;
}

// 10 s of speech in white noise at 10 dB SNR.
const std::vector<int16_t>& SpeechInNoise() {
  // Read at the first call, which the callers make before their timed loops, and kept until the
  // program ends, so the returned reference stays valid.
  static const std::vector<int16_t> samples = [] {
    return test_support::ReadRawClip(std::string(QUELMORA_SPEECH_CLIPS) + "/speech-noise.raw");
  }();
  return samples;
}

void BM_RealFftForwardInverse(benchmark::State& state) {
  // One value more than the transform size, because RealFft works on data[1..n] and leaves slot 0
  // alone.
  const std::vector<double> input = SampleRange(kFftSize + 1);
  std::vector<double> data = input;
  for (auto _ : state) {
    // The forward and inverse pair returns kFftSize / 2 times its input, so without this copy the
    // values would grow by that factor each round. The copy is part of the measured time.
    std::memcpy(data.data(), input.data(), data.size() * sizeof(double));
    RealFft(data.data(), kFftSize, 1);
    RealFft(data.data(), kFftSize, -1);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_RealFftForwardInverse);

// The argument picks the kernel (Isa's value); sets without a kernel of their own here, or that
// this processor lacks, are skipped.
void BM_RealFftPlanForwardInverse(benchmark::State& state) {
  const auto kernel = static_cast<Isa>(state.range(0));
  const std::vector<Isa> supported = FftIsas();
  if (std::find(supported.begin(), supported.end(), kernel) == supported.end()) {
    state.SkipWithError("kernel not supported here");
    return;
  }
  state.SetLabel(IsaName(kernel));
  const RealFftPlan plan(kFftSize, kernel);
  const std::vector<double> input = SampleRange(kFftSize + 1);
  std::vector<double> data = input;
  for (auto _ : state) {
    std::memcpy(data.data(), input.data(), data.size() * sizeof(double));
    plan.Transform(data.data(), 1);
    plan.Transform(data.data(), -1);
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_RealFftPlanForwardInverse)->ArgName("kernel")->DenseRange(0, kIsaCount - 1);

// The reference for the transform: FFTW's double r2c + c2r, planned with FFTW_MEASURE.
void BM_FftwR2cC2r(benchmark::State& state) {
  double* real = fftw_alloc_real(kFftSize);
  fftw_complex* spectrum = fftw_alloc_complex(kFftSize / 2 + 1);
  // FFTW_MEASURE tries out transforms on these arrays and overwrites them, so both plans are made
  // before any input is copied in.
  fftw_plan forward = fftw_plan_dft_r2c_1d(kFftSize, real, spectrum, FFTW_MEASURE);
  fftw_plan inverse = fftw_plan_dft_c2r_1d(kFftSize, spectrum, real, FFTW_MEASURE);
  const std::vector<double> input = SampleRange(kFftSize);
  for (auto _ : state) {
    // FFTW does not scale either, so a round trip multiplies by kFftSize and the input has to be
    // restored. The inverse may also destroy the spectrum, which the next forward pass rewrites
    // anyway.
    std::memcpy(real, input.data(), kFftSize * sizeof(double));
    fftw_execute(forward);
    fftw_execute(inverse);
    benchmark::DoNotOptimize(real);
  }
  fftw_destroy_plan(forward);
  fftw_destroy_plan(inverse);
  fftw_free(spectrum);
  fftw_free(real);
}
BENCHMARK(BM_FftwR2cC2r);

// The suppressor's kernels by Isa's value: 0 plain, 1 SSE2, 3 AVX2, 4 AVX-512.
void SuppressorPaths(benchmark::internal::Benchmark* benchmark) {
  for (Isa isa : {Isa::kPlain, Isa::kSse2, Isa::kAvx2, Isa::kAvx512})
    benchmark->Arg(int(isa));
}

// One call per 10 ms frame, walking through the clip as the detection loop does.
void SuppressFrames(benchmark::State& state, Isa kernel) {
  const std::vector<int16_t>& signal = SpeechInNoise();
  const size_t frames = (signal.size() - kWindow) / kFrame;
  SuppressorParams params{};
  SuppressorState suppressor{};
  SetUpSuppressor(params, suppressor);
  suppressor.removeNoise = 1;
  UseSuppressorKernels(kernel, params, suppressor);
  std::vector<int16_t> input(kFftSize, 0);
  std::vector<int16_t> output(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    std::memcpy(input.data(), signal.data() + frame * kFrame, kWindow * sizeof(int16_t));
    SuppressNextFrame(suppressor, params, true, input.data(), output.data());
    benchmark::DoNotOptimize(output.data());
    frame = frame + 1 == frames ? 0 : frame + 1;
  }
}

void BM_SuppressFrame(benchmark::State& state) {
  SuppressFrames(state, BestSuppressorIsa());
}
BENCHMARK(BM_SuppressFrame);

// The same on each kernel of the per-bin loops, by Isa's value (SuppressorPaths).
void BM_SuppressFramePath(benchmark::State& state) {
  const auto kernel = static_cast<Isa>(state.range(0));
  const std::vector<Isa> supported = SuppressorIsas();
  if (std::find(supported.begin(), supported.end(), kernel) == supported.end()) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  state.SetLabel(IsaName(kernel));
  SuppressFrames(state, kernel);
}
BENCHMARK(BM_SuppressFramePath)->Apply(SuppressorPaths);

using StageFunction = void (*)(const SuppressorParams&, SuppressorState&);

// One per-bin stage alone on each kernel (SuppressorPaths), on states taken from
// the clip every 25 frames past the start-up: where the frame's time goes, kernel by kernel.
void BM_SuppressorStage(benchmark::State& state, StageFunction stage) {
  const auto kernel = static_cast<Isa>(state.range(0));
  const std::vector<Isa> supported = SuppressorIsas();
  if (std::find(supported.begin(), supported.end(), kernel) == supported.end()) {
    state.SkipWithError("this processor lacks the kernel's instructions");
    return;
  }
  const std::vector<int16_t>& signal = SpeechInNoise();
  SuppressorParams params{};
  SuppressorState running{};
  SetUpSuppressor(params, running);
  running.removeNoise = 1;
  std::vector<int16_t> output(kFrame);
  std::vector<SuppressorState> snapshots;
  constexpr size_t kSnapshots = 8;
  for (size_t frame = 0; snapshots.size() < kSnapshots; ++frame) {
    SuppressNextFrame(running, params, true, signal.data() + frame * kFrame, output.data());
    if (frame >= 100 && frame % 25 == 0) snapshots.push_back(running);
  }
  for (SuppressorState& snapshot : snapshots)
    UseSuppressorKernels(kernel, params, snapshot);
  size_t next = 0;
  for (auto _ : state) {
    stage(params, snapshots[next]);
    benchmark::ClobberMemory();
    next = (next + 1) % kSnapshots;
  }
}
// Keeping the noise leaves the state as it was, so that repeated calls see the same spectrum
// (removing it again and again would wear the spectrum down to zeros); the same loads, products
// and conversions.
void KeepNoise(const SuppressorParams& params, SuppressorState& state) {
  ApplyGain(params, state, 0);
}
void AddOverlap(const SuppressorParams& params, SuppressorState& state) {
  static int16_t output[kFrame];
  OverlapAdd(params, state, output);
}
BENCHMARK_CAPTURE(BM_SuppressorStage, EstimateSnr, EstimateSnr)->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, EstimateSpeechAbsence, EstimateSpeechAbsence)
    ->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, ComputeGain, ComputeGain)->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, UpdateRunCounters, UpdateRunCounters)->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, UpdateNoiseEstimate, UpdateNoiseEstimate)
    ->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, ApplyGain, KeepNoise)->Apply(SuppressorPaths);
BENCHMARK_CAPTURE(BM_SuppressorStage, OverlapAdd, AddOverlap)->Apply(SuppressorPaths);

// The peer: speexdsp's preprocessor, denoise and VAD on, AGC off, on the same frames.
void BM_SpeexPreprocess(benchmark::State& state) {
  const std::vector<int16_t>& signal = SpeechInNoise();
  const size_t frames = (signal.size() - kWindow) / kFrame;
  SpeexPreprocessState* speex = speex_preprocess_state_init(int(kFrame), kSampleRate);
  int on = 1;
  int off = 0;
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_DENOISE, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_VAD, &on);
  speex_preprocess_ctl(speex, SPEEX_PREPROCESS_SET_AGC, &off);
  std::vector<int16_t> buffer(kFrame);
  size_t frame = 0;
  for (auto _ : state) {
    // speexdsp takes only the new samples of a frame. The offset picks the last kFrame samples of
    // the window that SuppressFrames copies for the same frame number: frame 0 reads samples
    // kWindow - kFrame to kWindow - 1.
    std::memcpy(buffer.data(), signal.data() + frame * kFrame + (kWindow - kFrame),
                kFrame * sizeof(int16_t));
    // The preprocessor writes its result over the buffer, so the buffer is filled again from the
    // clip for each frame.
    benchmark::DoNotOptimize(speex_preprocess_run(speex, buffer.data()));
    frame = frame + 1 == frames ? 0 : frame + 1;
  }
  speex_preprocess_state_destroy(speex);
}
BENCHMARK(BM_SpeexPreprocess);

}  // namespace
}  // namespace quelmora
