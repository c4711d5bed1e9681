// The maths, integer, bitfield and packing built-ins lowered and run by the
// test IR interpreter against the system's GL ES driver: hand-picked edge
// inputs first, then generated inputs from fixed seeds. Integers must agree
// exactly, floats within a relative tolerance.
#include <gtest/gtest.h>

#include "LowerOracle.h"
#include "Skip.h"

namespace vorn::test {
namespace {

// Four inputs of each kind, read inside a loop so that nothing folds.
struct Inputs {
  int32_t a[4];
  uint32_t u[4];
  float x[4];
  int32_t off[4];
  int32_t bits[4];
};

std::string declare(const Inputs& in) {
  std::string s = "  int A[4]; uint U[4]; float X[4]; int O[4]; int B[4];\n";
  for (int i = 0; i < 4; ++i) {
    char line[256];
    snprintf(line, sizeof line, "  A[%d] = %d; U[%d] = %uu; X[%d] = %.9e; O[%d] = %d; B[%d] = %d;\n", i,
             in.a[i], i, in.u[i], i, double(in.x[i]), i, in.off[i], i, in.bits[i]);
    s += line;
  }
  return s;
}

// Results of lowp and mediump built-ins stay small: the driver may
// compute them in 16 bits.
// Each body line writes four results, one per input, from the loop index i
// and the scratch variables h, l and c.
std::string program(const Inputs& in, const char* const lines[4], bool floats) {
  std::string body = "void main() {\n" + declare(in) + "  uint h; uint l; uint c; int hs; int ls; int e;\n" +
                     "  for (int i = 0; i < 4; i++) {\n    int j = (i + 1) & 3;\n";
  for (int k = 0; k < 4; ++k) {
    body += std::string("    ") + (floats ? "F[" : "R[") + std::to_string(4 * k) + " + i] = " + lines[k] + ";\n";
  }
  return body + "  }\n}\n";
}

void compare(const Results& expected, const Results& got, bool floats, float relative = 2e-4f) {
  for (int k = 0; k < kSlots; ++k) {
    if (!floats) {
      EXPECT_EQ(expected.ints[k], got.ints[k]) << "R[" << k << "]";
      continue;
    }
    float e = expected.floats[k];
    float tolerance = relative * std::max(1.0f, std::fabs(e));
    if (std::isnan(e)) EXPECT_TRUE(std::isnan(got.floats[k])) << "F[" << k << "]";
    else EXPECT_NEAR(e, got.floats[k], tolerance) << "F[" << k << "]";
  }
}

// Integer expressions of the inputs at i (and j, the next one).
const char* const kIntLines[][4] = {
    {"bitfieldExtract(A[i], O[i], B[i])", "int(bitfieldExtract(U[i], O[i], B[i]))",
     "bitfieldInsert(A[i], A[j], O[i], B[i])", "int(bitfieldInsert(U[i], U[j], O[i], B[i]))"},
    {"bitfieldReverse(A[i]) ^ findMSB(U[i])", "int(bitfieldReverse(U[i])) ^ findLSB(U[i])",
     "bitCount(A[i]) + 40 * bitCount(U[i])", "findLSB(A[i]) + 40 * findMSB(A[i])"},
    {"int(uaddCarry(U[i], U[j], c)) ^ int(c << 30)", "int(usubBorrow(U[i], U[j], c)) ^ int(c << 30)",
     "(umulExtended(U[i], U[j], h, l), int(h ^ (l >> 1)))", "(imulExtended(A[i], A[j], hs, ls), hs ^ (ls >> 1))"},
    {"min(A[i], A[j]) * 3 + max(A[i], A[j])", "int(min(U[i], U[j]) ^ max(U[i], 7u))",
     "clamp(A[i], -5, 5) + 100 * int(clamp(U[i], 3u, 9u))", "(frexp(X[i], e), e)"},
    {"int(packUnorm4x8(vec4(X[i], X[j], 0.5 * X[i], -X[j])))", "int(packSnorm4x8(vec4(X[i], X[j], 0.3, -X[i])))",
     "int(packUnorm2x16(vec2(X[i], 0.5 * X[j])))", "int(packSnorm2x16(vec2(X[i], X[j]))) ^ int(packHalf2x16(vec2(X[i], X[j])))"},
    {"floatBitsToInt(X[i])", "int(floatBitsToUint(X[j]))", "(isnan(X[i] / X[j]) ? 1 : 0) + (isinf(X[i] / X[j]) ? 2 : 0)",
     "floatBitsToInt(intBitsToFloat(A[i] & 0x3fffffff) + uintBitsToFloat(U[j] & 0x3fffffffu))"},
};

// Float expressions; arguments kept inside each function's domain. The
// unpacking functions of the last row return mediump values, which the
// driver may add in 16 bits.
const char* const kFloatLines[][4] = {
    {"sinh(X[i])", "cosh(X[i]) + tanh(X[j])", "asinh(X[i]) + acosh(abs(X[j]) + 1.0)", "atanh(0.45 * X[i])"},
    {"asin(0.45 * X[i]) + acos(0.3 * X[j])", "pow(abs(X[i]) + 0.5, X[j])", "sqrt(abs(X[i]))",
     "ldexp(frexp(X[j], e), e + 1)"},
    {"mix(X[i], X[j], 0.3)", "mix(X[i], X[j], X[i] < X[j])", "smoothstep(-1.0, 1.5, X[i])",
     "clamp(X[i], -0.5, 0.75) + min(X[i], X[j]) - max(X[i], 1.0)"},
    {"frexp(X[i], e) + float(e)", "ldexp(X[i], O[i] - 16)", "unpackUnorm4x8(U[i]).y + unpackSnorm4x8(U[i]).w",
     "unpackUnorm2x16(U[i]).x - unpackSnorm2x16(U[j]).y + unpackHalf2x16(U[i] & 0x3bff3bffu).y"},
};

// Hand-picked edges: zero and all-ones words, the sign bit, extraction of
// no bits and of the top bit, carries out of the top, zeros in frexp and
// huge negative exponents in ldexp.
const Inputs kEdges = {{0, -1, int32_t(0x80000000u), 12345},
                       {0u, 0xffffffffu, 0x80000000u, 1u},
                       {0.0f, 8.0f, -0.75f, 1.0f},
                       {0, 31, 31, 4},
                       {0, 1, 1, 0}};

TEST_F(LowerOracle, IntegerAndPackingBuiltinsMatchTheDriverOnEdges) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  for (const auto& lines : kIntLines) {
    std::string body = program(kEdges, lines, false);
    SCOPED_TRACE(body);
    Results expected = driver_->run(body);
    ASSERT_EQ("", expected.error);
    Results got = interpret(body);
    ASSERT_EQ("", got.error);
    compare(expected, got, false);
  }
}

class InputGenerator {
public:
  explicit InputGenerator(uint32_t seed) : state_(seed) {}
  Inputs next() {
    Inputs in;
    for (int i = 0; i < 4; ++i) {
      in.a[i] = int32_t(word());
      in.u[i] = word();
      // sixteenths plus a quarter of one: no scaled value of the packing
      // functions lands on a tie, where rounding modes may differ
      in.x[i] = (float(int32_t(word() % 128) - 64) + 0.25f) / 16.0f;
      in.off[i] = int32_t(word() % 32);
      in.bits[i] = int32_t(word() % uint32_t(33 - in.off[i]));
    }
    // Small words now and then, where the bit searches have most to find.
    if (word() & 1) in.a[0] = int32_t(word() % 64) - 32;
    if (word() & 1) in.u[1] = word() % 64;
    return in;
  }

private:
  uint32_t word() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  uint32_t state_;
};

TEST_F(LowerOracle, IntegerAndPackingBuiltinsMatchTheDriverOnGeneratedInputs) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  InputGenerator generator(2024);
  for (int round = 0; round < 4; ++round) {
    Inputs in = generator.next();
    for (const auto& lines : kIntLines) {
      std::string body = program(in, lines, false);
      SCOPED_TRACE(body);
      Results expected = driver_->run(body);
      ASSERT_EQ("", expected.error);
      Results got = interpret(body);
      ASSERT_EQ("", got.error);
      compare(expected, got, false);
    }
  }
}

TEST_F(LowerOracle, FloatBuiltinsMatchTheDriverWithinTolerance) {
  if (!driver_) VORN_SKIP_OR_FAIL(why_);
  InputGenerator generator(99);
  for (int round = 0; round < 4; ++round) {
    Inputs in = round == 0 ? kEdges : generator.next();
    for (const auto& lines : kFloatLines) {
      std::string body = program(in, lines, true);
      SCOPED_TRACE(body);
      Results expected = driver_->run(body);
      ASSERT_EQ("", expected.error);
      Results got = interpret(body);
      ASSERT_EQ("", got.error);
      compare(expected, got, true, &lines == &kFloatLines[3] ? 2e-3f : 2e-4f);
    }
  }
}

}  // namespace
}  // namespace vorn::test
