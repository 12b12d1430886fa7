// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "denoise/real_fft.h"
#include "denoise/suppressor.h"

namespace quelmora {
namespace {

// FNV-1a over raw bytes.
class Fingerprint {
 public:
  // Hashes the object bytes, not the numeric values, so 0.0 and -0.0 count as different. The hash
  // carries over between calls, which makes the order of the calls part of the result.
  template <typename T>
  void Add(const T* values, size_t count) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(values);
    for (size_t i = 0; i < count * sizeof(T); ++i)
      hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

// Noise, tones, silence, clipping and a DC step, from a fixed generator: no clip files.
std::vector<int16_t> SyntheticSignal() {
  std::vector<int16_t> signal(700 * 160);
  uint32_t seed = 12345;
  for (size_t i = 0; i < signal.size(); ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on each run; the top 16
    // bits then map to noise from -1 up to just below 1.
    seed = seed * 1664525u + 1013904223u;
    const double noise = (double(seed >> 16) - 32768.0) / 32768.0;
    const size_t frame = i / 160;
    double value = 300.0 * noise;
    if (frame % 100 >= 40 && frame % 100 < 70) {
      value += 6000.0 * std::sin(0.07 * double(i)) * std::sin(0.0005 * double(i));
    }
    if (frame >= 300 && frame < 340) value = 0.0;
    // Raises the noise amplitude from 300 to 120000, far past the 16-bit range, so the clamp below
    // clips most of these samples.
    if (frame >= 500 && frame < 520) value *= 400.0;
    if (frame >= 600) value += 12000.0;
    // The clamp has to come before the cast, because converting an out-of-range double to int16_t
    // is undefined.
    signal[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, value)));
  }
  return signal;
}

// Fixed fingerprints of the whole computation, recorded from an unoptimised build: any
// compiler or optimisation that changes a single bit of an output or estimate fails here.
TEST(SuppressorGoldenTest, OutputsAndEstimatesMatchTheRecordedBits) {
  const std::vector<int16_t> signal = SyntheticSignal();
  SuppressorParams params{};
  SuppressorState state{};
  SetUpSuppressor(params, state);
  // Only the first 400 samples are refilled for each frame; the other 112 stay zero.
  std::vector<int16_t> input(512, 0);
  std::vector<int16_t> output(160);
  Fingerprint outputs;
  Fingerprint estimates;
  // A window spans 400 samples, two and a half hops, so three whole hops must remain. The last
  // frame is 697 of 700, and its window ends at sample 111920 of 112000.
  for (size_t frame = 0; frame + 3 <= signal.size() / 160; ++frame) {
    std::memcpy(input.data(), signal.data() + frame * 160, 400 * sizeof(int16_t));
    state.removeNoise = frame % 50 < 40 ? 1 : 0;
    AdvanceFrameNumber(state);
    SuppressFrame(state, params, input.data(), output.data());
    outputs.Add(output.data(), output.size());
    // Bins are numbered from 1, so slot 0 is left out of the hash.
    estimates.Add(state.gain.data() + 1, 256);
    estimates.Add(state.noisePower.data() + 1, 256);
    estimates.Add(state.priorSnr.data() + 1, 256);
    estimates.Add(state.cleanSpectrum.data() + 1, 512);
  }
  EXPECT_EQ(outputs.value(), 1909978338517887293ull);
  EXPECT_EQ(estimates.value(), 14773854691107542577ull);
}

TEST(SuppressorGoldenTest, TransformMatchesTheRecordedBits) {
  std::vector<double> data(513, 0.0);
  uint32_t seed = 777;
  for (size_t i = 1; i <= 512; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // The conversion to signed comes before the subtraction; in unsigned arithmetic the negative
    // half would wrap to huge values.
    data[i] = double(int32_t(seed >> 16) - 32768);
  }
  Fingerprint forward;
  Fingerprint inverse;
  RealFft(data.data(), 512, 1);
  forward.Add(data.data(), data.size());
  // Runs in place on the forward result, so a changed bit in the forward transform can upset both
  // fingerprints.
  RealFft(data.data(), 512, -1);
  inverse.Add(data.data(), data.size());
  EXPECT_EQ(forward.value(), 2886236055866883480ull);
  EXPECT_EQ(inverse.value(), 2598619347898884634ull);
}

}  // namespace
}  // namespace quelmora
