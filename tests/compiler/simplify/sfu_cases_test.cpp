// The special-function unit's fixed results: special operands of every
// kernel, the lane shapes of the first steps, the failure results that
// replace ending the process, and the coefficient rows the unit is known by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "simplify/gpu_float.h"
#include "simplify/sfu.h"
#include "simplify/sfu_tables.h"

namespace {

// Operands and results here are raw binary32 words, not floats. Comparing words tells -0 from +0
// and checks the payload of a NaN, neither of which a float comparison can do.
const uint32_t kOne = 0x3f800000, kInf = 0x7f800000, kNegInf = 0xff800000;

// One operand word and the exact word expected back. The code may be negative, since the unit
// accepts functions below zero as well.
struct unary_case {
  const char* what;
  int code;
  uint32_t x;
  uint32_t want;
};

// Each invalid operand has a fixed quiet NaN that depends on the function: sqrt(-1) gives
// 0x7fcc0000 but log2(-1) gives 0x7fd80000. A NaN operand instead keeps its sign and payload and
// gains bit 22, so 0xff800001 becomes 0xffc00001 in the cbrt row.
TEST(SfuSpecialOperands, OneStepFunctions) {
  // Results may be subnormal and must not be flushed: rcp(2^127) is 2^-127, which is 2^22 steps of
  // 2^-149 and so the word 0x00400000. In the tiny sinpi row x is 2^-31 and the result carries the
  // significand of pi, 0x490fdb, with the exponent moved to match.
  const unary_case cases[] = {
      {"exp2(0)", 21, 0x00000000, kOne},
      {"exp2(-0)", 21, 0x80000000, kOne},
      {"exp2(subnormal)", 21, 0x00000005, kOne},
      {"exp2(128)", 21, 0x43000000, kInf},
      {"exp2(-150)", 21, 0xc3160000, 0},
      {"exp2(NaN) quiets", 21, 0x7f800001, 0x7fc00001},
      {"exp2(1)", 21, kOne, 0x40000000},
      {"exp2(-1)", 21, 0xbf800000, 0x3f000000},
      {"exp2(-149) subnormal", 21, 0xc3150000, 0x00000001},
      {"rcp(+0)", 24, 0, kInf},
      {"rcp(-0)", 24, 0x80000000, kNegInf},
      {"rcp(-inf)", 24, kNegInf, 0x80000000},
      {"rcp(tiny subnormal)", 24, 0x80000003, kNegInf},
      {"rcp(1)", 24, kOne, kOne},
      {"rcp(2)", 24, 0x40000000, 0x3f000000},
      {"rcp(2^127) subnormal", 24, 0x7f000000, 0x00400000},
      {"rsq(-1)", 25, 0xbf800000, 0x7fd00000},
      {"rsq(+0)", 25, 0, kInf},
      {"rsq(-0)", 25, 0x80000000, kNegInf},
      {"rsq(+inf)", 25, kInf, 0},
      {"rsq(4)", 25, 0x40800000, 0x3f000000},
      {"sqrt(-0)", 30, 0x80000000, 0x80000000},
      {"sqrt(-1)", 30, 0xbf800000, 0x7fcc0000},
      {"sqrt(+inf)", 30, kInf, kInf},
      {"sqrt(4)", 30, 0x40800000, 0x40000000},
      {"log2(1)", 16, kOne, 0},
      {"log2(-0)", 16, 0x80000000, kNegInf},
      {"log2(-1)", 16, 0xbf800000, 0x7fd80000},
      {"log2(+inf)", 16, kInf, kInf},
      {"log2(8)", 16, 0x41000000, 0x40400000},
      {"log2(0.5)", 16, 0x3f000000, 0xbf800000},
      {"cbrt(-0)", 35, 0x80000000, 0x80000000},
      {"cbrt(-inf)", 35, kNegInf, kNegInf},
      {"cbrt(-8)", 35, 0xc1000000, 0xc0000000},
      {"cbrt(NaN)", 35, 0xff800001, 0xffc00001},
      {"cospi(2^24)", 17, 0x4b800000, kOne},
      {"cospi(inf)", 17, kInf, 0x7fe00000},
      {"cospi(tiny)", 17, 0x38000000, kOne},
      {"cospi(0.5) is +0", 17, 0x3f000000, 0},
      {"cospi(1)", 17, kOne, 0xbf800000},
      {"sinpi(2^23)", 27, 0x4b000000, 0},
      {"sinpi(-2^23)", 27, 0xcb000000, 0x80000000},
      {"sinpi(inf)", 27, kNegInf, 0x7fdc0000},
      {"sinpi(0.5)", 27, 0x3f000000, kOne},
      {"sinpi(-1) keeps the sign of zero", 27, 0xbf800000, 0x80000000},
      {"sinpi(tiny) is pi*x", 27, 0x30000000, 0x30c90fdb},
      {"e^0", -2, 0, kOne},
      {"e^NaN", -2, 0x7fa00000, 0x7fe00000},
      {"e^-inf", -2, kNegInf, 0},
      {"e^3e9 saturates", -2, 0x4f32d05e, kInf},
      {"e^-3e9", -2, 0xcf32d05e, 0},
      {"10^2", -3, 0x40000000, 0x42c80000},
      {"tan(0)", -4, 0, 0},
      {"tan(-0)", -4, 0x80000000, 0x80000000},
  };
  for (const unary_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The words are streamed in hex because the assertion itself prints them in decimal. The
    // second evaluation runs only when the comparison has failed.
    EXPECT_EQ(sfu_eval_unary(c.code, c.x), c.want) << std::hex << sfu_eval_unary(c.code, c.x);
  }
}

// Operands and results of a four-lane step. Lanes left out of an initialiser are zero, so {kOne}
// means 1.0 in lane 0 and zeros after it.
struct step_case {
  const char* what;
  int code;
  uint32_t a[4], b[4];
  uint32_t want[4];
};

// Lane 0 of a division or power step is the secondary function that FLUT_IT2 later reads. Zero
// means lane 1 already holds the answer, which the FLUT 0 row broadcasts. pow(3, 2) instead leaves
// 43 with 3.0 in lane 1, and the FLUT 43 row turns that pair into 9.0, so these rows have to
// change together.
TEST(SfuSpecialOperands, FirstStepsAndTheirLanes) {
  // In the atan2 rows with nonzero operands, lane 2 is the reciprocal of the larger magnitude and
  // lane 3 the smaller one, both after rescaling. For 0.5 and -1.5 scaled by 2^32, lane 3 is 2^31
  // and lane 2 is 1 / (1.5 * 2^32), whose product is the ratio 1/3. The fma row needs a single
  // rounding: (1 + 2^-23)^2 - (1 + 2^-22) is 2^-46, and rounding the product first would leave 0.
  const step_case cases[] = {
      {"1 / 0", 20, {kOne}, {0}, {0, kInf, 0, 0}},
      {"0 / 0", 20, {0}, {0}, {0, 0x7fd40000, 0, 0}},
      {"inf / inf", 20, {kInf}, {kNegInf}, {0, 0x7fe40000, 0, 0}},
      {"-0 / 5", 20, {0x80000000}, {0x40a00000}, {0, 0x80000000, 0, 0}},
      {"NaN / NaN selects", 20, {0x7f800001}, {0x7fc00002}, {0, 0x7fc00002, 0, 0}},
      {"3 / 2 keeps operands", 20, {0x40400000}, {0x40000000}, {1, 0x40400000, 0x40000000, 0x3f000000}},
      {"pow(NaN, 0)", 23, {0x7fc00000}, {0}, {0, kOne, 0, 0}},
      {"pow(1, NaN)", 23, {kOne}, {0x7fc00000}, {0, kOne, 0, 0}},
      {"pow(-8, 1/3) invalid", 23, {0xc1000000}, {0x3eaaaaab}, {0, 0x7fe80000, 0, 0}},
      {"pow(-0, -3)", 23, {0x80000000}, {0xc0400000}, {0, kNegInf, 0, 0}},
      {"pow(-inf, 3)", 23, {kNegInf}, {0x40400000}, {0, kNegInf, 0, 0}},
      {"pow(-inf, -2)", 23, {kNegInf}, {0xc0000000}, {0, 0, 0, 0}},
      {"pow(-1, 5)", 23, {0xbf800000}, {0x40a00000}, {0, 0xbf800000, 0, 0}},
      {"pow(0.5, 2^32)", 23, {0x3f000000}, {0x4f800000}, {0, 0, 0, 0}},
      {"pow(x, 2) squares in step 2", 23, {0x40400000}, {0x40000000}, {43, 0x40400000, 0, 0}},
      {"pow(x, -0.5)", 23, {0x40400000}, {0xbf000000}, {46, 0x40400000, 0, 0}},
      {"pow(x, 0.5)", 23, {0x40400000}, {0x3f000000}, {44, 0x40400000, 0, 0}},
      {"pow(x, -1)", 23, {0x40400000}, {0xbf800000}, {45, 0x40400000, 0, 0}},
      {"powr(x, 2) squares in step 2", 33, {0x40400000}, {0x40000000}, {43, 0x40400000, 0, 0}},
      {"powr(x, -0.5)", 33, {0x40400000}, {0xbf000000}, {46, 0x40400000, 0, 0}},
      {"pown(-2, 0)", 34, {0xc0000000}, {0}, {0, kOne, 0, 0}},
      {"pown(-0, -3)", 34, {0x80000000}, {0xfffffffd}, {0, kNegInf, 0, 0}},
      {"pown(-0, 3)", 34, {0x80000000}, {3}, {0, 0x80000000, 0, 0}},
      {"pown(-1, 3)", 34, {0xbf800000}, {3}, {0, 0xbf800000, 0, 0}},
      {"powr(-1, 2) invalid", 33, {0xbf800000}, {0x40000000}, {0, 0x7fe80000, 0, 0}},
      {"powr(0, -1)", 33, {0}, {0xbf800000}, {0, kInf, 0, 0}},
      {"sqrt step of 4", 31, {0x40800000}, {0}, {2, 0x40800000, 0x40000000, 0}},
      {"sqrt step of -1", 31, {0xbf800000}, {0}, {0, 0x7fcc0000, 0, 0}},
      {"sqrt step of -0", 31, {0x80000000}, {0}, {0, 0x80000000, 0, 0}},
      {"sincos reduce passes 2^-13 through", 28, {0x39000000}, {0}, {0x39000000, 0, 0, 0}},
      {"sin of a passed-through value", 29, {0x39000000, 0}, {0}, {0x39000000, 0x39000000, 0x39000000, 0x39000000}},
      {"cos of a passed-through value", 19, {0x39000000, 0}, {0}, {kOne, kOne, kOne, kOne}},
      {"sin of inf", 29, {kInf, 0}, {0}, {0x7fdc0000, 0x7fdc0000, 0x7fdc0000, 0x7fdc0000}},
      {"atan2 of (1, 2): no rescaling", 15, {kOne}, {0x40000000}, {8, 0, 0x3f000000, kOne}},
      {"atan2 below 2 scales by 2^32", 15, {0x3f000000}, {0xbfc00000}, {10, 0, 0x2f2aaaab, 0x4f000000}},
      {"atan2 far above: exponents lowered by 32", 15, {0x70000000}, {0x60000000}, {12, 0, 0x1f000000, 0x50000000}},
      {"atan2 equal magnitudes", 15, {0xc0000000}, {0x40000000}, {9, 0, kOne, kOne}},
      {"atan2 of zeros", 36, {0}, {0x80000000}, {18, 0, 0, kOne}},
      {"code 2 clears", 2, {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 0}},
      {"code 3 truncates with modifier 2", 3, {0x3f800001, kOne, 0, 0}, {0x3f800001, 0x40000000, 0, 0},
       {0x3f800002, 0x40000000, 0, 0}},
      {"code 6 zero wins over inf", 6, {kOne, 0x80000000, 0x40000000, 0}, {0x40000000, kInf, 0x40000000, kInf},
       {0x40000000, 0, 0x40800000, 0}},
      {"fma one rounding", 22, {0x3f800001, 0x3f800001, 0, 0}, {0xbf800002}, {0x28800000, 0x28800000, 0x28800000, 0x28800000}},
      {"FRCP_C clamps", 26, {0x3e800000}, {0x40000000}, {0x40000000, 0x40000000, 0x40000000, 0x40000000}},
      {"FRCP_C in range", 26, {0x3e800000}, {0x41000000}, {0x40800000, 0x40800000, 0x40800000, 0x40800000}},
      {"FLUT 0 broadcasts lane 1", 32, {0, 0x12345678, 0, 0}, {0}, {0x12345678, 0x12345678, 0x12345678, 0x12345678}},
      {"FLUT 43 squares", 32, {43, 0x40400000, 0, 0}, {0}, {0x41100000, 0x41100000, 0x41100000, 0x41100000}},
      {"FLUT 32: 2^1", 32, {32, 0, 0, 0}, {0, 1u << 23}, {0x40000000, 0x40000000, 0x40000000, 0x40000000}},
      {"FLUT 35: -2^-1", 32, {35, 0, 0, 0}, {0, 1u << 23}, {0xbf000000, 0xbf000000, 0xbf000000, 0xbf000000}},
      {"FLUT with mul, 0 gives +0", -10, {0, 0x40000000, 3, 4}, {0}, {0, 0, 0, 0}},
      {"FLUT with mul, 44 takes the root of lane 1", -10, {44, 0x40800000, 0, 0}, {0},
       {0x40000000, 0x40000000, 0x40000000, 0x40000000}},
  };
  for (const step_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every lane starts with a value no row expects, so a lane that the step fails to write shows
    // up even where the expected word is zero.
    uint32_t v[4] = {0xdead, 0xdead, 0xdead, 0xdead};
    // The code 3 row expects truncated products, so it alone runs with modifier 2.
    unsigned modifier = c.code == 3 ? 2 : 3;
    // The lanes mean something only on success, so a failure status stops the test before they are
    // compared.
    ASSERT_EQ(vlut_eval(c.code, c.a, c.b, v, modifier), VLUT_OK);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.want[i]) << "lane " << i << std::hex << " got " << v[i];
  }
  // Code 3 rounds the products with the modifier; codes 4 and 5 always to
  // nearest even. (1 + 2^-23)^2 lies just above 1 + 2^-22.
  for (int code : {3, 4, 5}) {
    for (unsigned modifier = 0; modifier <= 3; ++modifier) {
      // The same array is passed as both operands, so the negative lane also gives a positive
      // product and both lanes expect the same word.
      uint32_t a[4] = {0x3f800001, 0xbf800001, 0, 0}, v[4];
      ASSERT_EQ(vlut_eval(code, a, a, v, modifier), VLUT_OK);
      // The exact product is 1 + 2^-22 + 2^-46, between the neighbours 0x3f800002 and 0x3f800003.
      // The excess 2^-46 is far below half a step, 2^-24, so only rounding upward reaches the
      // higher word, and here that happens for code 3 with modifier 0 alone.
      bool up = code != 3 ? false : modifier == 0;
      EXPECT_EQ(v[0], up ? 0x3f800003u : 0x3f800002u) << "code " << code << " modifier " << modifier;
      EXPECT_EQ(v[1], up ? 0x3f800003u : 0x3f800002u) << "code " << code << " modifier " << modifier;
    }
  }
  // Codes 0 and 1 leave the destination alone.
  for (int code : {0, 1}) {
    // Source and destination share no values, so a lane copied from the operands could not pass
    // for one left untouched.
    uint32_t a[4] = {1, 2, 3, 4}, v[4] = {9, 8, 7, 6};
    ASSERT_EQ(vlut_eval(code, a, a, v, 3), VLUT_OK);
    EXPECT_EQ(v[0], 9u);
    EXPECT_EQ(v[3], 6u);
  }
}

