// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/replay/resampler.h"

#include <soxr.h>

#include "detect/frame_source.h"

namespace quelmora {
namespace {

// Converts mono samples to kSampleRate through one soxr converter that carries state between
// calls. Create builds it; Process must then get the chunks in order and last a count of 0, which
// drains it.
constexpr size_t kOutputBlock = 4096;

}  // namespace

// Owns the handle, so the early return in Create frees it too.
struct Resampler::State {
  ~State() {
    if (soxr != nullptr) soxr_delete(soxr);
  }
  soxr_t soxr = nullptr;
};

Resampler::Resampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to delete it.
Resampler::~Resampler() = default;

std::unique_ptr<Resampler> Resampler::Create(int inputRate, std::string& error) {
  auto state = std::make_unique<State>();
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t failure = nullptr;
  state->soxr =
      soxr_create(double(inputRate), double(kSampleRate), 1, &failure, &io, &quality, nullptr);
  if (state->soxr == nullptr || failure != nullptr) {
    error = failure != nullptr ? failure : "soxr";
    return nullptr;
  }
  // make_unique cannot reach the private constructor.
  return std::unique_ptr<Resampler>(new Resampler(std::move(state)));
}

bool Resampler::Process(const double* in, size_t count, std::vector<double>& out,
                        std::string& error) {
  const bool end = count == 0;
  size_t consumed = 0;
  // Until the chunk is consumed, or at the end until the converter has nothing left.
  for (;;) {
    const size_t start = out.size();
    out.resize(start + kOutputBlock);
    size_t used = 0;
    size_t made = 0;
    // A null input tells soxr that no more samples will come.
    const soxr_error_t failure =
        soxr_process(state_->soxr, end ? nullptr : in + consumed, count - consumed, &used,
                     out.data() + start, kOutputBlock, &made);
    out.resize(start + made);
    if (failure != nullptr) {
      error = failure;
      return false;
    }
    consumed += used;
    // A full block may leave output waiting: 5000 output samples come as 4096, then 904, which
    // ends the loop.
    if (end ? made == 0 : consumed == count && made < kOutputBlock) return true;
  }
}

}  // namespace quelmora
