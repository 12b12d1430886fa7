// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quelmora {

// Mono resampling to 16 kHz, a chunk at a time, with libsoxr's high-quality preset.
class Resampler {
 public:
  // Null, with `error` set, when the rate cannot be converted.
  static std::unique_ptr<Resampler> Create(int inputRate, std::string& error);
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Takes `count` input samples and appends what they give to `out`; `count` 0 ends the
  // input and appends what the converter still holds. False, with `error` set, on failure.
  bool Process(const double* in, size_t count, std::vector<double>& out, std::string& error);

 private:
  struct State;
  explicit Resampler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace quelmora
