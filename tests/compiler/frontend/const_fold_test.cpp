// Constant evaluation: exact integer arithmetic and conversions at each
// precision, float results on the GPU arithmetic, and the bit-field, shift
// and exponent cases whose host forms would be undefined.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "TypeStoreFixture.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/const_fold.h"
#include "frontend/parser.h"
#include "simplify/gpu_float.h"

namespace vorn::test {
namespace {

// These helpers fix the slot format used throughout. A component is 64 bits wide: a float is
// stored as the bits of a double at every precision, an int sign-extended, a uint zero-extended.
// I(-1) is therefore 64 ones, which differs from the highp uint slot 0xffffffff.
uint64_t D(double d) { return const_bits_from_double(d); }
double V(uint64_t s) { return const_bits_as_double(s); }
uint64_t I(int64_t v) { return uint64_t(v); }

class ConstFoldTest : public TypeStoreFixture {
public:
  void SetUp() override {
    // The base class has to run first, since the types below are taken from its store and the
    // evaluator from its harness log.
    TypeStoreFixture::SetUp();
    hi_int = type_store_get(&store, TYPE_INT, 1, PRECISION_HIGHP, 0);
    me_int = type_store_get(&store, TYPE_INT, 1, PRECISION_MEDIUMP, 0);
    // Unsigned types are TYPE_INT with the last argument set to 1; there is no separate kind for
    // them.
    hi_uint = type_store_get(&store, TYPE_INT, 1, PRECISION_HIGHP, 1);
    me_uint = type_store_get(&store, TYPE_INT, 1, PRECISION_MEDIUMP, 1);
    hi_float = type_store_get(&store, TYPE_FLOAT, 1, PRECISION_HIGHP, 0);
    me_float = type_store_get(&store, TYPE_FLOAT, 1, PRECISION_MEDIUMP, 0);
    boolean = type_store_get(&store, TYPE_BOOL, 1, PRECISION_HIGHP, 0);
    // The failure flag is cleared for each test, so a test that ends by expecting failed to be 0
    // speaks only for its own folds.
    e = const_eval{&h.log_, 0};
  }
  const ast_type* vec(uint32_t kind, uint32_t n, int32_t is_unsigned = 0) {
    return type_store_get(&store, kind, n, PRECISION_HIGHP, is_unsigned);
  }
  // The matrix is built from its column type, a highp float vector of size n, repeated n times, so
  // only square matrices come from here.
  const ast_type* mat(uint32_t n) { return ast_type_new_matrix(&h.pool_, type_store_get(&store, TYPE_FLOAT, n, PRECISION_HIGHP, 0), n); }
  // The same type is passed in all three type positions. For the comparisons below that means
  // boolean is also given where operand types go, and the operator alone decides how the slots are
  // read.
  uint64_t c(const ast_type* t, uint32_t op, uint64_t x, uint64_t y = 0, uint64_t z = 0) {
    return const_fold_component(&e, t, op, x, y, z, t, t);
  }

