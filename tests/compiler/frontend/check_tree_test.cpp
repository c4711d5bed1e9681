// The checker's walk over parsed shaders: each snippet gives exactly one
// message line, or none; the first error in an expression ends the walk.
#include <gtest/gtest.h>

#include <string>

#include "CheckerHarness.h"

namespace vorn::test {
namespace {

struct Checked {
  bool accepted;
  std::string log;
};

Checked check(const std::string& body, uint32_t stage = STAGE_KIND_FRAGMENT) {
  CheckerHarness h;
  std::string source = "#version 300 es\nprecision mediump float;\n" + body;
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
    EXPECT_EQ(k.expected.empty(), r.accepted);
  }
}

TEST(CheckTree, TheFirstErrorEndsTheWalk) {
  Checked r = check("void main() { int a; float b; a + b; a - b; }\n");
  EXPECT_FALSE(r.accepted);
  EXPECT_EQ("0:3: S0001: Type mismatch in arithmetic operation between 'int' and 'float'\n", r.log);
}

TEST(CheckTree, DeepNestingNeedsNoHostStack) {
  std::string e = "1";
  for (int i = 0; i < 200; ++i) e = "(" + e + " + 1)";
  Checked r = check("void main() { int i = " + e + "; }\n");
  EXPECT_TRUE(r.accepted) << r.log;
}

}  // namespace
}  // namespace vorn::test