// The double approximations follow their own rules at the edges. The reciprocal root of the
// smallest negative subnormal is -inf, as for a negative zero, and not the NaN that -1 gives. The
// reciprocal of -2^1023 is -0, although the exact value 2^-1023 would fit a subnormal. A
// signalling NaN keeps its payload and gains bit 51.
TEST(SfuSpecialOperands, DoubleApproximations) {
  EXPECT_EQ(f64_rsqrt_approx(0x4010000000000000), 0x3fe0000000000000u);  // 1/sqrt(4)
  EXPECT_EQ(f64_rsqrt_approx(0xbff0000000000000), 0x7ffa000000000000u);
  EXPECT_EQ(f64_rsqrt_approx(0x8000000000000001), 0xfff0000000000000u);
  EXPECT_EQ(f64_rsqrt_approx(0x7ff0000000000000), 0u);
  EXPECT_EQ(f64_rcp_approx(0x4000000000000000), 0x3fe0000000000000u);
  EXPECT_EQ(f64_rcp_approx(0x8000000000000000), 0xfff0000000000000u);
  EXPECT_EQ(f64_rcp_approx(0xffe0000000000000), 0x8000000000000000u);  // beyond 2^1022
  EXPECT_EQ(f64_rcp_approx(0x0000000000000010), 0x7ff0000000000000u);
  EXPECT_EQ(f64_rcp_approx(0x7ff0000000000001), 0x7ff8000000000001u);
}

