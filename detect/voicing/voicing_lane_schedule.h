// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>

#include "detect/voicing/voicing_autocorrelation.h"

namespace quelmora {

// Autocorrelation with every lag's sum in a lane of its own, extended from j = 0 upward like
// the plain loop, so the stored floats are the same. A pass covers two blocks of
// kBlockVectors lag vectors; block 1 runs kBlockLags steps behind block 0 on its own terms,
// samples[j - kBlockLags] * samples[j + lag], so both blocks multiply the same data vector.
// Lanes supplies the instruction set's part:
//   kLanes, kBlockVectors, kMaxCount;
//   Samples: the input as doubles, with shifted copies so that vector loads are aligned;
//   Fill(samples, count, x);
//   Accumulate<Active, Blocks>(x, firstLag, begin, end, sums): steps [begin, end) of lag
//     vectors 0 .. Active-1 of blocks 0 .. Blocks-1, every lane having all these terms, the
//     sums of vector v of block r at sums + (r * kBlockVectors + v) * kLanes;
//   Finish(x, lag, end, sum): the ragged last kLanes - 1 steps of the vector at `lag`, whose
//     lane l still has terms up to step end + kLanes - 2 - l.
template <class Lanes>
class LaneAutocorrelation {
 public:
  static constexpr int kLanes = Lanes::kLanes;
  static constexpr int kBlockVectors = Lanes::kBlockVectors;
  static constexpr int kBlockLags = kBlockVectors * kLanes;
  static constexpr int kBlocks = 2;
  static constexpr int kPassLags = kBlocks * kBlockLags;

  // Per pass: lane l of vector v of block r is lag firstLag + r * kBlockLags + v * kLanes + l.
  struct alignas(64) Sums {
    double lag[kPassLags];
    double* Vector(int block, int vector) { return lag + block * kBlockLags + vector * kLanes; }
  };

  static void Run(const float* samples, float* out, int lagCount, int count) {
    if (count > Lanes::kMaxCount) {
      AutocorrelatePlain(samples, out, lagCount, count);
      return;
    }
    const int lagsWithTerms = std::clamp(count, 0, std::max(lagCount, 0));
    for (int k = lagsWithTerms; k < lagCount; ++k)
      out[k] = 0.0f;
    if (lagsWithTerms == 0) return;

    typename Lanes::Samples x;
    Lanes::Fill(samples, count, x);
    for (int firstLag = 0; firstLag < lagsWithTerms; firstLag += kPassLags) {
      Sums sums{};
      const int lags = std::min(kPassLags, lagsWithTerms - firstLag);
      // A pass whose lags fit in block 0 runs that block alone, and only the vectors that
      // hold them: lanes are independent, so the others would only be thrown away.
      const bool oneBlock = lags <= kBlockLags;
      const int blocks = oneBlock ? 1 : kBlocks;
      const int vectors = oneBlock ? (lags + kLanes - 1) / kLanes : kBlockVectors;
      // Vector v has terms in every lane while j < count - (its lag + kLanes - 1), the same
      // step for both blocks: run the vectors while the highest does, retire it with its
      // ragged end, and go on with one fewer.
      int j = 0;
      for (int active = vectors; active > 0; --active) {
        const int v = active - 1;
        const int vectorLag = firstLag + v * kLanes;
        const int end = count - (vectorLag + kLanes - 1);
        if (end > j) {
          Accumulate(active, x, firstLag, j, end, oneBlock ? end : kBlockLags, sums);
          j = end;
        }
        for (int r = 0; r < blocks; ++r) {
          Lanes::Finish(x, vectorLag + r * kBlockLags, end - r * kBlockLags, sums.Vector(r, v));
        }
      }
      for (int i = 0; i < lags; ++i)
        out[firstLag + i] = static_cast<float>(sums.lag[i]);
    }
  }

 private:
  // Block 1 joins at step kBlockLags, when its first term, j - kBlockLags = 0, comes up (or
  // never, for a pass of block 0 alone: blockOneJoins is then the end).
  template <int Active>
  static void AccumulateSplit(const typename Lanes::Samples& x, int firstLag, int begin, int end,
                              int blockOneJoins, Sums& sums) {
    const int split = std::clamp(blockOneJoins, begin, end);
    if (split > begin) Lanes::template Accumulate<Active, 1>(x, firstLag, begin, split, sums.lag);
    if (end > split) Lanes::template Accumulate<Active, 2>(x, firstLag, split, end, sums.lag);
  }

  static void Accumulate(int active, const typename Lanes::Samples& x, int firstLag, int begin,
                         int end, int blockOneJoins, Sums& sums) {
    static_assert(kBlockVectors == 4, "one case per active vector count");
    switch (active) {
      case 1:
        AccumulateSplit<1>(x, firstLag, begin, end, blockOneJoins, sums);
        break;
      case 2:
        AccumulateSplit<2>(x, firstLag, begin, end, blockOneJoins, sums);
        break;
      case 3:
        AccumulateSplit<3>(x, firstLag, begin, end, blockOneJoins, sums);
        break;
      default:
        AccumulateSplit<4>(x, firstLag, begin, end, blockOneJoins, sums);
        break;
    }
  }
};

}  // namespace quelmora
