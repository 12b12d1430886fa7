// SPDX-License-Identifier: GPL-3.0-or-later
#include "denoise/speech_presence.h"

#include <cmath>
#include <cstdint>

namespace quelmora {
namespace {

// ln(hi/lo), the ramps' common divisor, worked out once per frame.
double RampScale(const SuppressorParams& params) {
  return std::log(double(params.snrRampHigh) / double(params.snrRampLow));
}

// The ramp between its ends.
double RampInside(double x, double low, double epsilon, double scale) {
  return std::log((x + epsilon) / low) / scale;
}

// The ramp with its divisor given; the logarithm runs only inside the ramp.
double Ramp(double x, double low, double high, double epsilon, double scale) {
  if (x < low) return 0.0;
  if (x > high) return 1.0;
  return RampInside(x, low, epsilon, scale);
}

// The bins' averaged prior SNR summed in bin order.
double FrameSum(int32_t m, const float* average) {
  double total = 0.0;
  for (int32_t l = 1; l <= m; ++l)
    total += double(average[l]);
  return total;
}

// The frame's term from the sum of its bins' averaged prior SNR.
double FrameTerm(double total, int32_t m, double low, double high, double epsilon, double scale) {
  const float frameMean = static_cast<float>(total / double(m));
  double peak = frameMean;
  if (!(peak > low)) peak = low;
  if (peak > high) peak = high;
  double frameTerm;
  if (double(frameMean) < peak * low) {
    frameTerm = 0.0;
  } else if (double(frameMean) > peak * high) {
    frameTerm = 1.0;
  } else {
    frameTerm = std::log((double(frameMean) / peak + epsilon) / low) / scale;
  }
  if (double(frameMean) < low) frameTerm = 0.0;
  return frameTerm;
}

// Every term is finite and not negative, so a zero frame term makes the product +0 and the
// absence exactly 1 without evaluating the others.
void MarkAllAbsent(int32_t m, float* absence) {
  for (int32_t l = 1; l <= m; ++l)
    absence[l] = 1.0f;
}

// The per-bin loop on a wide kernel: the vector passes either side of the scalar logarithms.
void AbsenceBinsWide(const PresenceKernels& kernels, double low, double high, double epsilon,
                     double scale, double frameTerm, const float* average, float* absence) {
  AbsenceScratch scratch;
  kernels.prepareAbsence(low, high, average, scratch);
  scratch.localInRamp.ForEach([&](int l) {
    scratch.local[l - 1] = RampInside(scratch.padded[kNeighbourReach + l - 1], low, epsilon, scale);
  });
  // The neighbourhood's ramp counts only where the local one is not zero.
  scratch.nearInRamp.ForEach([&](int l) {
    if (scratch.local[l - 1] != 0.0)
      scratch.near[l - 1] = RampInside(scratch.neighbourhood[l - 1], low, epsilon, scale);
  });
  kernels.finishAbsence(frameTerm, scratch, absence);
}

void ComputeGainBins(int32_t m, double epsilon, const float* absenceProb, const float* priorSnr,
                     const float* postSnr, float* gain, float* gainPrev, float* rawGain) {
  for (int32_t l = 1; l <= m; ++l) {
    const double absence = absenceProb[l];
    gainPrev[l] = gain[l];
    const float presence = static_cast<float>(1.0 - absence);
    const double x = double(priorSnr[l]) / (double(presence) + epsilon);
    const float denominator = static_cast<float>(1.0 + x);
    const double wiener = x / double(denominator);
    float v = static_cast<float>(wiener * double(postSnr[l]));
    // No presence, or no Wiener factor, gives +0 exactly: the likelihood is finite.
    if (presence == 0.0f || !(v > 0.0f)) {
      rawGain[l] = 0.0f;
      continue;
    }
    if (double(v) > kLikelihoodExponentLimit) v = kExponentCap;
    const double likelihood =
        (std::exp(double(v)) / double(denominator)) * (double(presence) / (absence + epsilon));
    const double probability = likelihood / (1.0 + likelihood);
    rawGain[l] = static_cast<float>(wiener * probability);
  }
}

}  // namespace

const PresenceKernels& PlainPresenceKernels() {
  static constexpr PresenceKernels plain = {nullptr, nullptr, ComputeGainBins};
  return plain;
}

double SnrRamp(double x, const SuppressorParams& params) {
  return Ramp(x, params.snrRampLow, params.snrRampHigh, params.epsilon, RampScale(params));
}

void EstimateSpeechAbsence(const SuppressorParams& params, SuppressorState& state) {
  const int32_t m = params.fftSize / 2;
  const double low = params.snrRampLow;
  const double high = params.snrRampHigh;
  const double epsilon = params.epsilon;
  const double scale = RampScale(params);
  const float* average = state.priorSnrAvg.data();
  float* absence = state.absenceProb.data();

  const double frameTerm = FrameTerm(FrameSum(m, average), m, low, high, epsilon, scale);
  if (frameTerm == 0.0) {
    MarkAllAbsent(m, absence);
    return;
  }
  const PresenceKernels& kernels = state.kernels.presence;
  if (kernels.prepareAbsence != nullptr) {
    AbsenceBinsWide(kernels, low, high, epsilon, scale, frameTerm, average, absence);
    return;
  }
  for (int32_t l = 1; l <= m; ++l) {
    const double local = Ramp(average[l], low, high, epsilon, scale);
    if (local == 0.0) {
      absence[l] = 1.0f;
      continue;
    }
    const int32_t first = l - 2 < 1 ? 1 : l - 2;
    const int32_t last = l + 2 > m ? m : l + 2;
    double sum = 0.0;
    for (int32_t k = first; k <= last; ++k)
      sum += double(average[k]);
    const float neighbourhood = static_cast<float>(sum / double(last - first + 1));
    const double near = Ramp(neighbourhood, low, high, epsilon, scale);
    absence[l] = static_cast<float>(1.0 - frameTerm * near * local);
  }
}

void ComputeGain(const SuppressorParams& params, SuppressorState& state) {
  state.kernels.presence.computeGain(params.fftSize / 2, params.epsilon, state.absenceProb.data(),
                                     state.priorSnr.data(), state.postSnr.data(), state.gain.data(),
                                     state.gainPrev.data(), state.rawGain.data());
}

}  // namespace quelmora
