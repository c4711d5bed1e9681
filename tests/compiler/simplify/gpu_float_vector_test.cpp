// REDUCE4, DOT3R and the dot-product unit: the documented special cases and
// summation order, and agreement with exact arithmetic where the unit's
// truncation cannot matter.
#include <gtest/gtest.h>

#include <cfenv>

#include "float_test_support.h"
#include "simplify/gpu_float.h"

using namespace ftest;

namespace {

const uint32_t kInf = 0x7f800000, kNegInf = 0xff800000, kOne = 0x3f800000;

// Builds a single with an empty fraction, so k must stay within -126..127 to give a normal number:
// pow2(30) is 157 << 23 = 0x4e800000.
uint32_t pow2(int k) { return uint32_t(127 + k) << 23; }

TEST(GpuReduce4, ScalesByOnePowerOfTwoOrHandlesSpecials) {
  struct c { const char* what; uint32_t in[4]; uint32_t want[4]; };
  // In the flush case the maximum 2^100 becomes 2^34, a scale of 2^-66, so 2^-80 would land on the
  // subnormal 2^-146 and is expected as zero, with the sign kept in the negative lane. In the last
  // case 2^-149 becomes 2^9, a scale of 2^158 that exceeds the largest single power 2^127 and so
  // cannot be applied as one factor.
  const c cases[] = {
      {"1,2,3,4 scaled by 2^30", {kOne, 0x40000000, 0x40400000, 0x40800000},
       {pow2(30), pow2(31), 0x4f400000, pow2(32)}},
      {"infinite lanes give +-1, finite signed zeros", {kOne, kInf, 0xc0000000, kNegInf},
       {0, kOne, 0x80000000, 0xbf800000}},
      {"subnormal products flush, toward-zero rounding",
       {pow2(100), pow2(-80), 0x80000000 | pow2(-100), kOne}, {pow2(34), 0, 0x80000000, pow2(-66)}},
      {"NaN selection of (0,1) and (2,3)", {0x7fc00001, kOne, 0x7f800005, 0x7fc00000},
       {0x7fc00005, 0x7fc00005, 0x7fc00005, 0x7fc00005}},
      {"subnormal maximum takes two factors", {0x00000001, 0x00400000, 0, 0x80000002},
       {pow2(9), pow2(31), 0, 0x80000000 | pow2(10)}},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.what);
    uint32_t out[4];
    f32_reduce4(k.in, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], k.want[i]) << "lane " << i << std::hex << " got " << out[i];
  }
  uint16_t h[4] = {0x3c00, 0x4000, 0x4200, 0x4400}, ho[4];  // 1,2,3,4: M field 17 -> 2^2
  f16_reduce4(h, ho);
  // The lanes become 4 and 16, each input times 2^2.
  EXPECT_EQ(ho[0], 0x4400);
  EXPECT_EQ(ho[3], 0x4c00);
}

TEST(GpuDot3r, NormalisationStepSpecialsAndSquaredLength) {
  uint32_t out[4];
  const uint32_t zeros[3] = {0, 0x80000000, 0};
  f32_dot3r(zeros, out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 0x80000000u);
  // With no nonzero lane the fourth output is 1, not a squared length of 0, and the zero lanes
  // keep their signs.
  EXPECT_EQ(out[3], kOne);
  const uint32_t infs[3] = {kInf, kOne, kNegInf};
  f32_dot3r(infs, out);
  // Infinite lanes turn into signed ones and the finite lane into 0, so the fourth output is 1 + 1
  // = 2.
  EXPECT_EQ(out[0], kOne);
  EXPECT_EQ(out[1], 0u);
  EXPECT_EQ(out[2], 0xbf800000u);
  EXPECT_EQ(out[3], 0x40000000u);  // two infinite lanes
  const uint32_t v[3] = {0x40400000, 0x40800000, 0};  // (3,4,0): scaled by 2^30, squared length 25*2^60
  f32_dot3r(v, out);
  EXPECT_EQ(out[0], 0x4f400000u);
  EXPECT_EQ(out[1], pow2(32));
  // 0x41c80000 is 25, and adding 60 to the exponent field multiplies it by 2^60.
  EXPECT_EQ(out[3], 0x41c80000u + (60u << 23));
  const uint32_t nan[3] = {kOne, 0x7f800001, 0xffc00000};
  f32_dot3r(nan, out);
  // All four outputs carry the first NaN in lane order with its quiet bit set: 0x7f800001 becomes
  // 0x7fc00001.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], 0x7fc00001u);
  const uint16_t h[3] = {0x7c00, 0x7c00, 0xfc00};
  uint16_t ho[4];
  f16_dot3r(h, ho);
  EXPECT_EQ(ho[2], 0xbc00);
  EXPECT_EQ(ho[3], 0x4200);  // three infinite lanes
}

