// Lane evaluators of constant folding: integer lanes at every width, the
// float minimum/maximum flavours (no quieting, fixed tie rules), and the
// FCMP lane tests.
#include <gtest/gtest.h>

#include "simplify/gpu_float.h"
#include "simplify/lane_eval.h"
#include "simplify/sfu.h"

namespace {

// size_class 0, 1, 2 and 3 mean lanes of 8, 16, 32 and 64 bits. Operands and results are
// zero-extended bit patterns, so -128 in an 8-bit lane is written 0x80 and a signed result must
// come back without sign extension.
struct int_case {
  const char* what;
  fold_lane_op op;
  unsigned size_class;
  uint64_t a, b, c, want;
};

TEST(LaneEval, IntegerLanes) {
  // The averages must not lose the carry: for 0xffffffff and 0xfffffffe the sum plus one is
  // 0x1fffffffe, whose half is 0xffffffff. Halving rounds down without the r and up with it, so -3
  // and 0 average to -2 and -1. Shift counts wrap at the lane width: 33 acts as 1 in 32 bits, and
  // 9 as 1 in 8 bits, turning 0x80 into 0xc0.
  const int_case cases[] = {
      {"sabsdiff 127,-128", FOLD_SABSDIFF, 0, 127, 0x80, 0, 0xff},
      {"uabsdiff 1,255", FOLD_UABSDIFF, 0, 1, 0xff, 0, 0xfe},
      {"savg max,max", FOLD_SAVG, 2, 0x7fffffff, 0x7fffffff, 0, 0x7fffffff},
      {"savg -3,0", FOLD_SAVG, 2, 0xfffffffd, 0, 0, 0xfffffffe},
      {"savgr -3,0", FOLD_SAVGR, 2, 0xfffffffd, 0, 0, 0xffffffff},
      {"uavgr max,max-1", FOLD_UAVGR, 2, 0xffffffff, 0xfffffffe, 0, 0xffffffff},
      {"uavgr 0,max", FOLD_UAVGR, 2, 0, 0xffffffff, 0, 0x80000000},
      {"savgr max,0", FOLD_SAVGR, 2, 0x7fffffff, 0, 0, 0x40000000},
      {"savgr -1,min", FOLD_SAVGR, 2, 0xffffffff, 0x80000000, 0, 0xc0000000},
      {"savgr -1,min 64", FOLD_SAVGR, 3, ~0ull, 0x8000000000000000, 0, 0xc000000000000000},
      {"uavg 64 no overflow", FOLD_UAVG, 3, ~0ull, ~0ull, 0, ~0ull},
      {"smax", FOLD_SMAX, 1, 0x8000, 0x0001, 0, 0x0001},
      {"umax", FOLD_UMAX, 1, 0x8000, 0x0001, 0, 0x8000},
      {"smin", FOLD_SMIN, 0, 0x80, 0x7f, 0, 0x80},
      {"umin", FOLD_UMIN, 3, 5, ~0ull, 0, 5},
      {"ssatadd", FOLD_SSATADD, 1, 0x7000, 0x7000, 0, 0x7fff},
      {"ssatadd negative", FOLD_SSATADD, 1, 0x9000, 0x9000, 0, 0x8000},
      {"ssatadd mixed", FOLD_SSATADD, 1, 0x7000, 0x9000, 0, 0x0000},
      {"ssatsub min-1", FOLD_SSATSUB, 1, 0x8000, 1, 0, 0x8000},
      {"ssatsub max-(-1)", FOLD_SSATSUB, 1, 0x7fff, 0xffff, 0, 0x7fff},
      {"usatadd", FOLD_USATADD, 0, 200, 100, 0, 0xff},
      {"usatsub", FOLD_USATSUB, 2, 1, 2, 0, 0},
      {"shl by 33 in 32", FOLD_SHL, 2, 1, 33, 0, 2},
      {"ashr", FOLD_ASHR, 2, 0x80000000, 31, 0, 0xffffffff},
      {"lshr", FOLD_LSHR, 2, 0x80000000, 31, 0, 1},
      {"ashr 8-bit by 9", FOLD_ASHR, 0, 0x80, 9, 0, 0xc0},
      {"cls 0", FOLD_CLS, 2, 0, 0, 0, 32},
      {"cls all ones", FOLD_CLS, 2, 0xffffffff, 0, 0, 32},
      {"cls min", FOLD_CLS, 2, 0x80000000, 0, 0, 1},
      {"cls 0x40000000", FOLD_CLS, 2, 0x40000000, 0, 0, 1},
      {"cls 8-bit 0x0f", FOLD_CLS, 0, 0x0f, 0, 0, 4},
      {"clz 0", FOLD_CLZ, 2, 0, 0, 0, 32},
      {"clz 1 in 8", FOLD_CLZ, 0, 1, 0, 0, 7},
      {"clz 64", FOLD_CLZ, 3, 1, 0, 0, 63},
      {"popcnt", FOLD_POPCNT, 1, 0xf0f1, 0, 0, 9},
      {"mux", FOLD_MUX, 1, 0xaaaa, 0x5555, 0xff00, 0xaa55},
  };
  // The cls rows count leading bits equal to the sign bit, the sign bit included: 0x0f in 8 bits
  // gives 4, and 0 gives the full width. In the mux row, set bits of c take a and clear bits take
  // b, so 0xff00 joins 0xaa from a with 0x55 from b.
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fold_int_lane(c.op, c.size_class, c.a, c.b, c.c), c.want);
  }
}