  const ast_type *hi_int, *me_int, *hi_uint, *me_uint, *hi_float, *me_float, *boolean;
  const_eval e{};
};

// Results wrap to the width of the type: mediump 20000 + 20000 is 40000, and 40000 - 65536 gives
// -25536. Shift counts are taken modulo that width, so 33 becomes 1 in highp, 17 becomes 1 in
// mediump and 40 becomes 8. Division and remainder by zero fold to -1 instead of stopping the
// fold.
TEST_F(ConstFoldTest, IntegerOperatorsWrapAtTheirPrecision) {
  struct Case {
    const char* what;
    // A pointer to a fixture member, resolved with this->* in the loop, lets a row name its type
    // without holding the type pointer itself.
    const ast_type* ConstFoldTest::*type;
    uint32_t op;
    int64_t x, y, expected;
  } cases[] = {
      {"mediump 20000 + 20000", &ConstFoldTest::me_int, 12, 20000, 20000, -25536},
      {"highp -1u", &ConstFoldTest::hi_uint, 10, 1, 0, 4294967295},
      {"7 / 0", &ConstFoldTest::hi_int, 15, 7, 0, -1},
      {"7 % 0", &ConstFoldTest::hi_int, 16, 7, 0, -1},
      {"-7 / 2 truncates", &ConstFoldTest::hi_int, 15, -7, 2, -3},
      {"-7 % 2", &ConstFoldTest::hi_int, 16, -7, 2, -1},
      {"most negative / -1 wraps", &ConstFoldTest::hi_int, 15, INT32_MIN, -1, INT32_MIN},
      {"uint 4294967295 / 2", &ConstFoldTest::hi_uint, 15, 4294967295, 2, 2147483647},
      {"highp 1 << 33", &ConstFoldTest::hi_int, 58, 1, 33, 2},
      {"mediump 1 << 17", &ConstFoldTest::me_int, 58, 1, 17, 2},
      {"highp 1 << 31", &ConstFoldTest::hi_int, 58, 1, 31, INT32_MIN},
      {"-8 >> 1 is arithmetic", &ConstFoldTest::hi_int, 59, -8, 1, -4},
      {"uint top bit >> 4 is logical", &ConstFoldTest::hi_uint, 59, 0x80000000, 4, 0x08000000},
      {"-1 >> 40 (count 8)", &ConstFoldTest::hi_int, 59, -1, 40, -1},
      {"65536 * 65536 wraps", &ConstFoldTest::hi_int, 14, 65536, 65536, 0},
      {"~0u", &ConstFoldTest::hi_uint, 57, 0, 0, 4294967295},
      {"mediump min on the low 16 bits", &ConstFoldTest::me_int, 101, -3, 5, -3},
      {"uint max", &ConstFoldTest::hi_uint, 102, 4294967295, 1, 4294967295},
      {"abs", &ConstFoldTest::hi_int, 93, -5, 0, 5},
      {"int sign", &ConstFoldTest::hi_int, 96, -9, 0, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The whole 64-bit slot is compared, so the extension is tested too: 1 << 31 must come back as
    // a negative int, while ~0u must stay the positive 4294967295.
    EXPECT_EQ(k.expected, int64_t(c(this->*k.type, k.op, I(k.x), I(k.y))));
  }
}

// Two narrowing rules meet in this table. Float to integer drops the fraction and clamps, so 1e9
// becomes 32767 in mediump. Integer to integer keeps the low bits, so 70000 becomes 70000 - 65536
// = 4464. Integer to float rounds ties to even: 2049 lies midway between the halves 2048 and 2050
// and gives 2048.
TEST_F(ConstFoldTest, SlotConversions) {
  struct Case {
    const char* what;
    const ast_type* ConstFoldTest::*to;
    const ast_type* ConstFoldTest::*from;
    uint64_t slot, expected;
  } cases[] = {
      {"int(2.7)", &ConstFoldTest::hi_int, &ConstFoldTest::hi_float, D(2.7), I(2)},
      {"int(-2.7)", &ConstFoldTest::hi_int, &ConstFoldTest::hi_float, D(-2.7), I(-2)},
      {"highp uint(-1.5)", &ConstFoldTest::hi_uint, &ConstFoldTest::hi_float, D(-1.5), 0},
      {"mediump int(1e9)", &ConstFoldTest::me_int, &ConstFoldTest::hi_float, D(1e9), I(32767)},
      {"mediump int(-1e9)", &ConstFoldTest::me_int, &ConstFoldTest::hi_float, D(-1e9), I(-32768)},
      {"mediump uint(1e9)", &ConstFoldTest::me_uint, &ConstFoldTest::hi_float, D(1e9), 65535},
      {"int(4294967295u)", &ConstFoldTest::hi_int, &ConstFoldTest::hi_uint, 4294967295, I(-1)},
      {"uint(-1)", &ConstFoldTest::hi_uint, &ConstFoldTest::hi_int, I(-1), 4294967295},
      {"mediump int(highp 70000)", &ConstFoldTest::me_int, &ConstFoldTest::hi_int, I(70000), I(4464)},
      {"int(true)", &ConstFoldTest::hi_int, &ConstFoldTest::boolean, 1, I(1)},
      {"float(true)", &ConstFoldTest::hi_float, &ConstFoldTest::boolean, 1, D(1.0)},
      {"highp float(16777217)", &ConstFoldTest::hi_float, &ConstFoldTest::hi_int, I(16777217), D(16777216.0)},
      {"mediump float(2049)", &ConstFoldTest::me_float, &ConstFoldTest::hi_int, I(2049), D(2048.0)},
      {"float(4294967295u)", &ConstFoldTest::hi_float, &ConstFoldTest::hi_uint, 4294967295, D(4294967296.0)},
      {"bool(0.0)", &ConstFoldTest::boolean, &ConstFoldTest::hi_float, D(0.0), 0},
      {"bool(-0.5)", &ConstFoldTest::boolean, &ConstFoldTest::hi_float, D(-0.5), 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The target type comes first and the source type last. Both are needed, since the same slot
    // of 1 turns into 1 as an int but into the bits of 1.0 as a float.
    EXPECT_EQ(k.expected, const_slot_convert(this->*k.to, k.slot, this->*k.from));
  }
}

TEST_F(ConstFoldTest, FloatResultsAreRoundedToTheirPrecision) {
  // 1 + 2^-24 ties to even in single; 2^-11 is lost in half.
  EXPECT_EQ(D(1.0), c(hi_float, 12, D(1.0), D(std::ldexp(1.0, -24))));
  // Halves just above 1.0 are 2^-10 apart, so 1 + 2^-11 is an exact tie and goes to the even
  // neighbour, 1.0.
  EXPECT_EQ(D(1.0), c(me_float, 12, D(1.0), D(std::ldexp(1.0, -11))));
  // Beyond 2^24 a single can hold only even integers, so 16777217 is a tie that falls back to
  // 16777216.
  EXPECT_EQ(D(16777216.0), c(hi_float, 12, D(16777216.0), D(1.0)));
  EXPECT_EQ(D(6.0), c(hi_float, 14, D(2.0), D(3.0)));
  EXPECT_EQ(D(-1.0), c(hi_float, 13, D(2.0), D(3.0)));
  // Slots are compared as bits, so this demands the negative zero; a result of plain 0.0 would
  // fail although the two are equal as numbers.
  EXPECT_EQ(D(-0.0), c(hi_float, 10, D(0.0)));
  EXPECT_EQ(D(65504.0), c(me_float, 11, D(65504.0)));
  // 300 * 300 is 90000, above 65504, the largest finite half, so the product overflows to
  // infinity. The check of the flag at the end of the test shows that this does not count as a
  // failed fold.
  EXPECT_TRUE(std::isinf(V(c(me_float, 14, D(300.0), D(300.0)))));
  // The quotient is the product with the unit's reciprocal, then rounded.
  double third = V(c(hi_float, 15, D(1.0), D(3.0)));
  // The quotient gets a tolerance because going through a reciprocal may miss the correctly
  // rounded result by a last bit.
  EXPECT_NEAR(1.0 / 3.0, third, std::ldexp(1.0, -23));
  // Although the exact value is left open, it must be one a single can hold: a trip through float
  // may not change it.
  EXPECT_EQ(double(float(third)), third);
  double third_m = V(c(me_float, 15, D(1.0), D(3.0)));
  EXPECT_NEAR(1.0 / 3.0, third_m, std::ldexp(1.0, -11));
  // The same demand for a half: rounding the quotient to mediump again has to leave it as it is.
  EXPECT_EQ(V(const_round_to_precision(D(third_m), me_float)), third_m);
  EXPECT_EQ(0, e.failed);
}

// Several rows fix results where the plain formula gives NaN: op 96 takes NaN to 0, op 99 takes
// infinity to 0, and op 106 with both edges equal gives 0 where it would divide 0 by 0. Op 168
// sends 2.5 to the even 2, while op 108 sends 2.5 and -2.5 away from zero, to 3 and -3.
TEST_F(ConstFoldTest, CommonFunctionsAndTheirSpecialValues) {
  const double nan = std::nan(""), inf = INFINITY;
  struct Case {
    uint32_t op;
    double x, y, z, expected;
  } cases[] = {
      {96, nan, 0, 0, 0.0},     {96, -3.0, 0, 0, -1.0},  {99, inf, 0, 0, 0.0},     {99, -1.25, 0, 0, 0.75},
      {97, -2.5, 0, 0, -3.0},   {98, -2.5, 0, 0, -2.0},  {190, -2.5, 0, 0, -2.0},  {168, 2.5, 0, 0, 2.0},
      {108, 2.5, 0, 0, 3.0},    {108, -2.5, 0, 0, -3.0}, {95, -0.0, 0, 0, 0.0},    {105, 1.0, 0.5, 0, 0.0},
      {105, 1.0, 1.0, 0, 1.0},  {103, 5.0, 0.0, 1.0, 1.0}, {103, -5.0, 0.0, 1.0, 0.0},
      {106, 0.0, 1.0, 0.5, 0.5}, {106, 0.0, 1.0, 2.0, 1.0}, {106, 0.0, 0.0, 0.0, 0.0},
      {104, 2.0, 4.0, 0.5, 3.0}, {101, 1.0, 2.0, 0, 1.0}, {102, 1.0, 2.0, 0, 2.0},
      {191, 7.0, 0, 0, 0.0},    {87, 3.0, 0, 0, 8.0},    {89, 8.0, 0, 0, 3.0},     {91, 16.0, 0, 0, 4.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "op " << k.op << " x " << k.x);
    uint64_t r = c(hi_float, k.op, D(k.x), D(k.y), D(k.z));
    // Comparing bits makes the sign of zero count: op 95 on -0.0 must give positive zero. The
    // streamed V(r) prints the value, as the slots alone are hard to read.
    EXPECT_EQ(D(k.expected), r) << V(r);
  }
  // Comparisons answer false for NaN operands, >= and > included.
  EXPECT_EQ(0u, c(boolean, 37, D(nan), D(1.0)));
  // NaN is tried on the right here and on the left above, because a comparison built by negating
  // its opposite would answer true for either.
  EXPECT_EQ(0u, c(boolean, 38, D(1.0), D(nan)));
  // The equal case shows that the false result for NaN under op 37 comes from the NaN and not from
  // an operator that is false throughout.
  EXPECT_EQ(1u, c(boolean, 37, D(1.0), D(1.0)));
  EXPECT_EQ(1u, c(boolean, 29, I(-1), I(1)) == 0);  // unsigned compare of all ones
  // The slots are those of the line above, but op 25 reads them as signed, so -1 is less than 1.
  EXPECT_EQ(1u, c(boolean, 25, I(-1), I(1)));
  // Bits of the single form.
  EXPECT_EQ(0x3f800000u, c(hi_uint, 173, D(1.0)));
  // The pattern 0xbf800000 has its top bit set, so as an int slot it has to be sign-extended; the
  // cast through int32_t builds that expected value.
  EXPECT_EQ(I(int32_t(0xbf800000u)), c(hi_int, 172, D(-1.0)));
  EXPECT_EQ(D(-2.0), c(hi_float, 174, 0xc0000000u));
  EXPECT_EQ(0, e.failed);
}

// A field that leaves the 32-bit word, such as offset 30 with 4 bits, is not folded at all, and
// neither is a negative offset or count. A width of exactly 32 must still work, although a mask
// built by shifting a 32-bit one by 32 would be undefined on the host.
TEST_F(ConstFoldTest, BitFieldsAndBitCounts) {
  const ast_type* i1 = hi_int;
  const ast_type* u1 = hi_uint;
  struct Case {
    const char* what;
    uint32_t op;
    bool is_unsigned;
    std::vector<uint64_t> args;
    // When this is false the expected value is ignored, since an unfolded call promises nothing
    // about the output slot.
    bool folds;
    int64_t expected;
  } cases[] = {
      {"extract(x, 0, 0)", 215, false, {0xff, 0, 0}, true, 0},
      {"extract(0xf0, 4, 4) uint", 215, true, {0xf0, 4, 4}, true, 15},
      {"extract(0x80, 4, 4) int sign-extends", 215, false, {0x80, 4, 4}, true, -8},
      {"extract(x, 0, 32)", 215, false, {I(-5), 0, 32}, true, -5},
      {"extract beyond 32 bits", 215, false, {1, 30, 4}, false, 0},
      {"extract negative offset", 215, false, {1, I(-1), 4}, false, 0},
      {"insert the whole word", 216, true, {0, 0xffffffff, 0, 32}, true, 0xffffffff},
      {"insert a nibble", 216, true, {0xff, 0, 4, 4}, true, 0x0f},
      {"insert beyond 32 bits", 216, true, {0, 1, 31, 2}, false, 0},
      {"insert negative bits", 216, true, {0, 1, 0, I(-1)}, false, 0},
      {"reverse(1)", 217, true, {1}, true, 0x80000000},
      {"bitCount(~0)", 218, true, {0xffffffff}, true, 32},
      {"findLSB(0)", 219, false, {0}, true, -1},
      {"findLSB(8)", 219, false, {8}, true, 3},
      {"findMSB(-1)", 220, false, {I(-1)}, true, -1},
      {"findMSB(-2)", 220, false, {I(-2)}, true, 0},
      {"findMSB(0)", 220, false, {0}, true, -1},
      {"findMSB(uint top bit)", 220, true, {0x80000000}, true, 31},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const ast_type* t = k.is_unsigned ? u1 : i1;
    // From op 218 on the result is a signed int even for unsigned operands, which is how
    // findLSB(0) can answer -1. The extract, insert and reverse operators return the operand's
    // type.
    const ast_type* result = k.op >= 218 ? i1 : t;
    uint64_t a[4] = {0, 0, 0, 0};
    // Rows list only the arguments they use; the remaining ones stay zero, so all four pointers
    // passed below are valid.
    for (size_t i = 0; i < k.args.size(); ++i) a[i] = k.args[i];
    // The start value matches no expected result, so a fold that reports success without writing
    // its output is caught.
    uint64_t out = 12345;
    int folded = const_fold_vector_builtin(&e, result, k.op, &out, 1, &a[0], &a[1], &a[2], &a[3], t, hi_int);
    EXPECT_EQ(k.folds, folded != 0);
    // Worked values: extracting 4 bits at offset 4 from 0x80 gives binary 1000, whose top bit is
    // the sign, hence -8 for int. Inserting 0 there into 0xff clears bits 4 to 7 and leaves 0x0f.
    // For a negative int findMSB looks for the highest zero bit: bit 0 in -2, none in -1.
    if (k.folds) EXPECT_EQ(k.expected, int64_t(out));
  }
}

// The rows sit on the edges of the single format. 2^128 is too large and becomes infinity, 2^-149
// is the smallest subnormal and is kept, and 2^-150 becomes 0. The INT32_MIN and INT32_MAX rows
// demand that adding the count to the exponent does not overflow. The last row starts and ends as
// a subnormal.
TEST_F(ConstFoldTest, LdexpBuildsTheSingleWithoutHostShifts) {
  struct Case {
    double x;
    int64_t n;
    double expected;
  } cases[] = {
      {1.5, 3, 12.0},
      {1.0, 200, INFINITY},
      {-1.0, 128, -INFINITY},
      {1.0, -126, std::ldexp(1.0, -126)},
      {1.0, -149, std::ldexp(1.0, -149)},
      {1.0, -150, 0.0},
      {1.0, INT32_MIN, 0.0},
      {1.0, INT32_MAX, INFINITY},
      {0.0, 5, 0.0},
      {std::ldexp(1.0, -140), 10, std::ldexp(1.0, -130)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x << " * 2^" << k.n);
    uint64_t x = D(k.x), n = I(k.n), out = 0;
    // Arguments are passed as pointers to slots, so the two scalars need addressable locals; the
    // positions this built-in does not use are null.
    ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_float, 222, &out, 1, &x, &n, nullptr, nullptr, hi_float, hi_int));
    EXPECT_EQ(D(k.expected), out) << V(out);
  }
}

// Despite its name the test mostly fixes exact words; only the half-float pair is packed and
// unpacked again. In each packed word the first component lands in the lowest bits.
TEST_F(ConstFoldTest, PackingRoundTrips) {
  const ast_type* v2 = vec(TYPE_FLOAT, 2);
  const ast_type* v4 = vec(TYPE_FLOAT, 4);
  uint64_t out[4];
  // All four values serve the four-byte packing further down; the call on the next line has a vec2
  // operand and uses just the first two.
  uint64_t a[4] = {D(1.0), D(0.0), D(-1.0), D(0.5)};
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_uint, 178, out, 1, a, nullptr, nullptr, nullptr, v2, nullptr));
  // 1.0 scales to 65535 in the low half and 0.0 leaves the high half empty.
  EXPECT_EQ(0xffffu, out[0]);
  uint64_t s[2] = {D(-1.0), D(1.0)};
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_uint, 176, out, 1, s, nullptr, nullptr, nullptr, v2, nullptr));
  // -1.0 scales to -32767, which is 0x8001 in the low half, and 1.0 to 32767, which is 0x7fff in
  // the high half. The pattern 0x8000 is not produced.
  EXPECT_EQ(0x7fff8001u, out[0]);
  uint64_t hf[2] = {D(1.0), D(-2.0)};
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_uint, 180, out, 1, hf, nullptr, nullptr, nullptr, v2, nullptr));
  // As halves, 1.0 is 0x3c00 and -2.0 is 0xc000.
  EXPECT_EQ(0xc0003c00u, out[0]);
  // The word is copied first because out is also the destination of the next call, which would
  // otherwise read its operand from the array it writes.
  uint64_t packed = out[0];
  ASSERT_EQ(1, const_fold_vector_builtin(&e, v2, 181, out, 2, &packed, nullptr, nullptr, nullptr, hi_uint, nullptr));
  EXPECT_EQ(D(1.0), out[0]);
  EXPECT_EQ(D(-2.0), out[1]);
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_uint, 184, out, 1, a, nullptr, nullptr, nullptr, v4, nullptr));
  // From the lowest byte up: 1.0 gives ff, 0.0 gives 00, -1.0 is clamped to 00, and 0.5 gives
  // 127.5, which becomes 128 or 80 in hex.
  EXPECT_EQ(0x800000ffu, out[0]);  // 0.5 * 255 rounds away from zero
  // The low byte 0x81 is -127 and the next one 0x7f is 127, the two ends of the symmetric range;
  // the upper two bytes are zero.
  uint64_t word = 0x7f81u;
  ASSERT_EQ(1, const_fold_vector_builtin(&e, v4, 183, out, 4, &word, nullptr, nullptr, nullptr, hi_uint, nullptr));
  EXPECT_EQ(D(-1.0), out[0]);  // -127 and -128 both give -1
  EXPECT_EQ(D(1.0), out[1]);
}

