// The library against the host's SSE arithmetic under each IEEE rounding
// direction (codes 0-3). NaN results are only checked for being NaNs here:
// their patterns follow the library's own selection rules (tested by table).
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "float_test_support.h"
#include "simplify/gpu_float.h"

using namespace ftest;

namespace {

// Indexed by the library's rounding code, so the order must match codes 0 to 3. Code 4, ties away
// from zero, has no entry because fenv offers no such direction.
const int kHostMode[4] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST};

// Sets the host's rounding direction for the enclosing block and puts the previous one back on
// exit. The tests open it only around the host arithmetic and close it before calling the library,
// so the library and the test framework run in the caller's mode.
class rounding_scope {
 public:
  explicit rounding_scope(unsigned mode) : saved_(fegetround()) { fesetround(kHostMode[mode]); }
  ~rounding_scope() { fesetround(saved_); }

 private:
  int saved_;
};

constexpr int kRandomCount = 40000;

// The host's value decides the comparison: if it is a NaN, any NaN passes. Otherwise the patterns
// must be equal, so +0 against -0 fails although the two compare equal as numbers.
template <class T> testing::AssertionResult same_or_both_nan(T got, T want, const fmt_info& f) {
  if (f.is_nan(want) ? f.is_nan(got) : got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure() << std::hex << "got 0x" << uint64_t(got) << " want 0x" << uint64_t(want) << ": ";
}

// Operand pairs: every pair of boundary patterns, then seeded random pairs
// with independent and nearby exponents.
template <class Fn>
void for_pairs(const fmt_info& f, uint64_t seed, Fn fn) {
  // This is quadratic in the number of boundary patterns. It covers both orders of each pair and
  // each pattern with itself, so operations that treat their operands differently are tested both
  // ways round.
  std::vector<uint64_t> b = boundary_patterns(f);
  for (uint64_t x : b)
    for (uint64_t y : b) fn(x, y);
  pattern_gen g(seed);
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t x = g.any(f);
    uint64_t y = (i & 1) ? g.near(f, x) : g.any(f);
    fn(x, y);
  }
}

// Results go through volatile stores: GCC would otherwise move the operation
// past the fesetround that restores the caller's mode.
uint32_t host_add32(uint32_t a, uint32_t b) { volatile float x = as_f32(a), y = as_f32(b); volatile float r = x + y; return bits32(r); }
// The operands are volatile too, so the compiler cannot fold the operation at build time, where
// the direction set at run time would have no effect.
uint32_t host_mul32(uint32_t a, uint32_t b) { volatile float x = as_f32(a), y = as_f32(b); volatile float r = x * y; return bits32(r); }
uint32_t host_div32(uint32_t a, uint32_t b) { volatile float x = as_f32(a), y = as_f32(b); volatile float r = x / y; return bits32(r); }
uint64_t host_add64(uint64_t a, uint64_t b) { volatile double x = as_f64(a), y = as_f64(b); volatile double r = x + y; return bits64(r); }
uint64_t host_mul64(uint64_t a, uint64_t b) { volatile double x = as_f64(a), y = as_f64(b); volatile double r = x * y; return bits64(r); }

class HostRounding : public testing::TestWithParam<unsigned> {};

TEST_P(HostRounding, SingleAddMultiplyAndDivideMatchSse) {
  unsigned mode = GetParam();
  // An ASSERT inside the lambda returns from the lambda only, so the remaining pairs still run
  // after a mismatch and each bad pair is reported.
  for_pairs(kSingle, 11 + mode, [&](uint64_t a, uint64_t b) {
    uint32_t wa, wm, wsub;
    {
      rounding_scope scope(mode);
      wa = host_add32(uint32_t(a), uint32_t(b));
      wm = host_mul32(uint32_t(a), uint32_t(b));
      // Subtraction is tested as addition with b's sign bit flipped, and the library call below
      // gets the same flipped operand.
      wsub = host_add32(uint32_t(a), uint32_t(b) ^ 0x80000000u);
    }
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_add(uint32_t(a), uint32_t(b), mode, 0), wa, kSingle))
        << std::hex << a << " + " << b;
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_add(uint32_t(a), uint32_t(b) ^ 0x80000000u, mode, 0), wsub, kSingle))
        << std::hex << a << " - " << b;
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_mul(uint32_t(a), uint32_t(b), mode, 0), wm, kSingle))
        << std::hex << a << " * " << b;
    uint32_t wd;
    {
      rounding_scope scope(mode);
      wd = host_div32(uint32_t(a), uint32_t(b));
    }
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_div(uint32_t(a), uint32_t(b), mode, 0), wd, kSingle))
        << std::hex << a << " / " << b;
  });
}

