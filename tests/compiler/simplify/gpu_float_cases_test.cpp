// The library's fixed special cases: NaN selection and default NaNs, signed
// zeros, saturation of float->int, overflow by mode, and the documented
// corner values of each operation.
#include <gtest/gtest.h>

#include "simplify/gpu_float.h"

namespace {

struct row {
  const char* what;
  uint64_t got;
  uint64_t want;
};

void check_rows(const std::vector<row>& rows) {
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.got, r.want) << std::hex << "got 0x" << r.got << " want 0x" << r.want;
  }
}

TEST(GpuFloatNanSelection, PicksByTotalOrderOfQuietedPatterns) {
  check_rows({
      {"NaN vs number", f32_nan_select(0x7f800001, 0x3f800000), 0x7f800001},
      {"number vs NaN", f32_nan_select(0x3f800000, 0x7fc00005), 0x7fc00005},
      {"larger payload wins", f32_nan_select(0x7fc00001, 0x7fc00002), 0x7fc00002},
      {"larger payload wins, swapped", f32_nan_select(0x7fc00002, 0x7fc00001), 0x7fc00002},
      {"positive beats negative", f32_nan_select(0xffc00000, 0x7fc00000), 0x7fc00000},
      {"negative: smaller payload", f32_nan_select(0xffc00001, 0xffc00002), 0xffc00001},
      {"equal once quieted: second", f32_nan_select(0x7f800001, 0x7fc00001), 0x7fc00001},
      {"half: payload counts after quieting", f16_nan_select(0x7c01, 0x7e00), 0x7c01},
      {"double", f64_nan_select(0xfff8000000000001, 0x7ff0000000000001), 0x7ff0000000000001},
  });
  // The b-first entry points agree everywhere.
  const uint32_t pats[] = {0x3f800000, 0x7f800001, 0x7fc00001, 0xffc00000, 0xff800002, 0x7fffffff};
  for (uint32_t a : pats)
    for (uint32_t b : pats) {
      EXPECT_EQ(f32_nan_select(a, b), f32_nan_select_b(a, b));
      EXPECT_EQ(f16_nan_select(uint16_t(a >> 16), uint16_t(b >> 16)),
                f16_nan_select_b(uint16_t(a >> 16), uint16_t(b >> 16)));
      EXPECT_EQ(f64_nan_select(uint64_t(a) << 32, uint64_t(b) << 32),
                f64_nan_select_b(uint64_t(a) << 32, uint64_t(b) << 32));
    }
}

TEST(GpuFloatDefaultNan, InvalidOperationsBuildOnTheDefaultNan) {
  const uint64_t pinf = 0x7ff0000000000000, ninf = 0xfff0000000000000, nzero = 0x8000000000000000;
  check_rows({
      {"inf * -0, D=0", f64_mul(pinf, nzero, 3, 0), 0xfff8000000000000},
      {"inf + -inf, D=0", f64_add(pinf, ninf, 3, 0), 0x7ff8000000000000},
      {"inf * -0, D=5", f64_mul(pinf, nzero, 3, 5), 0xfff8000000000005},
      {"inf + -inf, D=5", f64_add(pinf, ninf, 3, 5), 0x7ff8000000000005},
      {"f32 inf + -inf", f32_add(0x7f800000, 0xff800000, 3, 0), 0x7fc00000},
      {"f16 inf * 0", f16_mul(0x7c00, 0x0000, 3, 0), 0x7e00},
      {"f16 -inf * 0 keeps 10 payload bits", f16_mul(0xfc00, 0x0000, 3, 0x7ff), 0xffff},
      {"f16 inf + -inf", f16_add(0x7c00, 0xfc00, 3, 0x12), 0x7e12},
      {"f16*f16->f32 inf*0", f16_mul_to_f32(0x0000, 0xfc00, 7), 0xffc00007},
      {"f32*f32->f64 inf*0", f32_mul_to_f64(0x7f800000, 0x00000000, 9), 0x7ff8000000000009},
      {"mixed add to f16", f32_add_to_f16(0x7f800000, 0xff800000, 3, 3), 0x7e03},
      {"mixed add to f32", f64_add_to_f32(pinf, ninf, 3, 3), 0x7fc00003},
      {"f32 NaN + 1 quiets", f32_add(0x7fa00000, 0x3f800000, 3, 0), 0x7fe00000},
      {"f32 inf + 1", f32_add(0x7f800000, 0x3f800000, 3, 0), 0x7f800000},
      {"widened NaN keeps payload", f16_to_f32(0x7c01), 0x7fc02000},
      {"narrowed NaN keeps top bits", f32_to_f16(0x7f800001, 3), 0x7e00},
      {"narrowed negative NaN", f32_to_f16(0xffffe000, 3), 0xffff},
      {"exact product NaN converts", f32_mul_to_f64(0x7f800001, 0x3f800000, 0), 0x7ff8000020000000},
  });
}