TEST_F(ConstFoldTest, MatrixProductsAndDeterminants) {
  const ast_type* m2 = mat(2);
  const ast_type* m3 = mat(3);
  const ast_type* v2 = vec(TYPE_FLOAT, 2);
  // Matrix slots run column by column, and the matrix results below are read in that order.
  uint64_t m[4] = {D(1.0), D(2.0), D(3.0), D(4.0)};  // columns (1,2) and (3,4)
  uint64_t v[2] = {D(1.0), D(1.0)};
  uint64_t out[9];
  ASSERT_EQ(1, const_fold_matrix_callback(&e, v2, 14, out, 2, m, v, m2, v2));
  // Matrix times vector sums along the rows: 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(D(4.0), out[0]);
  EXPECT_EQ(D(6.0), out[1]);
  // With the operands exchanged their types are exchanged as well. The vector now acts as a row
  // and is multiplied with each column: 1 + 2 = 3 and 3 + 4 = 7. Mixing up the two orders would
  // give 4 and 6 again.
  ASSERT_EQ(1, const_fold_matrix_callback(&e, v2, 14, out, 2, v, m, v2, m2));
  EXPECT_EQ(D(3.0), out[0]);
  EXPECT_EQ(D(7.0), out[1]);
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_float, 188, out, 1, m, nullptr, nullptr, nullptr, m2, nullptr));
  // 1 * 4 - 3 * 2 = -2.
  EXPECT_EQ(D(-2.0), out[0]);
  // The columns are (2,0,0), (0,3,0) and (1,0,4). The matrix is triangular, so its determinant is
  // the product of the diagonal, 2 * 3 * 4 = 24, and the stray 1 must not contribute.
  uint64_t d3[9] = {D(2), D(0), D(0), D(0), D(3), D(0), D(1), D(0), D(4)};
  ASSERT_EQ(1, const_fold_vector_builtin(&e, hi_float, 188, out, 1, d3, nullptr, nullptr, nullptr, m3, nullptr));
  EXPECT_EQ(D(24.0), out[0]);
  uint64_t diag[4] = {D(2.0), D(0.0), D(0.0), D(4.0)};
  ASSERT_EQ(1, const_fold_vector_builtin(&e, m2, 189, out, 4, diag, nullptr, nullptr, nullptr, m2, nullptr));
  EXPECT_NEAR(0.5, V(out[0]), 1e-6);
  // V turns the slot back into a double, so this compares numbers and would accept a negative
  // zero, unlike the checks on raw slots. The diagonal gets a tolerance because it comes from a
  // division.
  EXPECT_EQ(0.0, V(out[1]));
  EXPECT_NEAR(0.25, V(out[3]), 1e-6);
  ASSERT_EQ(1, const_fold_vector_builtin(&e, m2, 187, out, 4, m, nullptr, nullptr, nullptr, m2, nullptr));
  // Transposing exchanges slots 1 and 2, so 2 and 3 trade places while the diagonal stays.
  EXPECT_EQ(D(3.0), out[1]);
  EXPECT_EQ(D(2.0), out[2]);
  EXPECT_EQ(0, e.failed);
}

