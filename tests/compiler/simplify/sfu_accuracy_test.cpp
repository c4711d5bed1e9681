// Accuracy of the special-function unit against MPFR, and exactness of its
// two-step division and square root against the host's IEEE operations
// under each rounding direction.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "float_test_support.h"
#include "mpfr_oracle.h"
#include "simplify/gpu_float.h"
#include "simplify/sfu.h"

using namespace ftest;

namespace {

// Base draw count for the random loops. The division test runs four times as many rounds and the
// square root test eight times as many, with four inputs added per square root round.
constexpr int kSamples = 20000;

// Error of a single result in units of the last place of the exact value
// (subnormal spacing below the normal range).
double ulp_error(uint32_t got, mpfr_srcptr exact) {
  double e = mpfr_get_d(exact, MPFR_RNDN), g = as_f32(got);
  // An infinity is right only when both sides are the same infinity. Otherwise 1e30 is far above
  // the bounds used here, so the caller's comparison fails.
  if (std::isinf(e) || std::isinf(g)) return e == g ? 0 : 1e30;
  if (std::isnan(g)) return 1e30;
  int ex;
  std::frexp(e, &ex);
  // frexp returns a fraction in [0.5, 1), so an exact value of 1.0 gives ex = 1 and a unit of
  // 2^-23, the spacing of singles just above 1. The floor of -149 stops the unit from shrinking
  // below the subnormal spacing.
  return std::fabs(g - e) / std::ldexp(1.0, std::max(ex - 24, -149));
}

// Shifting a 64-bit draw right by 11 leaves 53 bits, which 2^-53 scales to the unit interval. The
// conversion to float can round up to 1, so hi itself may be returned.
float uniform(pattern_gen& g, float lo, float hi) { return lo + (hi - lo) * float(g.rng()() >> 11) * 0x1p-53f; }
// Magnitudes spread evenly over the binades of [lo, hi]; with both_signs,
// each sample is negated with probability one half.
float log_uniform(pattern_gen& g, float lo, float hi, bool both_signs = false) {
  // lo must be above zero because its logarithm is taken. Drawing the exponent evenly gives tiny
  // and huge inputs the same weight, where a linear draw would almost always land in the top few
  // binades.
  float v = std::exp2(uniform(g, std::log2(lo), std::log2(hi)));
  return both_signs && (g.rng()() & 1) ? -v : v;
}

struct unary_accuracy {
  const char* name;
  int code;
  // Matches the signature of MPFR's one-argument functions, so they can be listed in the table
  // directly.
  int (*exact)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
  float lo, hi;
  // Chooses log_uniform over uniform and then needs lo > 0. both_signs takes effect only with this
  // set; a linear range covers negative inputs through lo itself.
  bool logarithmic;
  double max_ulp;
  bool both_signs;  // odd functions: sample negative inputs too
};

// Gives mpfr_ui_div, which takes an extra numerator, the signature that the table's function
// pointer needs.
int reciprocal(mpfr_ptr r, mpfr_srcptr x, mpfr_rnd_t rnd) { return mpfr_ui_div(r, 1, x, rnd); }

class SfuUnaryAccuracy : public testing::TestWithParam<unary_accuracy> {};

// exp2/exp within (3 + 2|x|) ulp and inverse square root within 2 ulp are the
// shading language's highp bounds; the unit does much better, and the bounds
// here are what its tables are built for.
TEST_P(SfuUnaryAccuracy, WithinBoundOverTheRange) {
  const unary_accuracy& p = GetParam();
  // The seed depends only on the code, so rows sharing a code, such as exp2 and exp2_subnormal,
  // start from the same seed and differ through their ranges.
  pattern_gen g(1000 + p.code);
  // 64 bits hold a 24-bit single exactly, so the reference is computed for the very input the unit
  // sees.
  mpfr_value x(64), r(200);
  double worst = 0;
  float worst_at = 0;
  for (int i = 0; i < kSamples; ++i) {
    float v = p.logarithmic ? log_uniform(g, p.lo, p.hi, p.both_signs) : uniform(g, p.lo, p.hi);
    mpfr_set_flt(x.get(), v, MPFR_RNDN);
    p.exact(r.get(), x.get(), MPFR_RNDN);
    double e = ulp_error(sfu_eval_unary(p.code, bits32(v)), r.get());
    if (e > worst) {
      worst = e;
      worst_at = v;
    }
  }
  // Checking once after the loop reports the worst input instead of the first one over the bound.
  // Hexfloat prints that input exactly, so it can be replayed.
  EXPECT_LE(worst, p.max_ulp) << "worst at " << std::hexfloat << worst_at;
}

// Ranges are chosen so results stay finite: 1/3e-39 is about 3.3e38, just under the largest
// single. Reciprocals of 8.6e37 and above fall below 2^-126, about 1.18e-38, and so are subnormal.
// Rows that leave out the last field get both_signs = false.
INSTANTIATE_TEST_SUITE_P(
    Kernels, SfuUnaryAccuracy,
    testing::Values(unary_accuracy{"exp2", 21, mpfr_exp2, -126, 127, false, 1.0},
                    unary_accuracy{"exp2_subnormal", 21, mpfr_exp2, -149, -126, false, 1.0},
                    unary_accuracy{"exp", -2, mpfr_exp, -87, 88, false, 1.0},
                    unary_accuracy{"exp10", -3, mpfr_exp10, -37, 38, false, 1.0},
                    unary_accuracy{"reciprocal", 24, reciprocal, 1e-38f, 1e38f, true, 1.0, true},
                    unary_accuracy{"reciprocal_large", 24, reciprocal, 3e-39f, 1e-38f, true, 1.0, true},
                    unary_accuracy{"reciprocal_subnormal_result", 24, reciprocal, 8.6e37f, 3.4e38f, true, 1.0, true},
                    unary_accuracy{"rsqrt", 25, mpfr_rec_sqrt, 1e-44f, 3e38f, true, 1.0},
                    unary_accuracy{"sqrt", 30, mpfr_sqrt, 1e-44f, 3e38f, true, 1.0},
                    unary_accuracy{"cbrt", 35, mpfr_cbrt, 1e-44f, 3e38f, true, 1.0, true},
                    unary_accuracy{"log2", 16, mpfr_log2, 1e-44f, 3e38f, true, 1.0},
                    unary_accuracy{"sinpi", 27, mpfr_sinpi, -8, 8, false, 1.0},
                    unary_accuracy{"cospi", 17, mpfr_cospi, -8, 8, false, 1.0},
                    unary_accuracy{"tan", -4, mpfr_tan, -1.5f, 1.5f, false, 3.0},
                    unary_accuracy{"asinpi", -6, mpfr_asinpi, -1, 1, false, 4.0},
                    unary_accuracy{"acospi", -7, mpfr_acospi, -1, 1, false, 4.0}),
    [](const testing::TestParamInfo<unary_accuracy>& i) { return std::string(i.param.name); });

// asin and acos take sqrt(1 - x*x) with x*x rounded, so near |x| = 1 only
// their absolute error stays small.
TEST(SfuAccuracy, ArcsineAndArccosineAbsoluteError) {
  pattern_gen g(4);
  mpfr_value x(64), r(200);
  for (int i = 0; i < kSamples; ++i) {
    float v = uniform(g, -1, 1);
    mpfr_set_flt(x.get(), v, MPFR_RNDN);
    mpfr_asin(r.get(), x.get(), MPFR_RNDN);
    ASSERT_LT(std::fabs(as_f32(sfu_eval_unary(VLUT_ASIN, bits32(v))) - mpfr_get_d(r.get(), MPFR_RNDN)), 0x1p-20)
        << std::hexfloat << v;
    mpfr_acos(r.get(), x.get(), MPFR_RNDN);
    ASSERT_LT(std::fabs(as_f32(sfu_eval_unary(VLUT_ACOS, bits32(v))) - mpfr_get_d(r.get(), MPFR_RNDN)), 0x1p-20)
        << std::hexfloat << v;
  }
}

TEST(SfuAccuracy, Log2NearOneHasSmallAbsoluteError) {
  pattern_gen g(5);
  mpfr_value x(64), r(200);
  for (int i = 0; i < kSamples; ++i) {
    // log2 crosses zero at 1, where an ulp of the result becomes tiny, so this band gets a fixed
    // bound. The logarithmic log2 row spreads its samples over about 274 binades and puts only
    // some 146 of 20000 in these two.
    float v = uniform(g, 0.5f, 2.0f);
    mpfr_set_flt(x.get(), v, MPFR_RNDN);
    mpfr_log2(r.get(), x.get(), MPFR_RNDN);
    double err = std::fabs(as_f32(sfu_eval_unary(16, bits32(v))) - mpfr_get_d(r.get(), MPFR_RNDN));
    ASSERT_LT(err, 0x1p-21) << std::hexfloat << v;
  }
}

TEST(SfuAccuracy, SineAndCosineAfterReduction) {
  pattern_gen g(6);
  mpfr_value x(64), r(200);
  const uint32_t zero[4] = {0, 0, 0, 0};
  for (int i = 0; i < kSamples; ++i) {
    // The first half stays just past one half turn either way; the second half makes the reduction
    // step remove many turns.
    float v = i < kSamples / 2 ? uniform(g, -3.2f, 3.2f) : uniform(g, -1e4f, 1e4f);
    uint32_t a[4] = {bits32(v), 0, 0, 0}, red[4], s[4], c[4];
    // One reduction serves both functions: red feeds the sine and the cosine second step
    // unchanged. The bounds below are absolute because both results pass through zero.
    ASSERT_EQ(vlut_eval(VLUT_FSINCOS_IT1_B, a, zero, red, 3), VLUT_OK);
    ASSERT_EQ(vlut_eval(VLUT_FSIN_IT2, red, zero, s, 3), VLUT_OK);
    ASSERT_EQ(vlut_eval(VLUT_FCOS_IT2, red, zero, c, 3), VLUT_OK);
    mpfr_set_flt(x.get(), v, MPFR_RNDN);
    mpfr_sin(r.get(), x.get(), MPFR_RNDN);
    ASSERT_LT(std::fabs(as_f32(s[0]) - mpfr_get_d(r.get(), MPFR_RNDN)), 0x1p-22) << std::hexfloat << v;
    mpfr_cos(r.get(), x.get(), MPFR_RNDN);
    ASSERT_LT(std::fabs(as_f32(c[0]) - mpfr_get_d(r.get(), MPFR_RNDN)), 0x1p-22) << std::hexfloat << v;
  }
}

// Runs the first lookup, multiplies its words 2 and 3 as singles rounded to nearest, and hands the
// product to the second lookup beside the full first result. EXPECT is used because ASSERT cannot
// return from a function with a value.
uint32_t two_step(int first, uint32_t x, uint32_t y) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {y, 0, 0, 0}, r1[4], r2[4];
  EXPECT_EQ(vlut_eval(first, a, b, r1, 3), VLUT_OK);
  uint32_t t[4] = {f32_mul(r1[2], r1[3], 3, 0), 0, 0, 0};
  EXPECT_EQ(vlut_eval(VLUT_FLUT_IT2, r1, t, r2, 3), VLUT_OK);
  return r2[0];
}