// The unit used to end the process on a code it did not know; it now
// reports the failure with the same one-line description.
TEST(SfuFailures, UnknownCodesReturnAFailureWithTheirMessage) {
  // The field s goes into lane 0 of the first operand, where the two FLUT_IT2 codes look for their
  // secondary function. For other codes it is zero.
  struct c { const char* what; int code; uint32_t s; unsigned modifier; int status; const char* text; };
  // Several rows sit just outside an accepted range: 37 follows code 36, -11 follows -10, and
  // modifier 4 follows 3. The text shows a code in hex with at least two digits, and a negative
  // one as its 32-bit two's complement, so -11 reads FFFFFFF5. Secondary 2 is refused only by the
  // multiplying form.
  const c cases[] = {
      {"function 7", 7, 0, 3, VLUT_BAD_FUNCTION, "Unknown VLUT function code \"07\" (7).\n"},
      {"function -1", -1, 0, 3, VLUT_BAD_FUNCTION, "Unknown VLUT function code \"FFFFFFFF\" (-1).\n"},
      {"function 37", 37, 0, 3, VLUT_BAD_FUNCTION, "Unknown VLUT function code \"25\" (37).\n"},
      {"function -11", -11, 0, 3, VLUT_BAD_FUNCTION, "Unknown VLUT function code \"FFFFFFF5\" (-11).\n"},
      {"modifier 4", 21, 0, 4, VLUT_BAD_MODIFIER, "Unsupported modifier\n"},
      {"secondary 3", 32, 3, 3, VLUT_BAD_SECONDARY, "Unknown FLUT_IT2 secondary function code \"03\".\n"},
      {"secondary 40", 32, 40, 3, VLUT_BAD_SECONDARY, "Unknown FLUT_IT2 secondary function code \"28\".\n"},
      {"secondary 47", 32, 47, 3, VLUT_BAD_SECONDARY, "Unknown FLUT_IT2 secondary function code \"2F\".\n"},
      {"secondary 2 with mul", -10, 2, 3, VLUT_BAD_SECONDARY_MUL,
       "Unknown FLUT_IT2 secondary function code (with mul) \"02\".\n"},
      {"secondary 30 with mul", -10, 30, 3, VLUT_BAD_SECONDARY_MUL,
       "Unknown FLUT_IT2 secondary function code (with mul) \"1E\".\n"},
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.what);
    uint32_t a[4] = {k.s, 0, 0, 0}, b[4] = {0, 0, 0, 0}, v[4];
    int st = vlut_eval(k.code, a, b, v, k.modifier);
    EXPECT_EQ(st, k.status);
    char buf[128];
    // The message is built from the status together with the same code, operands and modifier as
    // the call, because it quotes the offending value. Passing other arguments would describe a
    // different failure.
    vlut_failure_text(st, k.code, a, k.modifier, buf, sizeof buf);
    EXPECT_EQ(std::string(buf), k.text);
  }
}