TEST_F(ConstFoldTest, PrecisionRounding) {
  EXPECT_EQ(D(double(float(0.1))), const_round_to_precision(D(0.1), hi_float));
  // Near 0.1 halves are 2^-14 apart; 0.1 * 16384 is 1638.4, and 1638 / 16384 is the value expected
  // here.
  EXPECT_EQ(D(0.0999755859375), const_round_to_precision(D(0.1), me_float));
  // The low 16 bits are kept and then extended by the type's sign: 0xffff reads as -1 in mediump
  // int, and the next line turns -1 into 0xffff for mediump uint.
  EXPECT_EQ(I(-1), const_round_to_precision(0xffff, me_int));
  EXPECT_EQ(0xffffu, const_round_to_precision(I(-1), me_uint));
  EXPECT_EQ(0xffffffffu, const_round_to_precision(I(-1), hi_uint));
  // A matrix rounds through its column type.
  EXPECT_EQ(D(double(float(0.1))), const_round_to_precision(D(0.1), mat(2)));
}


// Whole nodes: which fold, into what, and the texture arguments that must
// be constant.
class FoldTreeTest : public ConstFoldTest {
public:
  void SetUp() override {
    // The base SetUp comes first because the fold context is set up from the harness's pool,
    // extension state and log.
    ConstFoldTest::SetUp();
    fold_context_init(&f, &h.pool_, nullptr, h.ext_, &h.log_);
  }
  // The number of slots given must equal the component count of the type, because slots() below
  // reads as many as the type says, not as many as were allocated.
  ast_node* constant(const ast_type* t, std::vector<uint64_t> slots) {
    ast_node* n = ast_new_constant(&h.pool_, uint32_t(slots.size()));
    n->type = const_cast<ast_type*>(t);
    // The const_cast above is needed because nodes hold plain type pointers while the fixture
    // hands out const ones; the type itself is not changed here.
    for (size_t i = 0; i < slots.size(); ++i) ast_constant_slots(n)[i] = slots[i];
    return n;
  }
  ast_node* node(uint32_t kind, uint32_t op, const ast_type* t, std::vector<ast_node*> children) {
    ast_node* n = ast_node_new(&h.pool_, kind, uint32_t(children.size()));
    n->op = op;
    n->type = const_cast<ast_type*>(t);
    for (size_t i = 0; i < children.size(); ++i) n->children[i] = children[i];
    return n;
  }
  std::vector<uint64_t> slots(ast_node* n) {
    // This only records a failure and goes on, as a function with a return value cannot use
    // ASSERT. A node that is not a constant therefore fails here first, and the read below then
    // means nothing.
    EXPECT_EQ(uint32_t(AST_CONSTANT), ast_node_kind_of(n));
    uint64_t count = ast_type_component_count(n->type);
    return std::vector<uint64_t>(ast_constant_slots(n), ast_constant_slots(n) + count);
  }
  fold_context f{};
};

