// SPDX-License-Identifier: GPL-3.0-or-later
// The AVX-512 lanes on emulated intrinsics against the lanes' meanings, operation by operation
// on edge values; the emulation against the instructions where the processor has AVX-512;
// and the emulated intrinsics' own rules where they are easy to get wrong.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/x86/avx512_emulation.h"
#include "tests/x86/lane_battery.h"

namespace quelmora {
namespace {

void ExpectSameLog(const LaneLog& expected, const LaneLog& actual) {
  const std::vector<LaneRecord>& want = expected.Records();
  const std::vector<LaneRecord>& got = actual.Records();
  ASSERT_EQ(want.size(), got.size());
  int mismatches = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(want[i].operation, got[i].operation);
    if (want[i].bits != got[i].bits && ++mismatches <= 10) {
      ADD_FAILURE() << want[i].operation << ", lane " << want[i].lane << ": 0x" << std::hex
                    << want[i].bits << " vs 0x" << got[i].bits;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(Avx512EmulatedTest, LanesOnEmulatedIntrinsicsGiveTheLanesMeanings) {
  const LaneLog meanings = LaneBatteryOnEmulatedLanes();
  ASSERT_GT(meanings.Records().size(), 10000u);
  ExpectSameLog(meanings, LaneBatteryOnEmulatedIntrinsics());
}

TEST(Avx512EmulatedTest, TheInstructionsGiveTheSameBitsAsTheEmulation) {
  const LaneLog hardware = LaneBatteryOnAvx512();
  if (hardware.Records().empty()) GTEST_SKIP() << "this processor has no AVX-512F";
  ExpectSameLog(LaneBatteryOnEmulatedIntrinsics(), hardware);
}

template <typename V, typename T>
std::vector<T> LanesOf(const V& v) {
  std::vector<T> lanes(sizeof v.bytes / sizeof(T));
  for (size_t i = 0; i < lanes.size(); ++i)
    lanes[i] = v.template Lane<T>(int(i));
  return lanes;
}

__m512d Doubles(std::vector<double> lanes) {
  return _mm512_loadu_pd(lanes.data());
}

std::vector<uint64_t> BitsOf(const __m512d& v) {
  return LanesOf<__m512d, uint64_t>(v);
}
std::vector<double> DoubleLanes(const __m512d& v) {
  return LanesOf<__m512d, double>(v);
}
std::vector<int64_t> Int64Lanes(const __m512i& v) {
  return LanesOf<__m512i, int64_t>(v);
}
std::vector<int32_t> Int32Lanes(const __m256i& v) {
  return LanesOf<__m256i, int32_t>(v);
}
std::vector<float> FloatLanes(const __m256& v) {
  return LanesOf<__m256, float>(v);
}

// The Intrinsics Guide's rules, each on a case where a plausible mistake gives other bits.
TEST(Avx512EmulatedTest, TheEmulatedIntrinsicsFollowTheInstructionsRules) {
  const double nan = std::bit_cast<double>(0x7FF8000000000123ull);
  // set takes the highest lane first, setr lane 0 first.
  EXPECT_EQ(Int64Lanes(_mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0)),
            (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Int64Lanes(_mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0)),
            (std::vector<int64_t>{7, 6, 5, 4, 3, 2, 1, 0}));
  // permutex2var: index bit 3 picks b, bits 2:0 the lane, higher bits are ignored.
  const __m512d a = Doubles({0, 1, 2, 3, 4, 5, 6, 7});
  const __m512d b = Doubles({10, 11, 12, 13, 14, 15, 16, 17});
  EXPECT_EQ(
      DoubleLanes(_mm512_permutex2var_pd(a, _mm512_setr_epi64(0, 8, 7, 15, 16, 25, 3, 12), b)),
      (std::vector<double>{0, 10, 7, 17, 0, 11, 3, 14}));
  EXPECT_EQ(
      DoubleLanes(_mm512_maskz_permutexvar_pd(0xF5, _mm512_setr_epi64(7, 6, 5, 4, 11, 2, 1, 0), a)),
      (std::vector<double>{7, 0, 5, 0, 3, 2, 1, 0}));
  // blend takes b where the mask is set; maskz gives +0 where it is clear.
  EXPECT_EQ(DoubleLanes(_mm512_mask_blend_pd(0x81, a, b)),
            (std::vector<double>{10, 1, 2, 3, 4, 5, 6, 17}));
  EXPECT_EQ(BitsOf(_mm512_maskz_mov_pd(0x02, Doubles({-1, -2, -3, -4, -5, -6, -7, -8}))),
            (std::vector<uint64_t>{0, std::bit_cast<uint64_t>(-2.0), 0, 0, 0, 0, 0, 0}));
  // max: the second operand when either is NaN or both are zeros.
  EXPECT_EQ(BitsOf(_mm512_maskz_max_pd(0xFF, Doubles({nan, 1, 0.0, -0.0, 2, -1, 3, 0}),
                                       Doubles({1, nan, -0.0, 0.0, 1, -2, 3, -0.0}))),
            BitsOf(Doubles({1, nan, -0.0, 0.0, 2, -1, 3, -0.0})));
  // Ordered predicates fail on NaN, unordered ones hold.
  const __m512d x = Doubles({nan, 1, 2, 1, nan, 0.0, -0.0, 1});
  const __m512d y = Doubles({1, nan, 1, 2, nan, -0.0, 0.0, 1});
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_LT_OQ), 0b00001000);
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_GT_OQ), 0b00000100);
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_GE_OQ), 0b11100100);
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_NGE_UQ), 0b00011011);
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_EQ_OQ), 0b11100000);
  EXPECT_EQ(_mm512_cmp_pd_mask(x, y, _CMP_NEQ_UQ), 0b00011111);
  // Truncation toward zero; NaN and out of range give 0x80000000.
  EXPECT_EQ(Int32Lanes(_mm512_maskz_cvttpd_epi32(
                0xFF, Doubles({-1.9, 2147483647.9, 2147483648.0, -2147483648.9, -2147483649.0, nan,
                               std::numeric_limits<double>::infinity(), 65535.5}))),
            (std::vector<int32_t>{-1, 2147483647, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN,
                                  INT32_MIN, 65535}));
  // To float rounds to nearest, ties to even.
  EXPECT_EQ(FloatLanes(_mm512_maskz_cvtpd_ps(
                0xFF, Doubles({1.0 + 0x1p-24, 1.0 + 0x1p-23 + 0x1p-24, 1.0 + 0x1p-24 + 0x1p-52,
                               -(1.0 + 0x1p-24), 1e39, 1e-46, 3.0, 0.1}))),
            (std::vector<float>{1.0f, 1.0f + 0x1p-22f, 1.0f + 0x1p-23f, -1.0f,
                                std::numeric_limits<float>::infinity(), 0.0f, 3.0f, 0.1f}));
  // The narrowing move keeps the low 16 bits.
  __m512i words = _mm512_set1_epi32(0x00012345);
  words.SetLane<int32_t>(1, -40000);
  words.SetLane<int32_t>(2, 70000);
  const std::vector<int16_t> narrow =
      LanesOf<__m256i, int16_t>(_mm512_maskz_cvtepi32_epi16(0xFFFF, words));
  EXPECT_EQ(narrow[0], 0x2345);
  EXPECT_EQ(narrow[1], int16_t(25536));
  EXPECT_EQ(narrow[2], int16_t(4464));
  // inserti64x4 replaces the half its immediate names; its mask is in 64-bit lanes.
  const __m512i low = _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i high;
  for (int i = 0; i < 4; ++i)
    high.SetLane<int64_t>(i, 10 + i);
  EXPECT_EQ(Int64Lanes(_mm512_maskz_inserti64x4(0x7F, low, high, 1)),
            (std::vector<int64_t>{0, 1, 2, 3, 10, 11, 12, 0}));
  EXPECT_EQ(Int64Lanes(_mm512_maskz_inserti64x4(0xFF, low, high, 0)),
            (std::vector<int64_t>{10, 11, 12, 13, 4, 5, 6, 7}));
  // Masked loads and stores touch only the lanes set: here the buffer ends after lane 2.
  std::vector<float> three = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(_mm512_maskz_loadu_ps(0x0005, three.data()).Lane<float>(2), 3.0f);
  _mm512_mask_storeu_ps(three.data(), 0x0002, _mm512_set1_ps(9.0f));
  EXPECT_EQ(three, (std::vector<float>{1.0f, 9.0f, 3.0f}));
  // Counting compares are signed; the masked add leaves clear lanes as src.
  const __m512i big = _mm512_set1_epi32(std::numeric_limits<int32_t>::max());
  EXPECT_EQ(_mm512_mask_cmpgt_epi32_mask(0xFFFF, big, _mm512_set1_epi32(-1)), 0xFFFF);
  EXPECT_EQ(_mm512_mask_cmpgt_epi32_mask(0x00FF, _mm512_set1_epi32(-1), big), 0);
  const __m512i sums = _mm512_mask_add_epi32(big, 0x0001, big, _mm512_set1_epi32(1));
  EXPECT_EQ(sums.Lane<int32_t>(0), INT32_MIN);
  EXPECT_EQ(sums.Lane<int32_t>(1), INT32_MAX);
}

}  // namespace
}  // namespace quelmora