TEST(SfuAccuracy, TwoArgumentArctangent) {
  pattern_gen g(7);
  mpfr_value x(64), y(64), r(200);
  double worst = 0, worst_pi = 0;
  for (int i = 0; i < kSamples; ++i) {
    float yv = uniform(g, -10, 10), xv = uniform(g, -10, 10);
    // Every fourth pair spans 60 decades with random signs, so y/x can overflow or underflow a
    // single although the angle is still well defined.
    if (i % 4 == 0) yv = log_uniform(g, 1e-30f, 1e30f, true), xv = log_uniform(g, 1e-30f, 1e30f, true);
    mpfr_set_flt(y.get(), yv, MPFR_RNDN);
    mpfr_set_flt(x.get(), xv, MPFR_RNDN);
    mpfr_atan2(r.get(), y.get(), x.get(), MPFR_RNDN);
    worst = std::max(worst, ulp_error(two_step(VLUT_FATAN2_IT1, bits32(yv), bits32(xv)), r.get()));
    // x is reused for pi, so this must follow the atan2 call that reads it and the radian check
    // that needs r undivided.
    mpfr_const_pi(x.get(), MPFR_RNDN);
    mpfr_div(r.get(), r.get(), x.get(), MPFR_RNDN);
    worst_pi = std::max(worst_pi, ulp_error(two_step(VLUT_FATAN2PI_IT1, bits32(yv), bits32(xv)), r.get()));
  }
  EXPECT_LE(worst, 4.0);
  EXPECT_LE(worst_pi, 4.0);
}

