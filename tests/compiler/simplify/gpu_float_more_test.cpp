// Scaling, scaled arithmetic, round-to-odd, classification, exponent
// extraction and cube-map steps: the documented values, and agreement with
// MPFR for the operations that round.
#include <gtest/gtest.h>

#include <cmath>

#include "float_test_support.h"
#include "mpfr_oracle.h"
#include "simplify/gpu_float.h"

using namespace ftest;

namespace {

// One expectation of a table. Both values are 64 bits wide so that half, single, double and
// integer results share one table. Signed results that may be negative are cast through uint32_t
// first, since sign extension would make them differ from the expected 32-bit pattern.
struct row {
  const char* what;
  uint64_t got, want;
};

// Uses EXPECT rather than ASSERT, so one wrong row does not hide those after it; the trace adds
// the row's label to the failure.
void check_rows(const std::vector<row>& rows) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.got, r.want) << std::hex << "got 0x" << r.got;
  }
}

TEST(GpuFloatMore, DocumentedValues) {
  uint32_t face_mag = 0;
  // The vector is (-2, 1, 1), so x is the major axis. The call comes before the table because the
  // rows read both the returned word and the magnitude stored through the pointer.
  uint32_t face = cube_face_select(0xc0000000, 0x3f800000, 0x3f800000, &face_mag);
  // Rounding code 3 is nearest-even and 4 is ties away: 2^-150 lies halfway between 0 and the
  // smallest subnormal, so the first gives 0 and the second 1. The odd forms truncate and then set
  // the last bit if anything was lost: 1 + 2^-24 truncates to 0x3f800000 and becomes 0x3f800001,
  // while an exact sum is left as it is.
  check_rows({
      {"ldexp 1,-149", f32_ldexp(0x3f800000, -149, 3), 0x00000001},
      {"ldexp 1,-150 tie to even", f32_ldexp(0x3f800000, -150, 3), 0},
      {"ldexp 1,-150 ties away", f32_ldexp(0x3f800000, -150, 4), 1},
      {"ldexp 1,128 toward -inf", f32_ldexp(0x3f800000, 128, 1), 0x7f7fffff},
      {"ldexp huge n", f32_ldexp(0x3f800000, 0x7fffffff, 3), 0x7f800000},
      {"ldexp subnormal up", f32_ldexp(0x00000001, 149, 3), 0x3f800000},
      {"ldexp NaN quiets", f32_ldexp(0x7f800001, 3, 3), 0x7fc00001},
      {"half ldexp", f16_ldexp(0x3c00, -24, 3), 0x0001},
      {"double ldexp", f64_ldexp(0x3ff0000000000000, -1074, 3), 1},
      {"lowsat -inf", f32_ldexp_lowsat(0xff800000, -16385, 3), 0xbf800000},
      {"lowsat finite", f32_ldexp_lowsat(0x7f7fffff, -16385, 3), 0},
      {"sat -0", f32_ldexp_sat(0x80000000, 16384, 3), 0xbf800000},
      {"sat tiny", f32_ldexp_sat(0x00000001, 16384, 3), 0x7f800000},
      {"add_odd inexact", f32_add_odd(0x3f800000, 0x33800000), 0x3f800001},
      {"add_odd cancel", f32_add_odd(0x3f800000, 0xbf800000), 0},
      {"add_odd exact", f32_add_odd(0x3f800000, 0x3f800000), 0x40000000},
      {"add_odd negative inexact", f32_add_odd(0xbf800000, 0xb3800000), 0xbf800001},
      {"u32_to_f32_odd", u32_to_f32_odd(0xffffffff), 0x4f7fffff},
      {"i32_to_f32_odd 0", i32_to_f32_odd(0), 0},
      {"f64_to_f32_odd", f64_to_f32_odd(0x3ff0000010000000), 0x3f800001},
      {"clamp_0_inf -0", f32_clamp_0_inf(0x80000000), 0},
      {"clamp_0_inf +inf", f32_clamp_0_inf(0x7f800000), 0x7f800000},
      {"clamp_0_inf NaN", f32_clamp_0_inf(0x7fc00000), 0},
      {"clamp_m1_1 NaN", f32_clamp_m1_1(0x7fc00000), 0xbf800000},
      {"clamp_m1_1 -2", f32_clamp_m1_1(0xc0000000), 0xbf800000},
      {"clamp_m1_1 0.5", f32_clamp_m1_1(0x3f000000), 0x3f000000},
      {"inf_to_max -inf", f32_inf_to_max(0xff800000), 0xff7fffff},
      {"nan_to_zero", f64_nan_to_zero(0xfff8000000000000), 0},
      {"round_bits carries", f32_round_bits(0x3fffffff, 4), 0x40000000},
      {"i32_add_sat", i32_add_sat(0x7fffffff, 1), 0x7fffffff},
      {"i32_add_sat negative", i32_add_sat(0x80000000, 0xffffffff), 0x80000000},
      {"has_fraction 0.5", uint64_t(f32_has_fraction(0x3f000000)), 1},
      {"has_fraction 3", uint64_t(f32_has_fraction(0x40400000)), 0},
      {"has_fraction inf", uint64_t(f32_has_fraction(0x7f800000)), 0},
      {"has_fraction subnormal", uint64_t(f64_has_fraction(1)), 1},
      {"mant_even 1", f32_frexp_mant_even(0x3f800000), 0x3e800000},
      {"exp_half 1", uint64_t(f32_frexp_exp_half(0x3f800000)), 1},
      {"mant_even 2", f32_frexp_mant_even(0x40000000), 0x3f000000},
      {"exp_half 2", uint64_t(f32_frexp_exp_half(0x40000000)), 1},
      {"frexp_mant 12", f32_frexp_mant(0x41400000), 0x3f400000},
      {"frexp_exp 12", uint64_t(f32_frexp_exp(0x41400000)), 4},
      {"frexp_exp_neg subnormal", uint64_t(uint32_t(f32_frexp_exp_neg(1))), 148},
      {"frexp_mant subnormal", f32_frexp_mant(0x80000001), 0xbf000000},
      {"log_mant 1.5", f32_log_mant(0x3fc00000), 0x3f400000},
      {"log_exp 1.5", uint64_t(f32_log_exp(0x3fc00000)), 1},
      {"log_mant 1.25", f32_log_mant(0x3fa00000), 0x3fa00000},
      {"log_mant -inf", f32_log_mant(0xff800000), 0xbf800000},
      {"half frexp_mant", f16_frexp_mant(0x4a00), 0x3a00},
      {"half frexp_exp", uint64_t(f16_frexp_exp(0x4a00)), 4},
      {"double frexp_exp 1", uint64_t(f64_frexp_exp(0x3ff0000000000000)), 1},
      {"zero_wins 0*inf+1", f32_fma_zero_wins(0, 0x7f800000, 0x3f800000, 3, 0), 0x3f800000},
      {"fma 0*inf+1 is NaN", uint64_t(f32_is_nan(f32_fma(0, 0x7f800000, 0x3f800000, 3, 0, 0))), 1},
      {"zero_wins -0*5 + -0", f32_fma_zero_wins(0x80000000, 0x40a00000, 0x80000000, 3, 0), 0x80000000},
      {"zero_inf keeps a", f32_mul_zero_inf(0x80000000, 0x7f800000, 3, 0), 0x80000000},
      {"zero_inf keeps a (inf first)", f64_mul_zero_inf(0xfff0000000000000, 0, 3, 0), 0xfff0000000000000},
      {"ignore_special", f32_add_scaled_ignore_special(0x3f800000, 0x7fc00000, 2, 3, 0), 0x40800000},
      {"cube face -x", face >> 29, 1},
      {"cube exponent code", face & 0xffff, 0xfffd},
      {"cube major magnitude", face_mag, 0x40000000},
      {"cube s on -x", cube_face_s(0x3f800000, 0x40000000, 1u << 29), 0x3f800000},
      {"cube s on -z", cube_face_s(0x3f800000, 0x40000000, 5u << 29), 0xc0000000},
      {"cube t on -y", cube_face_t(0x3f800000, 0x40000000, 3u << 29), 0xc0000000},
      {"cube t on +x", cube_face_t(0x3f800000, 0x40000000, 0), 0xbf800000},
  });
  // With all components zero the z axis wins, and the sign bit of its negative zero still selects
  // the negative face, number 5.
  uint32_t zero_mag = 0;
  EXPECT_EQ(cube_face_select(0, 0, 0x80000000, &zero_mag), (5u << 29) | 0xffff);
}