TEST_F(FoldTreeTest, Constructors) {
  const ast_type* v3 = vec(TYPE_FLOAT, 3);
  const ast_type* m2 = mat(2);
  const ast_type* m3 = mat(3);
  ast_node* splat = node(AST_CONSTRUCTOR, 0, v3, {constant(hi_float, {D(2.0)})});
  // A single scalar argument fills every component of a vector.
  EXPECT_EQ((std::vector<uint64_t>{D(2.0), D(2.0), D(2.0)}), slots(ast_fold_constants(&f, splat, nullptr)));
  ast_node* diagonal = node(AST_CONSTRUCTOR, 0, m2, {constant(hi_int, {I(3)})});
  // For a matrix the single scalar goes on the diagonal only, and the int 3 is converted to 3.0 on
  // the way.
  EXPECT_EQ((std::vector<uint64_t>{D(3.0), D(0.0), D(0.0), D(3.0)}), slots(ast_fold_constants(&f, diagonal, nullptr)));
  ast_node* grown = node(AST_CONSTRUCTOR, 0, m3, {constant(m2, {D(1), D(2), D(3), D(4)})});
  // The smaller matrix keeps its column layout: (1,2) and (3,4) each gain a 0, and the new third
  // column is (0,0,1) as in the identity. Copying the four slots straight through would put 3 into
  // the first column.
  EXPECT_EQ((std::vector<uint64_t>{D(1), D(2), D(0), D(3), D(4), D(0), D(0), D(0), D(1)}),
            slots(ast_fold_constants(&f, grown, nullptr)));
  ast_node* ints = node(AST_CONSTRUCTOR, 0, vec(TYPE_INT, 3),
                        {constant(vec(TYPE_FLOAT, 2), {D(2.7), D(-2.7)}), constant(boolean, {1})});
  // Components are drawn from the arguments in order, and each is converted from the type of the
  // argument it came from: 2.7 and -2.7 are cut toward zero, and true becomes 1.
  EXPECT_EQ((std::vector<uint64_t>{I(2), I(-2), I(1)}), slots(ast_fold_constants(&f, ints, nullptr)));
  ast_node* open = node(AST_CONSTRUCTOR, 0, v3, {constant(hi_float, {D(1.0)}), node(AST_VARIABLE_REF, 0, vec(TYPE_FLOAT, 2), {})});
  // One argument that is not constant keeps the whole constructor, and the same node comes back
  // instead of a partly folded copy.
  EXPECT_EQ(open, ast_fold_constants(&f, open, nullptr));
}