uint32_t pow_two_step(int first, uint32_t x, uint32_t y) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {y, 0, 0, 0}, r1[4], r2[4];
  EXPECT_EQ(vlut_eval(first, a, b, r1, 3), VLUT_OK);
  // Here words 2 and 3 are integers, not singles. Widening before the multiply keeps all 64 bits,
  // which are passed on low half first: 0x80000000 * 6 gives the words 0 and 3.
  uint64_t P = uint64_t(r1[2]) * r1[3];
  uint32_t a2[4] = {r1[0], r1[1], 0, 0}, b2[4] = {uint32_t(P), uint32_t(P >> 32), 0, 0};
  EXPECT_EQ(vlut_eval(VLUT_FLUT_IT2, a2, b2, r2, 3), VLUT_OK);
  return r2[0];
}

// pow is bounded by the error of exp2(y * log2(x)) computed in the unit's
// fixed point: a few ulp growing with the size of the result's exponent.
TEST(SfuAccuracy, PowersThroughTheFixedPointLogarithm) {
  pattern_gen g(8);
  mpfr_value x(64), y(64), r(200);
  for (int i = 0; i < kSamples; ++i) {
    float xv = log_uniform(g, 1e-6f, 1e6f), yv = uniform(g, -6, 6);
    // Every third exponent becomes a whole number from -24 to 24.
    if (i % 3 == 0) yv = std::nearbyint(yv * 4);
    if (std::fabs(yv * std::log2(xv)) > 125) continue;  // beyond the single range
    mpfr_set_flt(x.get(), xv, MPFR_RNDN);
    mpfr_set_flt(y.get(), yv, MPFR_RNDN);
    mpfr_pow(r.get(), x.get(), y.get(), MPFR_RNDN);
    // A result near 2^80 is allowed 3 + 80/16 = 8 ulp.
    double bound = 3 + std::fabs(yv * std::log2(xv)) / 16;
    ASSERT_LE(ulp_error(pow_two_step(VLUT_FPOW_IT1, bits32(xv), bits32(yv)), r.get()), bound)
        << xv << " ^ " << yv;
    ASSERT_LE(ulp_error(pow_two_step(VLUT_FPOWR_IT1, bits32(xv), bits32(yv)), r.get()), bound)
        << xv << " powr " << yv;
    int n = int(g.rng()() % 41) - 20;
    // Only pown gets negative bases, since its whole exponent, from -20 to 20, keeps the result
    // real. The exponent is passed as integer bits, not as a float.
    float bx = i & 1 ? -xv : xv;
    if (std::fabs(n * std::log2(xv)) > 120) continue;
    mpfr_set_flt(x.get(), bx, MPFR_RNDN);
    mpfr_pow_si(r.get(), x.get(), n, MPFR_RNDN);
    ASSERT_LE(ulp_error(pow_two_step(VLUT_FPOWN_IT1, bits32(bx), uint32_t(n)), r.get()), bound + std::abs(n) / 8.0)
        << bx << " pown " << n;
  }
}

