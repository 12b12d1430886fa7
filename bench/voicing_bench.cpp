// SPDX-License-Identifier: GPL-3.0-or-later
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "detect/voicing/voicing_autocorrelation.h"
#include "detect/voicing/voicing_classifier.h"

namespace quelmora {
namespace {

using Window = std::array<float, kVoicingWindowLength>;

// Voiced and unvoiced frames alike: pulse trains at speaking pitches, then plain noise.
std::vector<Window> MakeFrames() {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 1500.0f);
  std::vector<Window> frames;
  for (int period : {64, 90, 120, 160, 0, 0, 0, 0}) {
    Window frame{};
    for (int i = 0; i < kVoicingWindowLength; ++i) {
      const float pulse = period > 0 && i % period == 0 ? 8000.0f : 0.0f;
      frame[i] = std::round(pulse + noise(random) * (period > 0 ? 0.1f : 1.0f));
    }
    frames.push_back(frame);
  }
  return frames;
}

const VoicingKernels* KernelsNamed(benchmark::State& state, int path) {
  const auto supported = SupportedVoicingKernels();
  if (path >= static_cast<int>(supported.size())) {
    state.SkipWithError("path not supported on this processor");
    return nullptr;
  }
  state.SetLabel(supported[path].name);
  return &supported[path];
}

// The whole per-frame test as the worker runs it, on the kernels chosen at start-up.
void BM_ClassifyVoicing(benchmark::State& state) {
  const std::vector<Window> frames = MakeFrames();
  Window hamming{};
  MakeHammingWindow(kVoicingWindowLength, hamming.data());
  state.SetLabel(ActiveVoicingKernels().name);
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyVoicing(frames[next].data(), hamming.data()));
    next = (next + 1) % frames.size();
  }
}
BENCHMARK(BM_ClassifyVoicing);

// The same on each kernel path: 0 is the plain loops, the peer; 1 AVX2, 2 AVX-512.
void BM_ClassifyVoicingPath(benchmark::State& state) {
  const VoicingKernels* kernels = KernelsNamed(state, static_cast<int>(state.range(0)));
  if (kernels == nullptr) return;
  const std::vector<Window> frames = MakeFrames();
  Window hamming{};
  MakeHammingWindow(kVoicingWindowLength, hamming.data());
  VoicingWorkspace workspace;
  workspace.kernels = kernels;
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ClassifyVoicing(frames[next].data(), hamming.data(), workspace));
    next = (next + 1) % frames.size();
  }
}
BENCHMARK(BM_ClassifyVoicingPath)->DenseRange(0, 2);

// One 250-lag autocorrelation of 400 samples, the classifier's dominant step.
void BM_AutocorrelatePath(benchmark::State& state) {
  const VoicingKernels* kernels = KernelsNamed(state, static_cast<int>(state.range(0)));
  if (kernels == nullptr) return;
  const std::vector<Window> frames = MakeFrames();
  std::array<float, kVoicingLagCount> out{};
  for (auto _ : state) {
    kernels->autocorrelate(frames[0].data(), out.data(), kVoicingLagCount, kVoicingWindowLength);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AutocorrelatePath)->DenseRange(0, 2);

}  // namespace
}  // namespace quelmora