// Rounds m * 2^n of an exact MPFR value into format f. The double sums and
// fused multiply-adds scale the rounded result, so an unscaled result that
// overflows to infinity stands.
uint64_t oracle_scaled(const fmt_info& f, mpfr_ptr exact, long n, unsigned mode, bool sum = false) {
  if (sum && f.width == 64) {
    uint64_t unscaled = mpfr_round_to(f, exact, mode);
    // Two doubles that add up to 2^1024 with n = -10 stay infinite here, although the exact sum
    // scaled first would be a finite 2^1014. Directions that round such a sum down to the largest
    // finite value go on to the scaling below.
    if (f.mag(unscaled) == f.inf()) return unscaled;
  }
  // Multiplying by a power of two changes only the exponent, so the single rounding is the one on
  // the next line. The caller's value is overwritten, and each check must therefore refill it
  // before using it again.
  mpfr_mul_2si(exact, exact, n, MPFR_RNDN);
  return mpfr_round_to(f, exact, mode);
}

class MoreModes : public testing::TestWithParam<unsigned> {};

TEST_P(MoreModes, ScalingAndScaledArithmeticRoundOnce) {
  unsigned mode = GetParam();
  pattern_gen g(70 + mode);
  // The variables are reused in every round. The steps on ex must be exact for the comparison to
  // hold: if its precision were too small, the final conversion would be a second rounding.
  mpfr_value x, y, z, ex;
  for (int i = 0; i < 10000; ++i) {
    for (int w = 0; w < 3; ++w) {
      const fmt_info& f = w == 0 ? kHalf : w == 1 ? kSingle : kDouble;
      uint64_t a = g.any(f), b = (i & 1) ? g.near(f, a) : g.any(f), c = g.any(f);
      // NaNs have no exact value to scale, so they are left to the table of documented values.
      if (f.is_nan(a) || f.is_nan(b) || f.is_nan(c)) continue;
      // Each span exceeds or equals the distance from the format's smallest subnormal to its
      // overflow threshold: 2^-24 to 2^16 for half is 40 steps, single needs 277 and double 2098.
      // A shift can thus carry a value from one end to the other. For half, n runs from -40 to 39.
      int span = w == 0 ? 40 : w == 1 ? 300 : 2200;
      int32_t n = int32_t(g.rng()() % (2 * span)) - span;
      mpfr_from_pattern(x.get(), f, a);
      mpfr_from_pattern(y.get(), f, b);
      mpfr_from_pattern(z.get(), f, c);
      SCOPED_TRACE(testing::Message() << std::hex << a << " " << b << " " << c << std::dec << " n " << n);
      // ldexp
      if (f.mag(a) != f.inf() && f.mag(a) != 0) {
        mpfr_set(ex.get(), x.get(), MPFR_RNDN);
        uint64_t want = oracle_scaled(f, ex.get(), n, mode);
        uint64_t got = w == 0 ? f16_ldexp(uint16_t(a), n, mode)
                       : w == 1 ? f32_ldexp(uint32_t(a), n, mode) : f64_ldexp(a, n, mode);
        ASSERT_EQ(got, want) << "ldexp";
      }
      // Infinite operands stop here, after the ldexp check, because the exact sums and products
      // below need finite inputs.
      bool finite = f.mag(a) < f.inf() && f.mag(b) < f.inf() && f.mag(c) < f.inf();
      if (!finite) continue;
      // Scaled product (nonzero factors: zero products keep their own sign).
      if (f.mag(a) && f.mag(b)) {
        mpfr_mul(ex.get(), x.get(), y.get(), MPFR_RNDN);
        uint64_t want = oracle_scaled(f, ex.get(), n, mode);
        uint64_t got = w == 0 ? f16_mul_scaled(uint16_t(a), uint16_t(b), n, mode, 0)
                       : w == 1 ? f32_mul_scaled(uint32_t(a), uint32_t(b), n, mode, 0)
                                : f64_mul_scaled(a, b, n, mode, 0);
        // The sign of a product that underflows to zero comes from the operands: a negative times
        // a positive gives -0. It is taken from the patterns so that the check does not depend on
        // how the oracle signs a zero.
        if (mpfr_zero_p(ex.get()) || f.mag(want) == 0) want = (a ^ b) & f.sign_bit();
        ASSERT_EQ(got, want) << "mul_scaled";
      }
      // Scaled sum with a nonzero exact sum.
      mpfr_add(ex.get(), x.get(), y.get(), MPFR_RNDN);
      // Exact cancellation is left out because the sign of its zero depends on the rounding
      // direction and the operands' signs, not on the exact value.
      if (!mpfr_zero_p(ex.get())) {
        bool neg = mpfr_signbit(ex.get());
        uint64_t want = oracle_scaled(f, ex.get(), n, mode, true);
        // A nonzero sum can still round to zero after scaling. The zero then keeps the sign of the
        // exact sum, so a tiny negative sum becomes -0.
        if (f.mag(want) == 0) want = neg ? f.sign_bit() : 0;
        uint64_t got = w == 0 ? f16_add_scaled(uint16_t(a), uint16_t(b), n, mode, 0)
                       : w == 1 ? f32_add_scaled(uint32_t(a), uint32_t(b), n, mode, 0)
                                : f64_add_scaled(a, b, n, mode, 0);
        ASSERT_EQ(got, want) << "add_scaled";
      }
      // Scaled fused multiply-add with a nonzero exact result.
      mpfr_fma(ex.get(), x.get(), y.get(), z.get(), MPFR_RNDN);
      // Products with a zero factor are skipped as well, and the addend c takes part in the
      // scaling like the product does.
      if (!mpfr_zero_p(ex.get()) && f.mag(a) && f.mag(b)) {
        bool neg = mpfr_signbit(ex.get());
        uint64_t want = oracle_scaled(f, ex.get(), n, mode, true);
        if (f.mag(want) == 0) want = neg ? f.sign_bit() : 0;
        uint64_t got = w == 0 ? f16_fma_scaled(uint16_t(a), uint16_t(b), uint16_t(c), n, mode, 0)
                       : w == 1 ? f32_fma_scaled(uint32_t(a), uint32_t(b), uint32_t(c), n, mode, 0)
                                : f64_fma_scaled(a, b, c, n, mode, 0);
        ASSERT_EQ(got, want) << "fma_scaled";
      }
    }
  }
}