// Indexed by the unit's rounding mode number: 0 up, 1 down, 2 toward zero, 3 nearest. The order
// must match what vlut_eval expects, as the tests give both sides the same index.
const int kHostMode[4] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST};

uint32_t host_div(uint32_t a, uint32_t b, unsigned mode) {
  int saved = fegetround();
  fesetround(kHostMode[mode]);
  // volatile keeps the compiler from folding the division or moving it outside the two fesetround
  // calls. The saved mode is restored so later host arithmetic is unaffected.
  volatile float x = as_f32(a), y = as_f32(b);
  volatile float r = x / y;
  fesetround(saved);
  return bits32(r);
}

uint32_t host_sqrt(uint32_t a, unsigned mode) {
  int saved = fegetround();
  fesetround(kHostMode[mode]);
  volatile float x = as_f32(a);
  volatile float r = std::sqrt(x);
  fesetround(saved);
  return bits32(r);
}

uint32_t sfu_div(uint32_t p, uint32_t q, unsigned mode) {
  uint32_t a[4] = {p, 0, 0, 0}, b[4] = {q, 0, 0, 0}, r1[4], r2[4];
  EXPECT_EQ(vlut_eval(VLUT_FDIV_IT1, a, b, r1, mode), VLUT_OK);
  // Division multiplies words 1 and 3, unlike two_step. This product is rounded to nearest in
  // every mode; the requested direction goes only to the two lookups.
  uint32_t m[4] = {f32_mul(r1[1], r1[3], 3, 0), 0, 0, 0};
  EXPECT_EQ(vlut_eval(VLUT_FLUT_IT2, r1, m, r2, mode), VLUT_OK);
  return r2[0];
}

uint32_t sfu_root(uint32_t x, unsigned mode) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {0, 0, 0, 0}, r1[4], r2[4];
  EXPECT_EQ(vlut_eval(VLUT_FSQRT_IT1, a, b, r1, mode), VLUT_OK);
  // Square root needs no product between the steps, so the second operand is zero.
  EXPECT_EQ(vlut_eval(VLUT_FLUT_IT2, r1, b, r2, mode), VLUT_OK);
  return r2[0];
}

class SfuCorrectlyRounded : public testing::TestWithParam<unsigned> {};