TEST_F(FoldTreeTest, OperatorsCallsIndexingAndSelection) {
  ast_node* sum = node(AST_BINARY, 12, me_int, {constant(me_int, {I(20000)}), constant(me_int, {I(20000)})});
  EXPECT_EQ((std::vector<uint64_t>{I(-25536)}), slots(ast_fold_constants(&f, sum, nullptr)));
  const ast_type* v2 = vec(TYPE_FLOAT, 2);
  ast_node* scaled = node(AST_BINARY, 14, v2, {constant(v2, {D(1.5), D(-2.0)}), constant(hi_float, {D(2.0)})});
  // A scalar operand is applied to every component of the vector.
  EXPECT_EQ((std::vector<uint64_t>{D(3.0), D(-4.0)}), slots(ast_fold_constants(&f, scaled, nullptr)));
  ast_node* sign = node(AST_BUILTIN_CALL, 96, v2, {constant(v2, {D(std::nan("")), D(-3.0)})});
  EXPECT_EQ((std::vector<uint64_t>{D(0.0), D(-1.0)}), slots(ast_fold_constants(&f, sign, nullptr)));
  ast_node* clamp = node(AST_BUILTIN_CALL, 103, v2,
                         {constant(v2, {D(-1.0), D(5.0)}), constant(hi_float, {D(0.0)}), constant(hi_float, {D(1.0)})});
  // The scalar bounds 0.0 and 1.0 serve both components: -1.0 rises to 0.0 and 5.0 drops to 1.0.
  EXPECT_EQ((std::vector<uint64_t>{D(0.0), D(1.0)}), slots(ast_fold_constants(&f, clamp, nullptr)));
  ast_node* wide = node(AST_BUILTIN_CALL, 215, hi_int,
                        {constant(hi_int, {I(1)}), constant(hi_int, {I(30)}), constant(hi_int, {I(4)})});
  // Offset 30 plus 4 bits passes the end of the word, so the call stays for run time. This is not
  // an error, and the empty log at the end of the test confirms it.
  EXPECT_EQ(wide, ast_fold_constants(&f, wide, nullptr));
  ast_node* dot = node(AST_BUILTIN_CALL, 114, hi_float, {constant(v2, {D(1.0), D(2.0)}), constant(v2, {D(3.0), D(4.0)})});
  // 1 * 3 + 2 * 4 = 11, a single slot from two vec2 operands.
  EXPECT_EQ((std::vector<uint64_t>{D(11.0)}), slots(ast_fold_constants(&f, dot, nullptr)));

  const ast_type* arr = ast_type_new_array(&h.pool_, const_cast<ast_type*>(v2), 2);
  // An array constant is flat: two vec2 elements occupy four consecutive slots, so element 1
  // starts at slot 2.
  ast_node* base = constant(arr, {D(1), D(2), D(3), D(4)});
  ast_node* second = node(AST_BINARY, OP_INDEX, v2, {base, constant(hi_int, {I(1)})});
  EXPECT_EQ((std::vector<uint64_t>{D(3), D(4)}), slots(ast_fold_constants(&f, second, nullptr)));
  ast_node* outside = node(AST_BINARY, OP_INDEX, v2, {base, constant(hi_int, {I(2)})});
  // Index 2 is one past the last element; the node is returned unchanged and no slot beyond the
  // constant is read into a result.
  EXPECT_EQ(outside, ast_fold_constants(&f, outside, nullptr));

  // A const variable: its references become copies of its value, except as
  // the base of an index (that node folds the slice itself).
  ast_symbol* k = ast_symbol_new_variable(&h.pool_, "k", 1, const_cast<ast_type*>(arr), 1, 0, 0, 0);
  k->body = base;
  // The flag and the body go together here: body holds the value and the flag marks it as a
  // constant initializer. The next check shows that the two are not enough without the const
  // qualifier.
  k->flags = uint16_t(k->flags | SYMBOL_FLAG_CONSTANT_INITIALIZED);
  // Without const, a constant initializer does not make the variable a
  // constant: it may be assigned before it is read.
  ast_node* plain = ast_new_variable_ref(&h.pool_, k);
  EXPECT_EQ(plain, ast_fold_constants(&f, plain, nullptr));
  qual_set(&k->qualifiers, QF_STORAGE, STORAGE_CONST);
  ast_node* ref = ast_new_variable_ref(&h.pool_, k);
  ast_node* copy = ast_fold_constants(&f, ref, nullptr);
  ASSERT_NE(ref, copy);
  // The reference gets a constant of its own, not the initializer itself, so that editing the
  // folded node in place cannot alter the value other references will read.
  EXPECT_NE(base, copy);
  EXPECT_EQ((std::vector<uint64_t>{D(1), D(2), D(3), D(4)}), slots(copy));
  ast_node* indexed = node(AST_BINARY, OP_INDEX, v2, {ref, constant(hi_int, {I(0)})});
  // The last argument is the parent. Under an index node the reference stays a reference, which
  // avoids copying the whole array for one element.
  EXPECT_EQ(ref, ast_fold_constants(&f, ref, indexed));
  // Folding the parent then reads slots 0 and 1 through the symbol and yields a constant with just
  // that element.
  EXPECT_EQ((std::vector<uint64_t>{D(1), D(2)}), slots(ast_fold_constants(&f, indexed, nullptr)));

  ast_node* a = constant(hi_float, {D(1)});
  ast_node* b = constant(hi_float, {D(2)});
  ast_node* pick = node(AST_SELECT, OP_CONDITIONAL, hi_float, {constant(boolean, {0}), a, b});
  // A zero condition selects the third child, and the chosen operand is handed back itself rather
  // than copied.
  EXPECT_EQ(b, ast_fold_constants(&f, pick, nullptr));
  ast_node* eq = node(AST_BINARY, 40, boolean, {constant(v2, {D(0.0), D(1)}), constant(v2, {D(-0.0), D(1)})});
  // The first components, 0.0 and -0.0, differ as bits but are equal as numbers, so the comparison
  // has to work on values. The result is one bool for the whole vector.
  EXPECT_EQ((std::vector<uint64_t>{0}), slots(ast_fold_constants(&f, eq, nullptr)));  // 40: inequality
  EXPECT_TRUE(h.log_text().empty());
}