TEST(LaneEval, IndexSelectsModuloTheLaneCount) {
  struct c { unsigned lanes; uint64_t index; unsigned size_class; unsigned want; };
  // Three lanes do not follow a plain remainder. The expected values match (index mod 4) mod 3: 4
  // gives 0, 5 gives 1, 6 gives 2 and 7 gives 0, where 7 leaves 3 first and then wraps.
  const c cases[] = {{3, 3, 2, 0}, {3, 4, 2, 0}, {3, 7, 2, 0}, {3, 5, 2, 1}, {3, 6, 2, 2},
                     {4, 5, 2, 1}, {2, 0x101, 0, 1}, {16, 0xffffffff, 2, 15}};
  for (const c& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lanes << " lanes, index " << k.index);
    EXPECT_EQ(fold_index_element(k.lanes, k.index, k.size_class), k.want);
  }
}

// Unary operations such as FOLD_FABS and FOLD_FRCP have 0 in b.
struct float_case {
  const char* what;
  fold_lane_op op;
  unsigned size_class;
  uint64_t a, b, want;
};

TEST(LaneEval, FloatLanesKeepNansAndTieRules) {
  // Ties are settled by position, not by sign: equal operands give a for fmax and b for fmin, and
  // equal magnitudes give b for fabsmax, so swapping operands changes the bits returned. The plain
  // flavours return the number beside a NaN, whereas the _nan ones return the NaN bit for bit,
  // leaving 0x7f800001 without its quiet bit.
  const float_case cases[] = {
      {"fmax(-0,+0) gives a", FOLD_FMAX, 2, 0x80000000, 0, 0x80000000},
      {"fmax(+0,-0) gives a", FOLD_FMAX, 2, 0, 0x80000000, 0},
      {"fmin(-0,+0) gives b", FOLD_FMIN, 2, 0x80000000, 0, 0},
      {"fabsmax(-2,2) gives b", FOLD_FABSMAX, 2, 0xc0000000, 0x40000000, 0x40000000},
      {"fabsmax(2,-2) gives b", FOLD_FABSMAX, 2, 0x40000000, 0xc0000000, 0xc0000000},
      {"fabsmin(-1,2)", FOLD_FABSMIN, 2, 0xbf800000, 0x40000000, 0xbf800000},
      {"fmax(NaN,1) drops the NaN", FOLD_FMAX, 2, 0x7f800001, 0x3f800000, 0x3f800000},
      {"fmax_nan(NaN,1) keeps it unquieted", FOLD_FMAX_NAN, 2, 0x7f800001, 0x3f800000, 0x7f800001},
      {"fmax_nan(1,NaN)", FOLD_FMAX_NAN, 2, 0x3f800000, 0x7f800001, 0x7f800001},
      {"fmin(1,NaN)", FOLD_FMIN, 2, 0x3f800000, 0x7f800001, 0x3f800000},
      {"fabsmin_nan(NaN, NaN) gives a", FOLD_FABSMIN_NAN, 1, 0x7c01, 0x7e00, 0x7c01},
      {"fadd half inf-inf", FOLD_FADD, 1, 0x7c00, 0xfc00, 0x7e00},
      {"fadd single 1-1", FOLD_FADD, 2, 0x3f800000, 0xbf800000, 0},
      {"fadd double", FOLD_FADD, 3, 0x3ff0000000000000, 0x3ff0000000000000, 0x4000000000000000},
      {"fabs keeps NaN payload", FOLD_FABS, 2, 0xff800001, 0, 0x7f800001},
      {"fabs half", FOLD_FABS, 1, 0xbc00, 0, 0x3c00},
      {"fdiv single", FOLD_FDIV, 2, 0x40400000, 0x40000000, 0x3fc00000},
      {"frcp single", FOLD_FRCP, 2, 0x40000000, 0, 0x3f000000},
      {"frcp double", FOLD_FRCP, 3, 0x4000000000000000, 0, 0x3fe0000000000000},
  };
  for (const float_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker is no row's expected value, so a call that reports success without writing out is
    // caught.
    uint64_t out = 0xdead;
    ASSERT_EQ(fold_float_lane(c.op, c.size_class, c.a, c.b, &out), 1);
    EXPECT_EQ(out, c.want) << std::hex << out;
  }
  // Half and double division and the half reciprocal are refused with 0. A refusal must leave out
  // untouched, which the last check confirms for the three calls together.
  uint64_t out = 0x1234;
  EXPECT_EQ(fold_float_lane(FOLD_FDIV, 1, 0x3c00, 0x4000, &out), 0);
  EXPECT_EQ(fold_float_lane(FOLD_FDIV, 3, 0, 0, &out), 0);
  EXPECT_EQ(fold_float_lane(FOLD_FRCP, 1, 0x4000, 0, &out), 0);
  EXPECT_EQ(out, 0x1234u);
}