// Quotients of random operands, of operands whose quotient lies next to a
// rounding boundary, and of subnormal and extreme operands.
TEST_P(SfuCorrectlyRounded, TwoStepDivision) {
  unsigned mode = GetParam();
  pattern_gen g(900 + mode);
  std::vector<std::pair<uint32_t, uint32_t>> ops;
  std::vector<uint64_t> b = boundary_patterns(kSingle);
  for (uint64_t x : b)
    for (uint64_t y : b) ops.push_back({uint32_t(x), uint32_t(y)});
  for (int i = 0; i < 4 * kSamples; ++i) {
    uint32_t p = uint32_t(g.any(kSingle)), q = uint32_t(g.any(kSingle));
    if (i % 4 == 1) {
      // p = q * (midpoint between two singles), rounded: the quotient sits
      // within an ulp of p of the midpoint.
      uint64_t mid = (uint64_t(0x800000 | g.bits(23)) << 1) | 1;
      q = uint32_t(kSingle.make(0, 100 + g.rng()() % 54, g.bits(23)));
      uint64_t prod = f32_mul_to_f64(q, uint32_t((uint32_t(127) << 23) | uint32_t(mid >> 1 & 0x7fffff)), 0);
      // Bit 28 of a double's 52-bit fraction weighs 2^-24 of its binade, half the last place of a
      // single.
      prod += uint64_t(1) << 28;  // add the half ulp the midpoint carries
      p = f64_to_f32(prod, g.rng()() % 3);
    }
    ops.push_back({p, q});
  }
  for (auto& o : ops) {
    uint32_t want = host_div(o.first, o.second, mode), got = sfu_div(o.first, o.second, mode);
    // Any NaN matches any other, whatever its payload or sign. Other results are compared as bits,
    // so a zero of the wrong sign fails.
    if (kSingle.is_nan(want)) {
      ASSERT_TRUE(kSingle.is_nan(got)) << std::hex << o.first << " / " << o.second;
      continue;
    }
    ASSERT_EQ(got, want) << std::hex << o.first << " / " << o.second << " mode " << mode;
  }
}

TEST_P(SfuCorrectlyRounded, TwoStepSquareRoot) {
  unsigned mode = GetParam();
  pattern_gen g(950 + mode);
  std::vector<uint32_t> xs;
  for (uint64_t x : boundary_patterns(kSingle)) xs.push_back(uint32_t(x));
  for (uint32_t x = 0; x < 0x2000; ++x) xs.push_back(x);  // the smallest subnormals
  for (int i = 0; i < 8 * kSamples; ++i) {
    xs.push_back(uint32_t(g.any(kSingle)) & 0x7fffffff);
    // Squares of singles and their neighbours: exact and nearly exact roots.
    uint32_t r = uint32_t(kSingle.make(0, 64 + g.rng()() % 126, g.bits(23)));
    // Mode 2 truncates, so the true square lies from sq up to, but not including, sq + 1, and the
    // neighbours' roots fall on both sides of r. Exponent fields 64 to 189 keep squares between
    // 2^-126 and 2^126, so stepping by one cannot wrap or reach infinity.
    uint32_t sq = f32_mul(r, r, 2, 0);
    xs.push_back(sq);
    xs.push_back(sq + 1);
    xs.push_back(sq - 1);
  }
  for (uint32_t x : xs) {
    uint32_t want = host_sqrt(x, mode), got = sfu_root(x, mode);
    if (kSingle.is_nan(want)) {
      ASSERT_TRUE(kSingle.is_nan(got)) << std::hex << x;
      continue;
    }
    ASSERT_EQ(got, want) << std::hex << x << " mode " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, SfuCorrectlyRounded, testing::Values(0u, 1u, 2u, 3u));

TEST(SfuAccuracy, FrontEndDivisionHelperRoundsToNearest) {
  pattern_gen g(12);
  for (int i = 0; i < kSamples; ++i) {
    uint32_t p = uint32_t(g.any(kSingle)), q = uint32_t(g.any(kSingle));
    uint32_t want = f32_div(p, q, 3, 0), got = sfu_divide(p, q);
    // This also skips the half-precision check for the round.
    if (kSingle.is_nan(want)) continue;
    ASSERT_EQ(got, want) << std::hex << p << " / " << q;
    uint16_t hp = uint16_t(g.any(kHalf)), hq = uint16_t(g.any(kHalf));
    // Dividing as singles and then narrowing rounds twice, yet matches a direct half division
    // because 24 bits meet the 2 * 11 + 2 needed for that.
    uint16_t hw = f32_to_f16(f32_div(f16_to_f32(hp), f16_to_f32(hq), 3, 0), 3);
    if (!kHalf.is_nan(hw)) ASSERT_EQ(sfu_divide_half(hp, hq), hw) << std::hex << hp << " / " << hq;
  }
}

}  // namespace