// Rows quoted for the unit's logarithm, quarter-wave and arctangent tables
// are reproduced exactly by the generator.
TEST(SfuTables, QuotedLogarithmSineAndArctangentRows) {
  // Only c3 needs 64 bits: it is 0 in row 0 but already 12683887485434 in row 1, far beyond 32
  // bits.
  struct log_row { int r; int32_t c0, c1, c2; int64_t c3; };
  const log_row logs[] = {{0, 1967, 6051098, 1549082005, 0},
                          {1, 1961, 6039297, 1547570705, 12683887485434},
                          {2, 1955, 6027530, 1546062352, 25355406477941},
                          {3, 1950, 6015798, 1544556935, 38014581075906}};
  for (const log_row& l : logs) {
    SCOPED_TRACE(l.r);
    EXPECT_EQ(sfu_log_table[l.r].c0, l.c0);
    EXPECT_EQ(sfu_log_table[l.r].c1, l.c1);
    EXPECT_EQ(sfu_log_table[l.r].c2, l.c2);
    EXPECT_EQ(sfu_log_table[l.r].c3, l.c3);
  }
  struct wave_row { const char* what; const int64_t* got; int64_t want[4]; };
  // The second arctangent table is the first one scaled by 4/pi: in row 0, 262144 * 4/pi is about
  // 333772 and 4194304 * 4/pi about 5340354. Changing one table without the other breaks that
  // relation.
  const wave_row waves[] = {
      {"sine 0", sfu_sine_table[0], {-3, -31, 52707175, 3373259343}},
      {"sine 63", sfu_sine_table[63], {-16622, -41356412, 2586276, 17159175279}},
      {"atan radians 0", sfu_atan_table[0][0], {0, 0, 262144, 4194304}},
      {"atan radians 37", sfu_atan_table[0][37], {87308, -8650591, 17309692, 13220364267}},
      {"atan pi 0", sfu_atan_table[1][0], {0, -1, 333772, 5340354}},
      {"atan pi 37", sfu_atan_table[1][37], {111164, -11014274, 22039385, 16832690581}},
  };
  for (const wave_row& w : waves) {
    SCOPED_TRACE(w.what);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.got[i], w.want[i]) << "coefficient " << i;
  }
}