TEST(LaneEval, ComparisonLaneTests) {
  struct c { unsigned cond; uint32_t a, b; bool want; };
  // Signed zeros count as equal, as the rows for 10, 12 and 15 show, and NaN operands make 11 true
  // but 10, 12, 14, 16 and 3 false.
  const c cases[] = {
      {10, 0, 0x80000000, true},          {10, 0x7fc00000, 0x7fc00000, false},
      {11, 0x7fc00000, 0x7fc00000, true}, {11, 0x3f800000, 0x3f800000, false},
      {12, 0x80000000, 0, true},          {12, 0x7fc00000, 0, false},
      {13, 0x40000000, 0x3f800000, true}, {13, 0x3f800000, 0x3f800000, false},
      {14, 0x3f800000, 0x3f800000, true}, {14, 0x7fc00000, 0x3f800000, false},
      {15, 0xbf800000, 0x3f800000, true}, {15, 0, 0x80000000, false},
      {16, 0x7fc00000, 0x7fc00000, false}, {16, 1, 2, true},
      {3, 0x3f800000, 0x7f800001, false},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(testing::Message() << "cond " << k.cond << std::hex << " " << k.a << " " << k.b);
    // A true lane is a mask of ones across the lane width, not the value 1.
    EXPECT_EQ(f32_lane_test(k.cond, k.a, k.b), k.want ? 0xffffffffu : 0u);
    // Widening to double is exact and keeps NaNs as NaNs, so the same answer must hold there.
    uint64_t da = f32_to_f64(k.a), db = f32_to_f64(k.b);
    EXPECT_EQ(f64_lane_test(k.cond, da, db), k.want ? ~0ull : 0ull);
    uint16_t ha = f32_to_f16(k.a, 3), hb = f32_to_f16(k.b, 3);
    // Narrowing can change the answer: the single patterns 1 and 2 both become 0 in half and would
    // compare equal. Testing a is enough for this table, but a new row where just b underflows
    // would need a check of its own.
    if (ha == 0 && k.a != 0 && k.a != 0x80000000) continue;  // not representable as half
    EXPECT_EQ(f16_lane_test(k.cond, ha, hb), k.want ? 0xffff : 0);
  }
}

}  // namespace