TEST(GpuFloatFma, SpecialOperandsFollowTheProductThenSumRule) {
  check_rows({
      {"product underflows to -0, c=+0 keeps -0",
       f64_fma(0x1a70000000000000, 0x9a70000000000000, 0x0000000000000000, 3, 0, 0), 0x8000000000000000},
      {"-inf*0+1: invalid product, sign cleared",
       f64_fma(0xfff0000000000000, 0x0000000000000000, 0x3ff0000000000000, 3, 0, 0), 0x7ff8000000000000},
      {"1*1-inf", f64_fma(0x3ff0000000000000, 0x3ff0000000000000, 0xfff0000000000000, 3, 0, 0),
       0xfff0000000000000},
      {"0*inf+inf gives c", f64_fma(0, 0x7ff0000000000000, 0x7ff0000000000000, 3, 0, 0),
       0x7ff8000000000000},
      {"finite*finite+inf gives c", f64_fma(0x3ff0000000000000, 0, 0xfff0000000000000, 3, 0, 0),
       0xfff0000000000000},
      {"NaN selection of (a,b) then c", f32_fma(0x7fc00001, 0x7fc00003, 0x7fc00002, 3, 0, 0), 0x7fc00003},
      {"NaN in c only", f32_fma(0x3f800000, 0x3f800000, 0xff800001, 3, 0, 0), 0xffc00001},
      {"f32 inf*0+1 uses the product default NaN", f32_fma(0x7f800000, 0, 0x3f800000, 3, 0x15, 0),
       0x7fc00015},
      {"f16 inf*0+1", f16_fma(0xfc00, 0, 0x3c00, 3, 0, 0), 0x7e00},
      {"f16 exact 1*1+1", f16_fma(0x3c00, 0x3c00, 0x3c00, 3, 0, 0), 0x4000},
      {"f16 inf-inf in the sum uses Da", f16_fma(0x7c00, 0x3c00, 0xfc00, 3, 0, 9), 0x7e09},
  });
}

TEST(GpuFloatZeroSigns, SumsOfZerosAndCancellationsByMode) {
  for (unsigned mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    uint32_t cancel = mode == 1 ? 0x80000000 : 0;
    EXPECT_EQ(f32_add(0x3f800000, 0xbf800000, mode, 0), cancel);
    EXPECT_EQ(f32_add(0x00000000, 0x80000000, mode, 0), cancel);
    EXPECT_EQ(f32_add(0x80000000, 0x00000000, mode, 0), cancel);
    EXPECT_EQ(f32_add(0x80000000, 0x80000000, mode, 0), 0x80000000u);
    EXPECT_EQ(f16_add(0x3c00, 0xbc00, mode, 0), uint16_t(cancel >> 16));
    EXPECT_EQ(f64_add(0x3ff0000000000000, 0xbff0000000000000, mode, 0), uint64_t(cancel) << 32);
    EXPECT_EQ(f64_add(0x8000000000000000, 0x8000000000000000, mode, 0), 0x8000000000000000u);
    // Products carry the XOR of the signs, also for zeros and infinities.
    EXPECT_EQ(f64_mul(0x8000000000000000, 0x3ff0000000000000, mode, 0), 0x8000000000000000u);
    EXPECT_EQ(f64_mul(0xfff0000000000000, 0xbff0000000000000, mode, 0), 0x7ff0000000000000u);
  }
  for (unsigned mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(f32_round_to_int(0x80000000, mode), 0x80000000u);
    EXPECT_EQ(f64_to_f32(0x8000000000000000, mode), 0x80000000u);
    EXPECT_EQ(f32_to_f16(0x80000000, mode), 0x8000);
    EXPECT_EQ(f32_add_to_f16(0x3f800000, 0xbf800000, mode, 0), mode == 1 ? 0x8000 : 0);
  }
}