// The segment rows the unit is known by are in the table as they are.
TEST(SfuTables, KnownSegmentRows) {
  struct q { int row; int64_t c[4]; };
  // The segment table packs five functions one after another: reciprocal in rows 0 to 63,
  // reciprocal root to 127, exponential to 191, square root to 255 and cube root to 303. Most of
  // the rows checked lie at an edge of such a range, where an index that is off by one would pick
  // up another function.
  const q rows[] = {
      {0, {4, 1024, 262144, 268435489}},     {1, {4, 1049, 266288, 270549154}},
      {63, {63, 7815, 1016563, 528611439}},  {64, {-54, 4342, -370727, 189812541}},
      {128, {1, 986, 363408, 268435472}},    {191, {6, 1940, 718993, 531087761}},
      {192, {12, -1451, 370730, 189812538}}, {256, {92, -5768, 554831, 213057373}},
      {303, {11, -1210, 224898, 167323575}},
  };
  for (const q& r : rows) {
    SCOPED_TRACE(r.row);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(sfu_segment_table[r.row][i], r.c[i]) << "coefficient " << i;
  }
}

// What row r tabulates at the segment position x in [0, 1), in the units of
// the kernel that reads it (the result's significand is the value shifted
// right by 5 for the reciprocal and exponential, by 4 for the others).
long double segment_function(int r, long double x) {
  // Reciprocal rows run downward from a significand of 2. Row 0 at x = 0 stands for 2 - 2^-23, the
  // largest significand, and gives 2^29 / (2 - 2^-23), about 2^28 + 16.
  if (r < 64) return std::ldexp(1.0L, 29) / (2 - (r + x) / 64 - std::ldexp(1.0L, -23));
  // The exponential rows lie between the two root ranges and must return here, because the next
  // test takes everything left below 256. Row 128 at x = 0 gives 2^28, which shifted right by 5 is
  // 2^23, the significand of 1.0.
  if (r < 192 && r >= 128) return std::ldexp(1.0L, 28) * std::exp2((r - 128 + x) / 64);
  if (r < 256) {
    // Reciprocal square root and square root: even exponents first, then odd.
    bool root = r >= 192;
    // Each parity has 32 rows that cut the significand range [1, 2) into equal slices, and k is
    // the slice within its half.
    int k = (r - (root ? 192 : 64)) % 32;
    bool odd = (r - (root ? 192 : 64)) >= 32;
    long double m = 1 + (k + x) / 32;
    // Parity is that of the biased exponent: 1.0 has the field 127, which is odd, and uses m as it
    // stands, while 2.0 has 128 and doubles it. Row 192 at x = 0 is therefore sqrt(2) * 2^27,
    // about 189812531.
    if (!odd) m *= 2;
    return root ? std::ldexp(std::sqrt(m), 27) : std::ldexp(1 / std::sqrt(m), 28);
  }
  const int scale[3] = {4, 2, 1};  // exponent modulo 3 of 0, 1 and 2
  // The 48 cube root rows form three groups of 16 slices. The scaled argument stays in [1, 8), so
  // its root stays in [1, 2). Row 256 at x = 0 is the cube root of 4 times 2^27.
  int j = r - 256;
  return std::ldexp(std::cbrt(scale[j / 16] * (1 + (j % 16 + x) / 16)), 27);
}