TEST_P(HostRounding, DoubleAddAndMultiplyMatchSse) {
  unsigned mode = GetParam();
  for_pairs(kDouble, 21 + mode, [&](uint64_t a, uint64_t b) {
    uint64_t wa, wm;
    {
      rounding_scope scope(mode);
      wa = host_add64(a, b);
      wm = host_mul64(a, b);
    }
    ASSERT_TRUE(same_or_both_nan(f64_add(a, b, mode, 0), wa, kDouble)) << std::hex << a << " + " << b;
    ASSERT_TRUE(same_or_both_nan(f64_mul(a, b, mode, 0), wm, kDouble)) << std::hex << a << " * " << b;
  });
}

TEST_P(HostRounding, FusedMultiplyAddMatchesLibm) {
  unsigned mode = GetParam();
  pattern_gen g(31 + mode);
  std::vector<uint64_t> bd = boundary_patterns(kDouble), bs = boundary_patterns(kSingle);
  // The host's fused result is rounded once, from the exact a * b + c. An implementation that
  // rounded the product first would differ wherever that first rounding loses bits the sum needs.
  auto check64 = [&](uint64_t a, uint64_t b, uint64_t c) {
    uint64_t want;
    {
      rounding_scope scope(mode);
      volatile double x = as_f64(a), y = as_f64(b), z = as_f64(c);
      volatile double r = std::fma(x, y, z);
      want = bits64(r);
    }
    ASSERT_TRUE(same_or_both_nan(f64_fma(a, b, c, mode, 0, 0), want, kDouble))
        << std::hex << a << " * " << b << " + " << c;
  };
  auto check32 = [&](uint32_t a, uint32_t b, uint32_t c) {
    uint32_t want;
    {
      rounding_scope scope(mode);
      volatile float x = as_f32(a), y = as_f32(b), z = as_f32(c);
      volatile float r = std::fmaf(x, y, z);
      want = bits32(r);
    }
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_fma(a, b, c, mode, 0, 0), want, kSingle))
        << std::hex << a << " * " << b << " + " << c;
  };
  // Each boundary pair meets four addends, two drawn from the boundary patterns and two at random.
  for (uint64_t a : bd)
    for (uint64_t b : bd)
      for (int i = 0; i < 4; ++i) check64(a, b, i < 2 ? bd[g.rng()() % bd.size()] : g.any(kDouble));
  for (uint64_t a : bs)
    for (uint64_t b : bs)
      for (int i = 0; i < 4; ++i) check32(uint32_t(a), uint32_t(b), uint32_t(i < 2 ? bs[g.rng()() % bs.size()] : g.any(kSingle)));
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t a = g.any(kDouble), b = g.any(kDouble);
    // c near the product, so the sum cancels deeply.
    uint64_t p = f64_mul(a, b, 3, 0);
    uint64_t c = (i % 3 == 0) ? g.any(kDouble) : (g.near(kDouble, p) ^ (p & 0x8000000000000000));
    // Every fifth round uses the negated rounded product as the addend. For finite values the
    // exact answer is then just the rounding error of the product, which a multiply followed by a
    // separate add would lose. The single-precision call below does the same.
    check64(a, b, i % 5 == 0 ? p ^ 0x8000000000000000 : c);
    uint32_t a32 = uint32_t(g.any(kSingle)), b32 = uint32_t(g.any(kSingle));
    uint32_t p32 = f32_mul(a32, b32, 3, 0);
    uint32_t c32 = (i % 3 == 0) ? uint32_t(g.any(kSingle)) : uint32_t(g.near(kSingle, p32));
    check32(a32, b32, i % 5 == 0 ? p32 ^ 0x80000000u : c32);
  }
}

