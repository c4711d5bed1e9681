// The checker's walk over parsed shaders: each snippet gives exactly one
// message line, or none; the first error in an expression ends the walk.
#include <gtest/gtest.h>

#include <string>

#include "CheckerHarness.h"
#include "frontend/const_fold.h"

namespace vorn::test {
namespace {

// The log is an owned std::string because the CheckerHarness that wrote it is local to check() and
// is gone once check() returns.
struct Checked {
  bool accepted;
  std::string log;
};

Checked check(const std::string& body, uint32_t stage = STAGE_KIND_FRAGMENT) {
  CheckerHarness h;
  std::string source = "#version 300 es\nprecision mediump float;\n" + body;
  // The harness returns whether the source parsed; the checker's verdict is read separately
  // through accepted(). EXPECT is needed here because the ASSERT macros return void and do not
  // compile in a function that returns a value, so the log is handed back even after a parse
  // failure.
  EXPECT_TRUE(h.check(source, stage)) << "the snippet must parse: " << h.log_text();
  return {h.accepted(), h.log_text()};
}

TEST(CheckTree, SnippetMessages) {
  struct Case {
    const char* source;
    std::string expected;  // empty: accepted
  } cases[] = {
      {"void main() { int a = 1; float b = 2.0; a + b; }\n",
       "0:3: S0001: Type mismatch in arithmetic operation between 'int' and 'float'\n"},
      {"void main() { vec3 v; v.xyzw; }\n", "0:3: S0026: Swizzle field selector out of range\n"},
      {"void main() { vec4 v; v.xg; }\n",
       "0:3: S0025: Vector swizzle \"xg\" mixes components from different sets\n"},
      {"void main() { float f; f.x; }\n",
       "0:3: S0004: Member reference or swizzle attempted on non-structure and non-vector\n"},
      {"void main() { vec4 v;\n v.xx = vec2(1.0); }\n", "0:4: S0037: L-value swizzle contains duplicate components.\n"},
      {"void main() { float a[5]; a[-1]; }\n", "0:3: S0021: Negative array subscript\n"},
      {"void main() { int i; uint u; i == u; }\n", "0:3: S0001: Cannot compare 'int' with 'uint'\n"},
      {"void main() { mat2 m; vec3 v; m * v; }\n",
       "0:3: S0001: Type mismatch in arithmetic operation between 'mat2' and 'vec3'\n"},
      {"void main() { if (1) {} }\n", "0:3: S0003: if() condition must be of boolean type.\n"},
      {"void main() { float f; switch (f) { default: break; } }\n",
       "0:3: S0057: switch() condition must be a scalar integer.\n"},
      {"void main() { uint u; switch (u) { case 1: break; } }\n",
       "0:3: S0001: Switch condition and case label must be of same type, cannot convert from 'uint' to 'int'\n"},
      {"void main() { int i; switch (i) { case 0: break;\n case 0: break; } }\n",
       "0:4: L0001: Duplicate case label\n0:3: L0001: previously used here\n"},
      {"void main() { int i = 1 << 33; vec3 v = vec3(2.0); v.zyx * 2.0; i % 3; }\n", ""},
      {"uniform vec4 u;\nvoid main() { u = vec4(1.0); }\n", "0:4: S0027: Cannot modify a uniform variable\n"},
      {"void main() { bool b; int i; b && i; }\n", "0:3: S0004: Operands to &&, || and ^^ must have boolean type.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    Checked r = check(k.source);
    EXPECT_EQ(k.expected, r.log);
    // Acceptance is tied to an empty log, which holds only while no row provokes a warning:
    // warnings also write to the log but leave the shader accepted, as the extension test shows.
    EXPECT_EQ(k.expected.empty(), r.accepted);
  }
}

// Both a + b and a - b mix int with float on the same line and would log the same text, so a walk
// that went on would show up as the line printed twice.
TEST(CheckTree, TheFirstErrorEndsTheWalk) {
  Checked r = check("void main() { int a; float b; a + b; a - b; }\n");
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ("0:3: S0001: Type mismatch in arithmetic operation between 'int' and 'float'\n", r.log);
}

// Rows with more than one fault show which rule runs first. In the second, f is called but has no
// body, yet only the bad initializer of a is reported. In the fourth, v.xyzw fails on a vec3, so
// neither the addition nor the outer .x adds a line.
TEST(CheckTree, LateRulesLogAndGoOnWhileWalkErrorsStop) {
  struct Case {
    const char* source;
    const char* expected;
  } cases[] = {
      // The missing return only logs: the walk goes on to the next error.
      {"float f() { }\nvoid main() { int a = 1.0; }\n",
       "0:3: S0040: Function 'f' has non-void return type but no return statement.\n"
       "0:4: S0001: Type mismatch, cannot convert from 'float' to 'int'\n"},
      // A walk error ends the check before calls are bound to definitions.
      {"float f(float x);\nvoid main() { f(1.0); int a = 1.0; }\n",
       "0:4: S0001: Type mismatch, cannot convert from 'float' to 'int'\n"},
      // Return precisions are compared after the walk, and only logged.
      {"highp float f();\nmediump float f() { return 1.0; }\nvoid main() { f(); }\n",
       "0:4: S0023: Function 'f' redeclared with a different precision qualifier on the return type\n"},
      // The first failing operand ends the expression: its parent is never judged.
      {"void main() { vec3 v; float f = (v.xyzw + 1).x; }\n", "0:3: S0026: Swizzle field selector out of range\n"},
      // A switch on a value without a usable type is refused with a message.
      {"void f() {}\nvoid main() { switch (f()) { default: break; } }\n",
       "0:4: S0057: switch() condition must be a scalar integer.\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.source);
    Checked r = check(k.source);
    EXPECT_EQ(k.expected, r.log);
    // A rule that only logs still refuses the shader: going on with the walk decides how many
    // messages appear, not whether the result is accepted.
    EXPECT_FALSE(r.accepted);
  }
}

TEST(CheckTree, ExtensionTypesWarnUnderWarnBehaviourAndGoOn) {
  CheckerHarness h;
  // The harness is called directly because check() would put a version 300 es header in front,
  // while this source brings its own version 100 line. Line numbers therefore count from the
  // snippet's own first line.
  ASSERT_TRUE(h.check("#version 100\n#extension GL_OES_EGL_image_external : warn\nprecision mediump float;\n"
                      "uniform samplerExternalOES s;\nvoid f(samplerExternalOES t) {}\n"
                      "void main() { f(s); }\n"));
  // Three warnings are in the log at this point, so acceptance cannot be judged by whether the log
  // is empty.
  EXPECT_TRUE(h.accepted()) << h.log_text();
  EXPECT_EQ(
      "0:4: Warning: Extension 'GL_OES_EGL_image_external' used, variable 's' with type 'samplerOESExternal' referred\n"
      "0:5: Warning: Extension 'GL_OES_EGL_image_external' used, parameter 't' has type 'samplerOESExternal'"
      "0:6: Warning: Extension 'GL_OES_EGL_image_external' used, variable 's' with type 'samplerOESExternal' referred\n",
      h.log_text());
  CheckerHarness quiet;
  ASSERT_TRUE(quiet.check("#version 100\n#extension GL_OES_EGL_image_external : enable\nprecision mediump float;\n"
                          "uniform samplerExternalOES s;\nvoid main() {}\n"));
  EXPECT_EQ("", quiet.log_text());
}

// The first node of a kind in the checked tree, depth first.
ast_node* find_kind(ast_node* n, uint32_t kind) {
  // Null is accepted both for the root and for a child slot, so callers test only the result.
  if (!n) return nullptr;
  // The node is tested before its children, so of two nested matches the outer one is returned,
  // and of two siblings the left one.
  if (ast_node_kind_of(n) == kind) return n;
  for (uint32_t i = 0; i < n->child_count; ++i)
    if (ast_node* f = find_kind(n->children[i], kind)) return f;
  return nullptr;
}

// The call node is replaced by a binary node whose type is that of the result: lessThan on two
// ivec3 gives a bool vector of size 3, not an int one.
TEST(CheckTree, ComparisonBuiltInsBecomeTypedOperators) {
  CheckerHarness h;
  ASSERT_TRUE(h.check("#version 300 es\nprecision mediump float;\n"
                      "void main() { ivec3 a, b; bvec3 r = lessThan(a, b); }\n"));
  ASSERT_TRUE(h.accepted()) << h.log_text();
  ast_node* cmp = find_kind(h.checked_, AST_BINARY);
  ASSERT_NE(nullptr, cmp);
  EXPECT_EQ(25u, cmp->op);
  EXPECT_EQ(TYPE_BOOL, cmp->type->kind);
  EXPECT_EQ(3u, cmp->type->dims.vector_size);
  CheckerHarness u;
  ASSERT_TRUE(u.check("#version 300 es\nprecision mediump float;\n"
                      "void main() { uvec3 a, b; bvec3 r = greaterThanEqual(a, b); }\n"));
  cmp = find_kind(u.checked_, AST_BINARY);
  ASSERT_NE(nullptr, cmp);
  // Signedness is part of the operator number. The folding tests evaluate 25 on -1 and 1 as true
  // but 29 as false, since 29 reads the same slots as unsigned; the uvec3 operands here must
  // likewise select an unsigned comparison.
  EXPECT_EQ(31u, cmp->op);
}

TEST(CheckTree, TextureCallsArePaddedToTheOverloadsCount) {
  CheckerHarness h;
  std::string source = "#version 300 es\nprecision mediump float;\nuniform sampler2D s;\nout vec4 o;\n"
                       "void main() { o = texture(s, vec2(0.5)); }\n";
  // Only the parser runs here, which leaves a plain call node whose symbol can be exchanged before
  // the checker sees it.
  ASSERT_TRUE(h.parse(source));
  ast_node* call = find_kind(h.root_node_, AST_CALL);
  ASSERT_NE(nullptr, call);
  // An overload that asks for four operands where the source gives two.
  ast_type* vec4 = type_store_get_highp_raw(&h.types_, TYPE_FLOAT, 4);
  ast_type* vec2 = type_store_get_highp_raw(&h.types_, TYPE_FLOAT, 2);
  ast_symbol* padded = ast_symbol_new_builtin_texture_function(&h.pool_, "texture", 7, vec4, 4, 0);
  qualifier_block q{};
  qualifier_block_reset(&q);
  q.direction = 1;
  ast_member* second = ast_member_new(&h.pool_, vec2, nullptr, nullptr, 1, &q);
  ast_member* first = ast_member_new(&h.pool_, h.global("s")->type, nullptr, nullptr, 0, &q);
  ASSERT_TRUE(padded && first && second);
  // Parameters form a linked list through next, and the symbol points at its head. The sampler
  // therefore comes first and the vec2 second, matching the order of the source operands.
  first->next = second;
  padded->parameters = first;
  padded->op = 148;
  // The call keeps its callee as an integer in payload[0]. The exchange must come before
  // check_translation_unit, which reads the overload to build the texture node.
  call->payload[0] = uintptr_t(padded);
  h.info_.block_members = &h.members_;
  ASSERT_TRUE(checker_init(&h.checker_, &h.pool_, &h.scratch_, &h.log_, &h.types_, h.ext_, &h.info_));
  ASSERT_NE(nullptr, check_translation_unit(&h.checker_, h.root_node_)) << h.log_text();
  // The search starts again from the same root because the checker rewrites the tree in place: the
  // former call is now found as a texture call.
  ast_node* texture = find_kind(h.root_node_, AST_TEXTURE_CALL);
  ASSERT_NE(nullptr, texture);
  EXPECT_EQ(148u, texture->op);
  ASSERT_EQ(4u, texture->child_count);
  // Operands 0 and 1 come from the source, so the padding starts at index 2 and fills the count up
  // to four.
  for (uint32_t i = 2; i < 4; ++i) {
    ASSERT_EQ(AST_CONSTANT, ast_node_kind_of(texture->children[i]));
    EXPECT_EQ(TYPE_FLOAT, texture->children[i]->type->kind);
    EXPECT_EQ(0.0, const_bits_as_double(ast_constant_slots(texture->children[i])[0]));
  }
  // Because the slots share one node, a pass that edits one padded operand in place changes the
  // other as well.
  EXPECT_EQ(texture->children[2], texture->children[3]) << "one constant serves every added slot";
}

// The nesting is built as text from the inside out, so the first literal ends up deepest. After
// 200 rounds the first expression has the value 201 and 200 nested additions.
TEST(CheckTree, DeepNestingNeedsNoHostStack) {
  std::string e = "1";
  for (int i = 0; i < 200; ++i) e = "(" + e + " + 1)";
  Checked r = check("void main() { int i = " + e + "; }\n");
  EXPECT_TRUE(r.accepted) << r.log;
  // Constructors, calls and a global initializer nested to near the
  // parser's bound.
  std::string v = "1.0", f = "1.0", g = "1.0";
  // Each round adds two levels, a constructor and the swizzle that turns its vec2 back into a
  // float, so the text can serve as the next round's first component.
  for (int i = 0; i < 160; ++i) v = "vec2(" + v + ", 1.0).x";
  for (int i = 0; i < 240; ++i) {
    f = "f(" + f + ")";
    g = "sin(" + g + ")";
  }
  // One shader carries all three shapes: built-in calls in a global initializer, and constructors
  // and user function calls as the two operands of a single addition.
  r = check("float f(float x) { return x; }\nfloat g = " + g + ";\nvoid main() { float a = " + v + " + " + f + "; }\n");
  EXPECT_TRUE(r.accepted) << r.log;
}

}  // namespace
}  // namespace vorn::test