// Unlike the tests against the host, these include code 4, ties away from zero, since the expected
// values come from MPFR and need no hardware rounding mode.
INSTANTIATE_TEST_SUITE_P(Modes, MoreModes, testing::Values(0u, 1u, 2u, 3u, 4u));

// Code 5 asks the oracle for round-to-odd: truncate, then set the last bit if the value was
// inexact. The set bit records that something was lost, so a later rounding to a sufficiently
// narrower format gives the same answer as rounding the exact value once.
TEST(GpuFloatMore, OddFormsRoundToOdd) {
  pattern_gen g(80);
  mpfr_value x, y, z, ex;
  for (int i = 0; i < 20000; ++i) {
    uint64_t a = g.any(kDouble), b = (i & 1) ? g.near(kDouble, a) : g.any(kDouble), c = g.any(kDouble);
    if (kDouble.is_nan(a) || kDouble.is_nan(b) || kDouble.is_nan(c)) continue;
    if (kDouble.mag(a) >= kDouble.inf() || kDouble.mag(b) >= kDouble.inf() || kDouble.mag(c) >= kDouble.inf()) continue;
    mpfr_from_pattern(x.get(), kDouble, a);
    mpfr_from_pattern(y.get(), kDouble, b);
    mpfr_from_pattern(z.get(), kDouble, c);
    mpfr_add(ex.get(), x.get(), y.get(), MPFR_RNDN);
    // MPFR keeps its significand in [0.5, 1), so an exponent of at most 1024 means a magnitude
    // below 2^1024. Sums that reach or pass that power are not compared.
    if (!mpfr_zero_p(ex.get()) && mpfr_cmpabs_ui(ex.get(), 0) > 0 && mpfr_get_exp(ex.get()) <= 1024)
      ASSERT_EQ(f64_add_odd(a, b), mpfr_round_to(kDouble, ex.get(), 5)) << std::hex << a << " + " << b;
    mpfr_fma(ex.get(), x.get(), y.get(), z.get(), MPFR_RNDN);
    if (!mpfr_zero_p(ex.get()) && mpfr_get_exp(ex.get()) <= 1024)
      ASSERT_EQ(f64_fma_odd(a, b, c), mpfr_round_to(kDouble, ex.get(), 5)) << std::hex << a << " " << b << " " << c;
    mpfr_from_pattern(x.get(), kDouble, a);
    // The same reasoning with 128 limits the narrowing check to magnitudes below 2^128, the end of
    // the single range.
    if (mpfr_get_exp(x.get()) <= 128 && !mpfr_zero_p(x.get()))
      ASSERT_EQ(f64_to_f32_odd(a), mpfr_round_to(kSingle, x.get(), 5)) << std::hex << a;
    // The random shift varies the bit length. Integers of up to 53 bits convert exactly, while
    // longer ones exercise the rule that sets the last bit.
    uint64_t v = g.rng()() >> (g.rng()() % 64);
    mpfr_set_uj(ex.get(), v, MPFR_RNDN);
    if (v) ASSERT_EQ(u64_to_f64_odd(v), mpfr_round_to(kDouble, ex.get(), 5)) << std::hex << v;
  }
}