TEST_P(HostRounding, DoubleToSingleMatchesSse) {
  unsigned mode = GetParam();
  pattern_gen g(41 + mode);
  std::vector<uint64_t> in = boundary_patterns(kDouble);
  // Around the single's subnormal, normal and overflow thresholds.
  for (int e = 0; e < 2; ++e)
    for (uint64_t base : {0x3690000000000000ull, 0x36a0000000000000ull, 0x3800000000000000ull,
                          0x37f0000000000000ull, 0x47efffffe0000000ull, 0x47efffff00000000ull,
                          0x3ff0000010000000ull, 0x3ff0000030000000ull})
      for (uint64_t d : {0ull, 1ull, 2ull, 0xfffffffull, 0x10000000ull, 0x10000001ull})
        in.push_back((base + d) | (e ? 0x8000000000000000ull : 0));
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t x = g.any(kDouble);
    // Fold most exponents into the single's range.
    uint64_t ex = (x >> 52) & 0x7ff;
    // Odd rounds replace the exponent field with 866 to 1185, which is 2^-157 to 2^162. That
    // reaches below the smallest single subnormal, 2^-149, and above the overflow threshold near
    // 2^128, so both ends are crossed often.
    if (i & 1) x = (x & ~(0x7ffull << 52)) | ((0x380 - 30 + ex % 320) << 52);
    in.push_back(x);
  }
  for (uint64_t x : in) {
    uint32_t want;
    {
      rounding_scope scope(mode);
      volatile double d = as_f64(x);
      volatile float r = float(d);
      want = bits32(r);
    }
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f64_to_f32(x, mode), want, kSingle)) << std::hex << x;
  }
}

TEST_P(HostRounding, IntegerConversionsAndRoundingToIntegralMatchSse) {
  unsigned mode = GetParam();
  pattern_gen g(51 + mode);
  std::vector<uint64_t> s = boundary_patterns(kSingle);
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t x = g.any(kSingle);
    uint64_t e = 100 + g.rng()() % 60;  // magnitudes from 2^-27 to 2^32
    s.push_back((x & ~(0xffull << 23)) | (e << 23));
    s.push_back(x);
  }
  for (uint64_t x64 : s) {
    uint32_t x = uint32_t(x64);
    float f = as_f32(x);
    uint32_t want_round;
    long long want_int;
    {
      rounding_scope scope(mode);
      volatile float v = f;
      volatile float r = rintf(v);
      // llrintf has no defined value outside the range of long long, so it runs only for finite
      // inputs below 9.2e18, just under 2^63. The 0 stored otherwise is filtered out by the checks
      // below.
      volatile long long n = (std::isfinite(f) && std::fabs(f) < 9.2e18f) ? llrintf(v) : 0;
      want_round = bits32(r);
      want_int = n;
    }
    ASSERT_TRUE(same_or_both_nan<uint64_t>(f32_round_to_int(x, mode), want_round, kSingle)) << std::hex << x;
    if (!std::isfinite(f)) continue;
    // Only results that fit are compared. The strict bound on the magnitude also leaves out -2^31
    // itself, although an int32 can hold it.
    if (want_int >= INT32_MIN && want_int <= INT32_MAX && std::fabs(f) < 2147483648.0f)
      ASSERT_EQ(f32_to_i32(x, mode), uint32_t(int32_t(want_int))) << std::hex << x;
    // A negative zero passes the f >= 0 test and must convert to 0.
    if (f >= 0 && want_int <= int64_t(UINT32_MAX) && f < 4294967296.0f)
      ASSERT_EQ(f32_to_u32(x, mode), uint32_t(want_int)) << std::hex << x;
  }
  std::vector<uint64_t> d = boundary_patterns(kDouble);
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t x = g.any(kDouble);
    // Exponent fields 1000 to 1061 give magnitudes from 2^-23 up to just under 2^39, where a
    // double can still carry a fraction and the direction matters.
    uint64_t e = 1000 + g.rng()() % 62;
    d.push_back((x & ~(0x7ffull << 52)) | (e << 52));
  }
  for (uint64_t x : d) {
    double v0 = as_f64(x);
    uint64_t want_round;
    long long want_int;
    {
      rounding_scope scope(mode);
      volatile double v = v0;
      volatile double r = rint(v);
      volatile long long n = (std::isfinite(v0) && std::fabs(v0) < 9.2e18) ? llrint(v) : 0;
      want_round = bits64(r);
      want_int = n;
    }
    ASSERT_TRUE(same_or_both_nan(f64_round_to_int(x, mode), want_round, kDouble)) << std::hex << x;
    // The bound keeps llrint in range, so the unsigned conversion is compared for nonnegative
    // values below 9.2e18.
    if (std::isfinite(v0) && std::fabs(v0) < 9.2e18) {
      ASSERT_EQ(f64_to_i64(x, mode), uint64_t(want_int)) << std::hex << x;
      if (v0 >= 0) ASSERT_EQ(f64_to_u64(x, mode), uint64_t(want_int)) << std::hex << x;
    }
  }
  // Integer to float: powers of two and their neighbours plus random values.
  std::vector<uint64_t> ints;
  // Neighbours below zero wrap round as unsigned values: k = 0 with dlt = -3 gives
  // 0xfffffffffffffffe, which serves as -2 in the signed conversions.
  for (int k = 0; k < 64; ++k)
    for (int64_t dlt = -3; dlt <= 3; ++dlt) ints.push_back((uint64_t(1) << k) + uint64_t(dlt));
  // The random shift varies the bit length, so short integers that convert exactly appear beside
  // long ones that must round.
  for (int i = 0; i < kRandomCount; ++i) ints.push_back(g.rng()() >> (g.rng()() % 64));
  for (uint64_t v : ints) {
    uint32_t w_i32, w_u32;
    uint64_t w_i64, w_u64;
    {
      rounding_scope scope(mode);
      volatile int32_t i32 = int32_t(uint32_t(v));
      // An int64_t holds every unsigned 32-bit value exactly, so the conversion to float rounds
      // once. For v = 0xffffffff the signed case is -1, while this one is 4294967295, which
      // becomes 0x4f800000 to nearest and 0x4f7fffff toward zero.
      volatile int64_t u32 = int64_t(uint32_t(v));
      volatile int64_t i64 = int64_t(v);
      volatile uint64_t u64 = v;
      volatile float r_i32 = float(i32), r_u32 = float(u32);
      volatile double r_i64 = double(i64), r_u64 = double(u64);
      w_i32 = bits32(r_i32);
      w_u32 = bits32(r_u32);
      w_i64 = bits64(r_i64);
      w_u64 = bits64(r_u64);
    }
    ASSERT_EQ(i32_to_f32(uint32_t(v), mode), w_i32) << std::hex << v;
    ASSERT_EQ(u32_to_f32(uint32_t(v), mode), w_u32) << std::hex << v;
    ASSERT_EQ(i64_to_f64(v, mode), w_i64) << std::hex << v;
    ASSERT_EQ(u64_to_f64(v, mode), w_u64) << std::hex << v;
  }
}