namespace {

TEST(LaneEval, MultiplyWithZeroWinning) {
  const uint32_t nan = 0x7fc00000, inf = 0x7f800000;
  struct c { const char* what; uint32_t a, b, fmuln; };
  // A zero operand beats both infinity and NaN, and the NaN's sign does not reach the result: 0 *
  // 0xffc00001 is +0. Without a zero the usual rules hold, including quieting, which takes
  // 0x7f800001 to 0x7fc00001.
  const c cases[] = {
      {"0 * inf", 0, inf, 0},
      {"-0 * inf", 0x80000000, inf, 0x80000000},
      {"inf * -0", inf, 0x80000000, 0x80000000},
      {"NaN * -0 gives the zero", nan, 0x80000000, 0x80000000},
      {"0 * NaN gives the zero", 0, 0xffc00001, 0},
      {"NaN * 2 stays a quiet NaN", 0x7f800001, 0x40000000, 0x7fc00001},
      {"-inf * 2", 0xff800000, 0x40000000, 0xff800000},
      {"3 * 5", 0x40400000, 0x40a00000, 0x41700000},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.what);
    uint64_t out = 0;
    ASSERT_EQ(fold_float_lane(FOLD_FMULN, 2, k.a, k.b, &out), 1);
    EXPECT_EQ(out, k.fmuln) << std::hex << out;
  }
  // out is shared by the three calls below and their return values are not examined. Each expected
  // pattern differs from the one before it, so a call that left out unwritten would still fail.
  uint64_t out = 0;
  fold_float_lane(FOLD_FMUL, 2, 0, inf, &out);
  EXPECT_EQ(out, 0x7fc00000u);  // FMUL keeps the invalid product
  fold_float_lane(FOLD_FMULN, 1, 0x8000, 0x7c00, &out);
  EXPECT_EQ(out, 0x8000u);
  fold_float_lane(FOLD_FMULN, 3, 0x7ff0000000000000, 0, &out);
  EXPECT_EQ(out, 0u);
}