// Splits a number into mantissa and exponent and multiplies them back with ldexp. Since the
// product is the original number, no rounding can occur and the comparison is bit for bit,
// subnormals included. Zeros, infinities and NaNs have no such split and are skipped.
TEST(GpuFloatMore, FrexpPartsRebuildTheValue) {
  pattern_gen g(90);
  for (int i = 0; i < 20000; ++i) {
    uint32_t x = uint32_t(g.any(kSingle));
    if (kSingle.mag(x) == 0 || kSingle.mag(x) >= kSingle.inf()) continue;
    ASSERT_EQ(f32_ldexp(f32_frexp_mant(x), f32_frexp_exp(x), 3), x) << std::hex << x;
    // The even form takes out a power of four, so a square root can halve the exponent exactly: 1
    // is 0.25 * 2^2 and 2 is 0.5 * 2^2, each with a half exponent of 1.
    ASSERT_EQ(f32_ldexp(f32_frexp_mant_even(x), 2 * f32_frexp_exp_half(x), 3), x) << std::hex << x;
    ASSERT_EQ(f32_ldexp(f32_log_mant(x), f32_log_exp(x), 3), x) << std::hex << x;
    uint32_t m = f32_log_mant(x) & 0x7fffffff;
    // The logarithm's mantissa lies in [0.75, 1.5), so 1.5 itself becomes 0.75 * 2^1 while 1.25
    // stays as it is. With the sign masked off, the patterns order like the values and can be
    // compared as integers.
    ASSERT_TRUE(m >= 0x3f400000 && m < 0x3fc00000) << std::hex << x;
    uint64_t d = g.any(kDouble);
    if (kDouble.mag(d) == 0 || kDouble.mag(d) >= kDouble.inf()) continue;
    ASSERT_EQ(f64_ldexp(f64_frexp_mant(d), f64_frexp_exp(d), 3), d) << std::hex << d;
    // The double helper returns the half exponent already negated, hence the factor -2 where the
    // single check has 2.
    ASSERT_EQ(f64_ldexp(f64_frexp_mant_even(d), -2 * f64_frexp_exp_half_neg(d), 3), d) << std::hex << d;
  }
}

}  // namespace