TEST(GpuFloatRounding, OverflowAndUnderflowByModeAndSign) {
  // mode -> {positive overflow, negative overflow}
  const uint32_t ovf[6][2] = {{0x7f800000, 0xff7fffff}, {0x7f7fffff, 0xff800000}, {0x7f7fffff, 0xff7fffff},
                              {0x7f800000, 0xff800000}, {0x7f800000, 0xff800000}, {0x7f800000, 0xff800000}};
  for (unsigned mode = 0; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(f32_add(0x7f7fffff, 0x7f7fffff, mode, 0), ovf[mode][0]);
    EXPECT_EQ(f32_add(0xff7fffff, 0xff7fffff, mode, 0), ovf[mode][1]);
    EXPECT_EQ(f64_mul(0x7fe0000000000000, 0x4000000000000000, mode, 0),
              (uint64_t(ovf[mode][0]) == 0x7f800000 ? 0x7ff0000000000000 : 0x7fefffffffffffff));
  }
  for (unsigned mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(f64_to_f32(0x47f0000000000000, mode), ovf[mode][0]);  // 2^128
    EXPECT_EQ(f64_to_f32(0xc7f0000000000000, mode), ovf[mode][1]);
  }
  const uint16_t half_ovf[5][2] = {{0x7c00, 0xfbff}, {0x7bff, 0xfc00}, {0x7bff, 0xfbff},
                                   {0x7c00, 0xfc00}, {0x7c00, 0xfc00}};
  for (unsigned mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(f32_to_f16(0x47800000, mode), half_ovf[mode][0]);  // 65536
    EXPECT_EQ(f32_to_f16(0xc7800000, mode), half_ovf[mode][1]);
  }
  check_rows({
      {"2^-1074 * 0.5 mode 0", f64_mul(1, 0x3fe0000000000000, 0, 0), 1},
      {"2^-1074 * 0.5 mode 1", f64_mul(1, 0x3fe0000000000000, 1, 0), 0},
      {"2^-1074 * 0.5 mode 2", f64_mul(1, 0x3fe0000000000000, 2, 0), 0},
      {"2^-1074 * 0.5 mode 3 (tie to even)", f64_mul(1, 0x3fe0000000000000, 3, 0), 0},
      {"2^-1074 * 0.5 mode 4", f64_mul(1, 0x3fe0000000000000, 4, 0), 1},
      {"2^-1074 * 0.5 mode 5", f64_mul(1, 0x3fe0000000000000, 5, 0), 1},
      {"2^-1074 * 0.25 mode 5 (at 2^-1076)", f64_mul(1, 0x3fd0000000000000, 5, 0), 1},
      {"2^-1074 * 0.125 mode 5 (below 2^-1076)", f64_mul(1, 0x3fc0000000000000, 5, 0), 0},
      {"-2^-1074 * 0.125 mode 5", f64_mul(0x8000000000000001, 0x3fc0000000000000, 5, 0),
       0x8000000000000000},
      {"-2^-1074 * 0.125 mode 1", f64_mul(0x8000000000000001, 0x3fc0000000000000, 1, 0),
       0x8000000000000001},
      {"subnormals add exactly", f32_add(1, 1, 3, 0), 2},
      {"1 + 2^-24 mode 1", f32_add(0x3f800000, 0x33800000, 1, 0), 0x3f800000},
      {"1 + 2^-24 mode 2", f32_add(0x3f800000, 0x33800000, 2, 0), 0x3f800000},
      {"1 + 2^-24 mode 3", f32_add(0x3f800000, 0x33800000, 3, 0), 0x3f800000},
      {"1 + 2^-24 mode 0", f32_add(0x3f800000, 0x33800000, 0, 0), 0x3f800001},
      {"1 + 2^-24 mode 4", f32_add(0x3f800000, 0x33800000, 4, 0), 0x3f800001},
      {"1 + 2^-24 mode 5", f32_add(0x3f800000, 0x33800000, 5, 0), 0x3f800001},
      {"f16 1*1", f16_mul(0x3c00, 0x3c00, 3, 0), 0x3c00},
  });
}

