// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A lane type in plain C++, eight doubles wide like lanes_avx512.h and with its meanings, lane
// by lane: the kernels' loops compiled against it run their eight-lane schedule (its masks,
// tails and block ends) on any processor, so the identity tests prove that schedule even
// where no AVX-512 kernel can run. The operations are the instructions' own: IEEE double
// arithmetic, conversions that round to nearest, truncation that gives INT32_MIN out of range.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#define QUELMORA_KERNEL

namespace quelmora::lanes_emulated {
namespace {

// Holds lanes in plain arrays inside value structs and applies each operation one lane at a time.
// Data is loaded from memory into Doubles, Counters, Floats or Words, combined by the operators,
// and stored back. Comparisons yield a Mask, which Select, KeepWhere, SaturatingIncrement and
// MoveFloatsWhere use to act on chosen lanes without branching in the kernel. The functions keep
// no state between calls, and the unnamed namespace gives each including source file its own copy.
constexpr int kLanes = 8;
constexpr int kFloatLanes = 2 * kLanes;
constexpr int kWordLanes = 16;
// With eight lanes this is 255, the value Bits gives for a mask with every lane set.
constexpr uint32_t kAllBits = (1u << kLanes) - 1;

struct Doubles {
  double v[kLanes];
};
struct Mask {
  bool v[kLanes];
};
struct Counters {
  int32_t v[kLanes];
};
struct Floats {
  float v[kFloatLanes];
};
struct Words {
  int16_t v[kWordLanes];
};

// Calls f with lane indices 0 to 7 in ascending order and collects the results in a new vector, so
// the operands captured by f are not overwritten midway.
template <typename Lane, typename F>
Doubles MapDoubles(F f) {
  Doubles r;
  for (int i = 0; i < kLanes; ++i)
    r.v[i] = f(i);
  return r;
}
template <typename F>
Mask MapMask(F f) {
  Mask r;
  for (int i = 0; i < kLanes; ++i)
    r.v[i] = f(i);
  return r;
}

inline Doubles Set(double x) {
  return MapDoubles<double>([&](int) { return x; });
}
inline Doubles Zero() {
  return Set(0.0);
}
inline Doubles Load(const double* p) {
  return MapDoubles<double>([&](int i) { return p[i]; });
}
// Alignment is not checked here: a misaligned address behaves just as in Load.
inline Doubles LoadAligned(const double* p) {
  return Load(p);
}
inline void Store(double* p, Doubles x) {
  std::memcpy(p, x.v, sizeof x.v);
}
inline void StoreAligned(double* p, Doubles x) {
  Store(p, x);
}
inline Doubles LoadFloats(const float* p) {
  return MapDoubles<double>([&](int i) { return double(p[i]); });
}
// Narrows eight doubles and writes eight floats, half of what a Floats vector holds.
inline void StoreFloats(float* p, Doubles x) {
  for (int i = 0; i < kLanes; ++i)
    p[i] = static_cast<float>(x.v[i]);
}
// Rounds each lane to single precision and widens it again, giving the value that a store to float
// and a reload would give.
inline Doubles ToFloat(Doubles x) {
  return MapDoubles<double>([&](int i) { return double(static_cast<float>(x.v[i])); });
}
inline Doubles LoadSamples(const int16_t* p) {
  return MapDoubles<double>([&](int i) { return double(p[i]); });
}
inline Doubles operator+(Doubles a, Doubles b) {
  return MapDoubles<double>([&](int i) { return a.v[i] + b.v[i]; });
}
inline Doubles operator-(Doubles a, Doubles b) {
  return MapDoubles<double>([&](int i) { return a.v[i] - b.v[i]; });
}
inline Doubles operator*(Doubles a, Doubles b) {
  return MapDoubles<double>([&](int i) { return a.v[i] * b.v[i]; });
}
inline Doubles operator/(Doubles a, Doubles b) {
  return MapDoubles<double>([&](int i) { return a.v[i] / b.v[i]; });
}
// std::fma rounds once, after the addition. Writing a * b + c could round twice and differ in the
// last bit.
inline Doubles MulAdd(Doubles a, Doubles b, Doubles c) {
  return MapDoubles<double>([&](int i) { return std::fma(a.v[i], b.v[i], c.v[i]); });
}
// Operand order matters: when either value is NaN, or both are zeros of different sign, the
// comparison is false and b is returned.
inline Doubles Max(Doubles a, Doubles b) {
  return MapDoubles<double>([&](int i) { return a.v[i] > b.v[i] ? a.v[i] : b.v[i]; });
}
inline Doubles Abs(Doubles x) {
  return MapDoubles<double>([&](int i) { return std::fabs(x.v[i]); });
}
// Squares and adds neighbouring lanes. Results 0 to 3 come from low and 4 to 7 from high; lane 5,
// for example, is high[2] squared plus high[3] squared.
inline Doubles PairPowers(Doubles low, Doubles high) {
  return MapDoubles<double>([&](int i) {
    const double* pairs = i < kLanes / 2 ? low.v + 2 * i : high.v + 2 * (i - kLanes / 2);
    return pairs[0] * pairs[0] + pairs[1] * pairs[1];
  });
}
// Repeats each lane twice, spreading one value over a pair: lanes 0 to 3 fill low as
// 0,0,1,1,2,2,3,3, and lanes 4 to 7 fill high likewise. Because x is passed by value, low or high
// may be the same variable as the argument.
inline void Twice(Doubles x, Doubles& low, Doubles& high) {
  low = MapDoubles<double>([&](int i) { return x.v[i / 2]; });
  high = MapDoubles<double>([&](int i) { return x.v[kLanes / 2 + i / 2]; });
}

inline Mask Less(Doubles a, Doubles b) {
  return MapMask([&](int i) { return a.v[i] < b.v[i]; });
}
inline Mask Greater(Doubles a, Doubles b) {
  return MapMask([&](int i) { return a.v[i] > b.v[i]; });
}
inline Mask GreaterEqual(Doubles a, Doubles b) {
  return MapMask([&](int i) { return a.v[i] >= b.v[i]; });
}
// Not the same as Less: a lane where either value is NaN is set here and clear there.
inline Mask NotGreaterEqual(Doubles a, Doubles b) {
  return MapMask([&](int i) { return !(a.v[i] >= b.v[i]); });
}
inline Mask Equal(Doubles a, Doubles b) {
  return MapMask([&](int i) { return a.v[i] == b.v[i]; });
}
inline Mask Unequal(Doubles a, Doubles b) {
  return MapMask([&](int i) { return a.v[i] != b.v[i]; });
}
inline Mask GreaterEqualAt(const float* a, const float* b) {
  return MapMask([&](int i) { return a[i] >= b[i]; });
}
// The value for clear lanes comes before the value for set lanes, the reverse of the ?: operator's
// order.
inline Doubles Select(Mask m, Doubles whenClear, Doubles whenSet) {
  return MapDoubles<double>([&](int i) { return m.v[i] ? whenSet.v[i] : whenClear.v[i]; });
}
inline Doubles KeepWhere(Mask m, Doubles x) {
  return MapDoubles<double>([&](int i) { return m.v[i] ? x.v[i] : 0.0; });
}

inline Mask AllLanes() {
  return MapMask([](int) { return true; });
}
inline Mask NoLanes() {
  return MapMask([](int) { return false; });
}
// Masks a tail of n elements: 3 sets lanes 0, 1 and 2. Zero or less sets none, and 8 or more sets
// all.
inline Mask FirstLanes(int n) {
  return MapMask([&](int i) { return i < n; });
}
inline Mask operator&(Mask a, Mask b) {
  return MapMask([&](int i) { return a.v[i] && b.v[i]; });
}
inline Mask operator|(Mask a, Mask b) {
  return MapMask([&](int i) { return a.v[i] || b.v[i]; });
}
inline Mask operator~(Mask a) {
  return MapMask([&](int i) { return !a.v[i]; });
}
// Negates the second operand; the x86 and-not intrinsics negate the first.
inline Mask AndNot(Mask a, Mask b) {
  return MapMask([&](int i) { return a.v[i] && !b.v[i]; });
}
// Lane 0 becomes the lowest bit, so a mask with lanes 0 and 3 set gives 1 + 8 = 9.
inline uint32_t Bits(Mask m) {
  uint32_t bits = 0;
  for (int i = 0; i < kLanes; ++i)
    bits |= uint32_t(m.v[i]) << i;
  return bits;
}
inline bool Any(Mask m) {
  return Bits(m) != 0;
}

template <typename F>
Counters MapCounters(F f) {
  Counters r;
  for (int i = 0; i < kLanes; ++i)
    r.v[i] = f(i);
  return r;
}
inline Counters SetCounters(int32_t x) {
  return MapCounters([&](int) { return x; });
}
inline Counters LoadCounters(const int32_t* p) {
  return MapCounters([&](int i) { return p[i]; });
}
inline void StoreCounters(int32_t* p, Counters x) {
  std::memcpy(p, x.v, sizeof x.v);
}
// Gives consecutive values, one per lane: 16 yields 16 to 23.
inline Counters CountFrom(int32_t first) {
  return MapCounters([&](int i) { return first + i; });
}
inline Mask Greater(Counters a, Counters b) {
  return MapMask([&](int i) { return a.v[i] > b.v[i]; });
}
inline Mask Equal(Counters a, Counters b) {
  return MapMask([&](int i) { return a.v[i] == b.v[i]; });
}
inline Counters Select(Mask m, Counters whenClear, Counters whenSet) {
  return MapCounters([&](int i) { return m.v[i] ? whenSet.v[i] : whenClear.v[i]; });
}
inline Counters KeepWhere(Mask m, Counters x) {
  return MapCounters([&](int i) { return m.v[i] ? x.v[i] : 0; });
}
inline Counters SaturatingIncrement(Counters count, Mask m) {
  return MapCounters([&](int i) {
    // A counter already at INT32_MAX stays there, since adding one would overflow a signed
    // integer, which is undefined.
    const bool room = m.v[i] && count.v[i] != std::numeric_limits<int32_t>::max();
    return room ? count.v[i] + 1 : count.v[i];
  });
}
// Destination elements whose lane is clear are not written at all, so they keep their old
// contents.
inline void MoveFloatsWhere(Mask m, const float* from, float* to) {
  for (int i = 0; i < kLanes; ++i) {
    if (m.v[i]) std::memcpy(to + i, from + i, sizeof(float));
  }
}

inline Floats SetFloats(float x) {
  Floats r;
  for (float& lane : r.v)
    lane = x;
  return r;
}
inline Floats ZeroFloats() {
  return SetFloats(0.0f);
}
inline Floats LoadFloatLanes(const float* p) {
  Floats r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void StoreFloatLanes(float* p, Floats x) {
  std::memcpy(p, x.v, sizeof x.v);
}
// Reads just n floats, so a tail can be loaded without running past its array; the remaining lanes
// are zero. n must lie between 0 and 16.
inline Floats LoadFirstFloats(const float* p, int n) {
  Floats r = ZeroFloats();
  std::memcpy(r.v, p, sizeof(float) * size_t(n));
  return r;
}
// Writes n floats and leaves the memory after them alone, the counterpart of LoadFirstFloats with
// the same limits on n.
inline void StoreFirstFloats(float* p, int n, Floats x) {
  std::memcpy(p, x.v, sizeof(float) * size_t(n));
}
inline Floats operator+(Floats a, Floats b) {
  Floats r;
  for (int i = 0; i < kFloatLanes; ++i)
    r.v[i] = a.v[i] + b.v[i];
  return r;
}
inline Floats operator/(Floats a, Floats b) {
  Floats r;
  for (int i = 0; i < kFloatLanes; ++i)
    r.v[i] = a.v[i] / b.v[i];
  return r;
}

inline Words LoadWords(const int16_t* p) {
  Words r;
  std::memcpy(r.v, p, sizeof r.v);
  return r;
}
inline void StoreWords(int16_t* p, Words x) {
  std::memcpy(p, x.v, sizeof x.v);
}
inline Words ZeroWords() {
  return Words{};
}
// Adds as unsigned values and keeps the low 16 bits, so 32767 + 1 wraps to -32768 and does not
// saturate.
inline Words AddWrapped(Words a, Words b) {
  Words r;
  for (int i = 0; i < kWordLanes; ++i)
    r.v[i] = static_cast<int16_t>(static_cast<uint16_t>(a.v[i]) + static_cast<uint16_t>(b.v[i]));
  return r;
}
// The truncating conversion's "integer indefinite" for NaN and out-of-range values.
inline int32_t TruncateLikeCvtt(double x) {
  // The condition is written as a negated range test so that NaN, which fails both comparisons,
  // also takes this branch. The lower bound is one below INT32_MIN because a value such as
  // -2147483648.5 still truncates into range.
  if (!(x > -2147483649.0 && x < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}
inline Words TruncatedWords(const double* samples, Doubles scale) {
  Words r;
  for (int i = 0; i < kWordLanes; ++i) {
    // Sixteen samples share eight scale lanes, which repeat: sample 8 uses lane 0 again.
    const int32_t value = TruncateLikeCvtt(samples[i] * scale.v[i % kLanes]);
    // Keeps the low 16 bits without saturating: 40000 becomes -25536, and the INT32_MIN of an
    // out-of-range product becomes 0.
    r.v[i] = static_cast<int16_t>(static_cast<uint16_t>(value));
  }
  return r;
}

}  // namespace
}  // namespace quelmora::lanes_emulated