namespace {

// Expected values for cube-root, NaN payload, arctangent and exp2 steps. The arctangent buckets
// come two to an octave: a ratio of 1 falls in 10, 1.5 in 11 and 2 in 12. Large ratios clamp to
// 16, and 17 marks a ratio that is too small, zero or NaN.
TEST(GpuFloatSeeds, DocumentedValuesOfTheSeedSteps) {
  check_rows({
      {"cbrt_exp 1", uint64_t(uint32_t(f32_cbrt_exp(0x3f800000))), uint32_t(-1)},
      {"cbrt_exp 8", uint64_t(uint32_t(f32_cbrt_exp(0x41000000))), uint32_t(-2)},
      {"cbrt_exp 2^30", uint64_t(uint32_t(f32_cbrt_exp(0x4e800000))), uint32_t(-11)},
      {"cbrt_exp -8 ignores the sign", uint64_t(uint32_t(f32_cbrt_exp(0xc1000000))), uint32_t(-2)},
      {"cbrt_exp inf", uint64_t(uint32_t(f32_cbrt_exp(0x7f800000))), 0},
      {"cbrt_scale zero", f32_cbrt_scale(0), 0x3f800000},
      {"cbrt_scale exponent 129 (rem 0)", f32_cbrt_scale(0x40800000), 0x3fa14518},
      {"cbrt_scale exponent 127, top bit clear", f32_cbrt_scale(0x3f800000), 0x3f7fff6c},
      {"cbrt_scale exponent 127, top bit set", f32_cbrt_scale(0x3fc00000), 0x3f7ffffc},
      {"cbrt_scale exponent 128", f32_cbrt_scale(0x40000000), 0x3f4b2ff5},
      {"snan payload add", f32_snan_payload_add(3, 0xff800001), 0x80000004},
      {"snan payload add negative low half", f32_snan_payload_add(1, 0x7f80ffff), 0x00000000},
      {"quiet NaN untouched", f32_snan_payload_add(3, 0x7fc00001), 0x7fc00001},
      {"number untouched", f32_snan_payload_add(3, 0x3f800000), 0x3f800000},
      {"bucket NaN", f32_atan_ratio_bucket(0x7fc00000, 0x3f800000), 17},
      {"bucket a zero", f32_atan_ratio_bucket(0, 0x3f800000), 17},
      {"bucket b zero", f32_atan_ratio_bucket(0x3f800000, 0), 16},
      {"bucket both infinite", f32_atan_ratio_bucket(0x7f800000, 0xff800000), 10},
      {"bucket b infinite", f32_atan_ratio_bucket(0x3f800000, 0x7f800000), 17},
      {"bucket 1/1", f32_atan_ratio_bucket(0x3f800000, 0x3f800000), 10},
      {"bucket 2/1", f32_atan_ratio_bucket(0x40000000, 0x3f800000), 12},
      {"bucket 1.5/1", f32_atan_ratio_bucket(0x3fc00000, 0x3f800000), 11},
      {"bucket 1/2^20 clamps", f32_atan_ratio_bucket(0x3f800000, 0x49800000), 17},
      {"bucket 2^20 clamps", f32_atan_ratio_bucket(0x49800000, 0x3f800000), 16},
      {"bucket ratio of 1/1", f32_atan_bucket_ratio(0x3f800000, 0x3f800000), 0x3c000000},
      {"bucket ratio class of huge", f32_atan_bucket_ratio(0x70000000, 0x70000000), 0x3c00ffe0},
      {"bucket ratio class of zero", f32_atan_bucket_ratio(0, 0), 0x4000},
      {"bucket ratio class of tiny", f32_atan_bucket_ratio(0x00000001, 0x00000001), 0x3c000020},
      {"bucket angle of 1/1 is pi/4", f32_atan_bucket_angle(0x3f800000, 0x3f800000), 0x3f490fdb},
      {"bucket angle 17", f32_atan_bucket_angle(0, 0x3f800000), 0},
      {"exp2 table 0", f32_exp2_table(0), 0x3f800000},
      {"exp2 table 1", f32_exp2_table(1), 0x3f85aac3},
      {"exp2 table 2", f32_exp2_table(0x12), 0x3f8b95c2},
      {"exp2 table scaled", f32_exp2_table_small(1), 0x1f85aac3},
  });
  // Quoted ratios and angles of the buckets. The last angle is one unit above
  // the nearest single to atan(8): above 1 the angle is pi/2 less atan(1/r).
  EXPECT_EQ(f32_atan_bucket_ratio(0x3d000000, 0x3f800000) >> 16, 0x2800u);  // bucket 0: 2^-5
  EXPECT_EQ(f32_atan_bucket_angle(0x3d000000, 0x3f800000), 0x3cffeaaeu);
  EXPECT_EQ(f32_atan_bucket_angle(0x3d400000, 0x3f800000), 0x3d3fdc0cu);  // bucket 1: 1.5 * 2^-5
  // The upper 16 bits hold the bucket's ratio as a half pattern: 0x4800 is 8, as 0x2800 above is
  // 2^-5.
  EXPECT_EQ(f32_atan_bucket_ratio(0x41000000, 0x3f800000) >> 16, 0x4800u);  // bucket 16: 8
  EXPECT_EQ(f32_atan_bucket_angle(0x41000000, 0x3f800000), 0x3fb924feu);
  // The low-order corrections complete the sixteenths: hi + lo is 2^(k/16)
  // to far better than single precision.
  for (uint32_t k = 0; k < 16; ++k) {
    double hi = as_f32(f32_exp2_table(k)), lo = as_f32(f32_exp2_table_low(k));
    // The tolerance is far below the spacing of singles near 1, about 1.2e-7, so the high part
    // alone would not pass for entries that are inexact.
    EXPECT_NEAR(hi + lo, std::exp2(k / 16.0), 1e-14) << k;
  }
}

// Every bucket's angle against the host: the nearest single to atan(r) for
// ratios up to 1; above, the single difference of pi/2 and atan(1/r), each
// rounded to single first (buckets 13, 15 and 16 then differ from the
// nearest single to atan(r)).
TEST(GpuFloatSeeds, ArctangentBucketAnglesFollowTheComplementRule) {
  // Divided by 32, these run from 2^-5 to 8 in steps of 1 and 1.5 times a power of two. All are
  // exact as singles, so the operand a is the intended ratio without rounding.
  const double ratios[17] = {1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};
  for (int k = 0; k < 17; ++k) {
    SCOPED_TRACE(k);
    double r = ratios[k] / 32;
    // a / b = r with both normal: a = r, b = 1 lands in bucket k.
    uint32_t ab = bits32(float(r)), bb = 0x3f800000;
    // The bucket is confirmed first, since the angle below is only meaningful for the bucket that
    // was aimed at.
    ASSERT_EQ(f32_atan_ratio_bucket(ab, bb), uint32_t(k));
    // Storing both terms as volatile floats rounds each to single before the subtraction. Keeping
    // extra precision would give the nearest single to atan(r) and miss the difference being
    // tested.
    volatile float half_pi = float(M_PI / 2), rest = float(std::atan(1 / r));
    float want = r <= 1 ? float(std::atan(r)) : float(half_pi - rest);
    uint32_t got = f32_atan_bucket_angle(ab, bb);
    EXPECT_EQ(got, bits32(want)) << std::hex << got;
  }
}

// A length step scales the components so that their squares stay in range, and reports a code for
// that scale; the scale functions turn the code back into an exponent. Squaring doubles that
// exponent, which is why 3 scaled by 2^32 appears in the sum as 9 * 2^64.
TEST(GpuFloatSeeds, VectorLengthSteps) {
  uint32_t code = 0;
  // (3, 4, 0): the top four exponent bits of 4.0 (field 129) are 8.
  uint32_t acc = f32_len_step(0x40400000, 0x40800000, 0, 0, &code);
  EXPECT_EQ(code, 8u);
  EXPECT_EQ(acc, f32_ldexp(0x41100000, 64, 3));  // 9 * 2^(2 * 32)
  EXPECT_EQ(len_scale_exp32(code), 32);
  EXPECT_EQ(f32_len_scale(0x41100000, code), f32_ldexp(0x41100000, 32, 3));
  acc = f32_len_step(0x7f800000, 0x3f800000, 0, 0, &code);
  // The 15 is the top four bits of infinity's exponent field, 255, and the 16 added to it flags an
  // infinite component.
  EXPECT_EQ(code, 16u + 15u);
  EXPECT_EQ(acc, 0x3f800000u);  // infinity scales to 1.0
  // With the flag set, the exponent is one that the low-saturating ldexp treats specially:
  // infinities become 1 with their sign and finite values become 0. The length is then computed
  // from the infinite components alone.
  EXPECT_EQ(len_scale_exp32(16), -16385);
  EXPECT_EQ(f32_len_scale(0xff800000, 16), 0xbf800000u);
  EXPECT_EQ(len_scale_exp64(3), 7 * 128);
  uint64_t dacc = f64_len_step(0x4008000000000000, 0x4010000000000000, 0, 0, &code);  // 3, 4
  EXPECT_EQ(code, 8u);
  EXPECT_EQ(dacc, f64_ldexp(0x4022000000000000, 2 * 256, 3));
  uint16_t o0 = 0, o1 = 0;
  uint32_t o2 = 0;
  // The two squares come back separately, the first in o0 and the second in o1, both carrying the
  // same scale, with the code in o2.
  f16_len_step2(0x4200, 0x4400, 0, 0, 0, 0, &o0, &o1, &o2);  // 3, 4: top three bits of field 17 are 4
  EXPECT_EQ(o2, 4u);
  EXPECT_EQ(o0, f16_ldexp(0x4880, 2, 3));  // 9 * 2^(2*1)
  EXPECT_EQ(o1, f16_ldexp(0x4c00, 2, 3));  // 16 * 2^2
  f16_len_add_code(0x3c00, 0x3c00, 16, &o0, &o1);
  EXPECT_EQ(o0, 0x4000);
  // 0xbfff is -16385 as a 16-bit two's complement number, the same exponent that len_scale_exp32
  // returns for code 16. The other output is the plain sum, 1 + 1 = 2.
  EXPECT_EQ(o1, 0xbfff);
  f16_len_add_scale(0x3c00, 0xbc00, 0x3c00, 1, &o0, &o1);
  EXPECT_EQ(o0, 0);
  EXPECT_EQ(o1, f16_ldexp(0x3c00, 13, 3));
  // Flag 16 again sends the finite component to 0 and negative infinity to -1.
  f16_len_scale2(0x3c00, 0xfc00, 16, &o0, &o1);
  EXPECT_EQ(o0, 0);
  EXPECT_EQ(o1, 0xbc00);
}

}  // namespace