TEST(GpuFloatCompare, OrderedPredicatesAndKeyOrder) {
  check_rows({
      {"eq +0 -0", uint64_t(f32_eq(0x00000000, 0x80000000)), 1},
      {"eq NaN NaN", uint64_t(f32_eq(0x7fc00000, 0x7fc00000)), 0},
      {"same NaNs", uint64_t(f32_same(0x7fc00000, 0xffc00001)), 1},
      {"same zeros", uint64_t(f32_same(0x00000000, 0x80000000)), 0},
      {"lt -0 +0", uint64_t(f32_lt(0x80000000, 0x00000000)), 0},
      {"le +0 -0", uint64_t(f32_le(0x00000000, 0x80000000)), 1},
      {"lt -inf +inf", uint64_t(f32_lt(0xff800000, 0x7f800000)), 1},
      {"lt inf NaN", uint64_t(f32_lt(0x7f800000, 0x7f800001)), 0},
      {"key_le -0 +0", uint64_t(f32_key_le(0x80000000, 0x00000000)), 1},
      {"key_le +0 -0", uint64_t(f32_key_le(0x00000000, 0x80000000)), 0},
      {"f16 lt -1 1", uint64_t(f16_lt(0xbc00, 0x3c00)), 1},
      {"f64 le NaN", uint64_t(f64_le(0x7ff8000000000000, 0x7ff8000000000000)), 0},
      {"f64 eq subnormal", uint64_t(f64_eq(1, 1)), 1},
      {"f64 lt subnormals", uint64_t(f64_lt(0x8000000000000002, 0x8000000000000001)), 1},
  });
}

TEST(GpuFloatMinMax, ZerosNansAndTiesFollowTheKeyOrder) {
  check_rows({
      {"min(+0,-0)", f32_min(0x00000000, 0x80000000), 0x80000000},
      {"min(-0,+0)", f32_min(0x80000000, 0x00000000), 0x80000000},
      {"max(+0,-0)", f32_max(0x00000000, 0x80000000), 0x00000000},
      {"max(-0,+0)", f32_max(0x80000000, 0x00000000), 0x00000000},
      {"min(NaN,1) drops the NaN", f32_min(0x7f800001, 0x3f800000), 0x3f800000},
      {"min_nan(1,sNaN) quiets", f32_min_nan(0x3f800000, 0x7f800001), 0x7fc00001},
      {"max(sNaN,-qNaN)", f32_max(0x7f800001, 0xffc00000), 0x7fc00001},
      {"f16 max_nan(inf, -NaN)", f16_max_nan(0x7c00, 0xfe00), 0xfe00},
      {"f64 max(1,2)", f64_max(0x3ff0000000000000, 0x4000000000000000), 0x4000000000000000},
      {"f64 min_nan(NaN,NaN)", f64_min_nan(0x7ff0000000000001, 0x7ff0000000000002), 0x7ff8000000000002},
      {"f16 min(1,-1)", f16_min(0x3c00, 0xbc00), 0xbc00},
  });
}

