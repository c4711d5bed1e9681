// Default precision over parsed shaders: declarations take qualifiers or
// the scope's defaults, missing defaults are reported, expressions take
// their operands' precision and precise marks spread.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ParserHarness.h"
#include "frontend/precision.h"

namespace {

class PrecisionHarness : public vorn::test::ParserHarness {
public:
  // Parses and runs the pass; the pass result, or -1 when the parse failed.
  int run(const std::string& source, uint32_t stage, int mark_precise = 0) {
    if (!parse(source, stage) || errors() > 0) return -1;
    if (before_) before_(this);
    if (!precision_pass_init(&pass_, &pool_, &scratch_, ext_, &types_, &log_, &members_)) return -1;
    return precision_run(&pass_, root_node_, mark_precise);
  }
  const ast_node* body() const {
    for (uint32_t i = root_node_->child_count; i-- > 0;) {
      const ast_node* c = root_node_->children[i];
      if (ast_node_kind_of(c) == AST_FUNCTION_DEFINITION && c->child_count == 1) return c->children[0];
    }
    return nullptr;
  }
  precision_pass pass_;
  void (*before_)(PrecisionHarness*) = nullptr;
};

struct missing_case {
  const char* source;
  uint32_t stage;
  const char* expected;
};

TEST(Precision, MissingDefaultsAreReportedByKind) {
  const missing_case cases[] = {
      {"float x;\n", STAGE_KIND_FRAGMENT, "0:1: S0032: no default precision defined for variable 'x'\n"},
      {"float x;\n", STAGE_KIND_VERTEX, ""},
      {"void main() { { precision mediump float; float a; } float b; }\n", STAGE_KIND_FRAGMENT,
       "0:1: S0032: no default precision defined for variable 'b'\n"},
      {"precision mediump float;\nvoid main() { float a; }\n", STAGE_KIND_FRAGMENT, ""},
      {"struct S { float a; };\nS s;\n", STAGE_KIND_FRAGMENT, "0:2: S0032: no default precision defined for member 'a'\n"},
      {"float f() { return 1.0; }\n", STAGE_KIND_FRAGMENT, "0:1: S0033: no default precision defined for function 'f'\n"},
      {"void f(float p) {}\n", STAGE_KIND_FRAGMENT, "0:1: S0032: no default precision defined for parameter 'p'\n"},
      {"#extension GL_EXT_shadow_samplers : enable\nuniform sampler2DShadow s;\n", STAGE_KIND_FRAGMENT, ""},
  };
  for (const missing_case& c : cases) {
    PrecisionHarness h;
    int ok = h.run(c.source, c.stage);
    ASSERT_NE(ok, -1) << c.source << h.log_text();
    EXPECT_EQ(h.log_text(), c.expected) << c.source;
    EXPECT_EQ(ok != 0, std::string(c.expected).empty()) << c.source;
  }
}

TEST(Precision, DeclarationsAndExpressions) {
  PrecisionHarness h;
  ASSERT_EQ(h.run("#version 300 es\nprecision mediump float;\n"
                  "uniform B { lowp float x; } b;\n"
                  "void main() { lowp float l; lowp int i; float c = float(i); highp float h = l; }\n",
                  STAGE_KIND_FRAGMENT),
            1)
      << h.log_text();
  // A lowp variable has a mediump type but stays lowp where it is recorded.
  const ast_node* body = h.body();
  ASSERT_NE(body, nullptr);
  const ast_node* l = body->children[0];
  EXPECT_EQ(ast_type_base_precision(l->symbol->type), PRECISION_MEDIUMP);
  EXPECT_EQ(precision_recorded(l), PRECISION_LOWP);
  // float(i) over a lowp int is mediump.
  const ast_node* c = body->children[2]->children[0];
  EXPECT_EQ(precision_recorded(c), PRECISION_MEDIUMP);
  // The lowp value stored in a highp variable is converted.
  const ast_node* init = body->children[3]->children[0];
  EXPECT_EQ(ast_node_kind_of(init), uint32_t(AST_CONVERSION));
  EXPECT_EQ(ast_type_base_precision(init->type), PRECISION_HIGHP);
  // Block members are highp whatever they declare.
  const ast_type* block = h.global("b")->type;
  EXPECT_EQ(ast_type_base_precision(block->members->type), PRECISION_HIGHP);
}

TEST(Precision, InvariantSpreadsPrecisionToTheVariablesThatFeedIt) {
  PrecisionHarness h;
  ASSERT_EQ(h.run("#version 300 es\nprecision mediump float;\ninvariant out float p;\n"
                  "void main() { float a; float b; float t = a * b; float u; p = t; }\n",
                  STAGE_KIND_FRAGMENT, 1),
            1)
      << h.log_text();
  const ast_node* body = h.body();
  auto symbol = [&](uint32_t i) { return body->children[i]->symbol; };
  for (uint32_t i : {0u, 1u, 2u}) {
    EXPECT_TRUE(symbol(i)->flags & SYMBOL_PRECISE_DERIVED) << i;
    EXPECT_EQ(ast_type_base_precision(symbol(i)->type), PRECISION_HIGHP) << i;
  }
  EXPECT_FALSE(symbol(3)->flags & SYMBOL_PRECISE_DERIVED);
  EXPECT_EQ(ast_type_base_precision(symbol(3)->type), PRECISION_MEDIUMP);
}

// The checker resolves array sizes; here the sized arrays are set by hand.
void resolve_shared_arrays(PrecisionHarness* h) {
  for (const char* name : {"s", "t"}) {
    ast_symbol* v = h->global(name);
    if (v && v->type->kind == TYPE_UNRESOLVED_ARRAY) v->type = ast_type_new_array(&h->pool_, v->type->element, 2048);
  }
}

TEST(Precision, SharedVariablesAreLimitedTo32K) {
  const char* fits = "#version 310 es\nlayout(local_size_x = 1) in;\nshared highp vec4 s[2048];\nvoid main() {}\n";
  const char* over =
      "#version 310 es\nlayout(local_size_x = 1) in;\nshared highp vec4 s[2048];\nshared highp float f;\n"
      "void main() {}\n";
  {
    PrecisionHarness h;
    h.before_ = resolve_shared_arrays;
    EXPECT_EQ(h.run(fits, STAGE_KIND_COMPUTE), 1) << h.log_text();
  }
  {
    PrecisionHarness h;
    h.before_ = resolve_shared_arrays;
    EXPECT_EQ(h.run(over, STAGE_KIND_COMPUTE), 0);
    EXPECT_EQ(h.log_text(), "0:1: L0001: Too many shared variables declared\n");
  }
}

}  // namespace