namespace {

TEST(GpuFloatSeeds, ReciprocalSeedsSpecialsAndAccuracy) {
  check_rows({
      {"rcp seed NaN", f32_rcp_seed(0x7f800001), 0x7fc00001},
      {"rcp seed -inf", f32_rcp_seed(0xff800000), 0x80000000},
      {"rcp seed -0", f32_rcp_seed(0x80000000), 0xff800000},
      {"rcp seed 0.5", f32_rcp_seed(0x3f000000), 0x40000000},
      {"rcp seed ignores the exponent", f32_rcp_seed(0x47000000), 0x40000000},
      {"rcp seed keeps the sign", f32_rcp_seed(0xbf000000), 0xc0000000},
      {"rsqrt seed -0", f32_rsqrt_seed(0x80000000, 0), 0xff800000},
      {"rsqrt seed +inf", f32_rsqrt_seed(0x7f800000, 0), 0},
      {"rsqrt seed negative, flag", f32_rsqrt_seed(0xbf800000, 0x100), 0x7fcc0000},
      {"rsqrt seed negative, flag low byte", f32_rsqrt_seed(0xbf800000, 1), 0x7fd00000},
      {"rsqrt seed 0.25", f32_rsqrt_seed(0x3e800000, 0), 0x40000000},
      {"half rcp 2", f16_rcp(0x4000), 0x3800},
      {"half rcp -0", f16_rcp(0x8000), 0xfc00},
      {"half rsqrt 4", f16_rsqrt(0x4400, 0), 0x3800},
      {"half rsqrt inf", f16_rsqrt(0x7c00, 0), 0},
  });
  // Tracks the worst relative error, computed as seed times the exact inverse minus 1 in double
  // precision. Every third fraction is sampled.
  double worst_rcp = 0, worst_rsqrt = 0;
  for (uint32_t f = 0; f < (1u << 23); f += 3) {
    double x = as_f32(0x3f000000 | f);
    worst_rcp = std::max(worst_rcp, std::fabs(as_f32(f32_rcp_seed(0x3f000000 | f)) * x - 1));
    // The reciprocal root needs both [0.25, 0.5) and [0.5, 1), because whether the exponent is odd
    // or even changes the root of the mantissa. One binade is enough for the reciprocal, whose
    // seed ignores the exponent.
    for (uint32_t e : {0x3e800000u, 0x3f000000u}) {
      double y = as_f32(e | f);
      worst_rsqrt = std::max(worst_rsqrt, std::fabs(as_f32(f32_rsqrt_seed(e | f, 0)) * std::sqrt(y) - 1));
    }
  }
  EXPECT_LT(worst_rcp, 0x1p-11);
  EXPECT_LT(worst_rsqrt, 0x1p-12);
  // Subnormals are normalised first: 2^-149 is 0.5 * 4^-74 for the root.
  EXPECT_EQ(f32_rsqrt_seed(0x00000001, 0), f32_rsqrt_seed(0x3f000000, 0));
  // The smallest subnormal normalises to a mantissa of 0.5, so it must give the same seed as 0.5
  // itself.
  EXPECT_EQ(f32_rcp_seed(0x00000001), f32_rcp_seed(0x3f000000));
}

TEST(GpuFloatSeeds, HalfReciprocalsWithinAUnit) {
  // Runs over every positive finite half, subnormals included, and leaves out zero and infinity,
  // which the table above covers.
  for (uint32_t h = 1; h < 0x7c00; ++h) {
    double x = as_f32(f16_to_f32(uint16_t(h)));
    double r = 1 / x;
    // Skips reciprocals beyond the largest half, 65504, or below the smallest normal one, 2^-14,
    // where the unit computed next would not apply. For h = 1 the value is 2^-24 and its
    // reciprocal, 2^24, is too large.
    if (r > 65504 || r < 0x1p-14) continue;
    // A half has 10 fraction bits, so the unit is the result's power of two divided by 1024: for r
    // = 0.5 it is 2^-11.
    double ulp = std::ldexp(1.0, std::ilogb(r) - 10);
    ASSERT_LE(std::fabs(as_f32(f16_to_f32(f16_rcp(uint16_t(h)))) - r), ulp) << std::hex << h;
    double rs = 1 / std::sqrt(x);
    double ulps = std::ldexp(1.0, std::ilogb(rs) - 10);
    ASSERT_LE(std::fabs(as_f32(f16_to_f32(f16_rsqrt(uint16_t(h), 0))) - rs), ulps) << std::hex << h;
  }
}

}  // namespace