// Every row, the unit's and the fitted ones alike, keeps the truncating
// kernels faithful: the segment value never falls below the function and
// stays less than one result unit above it.
TEST(SfuTables, EverySegmentRowStaysInTheFaithfulWindow) {
  for (int r = 0; r < 304; ++r) {
    SCOPED_TRACE(r);
    // Reciprocal and exponential results drop 5 low bits and the others 4, so one result unit is
    // 32 or 16 in the units of the segment value.
    bool wide = r < 64 || (r >= 128 && r < 192);
    long double unit = wide ? 32 : 16;
    // The bounds start crossed, so the first error inside the window replaces both of them.
    long double lo = unit, hi = -unit;
    // Fractions as the kernels form them (low bits clear), at a stride.
    for (uint32_t f = 0; f < (1u << 20); f += 40) {
      // The position has 20 bits, but a 23-bit fraction leaves fewer once the row index is taken
      // from it. With 64 reciprocal rows 6 bits go to the index and 17 remain, so 3 low bits are
      // clear. The 32 slices of a root leave 2 clear and the 16 of the cube root leave 1. The
      // exponential uses all 20.
      uint32_t used = r < 64 ? f & ~7u : r < 128 ? f & ~3u : r < 192 ? f : r < 256 ? f & ~3u : f & ~1u;
      long double e = sfu_segment_eval(used, unsigned(r)) - segment_function(r, used / 1048576.0L);
      lo = std::min(lo, e);
      hi = std::max(hi, e);
    }
    // Zero is allowed and a full unit is not. With an error in [0, unit), dropping the low bits
    // gives either the truncated true value or the next one up, and never anything further away.
    EXPECT_GE(lo, 0.0L);
    EXPECT_LT(hi, unit);
  }
}