// The framework appends the name to each test instance, so it may hold only letters, digits and
// underscores and must differ between modes.
std::string mode_name(const testing::TestParamInfo<unsigned>& i) {
  static const char* const names[] = {"TowardPlus", "TowardMinus", "TowardZero", "NearestEven"};
  return names[i.param];
}
INSTANTIATE_TEST_SUITE_P(Modes, HostRounding, testing::Values(0u, 1u, 2u, 3u), mode_name);

// The predicates must return exactly 0 or 1 like the host's comparisons: a NaN operand makes all
// three false, and the two zeros are equal.
TEST(HostCompare, OrderedPredicatesMatchSse) {
  for (int w = 0; w < 2; ++w) {
    const fmt_info& f = w ? kDouble : kSingle;
    for_pairs(f, 61 + w, [&](uint64_t a, uint64_t b) {
      if (w) {
        volatile double x = as_f64(a), y = as_f64(b);
        ASSERT_EQ(f64_eq(a, b), int(x == y)) << std::hex << a << " " << b;
        ASSERT_EQ(f64_lt(a, b), int(x < y)) << std::hex << a << " " << b;
        ASSERT_EQ(f64_le(a, b), int(x <= y)) << std::hex << a << " " << b;
      } else {
        volatile float x = as_f32(uint32_t(a)), y = as_f32(uint32_t(b));
        ASSERT_EQ(f32_eq(uint32_t(a), uint32_t(b)), int(x == y)) << std::hex << a << " " << b;
        ASSERT_EQ(f32_lt(uint32_t(a), uint32_t(b)), int(x < y)) << std::hex << a << " " << b;
        ASSERT_EQ(f32_le(uint32_t(a), uint32_t(b)), int(x <= y)) << std::hex << a << " " << b;
        // Half comparisons agree with single ones on widened values.
        uint16_t ha = uint16_t(a >> 16), hb = uint16_t(b >> 16);
        // The upper half of each single pattern is reused as a half pattern, so 0x3f800000
        // supplies 0x3f80, which is 1.875. Widening is exact and keeps the order, so the host can
        // compare the singles.
        volatile float hx = as_f32(f16_to_f32(ha)), hy = as_f32(f16_to_f32(hb));
        ASSERT_EQ(f16_lt(ha, hb), int(hx < hy));
        ASSERT_EQ(f16_eq(ha, hb), int(hx == hy));
      }
    });
  }
}

}  // namespace
