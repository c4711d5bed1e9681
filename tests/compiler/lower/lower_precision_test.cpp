// The precision the lowering gives expressions over structure members whose
// precision comes from the default in force where the variable is declared.
#include <gtest/gtest.h>

#include <string>

#include "LowerHarness.h"
#include "LowerInterpret.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Float arithmetic and reductions lowered at 16 bits.
int narrow_float_ops(ir_function* f) {
  int narrow = 0;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next) {
      bool maths = n->opcode == IR_OP_FADD || n->opcode == IR_OP_FSUB || n->opcode == IR_OP_FMUL ||
                   n->opcode == IR_OP_DOT || n->opcode == IR_OP_DISTANCE_FAST;
      if (maths && ir_type_size_class(n->type) == IR_SIZE_16) ++narrow;
    }
  return narrow;
}

TEST(LowerPrecision, MembersTakeTheDefaultInForceAtTheirDeclaration) {
  const char head[] =
      "#version 300 es\nprecision highp float;\n"
      "struct Foo { float a; vec2 b; };\nstruct Bar { Foo f; Foo g[2]; };\n"
      "in Foo foo;\nuniform Bar bar;\nuniform int k;\nout vec4 color;\n";
  // Each value reaches a comparison whose bool result has a precision of
  // its own, so nothing but the members' precision sets the operands'.
  const char* bodies[] = {
      "void main() { Foo l; l = foo; color = vec4(0.0); if (distance(l.a, 1.0) > 1e-5) color = vec4(1.0); }",
      "void main() { bool b = distance(foo.b, vec2(2.0, 3.0)) > 0.5; color = vec4(b ? 1.0 : 0.0); }",
      "void main() { bool b = foo.a + 1.0 > 2.0 || foo.b * 2.0 == vec2(1.0) || dot(foo.b, vec2(1.0)) < 0.0;\n"
      "  color = vec4(b ? 1.0 : 0.0); }",
      "void main() { color = vec4(0.0); if (bar.f.a - 0.5 > distance(bar.f.b, vec2(1.0))) color = vec4(1.0); }",
      "void main() { color = vec4(0.0); if (bar.g[k].a * 3.0 > 1.0 && bar.g[1].b + vec2(1.0) != vec2(0.0)) "
      "color = vec4(1.0); }",
      "Foo pick() { return foo; }\nvoid main() { color = vec4(0.0); if (distance(pick().b, vec2(1.0)) > 0.5) "
      "color = vec4(1.0); }",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    LowerHarness h;
    ASSERT_TRUE(h.lower(std::string(head) + body, STAGE_KIND_FRAGMENT)) << h.stage_ << ": " << h.log_text();
    ir_function* f = h.function("main");
    ASSERT_TRUE(f);
    EXPECT_EQ(vornoc_test::ir_verify_function(f), "");
    EXPECT_EQ(narrow_float_ops(f), 0);
  }
}

TEST(LowerPrecision, MembersKeepAnExplicitOrMediumDefaultPrecision) {
  // A mediump default gives 16-bit members; an explicit highp member stays
  // 32-bit under it, and mixing the two converts rather than mixing types.
  const char* source =
      "#version 300 es\nprecision mediump float;\n"
      "struct Foo { float a; highp vec2 b; };\nin Foo foo;\nout vec4 color;\n"
      "void main() { color = vec4(0.0);\n"
      "  if (foo.a + 1.0 > 2.0 && distance(foo.b, vec2(1.0)) > 0.5 && foo.b.x * foo.a > 1.0) color = vec4(1.0); }";
  LowerHarness h;
  ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT)) << h.stage_ << ": " << h.log_text();
  ir_function* f = h.function("main");
  ASSERT_TRUE(f);
  EXPECT_EQ(vornoc_test::ir_verify_function(f), "");
  EXPECT_EQ(narrow_float_ops(f), 1);  // foo.a + 1.0 alone
}

// Built-ins whose result precision differs from what their argument holds:
// an argument made of constants only (a select between them, R[15] being 0
// at run time) is read at its full 32 bits, not at the result's precision.
TEST(LowerPrecision, ConstantArgumentsOfBitBuiltinsKeepTheirWidth) {
  struct Case {
    const char* statement;
    int32_t int_value;
    float float_value;
  };
  const Case cases[] = {
      // 0xffffffe2: 28 bits set; its low 16 bits hold 12.
      {"R[0] = bitCount(R[15] == 0 ? -30 : 7);", 28, 0.0f},
      {"R[0] = bitCount(R[15] == 0 ? 0x7fff0000u : 1u);", 15, 0.0f},
      {"const highp int k = 65536;\nR[0] = findLSB(R[15] == 0 ? k : 1);", 16, 0.0f},
      {"R[0] = findMSB(R[15] == 0 ? 65536 : 1);", 16, 0.0f},
      // The half 1.0 in the high 16 bits.
      {"F[0] = unpackHalf2x16(R[15] == 0 ? 0x3c000000u : 0u).y;", 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Results got = interpret(std::string("void main() {\n") + c.statement + "\n}\n");
    ASSERT_EQ("", got.error);
    EXPECT_EQ(got.ints[0], c.int_value);
    EXPECT_EQ(got.floats[0], c.float_value);
  }
}

}  // namespace
}  // namespace vorn::test
