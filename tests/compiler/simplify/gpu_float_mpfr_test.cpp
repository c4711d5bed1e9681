// The library against MPFR: half arithmetic in every mode, ties-away (4) and
// round-to-odd (5) in every format, the mixed-width sums and the single
// rounding of double -> half.
#include <gtest/gtest.h>

#include "float_test_support.h"
#include "mpfr_oracle.h"
#include "simplify/gpu_float.h"

using namespace ftest;

namespace {

// This many random pairs follow the boundary pairs of a case_gen, so a run over n boundary
// patterns has n*n + 20000 cases. The conversion tests use it directly as their loop count.
constexpr int kRandomCount = 20000;

enum class op { add, mul, fma };

// Exact a op b (op c) of format f; false when the IEEE result is a NaN (NaN
// patterns are the library's own and tested by table).
bool exact_result(mpfr_ptr out, const fmt_info& f, op o, uint64_t a, uint64_t b, uint64_t c) {
  // c is tested even for add and mul, which do not use it, so two-operand callers pass 0 to keep
  // it from rejecting the case.
  if (f.is_nan(a) || f.is_nan(b) || f.is_nan(c)) return false;
  mpfr_value x(64), y(64), z(64);
  mpfr_from_pattern(x.get(), f, a);
  mpfr_from_pattern(y.get(), f, b);
  mpfr_from_pattern(z.get(), f, c);
  // MPFR's flags are global and sticky. Clearing them after the operands are loaded makes the
  // inexact flag below speak for this one operation.
  mpfr_clear_flags();
  switch (o) {
    case op::add: mpfr_add(out, x.get(), y.get(), MPFR_RNDN); break;
    case op::mul: mpfr_mul(out, x.get(), y.get(), MPFR_RNDN); break;
    case op::fma: mpfr_fma(out, x.get(), y.get(), z.get(), MPFR_RNDN); break;
  }
  // Invalid operations such as inf - inf or 0 * inf arrive here with non-NaN operands. Returning
  // false makes the caller skip the comparison.
  if (mpfr_nan_p(out)) return false;
  if (!mpfr_inexflag_p() && mpfr_zero_p(out)) return true;
  // The caller rounds out once more to the target format. An inexact value here would mean
  // rounding twice, which can turn a near-tie into a tie, so it is reported as a test failure.
  EXPECT_FALSE(mpfr_inexflag_p()) << "oracle precision too small";
  return true;
}

// The IEEE sign of an exact zero sum under the mode (MPFR gives the
// round-to-nearest sign).
uint64_t zero_sum_sign(const fmt_info& out, mpfr_srcptr exact, bool both_zero, uint64_t a_sign, uint64_t b_sign,
                       unsigned mode, uint64_t pattern) {
  // A nonzero sum that underflowed to a zero pattern is not an exact zero and keeps the sign that
  // rounding gave it.
  if (!mpfr_zero_p(exact)) return pattern;
  if (both_zero && (a_sign != 0) == (b_sign != 0)) return a_sign ? out.sign_bit() : 0;
  // Cancellation and zeros of unlike sign land here: 1 + -1 in half is 0x8000 in mode 1 and 0 in
  // the other modes.
  return mode == 1 ? out.sign_bit() : 0;
}

struct case_gen {
  pattern_gen g;
  // Held by reference, so the format passed to the constructor must outlive the generator.
  const fmt_info& f;
  std::vector<uint64_t> b;
  size_t i = 0;
  case_gen(uint64_t seed, const fmt_info& fi) : g(seed), f(fi), b(boundary_patterns(fi)) {}
  size_t count() const { return b.size() * b.size() + kRandomCount; }
  // Below n*n, k is read as two digits in base n: with n = 40, k = 83 gives b[2] and b[3], so
  // every ordered pair appears once. Later pairs advance the random generator, so they depend on
  // the sequence of calls and not on k alone; a failing random case is reproduced by running the
  // loop from its start.
  void pair(size_t k, uint64_t* x, uint64_t* y) {
    if (k < b.size() * b.size()) {
      *x = b[k / b.size()];
      *y = b[k % b.size()];
      return;
    }
    *x = g.any(f);
    *y = (k & 1) ? g.near(f, *x) : g.any(f);
  }
};

// The parameter is the rounding code handed to the library: 0 toward plus, 1 toward minus, 2
// toward zero, 3 nearest even, 4 nearest away, 5 round to odd.
class MpfrModes : public testing::TestWithParam<unsigned> {};
// Operations that take rounding codes 0-4 only.
class MpfrDirectedAndNearest : public testing::TestWithParam<unsigned> {};

TEST_P(MpfrModes, HalfAddAndMultiply) {
  unsigned mode = GetParam();
  // The mode is part of the seed, so the modes see different random pairs while a given mode
  // repeats its own from run to run.
  case_gen cg(100 + mode, kHalf);
  mpfr_value ex;
  for (size_t k = 0; k < cg.count(); ++k) {
    uint64_t a, b;
    cg.pair(k, &a, &b);
    // Sum and product are accepted separately, because a pair can be invalid for one and valid for
    // the other: inf and -inf have no sum but a product of -inf.
    if (exact_result(ex.get(), kHalf, op::add, a, b, 0)) {
      uint64_t want = mpfr_round_to(kHalf, ex.get(), mode);
      want = zero_sum_sign(kHalf, ex.get(), (a & 0x7fff) == 0 && (b & 0x7fff) == 0, a & 0x8000, b & 0x8000, mode, want);
      ASSERT_EQ(f16_add(uint16_t(a), uint16_t(b), mode, 0), want) << std::hex << a << " + " << b;
    }
    if (mode <= 4 && exact_result(ex.get(), kHalf, op::mul, a, b, 0)) {
      uint64_t want = mpfr_round_to(kHalf, ex.get(), mode);
      // The sign of an exact zero product is the exclusive or of the operand signs in every mode,
      // unlike that of a zero sum.
      if (mpfr_zero_p(ex.get())) want = (a ^ b) & 0x8000;
      ASSERT_EQ(f16_mul(uint16_t(a), uint16_t(b), mode, 0), want) << std::hex << a << " * " << b;
    }
  }
}

TEST_P(MpfrDirectedAndNearest, HalfFusedMultiplyAdd) {
  unsigned mode = GetParam();
  case_gen cg(200 + mode, kHalf);
  mpfr_value ex, p;
  for (size_t k = 0; k < cg.count(); ++k) {
    uint64_t a, b;
    cg.pair(k, &a, &b);
    // The truncated product is only a starting point for choosing c; it takes no part in the
    // expected value.
    uint64_t prod = f16_mul(uint16_t(a), uint16_t(b), 2, 0);
    // Two of three cases put c near the product, with the sign flipped when k has bit 2 set, to
    // reach cancellation that random addends would rarely hit. For example k = 3 draws c at
    // random, k = 1 keeps the sign and k = 4 flips it.
    uint64_t c = (k % 3 == 0) ? cg.g.any(kHalf) : (cg.g.near(kHalf, prod) ^ (k & 4 ? 0x8000 : 0));
    if (!exact_result(ex.get(), kHalf, op::fma, a, b, c)) continue;
    uint64_t want = mpfr_round_to(kHalf, ex.get(), mode);
    if (mpfr_zero_p(ex.get())) {
      // IEEE zero signs: an exact zero product plus c keeps the sum rules.
      uint64_t ps = (a ^ b) & 0x8000;
      bool product_zero = (a & 0x7fff) == 0 || (b & 0x7fff) == 0;
      // With a zero product and a zero total, c must be zero too, so the sign rule for two zeros
      // applies: -0 * 1 + +0 is +0, or -0 in mode 1. A nonzero product cancelled by c takes the
      // other branch.
      want = product_zero ? zero_sum_sign(kHalf, ex.get(), (c & 0x7fff) == 0, ps, c & 0x8000, mode, want)
                          : (mode == 1 ? 0x8000 : 0);
    }
    ASSERT_EQ(f16_fma(uint16_t(a), uint16_t(b), uint16_t(c), mode, 0, 0), want)
        << std::hex << a << " * " << b << " + " << c;
  }
}

TEST_P(MpfrModes, SingleAndDoubleSumsAndProducts) {
  unsigned mode = GetParam();
  for (int w = 0; w < 2; ++w) {
    const fmt_info& f = w ? kDouble : kSingle;
    // The offset of 10 keeps the seeds of the two formats apart: single uses 300 to 305 and double
    // 310 to 315.
    case_gen cg(300 + mode + 10 * w, f);
    mpfr_value ex;
    for (size_t k = 0; k < cg.count(); ++k) {
      uint64_t a, b;
      cg.pair(k, &a, &b);
      if (exact_result(ex.get(), f, op::add, a, b, 0)) {
        uint64_t want = zero_sum_sign(f, ex.get(), f.mag(a) == 0 && f.mag(b) == 0, a & f.sign_bit(), b & f.sign_bit(), mode,
                                      mpfr_round_to(f, ex.get(), mode));
        uint64_t got = w ? f64_add(a, b, mode, 0) : f32_add(uint32_t(a), uint32_t(b), mode, 0);
        ASSERT_EQ(got, want) << std::hex << a << " + " << b;
      }
      if (exact_result(ex.get(), f, op::mul, a, b, 0)) {
        // The sum of this pair has already been checked above, so the continue drops nothing but
        // the product.
        if (!w && mode == 5) continue;  // a single product takes codes 0-4
        uint64_t want = mpfr_round_to(f, ex.get(), mode);
        if (mpfr_zero_p(ex.get())) want = (a ^ b) & f.sign_bit();
        // MPFR's exponent e places a value in [2^(e-1), 2^e), so e <= -1076 means a magnitude
        // below 2^-1076. A product of 2^-600 and 2^-600 is therefore expected as a signed zero,
        // while 2^-1076 itself has e = -1075 and keeps the oracle's result. Zero and infinity are
        // excluded first because mpfr_get_exp is defined for neither.
        if (w && mode == 5 && !mpfr_zero_p(ex.get()) && !mpfr_inf_p(ex.get()) &&
            mpfr_get_exp(ex.get()) <= -1076)
          want = (a ^ b) & f.sign_bit();  // below 2^-1076 round-to-odd gives zero
        uint64_t got = w ? f64_mul(a, b, mode, 0) : f32_mul(uint32_t(a), uint32_t(b), mode, 0);
        ASSERT_EQ(got, want) << std::hex << a << " * " << b;
      }
    }
  }
}

TEST_P(MpfrDirectedAndNearest, MixedWidthSumsRoundOnce) {
  unsigned mode = GetParam();
  for (int w = 0; w < 2; ++w) {
    const fmt_info& wide = w ? kDouble : kSingle;
    const fmt_info& narrow = w ? kSingle : kHalf;
    case_gen cg(400 + mode + 10 * w, wide);
    mpfr_value ex;
    for (size_t k = 0; k < cg.count(); ++k) {
      uint64_t a, b;
      cg.pair(k, &a, &b);
      // Boundary pairs stay as they are; half of the random ones are moved.
      if (k >= cg.b.size() * cg.b.size() && (k & 2)) {
        // Pull exponents towards the narrow format's range.
        uint64_t bias_w = wide.exp_max() >> 1, bias_n = narrow.exp_max() >> 1;
        // For single to half the biases are 127 and 15, so the field becomes 0..59 + 92, that is
        // 2^-35 to 2^24. This spans underflow, subnormals, normals and overflow of the half
        // format.
        uint64_t ea = (wide.mag(a) >> wide.frac_bits) % (2 * bias_n + 30) + bias_w - bias_n - 20;
        a = (a & ~(wide.exp_max() << wide.frac_bits)) | (ea << wide.frac_bits);
        // b is drawn again because the earlier one was chosen against the old exponent of a.
        b = cg.g.near(wide, a);
      }
      if (!exact_result(ex.get(), wide, op::add, a, b, 0)) continue;
      // Zero tests and signs come from the wide operands, but the returned zero must carry the
      // narrow format's sign bit.
      uint64_t want = zero_sum_sign(narrow, ex.get(), wide.mag(a) == 0 && wide.mag(b) == 0, a & wide.sign_bit(), b & wide.sign_bit(), mode,
                                    mpfr_round_to(narrow, ex.get(), mode));
      uint64_t got = w ? f64_add_to_f32(a, b, mode, 0) : f32_add_to_f16(uint32_t(a), uint32_t(b), mode, 0);
      ASSERT_EQ(got, want) << std::hex << a << " + " << b;
    }
  }
}

TEST_P(MpfrDirectedAndNearest, NarrowingConversionsRoundOnce) {
  unsigned mode = GetParam();
  pattern_gen g(500 + mode);
  mpfr_value ex;
  std::vector<uint64_t> in = boundary_patterns(kDouble);
  // A half keeps 10 of the 52 fraction bits, so 42 are dropped and bit 41 alone is a tie for a
  // normal half. One sample in four sets that bit and a random bit 0, giving an exact tie or a
  // value just above it, which a detour through single would confuse.
  for (int i = 0; i < kRandomCount; ++i) {
    uint64_t x = g.any(kDouble);
    // The field runs from 993 to 1042, that is 2^-30 to 2^19, wider than the finite half range at
    // both ends.
    uint64_t e = 1023 - 30 + (x >> 52 & 0x7ff) % 50;  // around the half range
    x = (x & ~(0x7ffull << 52)) | (e << 52);
    // Put some doubles right beside a half midpoint.
    if (i % 4 == 0) x = (x & ~((1ull << 42) - 1)) | (1ull << 41) | (g.rng()() & 1);
    in.push_back(x);
  }
  for (uint64_t x : in) {
    if (kDouble.is_nan(x)) continue;
    mpfr_from_pattern(ex.get(), kDouble, x);
    ASSERT_EQ(f64_to_f16(x, mode), mpfr_round_to(kHalf, ex.get(), mode)) << std::hex << x;
    ASSERT_EQ(f64_to_f32(x, mode), mpfr_round_to(kSingle, ex.get(), mode)) << std::hex << x;
    // The upper word is reused as an unrelated single pattern: the double 1.0 yields 0x3ff00000,
    // which is 1.875 as a single.
    uint32_t s = uint32_t(x >> 32);
    if (kSingle.is_nan(s)) continue;
    mpfr_from_pattern(ex.get(), kSingle, s);
    ASSERT_EQ(f32_to_f16(s, mode), mpfr_round_to(kHalf, ex.get(), mode)) << std::hex << s;
  }
}

TEST_P(MpfrDirectedAndNearest, IntegerConversionsAndRoundToIntegral) {
  unsigned mode = GetParam();
  pattern_gen g(600 + mode);
  mpfr_value ex;
  for (int i = 0; i < kRandomCount; ++i) {
    // The random shift varies the bit length, mixing small integers that convert exactly with long
    // ones that must round.
    uint64_t v = g.rng()() >> (g.rng()() % 64);
    mpfr_set_uj(ex.get(), v, MPFR_RNDN);
    ASSERT_EQ(u64_to_f64(v, mode), mpfr_round_to(kDouble, ex.get(), mode)) << std::hex << v;
    // The comma expression reloads ex with the low 32 bits before rounding, since ex still holds
    // the 64-bit value.
    ASSERT_EQ(u32_to_f32(uint32_t(v), mode), (mpfr_set_ui(ex.get(), uint32_t(v), MPFR_RNDN),
                                              mpfr_round_to(kSingle, ex.get(), mode))) << std::hex << v;
    mpfr_set_sj(ex.get(), int16_t(v), MPFR_RNDN);
    // Integer zero has no sign, so +0 is expected in every mode.
    uint64_t want = int16_t(v) == 0 ? 0 : mpfr_round_to(kHalf, ex.get(), mode);
    ASSERT_EQ(i16_to_f16(uint16_t(v), mode), want) << std::hex << v;
    // The same 16 bits are now read unsigned: 0xffff was -1 above and is 65535 here, beyond the
    // largest finite half, 65504, so overflow is covered as well.
    mpfr_set_uj(ex.get(), uint16_t(v), MPFR_RNDN);
    ASSERT_EQ(u16_to_f16(uint16_t(v), mode), mpfr_round_to(kHalf, ex.get(), mode)) << std::hex << v;
  }
  // Every half rounded to integral and converted to integer: the oracle
  // rounds with the mode at unit precision.
  for (uint32_t h = 0; h < 0x10000; ++h) {
    if (kHalf.is_nan(h) || (h & 0x7fff) == 0x7c00) continue;
    mpfr_from_pattern(ex.get(), kHalf, h);
    mpfr_value r;
    // The modes separate on ties and signs: 2.5 becomes 3, 2, 2, 2 and 3 for modes 0 to 4.
    switch (mode) {
      case 0: mpfr_ceil(r.get(), ex.get()); break;
      case 1: mpfr_floor(r.get(), ex.get()); break;
      case 2: mpfr_trunc(r.get(), ex.get()); break;
      case 3: mpfr_roundeven(r.get(), ex.get()); break;
      default: mpfr_round(r.get(), ex.get()); break;
    }
    uint64_t want = pattern_from_exact(kHalf, r.get());
    // A result of zero keeps the sign of the input, so -0.25 toward zero is 0x8000.
    if (mpfr_zero_p(r.get())) want = h & 0x8000;
    ASSERT_EQ(f16_round_to_int(uint16_t(h), mode), want) << std::hex << h;
    if (mode <= 4) {
      // f16 -> i16 by the same rounding, saturated by sign from 2^15;
      // f16 -> u16 gives 0 for every negative half.
      long n = mpfr_get_si(r.get(), MPFR_RNDN);
      long i16 = n > 32767 ? 32767 : n < -32768 ? -32768 : n;
      // The largest finite half, 65504, fits in 16 unsigned bits, so the unsigned result needs no
      // upper limit, unlike the signed one.
      ASSERT_EQ(f16_to_u16(uint16_t(h), mode), uint16_t(h & 0x8000 ? 0 : n)) << std::hex << h;
      ASSERT_EQ(f16_to_i16(uint16_t(h), mode), uint16_t(i16)) << std::hex << h;
    }
  }
}

// Modes 0-3 of these are checked against the host.
TEST(MpfrTiesAway, SingleAndDoubleFusedMultiplyAdd) {
  const unsigned mode = 4;
  for (int w = 0; w < 2; ++w) {
    const fmt_info& f = w ? kDouble : kSingle;
    case_gen cg(700 + 10 * w, f);
    mpfr_value ex;
    for (size_t k = 0; k < cg.count(); ++k) {
      uint64_t a, b;
      cg.pair(k, &a, &b);
      uint64_t prod = w ? f64_mul(a, b, 2, 0) : f32_mul(uint32_t(a), uint32_t(b), 2, 0);
      uint64_t c = (k % 3 == 0) ? cg.g.any(f) : (cg.g.near(f, prod) ^ ((k & 4) ? f.sign_bit() : 0));
      // Exact zeros are skipped, so this test compares no zero signs.
      if (!exact_result(ex.get(), f, op::fma, a, b, c) || mpfr_zero_p(ex.get())) continue;
      uint64_t want = mpfr_round_to(f, ex.get(), mode);
      uint64_t got = w ? f64_fma(a, b, c, mode, 0, 0) : f32_fma(uint32_t(a), uint32_t(b), uint32_t(c), mode, 0, 0);
      ASSERT_EQ(got, want) << std::hex << a << " * " << b << " + " << c;
    }
  }
}

std::string mode_name(const testing::TestParamInfo<unsigned>& i) {
  // Indexed by the rounding code, so the order must follow the codes, and a new code needs an
  // entry here before it is added to a suite.
  static const char* const names[] = {"TowardPlus", "TowardMinus", "TowardZero",
                                      "NearestEven", "NearestAway", "Odd"};
  return names[i.param];
}
INSTANTIATE_TEST_SUITE_P(Modes, MpfrModes, testing::Values(0u, 1u, 2u, 3u, 4u, 5u), mode_name);
INSTANTIATE_TEST_SUITE_P(Modes, MpfrDirectedAndNearest, testing::Values(0u, 1u, 2u, 3u, 4u), mode_name);

}  // namespace