TEST(GpuDot4, SpecialResultsAndTruncatedAlignment) {
  struct c { const char* what; uint32_t a[4], b[4]; uint32_t want; };
  // In the truncation case the exact sum is 1 + 2^-24 + 2^-60, just above a midpoint, and correct
  // rounding would give 0x3f800001. Losing 2^-60 in the alignment leaves a tie, which goes to the
  // even neighbour 1. The expected value therefore pins the unit's own behaviour, not IEEE
  // rounding of the exact sum.
  const c cases[] = {
      {"inf * 0 without NaN", {kInf, 0, 0, 0}, {0, 0, 0, 0}, 0x7fc40000},
      {"mixed-sign infinities", {kInf, kOne, 0, 0}, {kOne, kNegInf, 0, 0}, 0x7fc80000},
      {"negative infinities", {kNegInf, kOne, 0, 0}, {kOne, kOne, 0, 0}, kNegInf},
      {"NaN order a0..a3 then b0..b3", {kOne, 0x7fc00002, 0, 0}, {0x7fc00003, kOne, 0, 0}, 0x7fc00003},
      {"NaN beats inf*0", {kInf, 0xffc00000, 0, 0}, {0, 0, 0, 0}, 0xffc00000},
      {"third product truncated away; tie to even",
       {kOne, pow2(-12), pow2(-30), 0}, {kOne, pow2(-12), pow2(-30), 0}, kOne},
      {"exact cancellation is +0", {kOne, 0xbf800000, 0, 0}, {kOne, kOne, 0, 0}, 0},
      {"-0 * 0 with other zero lanes is +0", {0x80000000, 0, 0, 0}, {0, 0, 0, 0}, 0},
      {"all four zero products negative", {0x80000000, 0x80000000, 0x80000000, 0x80000000}, {0, 0, 0, 0},
       0x80000000},
      {"overflow", {0x7f7fffff, 0x7f7fffff, 0, 0}, {0x7f7fffff, 0x7f7fffff, 0, 0}, kInf},
      {"subnormal result rounds", {0x00800000, 0, 0, 0}, {0x3f000000, 0, 0, 0}, 0x00400000},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(f32_dot4(k.a, k.b), k.want) << std::hex << f32_dot4(k.a, k.b);
  }
  const uint16_t ha[4] = {0x7c00, 0, 0, 0}, hb[4] = {0, 0, 0, 0};
  // Half has its own patterns for the two invalid cases: 0x7e20 for inf * 0 and, below, 0x7e40 for
  // infinities of unlike sign.
  EXPECT_EQ(f16_dot4(ha, hb), 0x7e20);
  const uint16_t hc[4] = {0x7c00, 0x3c00, 0, 0}, hd[4] = {0x3c00, 0xfc00, 0, 0};
  EXPECT_EQ(f16_dot4(hc, hd), 0x7e40);
  const uint16_t he[3] = {0x3c00, 0x4000, 0x4200}, hf[3] = {0x3c00, 0x3c00, 0x3c00};
  EXPECT_EQ(f16_dot3(he, hf), 0x4600);  // 1 + 2 + 3
}