// In the rows checked, word 2 holds floor(2/pi * 2^(e - 120)) modulo 2^32 for exponent e. At 127
// that is floor(81.48), or 81. At 150 it is the leading word a2f9836e shifted right by 2, which is
// 28be60db.
TEST(SfuTables, TwoOverPiWindowsHoldTheExpansion) {
  // 2/pi = 0.a2f9836e4e441529fc2757d1f534ddc0db629599...; at exponent 150
  // the window starts at the bit of weight 2^94 of 2/pi * 2^150.
  EXPECT_EQ(sfu_two_over_pi_table[127][2], 81u);  // floor(2/pi * 2^7)
  EXPECT_EQ(sfu_two_over_pi_table[150][2], 0x28be60dbu);
  EXPECT_EQ(sfu_two_over_pi_table[150][1], 0x9391054au);
  // An exponent higher by 32 moves the window by exactly one word, so word 1 at 150 reappears as
  // word 2 at 182.
  EXPECT_EQ(sfu_two_over_pi_table[182][2], 0x9391054au);
  for (int e = 0; e < 256; ++e) EXPECT_EQ(sfu_two_over_pi_table[e][3], 0u);
}

}  // namespace

namespace {

// Constant folding hands the unit whatever words the shader holds: every
// accepted code takes any operand words and any FLUT_IT2 secondary the unit
// knows, and gives the same answer for the same input.
TEST(SfuRobustness, AcceptedCodesTakeArbitraryWords) {
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing input
  // comes back on every run.
  std::mt19937 rng(42);
  // FLUT_IT2 and its multiplying form are left out of this list and run separately below, since
  // they refuse an unknown secondary function in lane 0.
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                       28, 29, 30, 31, 33, 34, 35, 36, -2, -3, -4, -5, -6, -7, -8, -9};
  const uint32_t secondaries[] = {0, 1, 2, 8, 12, 15, 16, 20, 23, 32, 33, 34, 35, 43, 44, 45, 46};
  for (int i = 0; i < 4000; ++i) {
    uint32_t a[4], b[4];
    for (int l = 0; l < 4; ++l) {
      a[l] = rng();
      b[l] = rng();
    }
    // Modifiers run from 0 to 3; the unit refuses 4.
    unsigned modifier = rng() % 4;
    for (int code : codes) {
      // Both results start out equal because codes 0 and 1 leave the destination as it was.
      // Without that, the comparison would read lanes nobody had written.
      uint32_t v1[4] = {0, 0, 0, 0}, v2[4] = {0, 0, 0, 0};
      ASSERT_EQ(vlut_eval(code, a, b, v1, modifier), VLUT_OK) << code;
      ASSERT_EQ(vlut_eval(code, a, b, v2, modifier), VLUT_OK) << code;
      for (int l = 0; l < 4; ++l) ASSERT_EQ(v1[l], v2[l]) << code;
    }
    uint32_t s = secondaries[rng() % (sizeof secondaries / sizeof secondaries[0])];
    // Only lane 0 is replaced by a known secondary function; the other lanes keep their random
    // words.
    uint32_t fa[4] = {s, a[1], a[2], a[3]}, v[4];
    ASSERT_EQ(vlut_eval(VLUT_FLUT_IT2, fa, b, v, modifier), VLUT_OK) << s;
    // The multiplying form does not know secondary 2, so that one is skipped here.
    if (s != 2) ASSERT_EQ(vlut_eval(VLUT_FLUT_IT2_MUL, fa, b, v, modifier), VLUT_OK) << s;
  }
}

}  // namespace
