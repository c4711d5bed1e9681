// Lane evaluators of constant folding: integer lanes at every width, the
// float minimum/maximum flavours (no quieting, fixed tie rules), and the
// FCMP lane tests.
#include <gtest/gtest.h>

#include "simplify/gpu_float.h"
#include "simplify/lane_eval.h"
#include "simplify/sfu.h"

namespace {

struct int_case {
  const char* what;
  fold_lane_op op;
  unsigned size_class;
  uint64_t a, b, c, want;
};

TEST(LaneEval, IntegerLanes) {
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
  for (const int_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fold_int_lane(c.op, c.size_class, c.a, c.b, c.c), c.want);
  }
}

TEST(LaneEval, IndexSelectsModuloTheLaneCount) {
  struct c { unsigned lanes; uint64_t index; unsigned size_class; unsigned want; };
  const c cases[] = {{3, 3, 2, 0}, {3, 4, 2, 0}, {3, 7, 2, 0}, {3, 5, 2, 1}, {3, 6, 2, 2},
                     {4, 5, 2, 1}, {2, 0x101, 0, 1}, {16, 0xffffffff, 2, 15}};
  for (const c& k : cases) {
    SCOPED_TRACE(testing::Message() << k.lanes << " lanes, index " << k.index);
    EXPECT_EQ(fold_index_element(k.lanes, k.index, k.size_class), k.want);
  }
}

struct float_case {
  const char* what;
  fold_lane_op op;
  unsigned size_class;
  uint64_t a, b, want;
};

TEST(LaneEval, FloatLanesKeepNansAndTieRules) {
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
    uint64_t out = 0xdead;
    ASSERT_EQ(fold_float_lane(c.op, c.size_class, c.a, c.b, &out), 1);
    EXPECT_EQ(out, c.want) << std::hex << out;
  }
  uint64_t out = 0x1234;
  EXPECT_EQ(fold_float_lane(FOLD_FDIV, 1, 0x3c00, 0x4000, &out), 0);
  EXPECT_EQ(fold_float_lane(FOLD_FDIV, 3, 0, 0, &out), 0);
  EXPECT_EQ(fold_float_lane(FOLD_FRCP, 1, 0x4000, 0, &out), 0);
  EXPECT_EQ(out, 0x1234u);
}

TEST(LaneEval, ComparisonLaneTests) {
  struct c { unsigned cond; uint32_t a, b; bool want; };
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
    EXPECT_EQ(f32_lane_test(k.cond, k.a, k.b), k.want ? 0xffffffffu : 0u);
    uint64_t da = f32_to_f64(k.a), db = f32_to_f64(k.b);
    EXPECT_EQ(f64_lane_test(k.cond, da, db), k.want ? ~0ull : 0ull);
    uint16_t ha = f32_to_f16(k.a, 3), hb = f32_to_f16(k.b, 3);
    if (ha == 0 && k.a != 0 && k.a != 0x80000000) continue;  // not representable as half
    EXPECT_EQ(f16_lane_test(k.cond, ha, hb), k.want ? 0xffff : 0);
  }
}

}  // namespace