namespace {

TEST(GpuFloatSeeds, LogarithmReductionFactor) {
  // Here b is the top six fraction bits: 0x3f8a0000 has b = 5. An index i stands for the factor
  // i/32, so index 29 gives 0.90625, and 1.078125 times that is about 0.977. The entries for b = 1
  // and b = 62 are finer, 63/64 and 65/64.
  check_rows({
      {"1.0", f32_log_reduce_factor(0x3f800000), 0x3f800000},
      {"b = 1", f32_log_reduce_factor(0x3f820000), 0x3f7c0000},
      {"b = 62", f32_log_reduce_factor(0x3ffc0000), 0x3f820000},
      {"b = 2: index 31", f32_log_reduce_factor(0x3f840000), 0x3f780000},
      {"b = 3: index 30", f32_log_reduce_factor(0x3f860000), 0x3f700000},
      {"b = 4: index 30", f32_log_reduce_factor(0x3f880000), 0x3f700000},
      {"b = 5: index 29", f32_log_reduce_factor(0x3f8a0000), 0x3f680000},
      {"the exponent is ignored", f32_log_reduce_factor(0x4b8a0000), 0x3f680000},
      {"negative", f32_log_reduce_factor(0xbf8a0000), 0x3f800000},
      {"zero", f32_log_reduce_factor(0), 0x3f800000},
      {"NaN", f32_log_reduce_factor(0x7fc00000), 0x3f800000},
  });
  // r * m stays within 1/32 of 1 over every sixty-fourth but the two special ones.
  for (uint32_t b = 2; b < 64; ++b) {
    // The factor for b = 62 brings the product near 2 instead of 1: 1.96875 * 1.015625 is about
    // 1.9995.
    if (b == 62) continue;
    // Steps through the 17 fraction bits below b, taking 32 samples in each sixty-fourth.
    for (uint32_t low = 0; low < (1u << 17); low += 4099) {
      uint32_t x = 0x3f800000 | (b << 17) | low;
      // The product of two singles fits in a double exactly, so the tolerance measures the factor
      // and not rounding in the test.
      double prod = double(as_f32(f32_log_reduce_factor(x))) * as_f32(x);
      EXPECT_NEAR(prod, 1.0, 1.0 / 32) << std::hex << x;
    }
  }
}

}  // namespace