TEST(GpuFloatConvert, DocumentedNarrowingAndWideningValues) {
  struct c { uint32_t in; uint16_t want[5]; };
  const c half_cases[] = {
      {0x477ff000, {0x7c00, 0x7bff, 0x7bff, 0x7c00, 0x7c00}},  // 65520
      {0x33000000, {0x0001, 0x0000, 0x0000, 0x0000, 0x0001}},  // 2^-25
      {0x00000001, {0x0001, 0x0000, 0x0000, 0x0000, 0x0000}},
      {0x80000001, {0x8000, 0x8001, 0x8000, 0x8000, 0x8000}},
      {0xff800000, {0xfc00, 0xfc00, 0xfc00, 0xfc00, 0xfc00}},
      {0x387ff000, {0x0400, 0x03ff, 0x03ff, 0x0400, 0x0400}},  // halfway to the smallest normal
  };
  for (const c& k : half_cases)
    for (unsigned mode = 0; mode <= 4; ++mode) {
      SCOPED_TRACE(testing::Message() << std::hex << k.in << " mode " << mode);
      EXPECT_EQ(f32_to_f16(k.in, mode), k.want[mode]);
    }
  for (unsigned mode = 0; mode <= 4; ++mode)
    EXPECT_EQ(f64_to_f32(0x3ff0000010000000, mode), (mode == 0 || mode == 4) ? 0x3f800001u : 0x3f800000u);
  check_rows({
      {"double to half rounds once", f64_to_f16(0x3ff0020000400000, 3), 0x3c01},
      {"through single it would not", f32_to_f16(f64_to_f32(0x3ff0020000400000, 3), 3), 0x3c00},
      {"half subnormal widens", f16_to_f32(0x0001), 0x33800000},
      {"-0 widens", f16_to_f32(0x8000), 0x80000000},
      {"-inf widens", f16_to_f32(0xfc00), 0xff800000},
      {"single subnormal widens", f32_to_f64(0x00000001), 0x36a0000000000000},
      {"largest half subnormal", f16_to_f32(0x03ff), 0x387fc000},
  });
}