// The argument number in a message counts from 1 and includes the sampler, so #3 is args[2]. Op
// 227 checks a range as well, with 3 as the last accepted value. The op 153 row passes a constant
// third argument so that the failure can only come from the fourth.
TEST_F(FoldTreeTest, TextureArgumentsThatMustBeConstant) {
  const ast_type* v2 = vec(TYPE_FLOAT, 2);
  const ast_type* v4 = vec(TYPE_FLOAT, 4);
  ast_node* sampler = node(AST_VARIABLE_REF, 0, hi_int, {});
  ast_node* coord = constant(v2, {D(0), D(0)});
  ast_node* varying = node(AST_VARIABLE_REF, 0, vec(TYPE_INT, 2), {});
  struct Case {
    uint32_t op;
    std::vector<ast_node*> args;
    const char* message;  // empty when accepted
  } cases[] = {
      {151, {sampler, coord, varying}, "S0012: Texture operation argument #3 must be a constant expression"},
      {151, {sampler, coord, constant(vec(TYPE_INT, 2), {1, 1})}, ""},
      {227, {sampler, coord, constant(hi_int, {I(4)})}, "S0012: Texture operation argument #3 must be between 0 and 3"},
      {227, {sampler, coord, constant(hi_int, {I(3)})}, ""},
      {153, {sampler, coord, constant(hi_int, {0}), varying}, "S0012: Texture operation argument #4 must be a constant expression"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.op);
    // Each row needs an empty log, because an accepted row after a refused one asserts that
    // nothing was written. The context is then set up again from the state the harness has after
    // open().
    ASSERT_TRUE(h.open(""));
    fold_context_init(&f, &h.pool_, nullptr, h.ext_, &h.log_);
    ast_node* call = node(AST_TEXTURE_CALL, k.op, v4, k.args);
    ast_node* r = ast_fold_constants(&f, call, nullptr);
    if (*k.message) {
      // Null means that an error was logged, which is different from getting the node back
      // unchanged; callers have to tell the two apart.
      EXPECT_EQ(nullptr, r);
      // The text is searched for as a part of the log, so whatever surrounds it, such as a source
      // position, is left open by this test.
      EXPECT_NE(std::string::npos, h.log_text().find(k.message)) << h.log_text();
    } else {
      // An accepted texture call stays a call even when its coordinate is constant; folding only
      // checks its arguments here.
      EXPECT_EQ(call, r);
      EXPECT_TRUE(h.log_text().empty()) << h.log_text();
    }
  }
}

}  // namespace
}  // namespace vorn::test