// With every lane at one exponent nothing is truncated, so the unit gives
// the exactly rounded sum (nearest even).
TEST(GpuDot4, EqualExponentLanesRoundExactly) {
  pattern_gen g(77);
  for (int i = 0; i < 20000; ++i) {
    // Both lanes share ea and eb, which gives their products equal exponents. Fields 100..159 keep
    // those exponents between -54 and 64, far from overflow and subnormals in single.
    uint32_t ea = 100 + uint32_t(g.rng()() % 60), eb = 100 + uint32_t(g.rng()() % 60);
    uint32_t a[4], b[4];
    double exact = 0;
    for (int l = 0; l < 2; ++l) {
      a[l] = uint32_t(kSingle.make(g.rng()() & 1, ea, g.bits(23)));
      b[l] = uint32_t(kSingle.make(g.rng()() & 1, eb, g.bits(23)));
      exact += double(as_f32(a[l])) * double(as_f32(b[l]));  // exact: two 48-bit aligned products
    }
    a[2] = a[3] = b[2] = b[3] = 0;
    // The narrowing to float is the one rounding on the expected side; it uses the host's mode,
    // nearest even by default.
    uint32_t want = bits32(float(exact));
    if (exact == 0) want = 0;
    ASSERT_EQ(f32_dot4(a, b), want) << std::hex << a[0] << " " << a[1] << " " << b[0] << " " << b[1];
    uint16_t ha[4] = {0}, hb[4] = {0};
    float hexact = 0;
    for (int l = 0; l < 2; ++l) {
      // Fields 10..19 again match across lanes. Two aligned 22-bit products sum to at most 23
      // bits, which a single's 24-bit significand holds.
      ha[l] = uint16_t(kHalf.make(g.rng()() & 1, 10 + ea % 10, g.bits(10)));
      hb[l] = uint16_t(kHalf.make(g.rng()() & 1, 10 + eb % 10, g.bits(10)));
      hexact += as_f32(f16_to_f32(ha[l])) * as_f32(f16_to_f32(hb[l]));  // exact in single
    }
    uint16_t hwant = hexact == 0 ? 0 : f32_to_f16(bits32(hexact), 3);
    ASSERT_EQ(f16_dot4(ha, hb), hwant) << std::hex << ha[0] << " " << ha[1] << " " << hb[0] << " " << hb[1];
  }
}

// A single nonzero product loses nothing to the alignment, so the unit gives
// the product rounded to nearest even, subnormal results included.
TEST(GpuDot4, SingleProductRoundsLikeAMultiply) {
  pattern_gen g(78);
  for (int i = 0; i < 50000; ++i) {
    uint32_t x = uint32_t(g.any(kSingle)), y = uint32_t(g.any(kSingle));
    if (kSingle.is_nan(x) || kSingle.is_nan(y) || kSingle.mag(x) >= kSingle.inf() || kSingle.mag(y) >= kSingle.inf())
      continue;
    // Sign and fraction of y stay and its exponent field becomes 20..119, so many products fall
    // into the subnormal range.
    if (i & 1) y = (y & 0x807fffff) | ((20 + uint32_t(g.rng()() % 100)) << 23);  // push products low
    // Zeros are left out because the two operations differ there: -0 * 1 is -0 as a multiply, but
    // the +0 products of the other lanes turn the dot product into +0.
    if (kSingle.mag(x) == 0 || kSingle.mag(y) == 0) continue;
    uint32_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
    int lane = int(g.rng()() % 4);
    a[lane] = x;
    b[lane] = y;
    ASSERT_EQ(f32_dot4(a, b), f32_mul(x, y, 3, 0)) << std::hex << x << " * " << y;
    uint16_t hx = uint16_t(g.any(kHalf)), hy = uint16_t(g.any(kHalf));
    // This comes after the single check, so an unsuitable half pair costs just the half
    // comparison.
    if (kHalf.is_nan(hx) || kHalf.is_nan(hy) || kHalf.mag(hx) >= kHalf.inf() || kHalf.mag(hy) >= kHalf.inf() ||
        kHalf.mag(hx) == 0 || kHalf.mag(hy) == 0)
      continue;
    uint16_t ha[4] = {0, 0, 0, 0}, hb[4] = {0, 0, 0, 0};
    ha[lane] = hx;
    hb[lane] = hy;
    ASSERT_EQ(f16_dot4(ha, hb), f16_mul(hx, hy, 3, 0)) << std::hex << hx << " * " << hy;
  }
}

}  // namespace