TEST(GpuFloatIntegers, SaturationNanAndRoundingOfConversions) {
  struct c { const char* what; uint32_t in; uint32_t want[5]; };
  const c i32_cases[] = {
      {"2^31 saturates", 0x4f000000, {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}},
      {"-2^31 exact", 0xcf000000, {0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000}},
      {"-inf", 0xff800000, {0x80000000, 0x80000000, 0x80000000, 0x80000000, 0x80000000}},
      {"NaN", 0x7fc00000, {0, 0, 0, 0, 0}},
      {"-NaN", 0xffc00000, {0, 0, 0, 0, 0}},
      {"0.5", 0x3f000000, {1, 0, 0, 0, 1}},
      {"-0.5", 0xbf000000, {0, 0xffffffff, 0, 0, 0xffffffff}},
      {"1.5", 0x3fc00000, {2, 1, 1, 2, 2}},
      {"2.5", 0x40200000, {3, 2, 2, 2, 3}},
      {"tiny positive", 0x00000001, {1, 0, 0, 0, 0}},
  };
  for (const c& k : i32_cases)
    for (unsigned mode = 0; mode <= 4; ++mode) {
      SCOPED_TRACE(testing::Message() << k.what << " mode " << mode);
      EXPECT_EQ(f32_to_i32(k.in, mode), k.want[mode]);
    }
  const c u32_cases[] = {
      {"-0.5 is 0", 0xbf000000, {0, 0, 0, 0, 0}},
      {"-0 is 0", 0x80000000, {0, 0, 0, 0, 0}},
      {"2^32", 0x4f800000, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}},
      {"+inf", 0x7f800000, {0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff, 0xffffffff}},
      {"-inf", 0xff800000, {0, 0, 0, 0, 0}},
      {"0.5", 0x3f000000, {1, 0, 0, 0, 1}},
      {"just below 2^32", 0x4f7fffff, {0xffffff00, 0xffffff00, 0xffffff00, 0xffffff00, 0xffffff00}},
  };
  for (const c& k : u32_cases)
    for (unsigned mode = 0; mode <= 4; ++mode) {
      SCOPED_TRACE(testing::Message() << k.what << " mode " << mode);
      EXPECT_EQ(f32_to_u32(k.in, mode), k.want[mode]);
    }
  check_rows({
      {"f16 +inf to u16", f16_to_u16(0x7c00, 3), 0xffff},
      {"f16 max to u16", f16_to_u16(0x7bff, 3), 65504},
      {"f16 32768 to i16", f16_to_i16(0x7800, 3), 0x7fff},
      {"f16 -32768 to i16", f16_to_i16(0xf800, 3), 0x8000},
      {"f64 2^63 to i64", f64_to_i64(0x43e0000000000000, 3), 0x7fffffffffffffff},
      {"f64 -2^63 to i64", f64_to_i64(0xc3e0000000000000, 3), 0x8000000000000000},
      {"f64 2^64 to u64", f64_to_u64(0x43f0000000000000, 3), 0xffffffffffffffff},
      {"f64 2^63 to u64", f64_to_u64(0x43e0000000000000, 3), 0x8000000000000000},
      {"u32 max mode 3", u32_to_f32(0xffffffff, 3), 0x4f800000},
      {"u32 max mode 2", u32_to_f32(0xffffffff, 2), 0x4f7fffff},
      {"i32 min", i32_to_f32(0x80000000, 3), 0xcf000000},
      {"u32 zero", u32_to_f32(0, 1), 0},
      {"i32 -1 mode 0", i32_to_f32(0xffffffff, 0), 0xbf800000},
      {"u16 65535 mode 3", u16_to_f16(65535, 3), 0x7c00},
      {"u16 65535 mode 2", u16_to_f16(65535, 2), 0x7bff},
      {"u16 65505 mode 0", u16_to_f16(65505, 0), 0x7c00},
      {"u16 65519 mode 3", u16_to_f16(65519, 3), 0x7bff},
      {"u16 65520 mode 4", u16_to_f16(65520, 4), 0x7c00},
      {"i16 -32768", i16_to_f16(0x8000, 3), 0xf800},
      {"i64 min", i64_to_f64(0x8000000000000000, 3), 0xc3e0000000000000},
      {"u64 max mode 2", u64_to_f64(0xffffffffffffffff, 2), 0x43efffffffffffff},
  });
}

TEST(GpuFloatRoundToInt, ThresholdsBelowOneAndCarries) {
  check_rows({
      {"0.5 mode 3", f32_round_to_int(0x3f000000, 3), 0x00000000},
      {"0.5 mode 4", f32_round_to_int(0x3f000000, 4), 0x3f800000},
      {"-0.5 mode 3", f32_round_to_int(0xbf000000, 3), 0x80000000},
      {"2.5 mode 3", f32_round_to_int(0x40200000, 3), 0x40000000},
      {"2.5 mode 4", f32_round_to_int(0x40200000, 4), 0x40400000},
      {"1.5 mode 3 carries", f32_round_to_int(0x3fc00000, 3), 0x40000000},
      {"tiny mode 0", f32_round_to_int(0x00000001, 0), 0x3f800000},
      {"-tiny mode 0", f32_round_to_int(0x80000001, 0), 0x80000000},
      {"-tiny mode 1", f32_round_to_int(0x80000001, 1), 0xbf800000},
      {"sNaN quieted", f32_round_to_int(0x7f800001, 3), 0x7fc00001},
      {"2^23 + 0.5? integral", f32_round_to_int(0x4b000001, 1), 0x4b000001},
      {"f16 0.5 mode 4", f16_round_to_int(0x3800, 4), 0x3c00},
      {"f16 1023.5 mode 3", f16_round_to_int(0x63ff, 3), 0x6400},
      {"f64 -1.5 mode 2", f64_round_to_int(0xbff8000000000000, 2), 0xbff0000000000000},
      {"f64 inf", f64_round_to_int(0xfff0000000000000, 0), 0xfff0000000000000},
  });
}

}  // namespace