TEST(LaneEval, DotSumsRoundedProductsInLaneOrder) {
  const uint64_t a[3] = {0x3f800000, 0x40000000, 0x40400000}, b[3] = {0x40800000, 0x40a00000, 0x40c00000};
  EXPECT_EQ(fold_dot(2, 3, a, b), 0x42000000u);  // 4 + 10 + 18 = 32
  const uint64_t nz[1] = {0x80000000}, one[1] = {0x3f800000};
  // The product -0 alone would keep its sign; the expected +0 shows that the sum starts from +0.
  EXPECT_EQ(fold_dot(2, 1, nz, one), 0u);  // +0 + -0 is +0
  // Order matters: (1e30 + 1) - 1e30 is 0, although the exact sum is 1.
  const uint64_t big[3] = {0x7149f2ca, 0x3f800000, 0xf149f2ca}, ones[3] = {0x3f800000, 0x3f800000, 0x3f800000};
  // Singles near 1e30 are 2^76 apart, so adding 1 first loses it. In the next check the large
  // terms cancel first and the 1 survives.
  EXPECT_EQ(fold_dot(2, 3, big, ones), 0u);
  const uint64_t big2[3] = {0x7149f2ca, 0xf149f2ca, 0x3f800000};
  EXPECT_EQ(fold_dot(2, 3, big2, ones), 0x3f800000u);
  // Products round before the sum: (1 + 2^-12)^2 loses its 2^-24 term.
  const uint64_t p[2] = {0x3f800800, 0xbf800000}, q[2] = {0x3f800800, 0x3f800000};
  // The square is 1 + 2^-11 + 2^-24, and singles just above 1 are 2^-23 apart, so the last term is
  // a tie that rounds to even and drops. A fused multiply-add would have kept it.
  EXPECT_EQ(fold_dot(2, 2, p, q), 0x3a000000u);  // 2^-11, not 2^-11 + 2^-24
  const uint64_t h[2] = {0x3c00, 0x4000}, hh[2] = {0x4000, 0x4000};
  EXPECT_EQ(fold_dot(1, 2, h, hh), 0x4600u);  // 2 + 4 = 6
  const uint64_t d[2] = {0x3ff0000000000000, 0x4000000000000000};
  EXPECT_EQ(fold_dot(3, 2, d, d), 0x4014000000000000u);  // 1 + 4 = 5
}

TEST(LaneEval, ClampsReciprocalClampAndLaneDivision) {
  struct c { const char* what; fold_lane_op op; unsigned size_class; uint64_t a, b, want; };
  // For the clamped reciprocal b is the upper limit: 1/0.25 = 4 is cut to 2, while 1/2 stays 0.5
  // under a limit of 8. Clamping to 0..inf turns -0 into +0, and a NaN passes through the clamp
  // quieted, unlike in the minimum and maximum flavours.
  const c cases[] = {
      {"clamp 0..inf of -0", FOLD_FCLAMP_0_INF, 2, 0x80000000, 0, 0},
      {"clamp 0..1 of 2", FOLD_FCLAMP_0_1, 2, 0x40000000, 0, 0x3f800000},
      {"clamp 0..1 of NaN stays quiet NaN", FOLD_FCLAMP_0_1, 2, 0x7f800001, 0, 0x7fc00001},
      {"clamp -1..1 of -3", FOLD_FCLAMP_M1_1, 2, 0xc0400000, 0, 0xbf800000},
      {"clamp -1..1 half", FOLD_FCLAMP_M1_1, 1, 0x4200, 0, 0x3c00},
      {"clamp 0..1 double", FOLD_FCLAMP_0_1, 3, 0xbff0000000000000, 0, 0},
      {"rcp clamped single", FOLD_FRCP_C, 2, 0x3e800000, 0x40000000, 0x40000000},
      {"rcp clamped half", FOLD_FRCP_C, 1, 0x3400, 0x4000, 0x4000},
      {"rcp clamped double", FOLD_FRCP_C, 3, 0x4000000000000000, 0x4020000000000000, 0x3fe0000000000000},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.what);
    uint64_t out = 0;
    ASSERT_EQ(fold_float_lane(k.op, k.size_class, k.a, k.b, &out), 1);
    EXPECT_EQ(out, k.want) << std::hex << out;
  }
  uint64_t out = 0;
  // 3 / 2 = 1.5 folds here in single and in half, although FOLD_FDIV refuses half lanes. Double
  // lanes are refused by both.
  ASSERT_EQ(fold_movd_lane(2, 0x40400000, 0x40000000, &out), 1);
  EXPECT_EQ(out, 0x3fc00000u);
  ASSERT_EQ(fold_movd_lane(1, 0x4200, 0x4000, &out), 1);
  EXPECT_EQ(out, 0x3e00u);
  EXPECT_EQ(fold_movd_lane(3, 0, 0, &out), 0);
}

}  // namespace
