// The front-end driver over whole shaders: the whole-program messages and
// their order, the interface location rules, the call-graph order and the
// entry wrappers it hands to the lowering.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/frontend.h"
#include "frontend/program_checks.h"
#include "frontend/translation_unit.h"
#include "ir/ir_target.h"
#include "DriverHarness.h"

namespace vorn::test {
namespace {

// Compiles short GLSL ES sources and checks what comes back: the exact log text, whether a
// translation unit was returned, and the lists, symbols and wrapper trees that hang off it. Apart
// from the qualifier test, each test makes a Driver, calls run with a source and a stage, and
// reads the result from the return value or from unit_. Options such as inline_globals_ have to be
// set before run. Two tests reach below the driver and call call_graph_order_functions and
// qualifier_blocks_equal directly. Variable references are matched by the symbol pointer held in
// payload[0], because two symbols can share one name.
const char kIoBlocks[] = "#version 310 es\n#extension GL_EXT_shader_io_blocks : enable\n";

TEST(Driver, WholeProgramAndLocationMessages) {
  // Location limits are traced slot by slot. A fragment array of 2 at location 3 needs 3 and 4,
  // and 4 is past the maximum of 3. A mat3 at 14 needs 14, 15 and 16, and 16 is past 15. In the
  // overlap row c[40] starts at 1 and would run to 40, yet only the first bad slot, 16, is
  // reported.
  struct Case {
    uint32_t stage;
    // A std::string, because the block rows join kIoBlocks to their own text at run time.
    std::string source;
    const char* log;  // exact text
  } cases[] = {
      // fragment outputs
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\nprecision mediump float;\nout vec4 a;\nout vec4 b;\nvoid main() { a = vec4(1.0); b = a; }\n",
       "0:4: S0060: Multiple output variables defined. Location must be specified for all outputs.\n"},
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\nprecision mediump float;\nlayout(location = 3) out vec4 c[2];\nvoid main() { c[0] = vec4(1.0); }\n",
       "0:3: S0059: Invalid layout qualifier ('location = 4', maximum allowed value is 3) for variable 'c'\n"},
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\nprecision mediump float;\nlayout(location = 1) out vec4 a;\nlayout(location = 1) out vec4 b;\n"
       "void main() { a = vec4(1.0); b = a; }\n",
       "0:4: S0059: Invalid layout qualifier ('location = 1') for variable 'b'. Same location value was used earlier\n"},
      // a written regular output beside a written local storage block
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\nprecision mediump float;\n"
       "__pixel_local_outEXT FragData { layout(rgba8) highp vec4 color; } pls;\nout vec4 o;\n"
       "void main() { pls.color = vec4(1.0); o = vec4(1.0); }\n",
       "0:5: L0001: It is an error to write to the regular output variable 'o' and the local storage block 'pls'\n"},
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\nprecision mediump float;\n"
       "__pixel_local_outEXT FragData { layout(rgba8) highp vec4 color; } pls;\nout vec4 o;\n"
       "void main() { pls.color = vec4(1.0); }\n",
       ""},
      // output block members
      {STAGE_KIND_VERTEX,
       std::string(kIoBlocks) + "out Block {\n  layout(location = 1) vec4 a;\n  vec4 b;\n} blk;\n"
                                "void main() { gl_Position = vec4(0.0); }\n",
       "0:5: S0060: Location must be specified for all members because the first member has a location specified.\n"},
      {STAGE_KIND_VERTEX,
       std::string(kIoBlocks) + "out Block {\n  vec4 a;\n  layout(location = 2) vec4 b;\n} blk;\n"
                                "void main() { gl_Position = vec4(0.0); }\n",
       "0:5: S0060: Location must not be specified for any of the member because the first member does not have a "
       "location specified.\n"},
      {STAGE_KIND_VERTEX,
       std::string(kIoBlocks) + "layout(location = 14) out Block {\n  mat3 m;\n} blk;\nvoid main() { gl_Position = vec4(0.0); }\n",
       "0:4: S0059: Invalid layout qualifier ('location = 16', maximum allowed value is 15)'\n"},
      // an overlap is reported and the check goes on to the next member
      {STAGE_KIND_VERTEX,
       std::string(kIoBlocks) + "out Block {\n  layout(location = 0) vec4 a;\n  layout(location = 0) vec4 b;\n"
                                "  layout(location = 1) vec4 c[40];\n} blk;\nvoid main() { gl_Position = vec4(0.0); }\n",
       "0:5: S0059: Invalid layout qualifier ('location = 0' specified earlier in the block).'\n"
       "0:6: S0059: Invalid layout qualifier ('location = 16', maximum allowed value is 15)'\n"},
      // vertex inputs: 16 slots, a matrix takes one per column; the first
      // slot out of range is reported, also for an input never read
      {STAGE_KIND_VERTEX,
       "#version 300 es\nlayout(location = 14) in mat2 m;\nlayout(location = 15) in vec4 a;\n"
       "void main() { gl_Position = vec4(m[0], m[1]) + a; }\n",
       ""},
      {STAGE_KIND_VERTEX,
       "#version 300 es\nlayout(location = 16) in vec4 a;\nlayout(location = 17) in vec4 b;\n"
       "void main() { gl_Position = a + b; }\n",
       "0:2: S0059: Invalid layout qualifier ('location = 16', maximum allowed value is 15) for variable 'a'\n"},
      {STAGE_KIND_VERTEX,
       "#version 300 es\nlayout(location = 15) in mat2 m;\nvoid main() { gl_Position = vec4(m[0], m[1]); }\n",
       "0:2: S0059: Invalid layout qualifier ('location = 16', maximum allowed value is 15) for variable 'm'\n"},
      {STAGE_KIND_VERTEX,
       "#version 310 es\nin vec4 p;\nlayout(location = 40) in highp ivec4 n;\nvoid main() { gl_Position = p; }\n",
       "0:3: S0059: Invalid layout qualifier ('location = 40', maximum allowed value is 15) for variable 'n'\n"},
      // main and the stage rules
      {STAGE_KIND_VERTEX, "#version 300 es\nvoid f() {}\n", "0:1: L0009: Missing main() function for shader\n"},
      {STAGE_KIND_VERTEX, "#version 300 es\nvoid main(int a) { gl_Position = vec4(0.0); }\n",
       "0:1: S0029: Signature mismatch for main()\n"},
      {STAGE_KIND_VERTEX, "#version 300 es\nint main() { return 0; }\n", "0:1: S0029: Signature mismatch for main()\n"},
      {STAGE_KIND_VERTEX, "#version 300 es\nvoid main() { }\n",
       "0:1: Warning: Vertex shader where gl_Position isn't written\n"},
      {STAGE_KIND_FRAGMENT, "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); gl_FragData[0] = vec4(0.0); }\n",
       "0:1: L0006: gl_FragColor and gl_FragData assigned in the same fragment shader\n"},
      {STAGE_KIND_FRAGMENT,
       "#version 310 es\nprecision mediump float;\nlayout(early_fragment_tests) in;\nvoid main() { gl_FragDepth = 0.5; }\n",
       "0:1: S0001: gl_FragDepth used in the same shader as early_fragment_tests layout qualifier\n"},
      // static recursion, found after the entry points were made
      {STAGE_KIND_VERTEX,
       "#version 300 es\nvoid g();\nvoid f() { g(); }\nvoid g() { f(); }\nvoid main() { f(); gl_Position = vec4(0.0); }\n",
       "0:1: S0053: Shader contains static recursion\n"},
      {STAGE_KIND_VERTEX, "#version 300 es\nvoid f() { f(); }\nvoid main() { f(); gl_Position = vec4(0.0); }\n",
       "0:1: S0053: Shader contains static recursion\n"},
  };
  for (const Case& c : cases) {
    // A new Driver for each row keeps the messages of one shader out of the log of the next.
    Driver d;
    translation_unit* unit = d.run(c.source, c.stage);
    EXPECT_EQ(c.log, d.log()) << c.source;
    // Acceptance is derived from the expected text: an empty log or one containing "Warning" means
    // the unit must exist, anything else means run must return null. A row's text must therefore
    // not mix a warning with an error.
    bool warning_only = std::string(c.log).empty() || std::string(c.log).find("Warning") != std::string::npos;
    EXPECT_EQ(warning_only, unit != nullptr) << c.source;
  }
}

// Rows without a version line are ESSL 1.00. Its fragment shaders get "__start", while the
// "#version 300 es" and later ones here get "__startMRT". Geometry is the one stage in the table
// that fills more than slot 0.
TEST(Driver, AcceptsWholeShadersOfEveryStageAndVersion) {
  // Each source here must compile without a single message, warnings included, so the vertex,
  // geometry and evaluation rows all write gl_Position.
  struct Case {
    uint32_t stage;
    const char* source;
    // Every row has to name all slots, since the check below indexes this vector without a bounds
    // check.
    std::vector<std::string> entries;  // names in slots 0..5, "" where empty
  } cases[] = {
      {STAGE_KIND_VERTEX,
       "attribute vec4 p;\nuniform mat4 m;\nvarying vec2 t;\nvoid main() { t = p.xy; gl_Position = m * p; }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_FRAGMENT,
       "precision mediump float;\nuniform sampler2D s;\nvarying vec2 t;\n"
       "void main() { gl_FragColor = texture2D(s, t); }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_VERTEX,
       "#version 300 es\nin vec4 p;\nout vec4 c;\nvec4 shade(vec4 x) { return x * 0.5; }\n"
       "void main() { c = shade(p); gl_Position = p; }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_FRAGMENT,
       "#version 300 es\nprecision highp float;\nin vec4 c;\nlayout(location = 0) out vec4 o;\n"
       "void main() { o = c; }\n",
       {"__startMRT", "", "", "", "", ""}},
      {STAGE_KIND_VERTEX,
       "#version 310 es\nlayout(std430, binding = 0) buffer B { vec4 v[]; };\n"
       "void main() { gl_Position = v[gl_VertexID]; }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_FRAGMENT,
       "#version 310 es\nprecision highp float;\nuniform highp sampler2D s;\nout vec4 o;\n"
       "void main() { o = texture(s, vec2(0.5)); }\n",
       {"__startMRT", "", "", "", "", ""}},
      {STAGE_KIND_COMPUTE,
       "#version 310 es\nlayout(local_size_x = 4, local_size_y = 2) in;\n"
       "layout(std430, binding = 0) buffer B { uint v[]; };\nshared uint s;\n"
       "void main() { s = 1u; barrier(); v[gl_LocalInvocationIndex] = s; }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_GEOMETRY,
       "#version 310 es\n#extension GL_EXT_geometry_shader : require\nlayout(points) in;\n"
       "layout(points, max_vertices = 1) out;\nvoid main() { gl_Position = gl_in[0].gl_Position; EmitVertex(); }\n",
       {"__start_geometry_count", "__start_geometry_output", "__global_to_attribute", "", "", ""}},
      {STAGE_KIND_TESS_CONTROL,
       "#version 310 es\n#extension GL_OES_tessellation_shader : require\nlayout(vertices = 3) out;\n"
       "void main() { gl_TessLevelInner[0] = 1.0; gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position; }\n",
       {"__start", "", "", "", "", ""}},
      {STAGE_KIND_TESS_EVALUATION,
       "#version 310 es\n#extension GL_OES_tessellation_shader : require\nlayout(triangles) in;\n"
       "void main() { gl_Position = gl_in[0].gl_Position * gl_TessCoord.x; }\n",
       {"__start", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    Driver d;
    translation_unit* unit = d.run(c.source, c.stage);
    // A failed ASSERT leaves the whole test, not just this row, so the rows after it do not run.
    // The unit is dereferenced further down and must not be null there.
    ASSERT_NE(nullptr, unit) << c.source << d.log();
    EXPECT_EQ("", d.log()) << c.source;
    // The empty slots are compared too, so an unexpected extra wrapper fails the row.
    for (uint32_t slot = 0; slot < TU_ENTRY_SLOTS; ++slot) EXPECT_EQ(c.entries[slot], d.entry(slot)) << c.source;
    // The function list runs callees first and ends with the entry points.
    std::vector<std::string> order = d.names(unit->functions);
    // Guards the index below, where size() - 1 on an empty list would wrap around to a huge
    // unsigned value.
    ASSERT_FALSE(order.empty());
    // Geometry shaders have three entry points at the end of the list, so the first of them sits
    // three from the end; with main as the only other function that is index 4 - 3 = 1. The other
    // stages have one entry point, which is the last element.
    EXPECT_EQ(c.entries[0], order[order.size() - (c.stage == STAGE_KIND_GEOMETRY ? 3 : 1)]) << c.source;
    // The wrapper calls main rather than replacing it, so main has to remain a function in the
    // list.
    EXPECT_NE(order.end(), std::find(order.begin(), order.end(), "main")) << c.source;
  }
}

// Declarations alternate between uniforms and plain globals, so each list has to keep its own
// order and not merely reflect neighbouring lines.
TEST(Driver, GlobalsAreListedLatestDeclarationFirst) {
  Driver d;
  // With the option on, scalars like g1 and g2 would move into the entry wrapper and disappear
  // from the global list checked here.
  d.inline_globals_ = 0;
  ASSERT_NE(nullptr, d.run("#version 300 es\nprecision mediump float;\nuniform float u1;\nfloat g1;\nuniform vec2 u2;\n"
                           "float g2 = 1.0;\nout vec4 o;\nvoid main() { o = vec4(u1, u2, g1 + g2); }\n",
                           STAGE_KIND_FRAGMENT))
      << d.log();
  std::vector<std::string> uniforms = d.names(d.unit_->lists[TU_UNIFORMS]);
  // The hidden uniforms come after the shader's, so they lead the list.
  auto u2 = std::find(uniforms.begin(), uniforms.end(), "u2"), u1 = std::find(uniforms.begin(), uniforms.end(), "u1");
  // Both names must be found before their positions are compared; a missing one would give the end
  // position and could make the comparison pass by accident.
  ASSERT_NE(uniforms.end(), u1);
  ASSERT_NE(uniforms.end(), u2);
  // Only the relative order matters, so the number of hidden uniforms in front has no effect. u2
  // is declared after u1 and must have the smaller index.
  EXPECT_LT(u2 - uniforms.begin(), u1 - uniforms.begin());
  std::vector<std::string> globals;
  // Built-in variables share this list. Dropping the names that begin with "gl_" allows an exact
  // comparison that does not depend on which built-ins are present.
  for (const std::string& name : d.names(d.unit_->lists[TU_GLOBALS]))
    if (name.compare(0, 3, "gl_") != 0) globals.push_back(name);
  // The exact match also shows that the fragment output o is not listed among the plain globals,
  // unlike a vertex output, which leaves a plain variable there.
  EXPECT_EQ((std::vector<std::string>{"g2", "g1"}), globals);
}

TEST(Driver, CallOrderCalleesFirstAndCallCountsPerEntryPoint) {
  // The first entry point calls f and g, g calls f; a second entry point
  // joins the list after the first.
  Driver d;
  // main is needed only to get the source through the driver, which rejects a shader without one.
  // The ordering under test starts from e1 and e2 instead.
  ASSERT_NE(nullptr, d.run("#version 300 es\nvoid f() {}\nvoid g() { f(); }\nvoid e1() { f(); g(); }\nvoid e2() { }\n"
                           "void main() { e1(); e2(); gl_Position = vec4(0.0); }\n",
                           STAGE_KIND_VERTEX))
      << d.log();
  // A separate unit borrows the compiled tree but has its own entry points and function list, so
  // the order made during the run does not mix with this one.
  translation_unit unit{};
  unit.root = d.unit_->root;
  unit.entries[0] = d.global("e1");
  // Slot 1 stays null on purpose: the ordering has to step over an empty slot and still reach slot
  // 2.
  unit.entries[2] = d.global("e2");
  // The run has already ordered these functions, so its counts and call edges are cleared first.
  // Otherwise the totals below would include calls gathered then.
  for (const char* name : {"f", "g", "e1", "e2"}) d.global(name)->call_count = 0, d.global(name)->callees = nullptr;
  // Starts at a value that is not a valid result, so the 0 expected below proves that the function
  // wrote to it.
  uint32_t recursion = 7;
  ASSERT_EQ(1, call_graph_order_functions(&d.pool_, &unit, &recursion));
  EXPECT_EQ(0u, recursion);
  // f is reachable from e1 both directly and through g, yet it is listed once, ahead of both
  // callers. main is absent because neither entry point calls it.
  EXPECT_EQ((std::vector<std::string>{"f", "g", "e1", "e2"}), d.names(unit.functions));
  EXPECT_EQ(4u, d.global("f")->call_count);  // two call sites, two entry points
  // g has one call site, in e1, and is counted once for each of the two entry points, giving 2
  // even though e2 calls nothing.
  EXPECT_EQ(2u, d.global("g")->call_count);
  // Without entry points only the edges are collected, and the result is 0.
  translation_unit none{};
  none.root = d.unit_->root;
  // The recursion result is optional; a null pointer is accepted here.
  EXPECT_EQ(0, call_graph_order_functions(&d.pool_, &none, nullptr));
}

// Each row changes one property of a default block. The comparison must notice it when only that
// group is selected and must miss it when every other group is selected, which shows that the
// groups do not overlap.
TEST(Driver, QualifierBlocksCompareTheSelectedGroups) {
  qualifier_block a{}, b{};
  // Both blocks go through the reset, so the comparisons start from the same defaults rather than
  // from plain zeroed memory.
  qualifier_block_reset(&a);
  qualifier_block_reset(&b);
  // The mask 0x3fff has 14 bits set, as many as the table below has rows. A new group needs both a
  // wider mask and a row.
  EXPECT_EQ(1, qualifier_blocks_equal(0x3fff, &a, &b));
  struct Case {
    // The lambdas capture nothing, so they convert to this plain function pointer.
    void (*change)(qualifier_block*);
    uint32_t group;
  } cases[] = {
      {[](qualifier_block* q) { q->word |= 32; }, QB_STORAGE},
      {[](qualifier_block* q) { q->word |= 1u << 13; }, QB_INTERPOLATION},
      {[](qualifier_block* q) { q->word |= 1u << 15; }, QB_AUXILIARY},
      {[](qualifier_block* q) { q->word |= 2u << 19; }, QB_PRECISION},
      {[](qualifier_block* q) { q->direction = 2; }, QB_DIRECTION},
      {[](qualifier_block* q) { q->word |= 2u << 28; }, QB_PACKING},
      {[](qualifier_block* q) { q->word |= 1u << 30; }, QB_ROW_MAJOR},
      {[](qualifier_block* q) { q->word2 |= 3; }, QB_WORD2_LOW},
      {[](qualifier_block* q) { q->location = 2; }, QB_LOCATION},
      {[](qualifier_block* q) { q->binding = 1; }, QB_BINDING},
      {[](qualifier_block* q) { q->offset = 4; }, QB_OFFSET},
      {[](qualifier_block* q) { q->local_size_z = 8; }, QB_LOCAL_SIZE},
      {[](qualifier_block* q) { q->word |= 1u << 17; }, QB_PRECISE},
      {[](qualifier_block* q) { q->word |= 1u << 18; }, QB_INVARIANT},
  };
  for (const Case& c : cases) {
    // The change is made on a copy; a stays at its defaults for the rows that follow and for the
    // checks after the loop.
    qualifier_block changed = a;
    c.change(&changed);
    EXPECT_EQ(0, qualifier_blocks_equal(c.group, &a, &changed)) << c.group;
    // Clearing the one group from the mask must make the blocks equal again. A field that leaked
    // into a second group would fail here.
    EXPECT_EQ(1, qualifier_blocks_equal(0x3fff & ~c.group, &a, &changed)) << c.group;
  }
  // Memory qualifiers and the geometry fields are never compared.
  qualifier_block other = a;
  other.word |= 1u << 26;
  other.max_vertices = 3;
  other.num_views = 2;
  EXPECT_EQ(1, qualifier_blocks_equal(0x3fff, &a, &other));
  // Redeclared variables ignore precision; redeclared members also interpolation.
  other = a;
  // Precision and interpolation are changed together. The variable comparison ignores the first,
  // so its result of 0 comes from the interpolation bit alone, while the member comparison ignores
  // both and gives 1.
  other.word |= (2u << 19) | (1u << 13);
  EXPECT_EQ(0, qualifier_blocks_equal(QB_REDECLARED_VARIABLE, &a, &other));
  EXPECT_EQ(1, qualifier_blocks_equal(QB_REDECLARED_MEMBER, &a, &other));
}

// The statements of a wrapper body by kind, for shape comparisons.
std::vector<uint32_t> kinds(const ast_node* body) {
  std::vector<uint32_t> out;
  // Only direct children are listed. An if or a loop counts as one entry, whatever statements it
  // holds.
  for (uint32_t i = 0; i < body->child_count; ++i) out.push_back(ast_node_kind_of(body->children[i]));
  return out;
}

// The wrapper names and the slots they occupy depend on the stage, the language version, the
// declared outputs and the third argument of run. Each block has its own Driver, so hidden symbols
// from one compile cannot satisfy a check in another.
TEST(Driver, EntryWrappersByStageAndHardware) {
  {
    // ESSL 1.00 fragment: one wrapper whose slot 0 is gl_FragColor at highp.
    Driver d;
    ASSERT_NE(nullptr, d.run("precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n", STAGE_KIND_FRAGMENT));
    EXPECT_EQ("__start", d.entry(0));
    // The value is an expression tree kept with the wrapper, not a statement of its body. Here it
    // is a conversion whose single child refers to gl_FragColor.
    const ast_node* value = d.unit_->wrappers[0].outputs[0];
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(AST_CONVERSION, ast_node_kind_of(value));
    EXPECT_EQ(PRECISION_HIGHP, value->type->precision);
    ASSERT_EQ(1u, value->child_count);
    // A variable reference keeps its symbol's address in payload[0]. Comparing pointers proves
    // that it is this very symbol and not one with the same name.
    EXPECT_EQ(d.global("gl_FragColor"), reinterpret_cast<ast_symbol*>(value->children[0]->payload[0]));
    EXPECT_EQ(nullptr, d.global("gl_vorn_UBO"));
    EXPECT_NE(nullptr, d.global("gl_vorn_rotate"));
  }
  // Used by the next two blocks, which differ only in the third argument of run. Locations 0 and 2
  // leave a gap at 1, so wrappers or outputs packed by count instead of location would be caught.
  const char kTwoOutputs[] =
      "#version 300 es\nprecision mediump float;\nlayout(location = 0) out vec4 a;\nlayout(location = 2) out vec4 b;\n"
      "void main() { a = vec4(1.0); b = a; }\n";
  {
    // Without the multiple-render-target feature: one wrapper per location
    // and the depth wrapper.
    Driver d;
    ASSERT_NE(nullptr, d.run(kTwoOutputs, STAGE_KIND_FRAGMENT, 0x40100)) << d.log();
    EXPECT_EQ("__start0", d.entry(0));
    EXPECT_EQ("", d.entry(1));
    EXPECT_EQ("__start2", d.entry(2));
    EXPECT_EQ("__startD", d.entry(TU_DEPTH_SLOT));
    // The output index follows the location as well: the wrapper in slot 2 keeps its colour at
    // index 2, not at 0.
    EXPECT_NE(nullptr, d.unit_->wrappers[2].outputs[2]);
    // This shader never writes gl_FragDepth, so the depth wrapper supplies a constant. When the
    // shader does write it, the depth output is an assignment instead.
    EXPECT_EQ(AST_CONSTANT, ast_node_kind_of(d.unit_->wrappers[TU_DEPTH_SLOT].outputs[TU_DEPTH_SLOT]));
  }
  {
    Driver d;
    ASSERT_NE(nullptr, d.run(kTwoOutputs, STAGE_KIND_FRAGMENT, 0x80200)) << d.log();
    EXPECT_EQ("__startMRT", d.entry(0));
    // One wrapper serves all the outputs, so no wrapper per location and no separate depth wrapper
    // may remain.
    for (uint32_t slot = 1; slot < TU_ENTRY_SLOTS; ++slot) EXPECT_EQ("", d.entry(slot));
    EXPECT_NE(nullptr, d.unit_->wrappers[0].outputs[0]);
    // The gap in the locations stays visible as a null entry between the two outputs.
    EXPECT_EQ(nullptr, d.unit_->wrappers[0].outputs[1]);
    EXPECT_NE(nullptr, d.unit_->wrappers[0].outputs[2]);
  }
  {
    // Two-component outputs without the feature add the single-pass wrapper.
    Driver d;
    // The only output has no location, which is allowed for a single one, and it lands in slot 0
    // as if location 0 had been written.
    ASSERT_NE(nullptr, d.run("#version 300 es\nprecision mediump float;\nout vec2 a;\nvoid main() { a = vec2(1.0); }\n",
                             STAGE_KIND_FRAGMENT, 0x40100))
        << d.log();
    EXPECT_EQ("__start0", d.entry(0));
    EXPECT_EQ("__startSPMRT", d.entry(4));
  }
  {
    // Compute: "__start" and the hidden block; the wrapper runs the global
    // initialisers before main.
    Driver d;
    // Only local_size_x is given, so the other sizes have to come from the default. g has an
    // initialiser, so there is something to run before main.
    ASSERT_NE(nullptr, d.run("#version 310 es\nlayout(local_size_x = 1) in;\nint g = 3;\nvoid main() { g += 1; }\n",
                             STAGE_KIND_COMPUTE))
        << d.log();
    EXPECT_EQ("__start", d.entry(0));
    ASSERT_NE(nullptr, d.global("gl_vorn_UBO"));
    EXPECT_NE(nullptr, d.global("gl_vorn_SSBOCompute"));
    // g became a local of the wrapper, initialised before main.
    const ast_node* body = d.unit_->entries[0]->body;
    ASSERT_EQ((std::vector<uint32_t>{AST_VARIABLE_DECLARATION, AST_ASSIGN, AST_CALL, AST_RETURN}), kinds(body));
    // The declared symbol and the target of the assignment must be the same object; otherwise the
    // initial value 3 would go to some variable other than the wrapper's local.
    EXPECT_EQ(body->children[0]->symbol, reinterpret_cast<ast_symbol*>(body->children[1]->children[0]->payload[0]));
    ASSERT_NE(nullptr, d.unit_->work_group);
    EXPECT_EQ(1u, d.unit_->work_group[0]);
    EXPECT_EQ(1u, d.unit_->work_group[1]);  // unset sizes count 1
  }
  {
    // Only used samplers count towards the texture-size uniform.
    Driver unused, used;
    ASSERT_NE(nullptr, unused.run("#version 300 es\nprecision mediump float;\nuniform sampler2D s;\nout vec4 o;\n"
                                  "void main() { o = vec4(1.0); }\n",
                                  STAGE_KIND_FRAGMENT));
    EXPECT_EQ(nullptr, unused.global("gl_vorn_TextureSizesFragment"));
    // Two samplers are sampled, so the uniform is an array with one element for each: a dimension
    // of 2.
    ASSERT_NE(nullptr, used.run("#version 300 es\nprecision mediump float;\nuniform sampler2D s;\nuniform sampler2D t;\n"
                                "out vec4 o;\nvoid main() { o = texture(s, vec2(0.0)) + texture(t, vec2(0.0)); }\n",
                                STAGE_KIND_FRAGMENT));
    ast_symbol* sizes = used.global("gl_vorn_TextureSizesFragment");
    ASSERT_NE(nullptr, sizes);
    EXPECT_EQ(2u, sizes->type->dims.count);
    EXPECT_EQ(CLASS_UNIFORM, sizes->variable_class);
  }
  {
    // A vertex shader never gets the hidden block; it gets the transform
    // uniforms and the transform-feedback copy of gl_Position.
    Driver d;
    ASSERT_NE(nullptr, d.run("#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n", STAGE_KIND_VERTEX));
    EXPECT_EQ(nullptr, d.global("gl_vorn_UBO"));
    EXPECT_NE(nullptr, d.global("gl_vorn_ViewportTransform"));
    ast_symbol* xfb = d.global("gl_vorn_XFB_Position");
    ASSERT_NE(nullptr, xfb);
    EXPECT_EQ(70u, ast_symbol_builtin_id(xfb));
  }
}


// In each block the wrapper body is checked by position, because the order around the call of main
// matters: inputs and defaults have to be in place before it, and outputs can be copied only after
// it.
TEST(Driver, WrappersCopyOutputsAndHiddenInputs) {
  {
    // A vertex output is split: the shader writes a plain global, the
    // wrapper copies it into the real output after main.
    Driver d;
    // Keeps the copies of globals out of the wrapper, so its body holds just the call, the two
    // output copies and the return.
    d.inline_globals_ = 0;
    ASSERT_NE(nullptr, d.run("#version 300 es\nout vec4 c;\nvoid main() { c = vec4(1.0); gl_Position = c; }\n",
                             STAGE_KIND_VERTEX))
        << d.log();
    // Two symbols are now called "c". The lookup by name gives the real output; the plain variable
    // that the shader writes is reached through the copy statement below.
    ast_symbol* output = d.global("c");
    ASSERT_NE(nullptr, output);
    EXPECT_EQ(CLASS_VERTEX_OUT, output->variable_class);
    const ast_node* body = d.unit_->entries[0]->body;
    // gl_Position is copied the same way.
    ASSERT_EQ((std::vector<uint32_t>{AST_CALL, AST_ASSIGN, AST_ASSIGN, AST_RETURN}), kinds(body));
    const ast_node* copy = nullptr;
    // Statements 1 and 2 are the copies of c and gl_Position in no fixed order, so the right one
    // is picked by its target symbol.
    for (uint32_t i = 1; i < 3; ++i)
      if (reinterpret_cast<ast_symbol*>(body->children[i]->children[0]->payload[0]) == output) copy = body->children[i];
    ASSERT_NE(nullptr, copy);
    // Child 0 of an assignment is the target and child 1 the source, so this is the variable main
    // wrote to.
    ast_symbol* shader_variable = reinterpret_cast<ast_symbol*>(copy->children[1]->payload[0]);
    EXPECT_NE(output, shader_variable);
    EXPECT_EQ(CLASS_NONE, shader_variable->variable_class);
    // The same name must appear in both lists, once for the plain variable and once for the real
    // output.
    std::vector<std::string> globals = d.names(d.unit_->lists[TU_GLOBALS]);
    EXPECT_NE(globals.end(), std::find(globals.begin(), globals.end(), "c"));
    std::vector<std::string> outputs = d.names(d.unit_->lists[TU_VERTEX_OUT]);
    EXPECT_NE(outputs.end(), std::find(outputs.begin(), outputs.end(), "c"));
  }
  {
    // An unwritten array output gets its default value before main.
    Driver d;
    d.inline_globals_ = 0;
    ASSERT_NE(nullptr, d.run("#version 300 es\nout vec4 a[2];\nvoid main() { gl_Position = vec4(0.0); }\n",
                             STAGE_KIND_VERTEX))
        << d.log();
    const ast_node* first = d.unit_->entries[0]->body->children[0];
    ASSERT_EQ(AST_ASSIGN, ast_node_kind_of(first));
    EXPECT_EQ(AST_CONSTRUCTOR, ast_node_kind_of(first->children[1]));
    // The default value is built with one constructor argument per array element, hence 2 for
    // a[2].
    EXPECT_EQ(2u, first->children[1]->child_count);
  }
  {
    // gl_FragDepth written: an out parameter of the wrapper receives it and
    // slot 6 holds that copy.
    Driver d;
    ASSERT_NE(nullptr, d.run("#version 300 es\nprecision mediump float;\nout vec4 o;\n"
                             "void main() { o = gl_FragCoord; gl_FragDepth = 0.5; }\n",
                             STAGE_KIND_FRAGMENT))
        << d.log();
    const ast_symbol* wrapper = d.unit_->entries[0];
    ASSERT_NE(nullptr, wrapper->parameters);
    // Names are stored with a length, so the string is built from pointer and length and does not
    // rely on a terminator.
    EXPECT_EQ("?inlined_frag_depth", std::string(wrapper->parameters->name, wrapper->parameters->name_length));
    // Direction 2 marks an out parameter; the inout parameters of moved globals carry 3.
    EXPECT_EQ(2u, wrapper->parameters->qualifiers.direction);
    EXPECT_EQ(1u, d.unit_->depth_written);
    ASSERT_NE(nullptr, d.unit_->wrappers[0].outputs[6]);
    EXPECT_EQ(AST_ASSIGN, ast_node_kind_of(d.unit_->wrappers[0].outputs[6]));
    // gl_FragCoord became an interpolated fragment input.
    ast_symbol* coord = d.global("gl_FragCoord");
    // The symbol keeps its built-in name and only its class changes, so it can still be found as
    // gl_FragCoord and also shows up in the fragment input list below.
    EXPECT_EQ(CLASS_FRAGMENT_IN, coord->variable_class);
    std::vector<std::string> inputs = d.names(d.unit_->lists[TU_FRAGMENT_IN]);
    EXPECT_NE(inputs.end(), std::find(inputs.begin(), inputs.end(), "gl_FragCoord"));
  }
  {
    // A used in-out local storage block reads its incoming value from a
    // hidden copy before main.
    Driver d;
    d.inline_globals_ = 0;
    ASSERT_NE(nullptr, d.run("#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\n"
                             "precision mediump float;\n"
                             "__pixel_localEXT FragData { layout(rgba8) highp vec4 color; } pls;\n"
                             "void main() { pls.color = pls.color * 0.5; }\n",
                             STAGE_KIND_FRAGMENT))
        << d.log();
    // The lookup by name yields the hidden incoming block, while the code in main works on a plain
    // variable, found below as the target of the copy.
    ast_symbol* hidden = d.global("pls");
    const ast_node* body = d.unit_->entries[0]->body;
    // Only the first two statements are fixed: the copy in, then the call. main reads pls.color
    // before writing it, so a copy placed after the call would come too late.
    ASSERT_GE(body->child_count, 2u);
    const ast_node* copy = body->children[0];
    ASSERT_EQ(AST_ASSIGN, ast_node_kind_of(copy));
    EXPECT_EQ(hidden, reinterpret_cast<ast_symbol*>(copy->children[1]->payload[0]));
    ast_symbol* plain = reinterpret_cast<ast_symbol*>(copy->children[0]->payload[0]);
    EXPECT_NE(hidden, plain);
    EXPECT_EQ(CLASS_NONE, plain->variable_class);
    EXPECT_EQ(AST_CALL, ast_node_kind_of(body->children[1]));
  }
  {
    // Several output vertices: patch outputs are written once, by
    // invocation 0, after a barrier; one output vertex needs neither.
    const char* kShader =
        "#version 310 es\n#extension GL_OES_tessellation_shader : require\nlayout(vertices = %d) out;\n"
        "patch out vec4 p;\nvoid main() { p = vec4(1.0); gl_TessLevelInner[0] = 1.0; }\n";
    // The finished shader text is under 200 characters, so snprintf does not cut it here. The
    // number of output vertices is the only thing that changes between the two runs.
    char text[512];
    std::snprintf(text, sizeof(text), kShader, 3);
    Driver three;
    ASSERT_NE(nullptr, three.run(text, STAGE_KIND_TESS_CONTROL)) << three.log();
    // The built-in call is the barrier and the if is the test for invocation 0. The barrier has to
    // come first, so that every invocation has finished main before the patch values are read.
    EXPECT_EQ((std::vector<uint32_t>{AST_CALL, AST_BUILTIN_CALL, AST_IF, AST_RETURN}),
              kinds(three.unit_->entries[0]->body));
    // p becomes a shared variable, so that invocation 0 can read a value which any of the
    // invocations may have stored.
    std::vector<std::string> shared = three.names(three.unit_->lists[TU_SHARED]);
    EXPECT_NE(shared.end(), std::find(shared.begin(), shared.end(), "p"));
    std::snprintf(text, sizeof(text), kShader, 1);
    Driver one;
    ASSERT_NE(nullptr, one.run(text, STAGE_KIND_TESS_CONTROL)) << one.log();
    // One output vertex means one invocation, so there is nobody to wait for and main can write
    // the patch output itself.
    EXPECT_EQ((std::vector<uint32_t>{AST_CALL, AST_RETURN}), kinds(one.unit_->entries[0]->body));
  }
}

// A moved global becomes a local of the wrapper and is passed down the calls by reference. Each
// function that uses it, directly or through a callee, needs the extra parameter, and each call
// has to pass the caller's own copy.
TEST(Driver, GlobalsMoveIntoTheEntryWrappers) {
  Driver d;
  ASSERT_NE(nullptr, d.run("#version 300 es\nprecision mediump float;\nfloat g;\nmat4 m;\nfloat a[4];\n"
                           "const float k = 2.0;\nout vec4 o;\nfloat f() { return g * k + m[0][0] + a[1]; }\n"
                           "void main() { g = 1.0; o = vec4(f()); }\n",
                           STAGE_KIND_FRAGMENT))
      << d.log();
  // g and the output o are candidates; m, a and k stay global.
  std::vector<std::string> globals = d.names(d.unit_->lists[TU_GLOBALS]);
  // The variable must be gone from both places: the global list here and the declarations at the
  // root of the tree below.
  EXPECT_EQ(globals.end(), std::find(globals.begin(), globals.end(), "g"));
  for (const char* stays : {"m", "a", "k"})
    EXPECT_NE(globals.end(), std::find(globals.begin(), globals.end(), stays)) << stays;
  // The list and the tree are separate structures, so a declaration left at the root would not be
  // noticed by the check above.
  for (uint32_t i = 0; i < d.unit_->root->child_count; ++i) {
    const ast_node* n = d.unit_->root->children[i];
    if (ast_node_kind_of(n) == AST_VARIABLE_DECLARATION)
      EXPECT_NE("g", std::string(n->symbol->name, n->symbol->name_length));
  }
  // The wrapper declares its copies first, counter 0 for the first.
  const ast_symbol* wrapper = d.unit_->entries[0];
  const ast_node* first = wrapper->body->children[0];
  ASSERT_EQ(AST_VARIABLE_DECLARATION, ast_node_kind_of(first));
  std::vector<std::string> locals;
  for (uint32_t i = 0; i < wrapper->body->child_count; ++i)
    if (ast_node_kind_of(wrapper->body->children[i]) == AST_VARIABLE_DECLARATION)
      locals.emplace_back(wrapper->body->children[i]->symbol->name, wrapper->body->children[i]->symbol->name_length);
  // The counter follows the source order, g before o, but the declarations come out with the later
  // copy in front. The leading "?" cannot occur in a GLSL identifier, so these names never clash
  // with those of a shader.
  EXPECT_EQ((std::vector<std::string>{"?inlined_global_var_1_o", "?inlined_global_var_0_g"}), locals);
  // main and f take g as a further inout parameter; main's call of f and
  // the wrapper's call of main pass their own copy.
  ast_symbol* f = d.global("f");
  ASSERT_NE(nullptr, f->parameters);
  EXPECT_EQ(3u, f->parameters->qualifiers.direction);
  // Only the prefix is compared: find returns 0 when the name starts with it. The counter of this
  // parameter is left open.
  EXPECT_EQ(0u, std::string(f->parameters->name, f->parameters->name_length).find("?inlined_global_var_"));
  const ast_node* call = nullptr;
  for (uint32_t i = 0; i < wrapper->body->child_count; ++i)
    if (ast_node_kind_of(wrapper->body->children[i]) == AST_CALL) call = wrapper->body->children[i];
  ASSERT_NE(nullptr, call);
  ASSERT_EQ(2u, call->child_count);  // main uses g and o
  // The argument must be a bare variable reference, because an inout parameter writes back into
  // what it is given.
  EXPECT_EQ(AST_VARIABLE_REF, ast_node_kind_of(call->children[0]));
  // The wrapper's colour value reads its own copy of o.
  const ast_node* value = d.unit_->wrappers[0].outputs[0];
  ASSERT_NE(nullptr, value);
  // A precision conversion may wrap the reference, so one level is taken off before the symbol is
  // read.
  const ast_node* ref = ast_node_kind_of(value) == AST_CONVERSION ? value->children[0] : value;
  ast_symbol* read = reinterpret_cast<ast_symbol*>(ref->payload[0]);
  EXPECT_EQ("?inlined_global_var_1_o", std::string(read->name, read->name_length));
  // A long name is cut to 99 characters.
  const std::string name(90, 'q');
  Driver longer;
  ASSERT_NE(nullptr, longer.run(("#version 300 es\nprecision mediump float;\nfloat " + name + ";\nout vec4 o;\n"
                                "void main() { " + name + " = 1.0; o = vec4(" + name + "); }\n")
                                    .c_str(),
                                STAGE_KIND_FRAGMENT))
      << longer.log();
  std::vector<std::string> copies;
  const ast_symbol* entry = longer.unit_->entries[0];
  for (uint32_t i = 0; i < entry->body->child_count; ++i)
    if (ast_node_kind_of(entry->body->children[i]) == AST_VARIABLE_DECLARATION)
      copies.emplace_back(entry->body->children[i]->symbol->name, entry->body->children[i]->symbol->name_length);
  EXPECT_NE(copies.end(), std::find(copies.begin(), copies.end(),
                                    "?inlined_global_var_0_" + std::string(99 - 22, 'q')));
  // Switched off by the option, everything stays global.
  Driver off;
  off.inline_globals_ = 0;
  ASSERT_NE(nullptr, off.run("#version 300 es\nprecision mediump float;\nfloat g;\nout vec4 o;\n"
                             "void main() { g = 1.0; o = vec4(g); }\n",
                             STAGE_KIND_FRAGMENT));
  globals = off.names(off.unit_->lists[TU_GLOBALS]);
  EXPECT_NE(globals.end(), std::find(globals.begin(), globals.end(), "g"));
}

TEST(Driver, OnlyGlPositionMayDependOnTheView) {
  const std::string head = "#version 300 es\n#extension GL_OVR_multiview : require\nlayout(num_views = 2) in;\n"
                           "out vec4 c;\nout vec4 d;\n";
  const char kMessage[] =
      "0:4: S0001: View dependent varying c detected, only gl_Position can depend on gl_ViewID_OVR.\n";
  // gl_Position itself may depend on the view, so rows where it alone does must compile. The mark
  // follows values: in the third row c fails because it reads gl_Position after that was given a
  // dependent value.
  struct Case {
    const char* body;
    bool c_dependent;
  } cases[] = {
      {"void main() { vec4 v = vec4(float(gl_ViewID_OVR)); c = v; d = vec4(1.0); gl_Position = v; }\n", true},
      {"void main() { gl_Position = vec4(float(gl_ViewID_OVR)); c = vec4(2.0); }\n", false},
      {"void main() { gl_Position = vec4(float(gl_ViewID_OVR)); c = gl_Position; }\n", true},
      // A later plain assignment of an independent value clears the mark.
      {"void main() { c = vec4(float(gl_ViewID_OVR)); c = vec4(1.0); gl_Position = c; }\n", false},
      // Control flow on the view marks what the branches assign.
      {"void main() { if (gl_ViewID_OVR == 0u) { c = vec4(1.0); } gl_Position = vec4(0.0); }\n", true},
      {"void main() { for (uint i = 0u; i < gl_ViewID_OVR; ++i) { c = vec4(1.0); } gl_Position = vec4(0.0); }\n",
       true},
      // Through a call: the argument's dependence reaches the parameter.
      {"void f(float x) { c = vec4(x); }\nvoid main() { f(float(gl_ViewID_OVR)); gl_Position = vec4(0.0); }\n",
       true},
      {"void f(float x) { c = vec4(x); }\nvoid main() { f(1.0); gl_Position = vec4(float(gl_ViewID_OVR)); }\n",
       false},
  };
  for (const Case& c : cases) {
    Driver d;
    translation_unit* unit = d.run(head + c.body, STAGE_KIND_VERTEX);
    // The flag decides both results: a dependent c gives exactly this one message and no unit, an
    // independent one gives an empty log and a unit.
    EXPECT_EQ(c.c_dependent ? kMessage : "", d.log()) << c.body;
    EXPECT_EQ(!c.c_dependent, unit != nullptr) << c.body;
  }
}

// The wrapper loops over the views and calls main in each pass. Outputs that depend on the view
// must be saved inside the loop before the next pass overwrites them; the others have the same
// value in every view and need one copy.
TEST(Driver, MultiviewWrapperRunsMainPerViewAndWritesDependentOutputsPerView) {
  Driver d;
  d.inline_globals_ = 0;
  // GL_OVR_multiview2 lets ordinary outputs depend on the view, so assigning gl_ViewID_OVR to c is
  // accepted here, unlike in the test above.
  ASSERT_NE(nullptr, d.run("#version 300 es\n#extension GL_OVR_multiview2 : require\nlayout(num_views = 3) in;\n"
                           "out vec4 c;\nout vec4 e;\nvoid main() { c = vec4(float(gl_ViewID_OVR)); e = vec4(1.0);"
                           " gl_Position = c; }\n",
                           STAGE_KIND_VERTEX))
      << d.log();
  // Under multiview the globals always move into the wrapper, so its
  // locals come first.
  const ast_node* body = d.unit_->entries[0]->body;
  std::vector<uint32_t> shape = kinds(body);
  auto loop_at = std::find(shape.begin(), shape.end(), uint32_t(AST_FOR));
  // Without a loop the index below would be one past the last statement, so the test has to stop
  // here.
  ASSERT_NE(shape.end(), loop_at);
  for (auto it = shape.begin(); it != loop_at; ++it) EXPECT_EQ(AST_VARIABLE_DECLARATION, *it);
  EXPECT_EQ(AST_RETURN, shape.back());
  uint32_t loop_index = uint32_t(loop_at - shape.begin());
  // Child 3 of the for node is its body.
  const ast_node* loop_body = body->children[loop_index]->children[3];
  ASSERT_GE(loop_body->child_count, 2u);
  EXPECT_EQ(AST_CALL, ast_node_kind_of(loop_body->children[0]));
  // c depends on the view: its real output is an array over the views,
  // written inside the loop; e is copied once after it.
  ast_symbol* c = d.global("c");
  ASSERT_EQ(TYPE_ARRAY, c->type->kind);
  // The array has one element per view, matching num_views = 3.
  EXPECT_EQ(3u, c->type->dims.count);
  bool c_in_loop = false;
  // Starts at 1 to skip the call of main, which is not an assignment.
  for (uint32_t i = 1; i < loop_body->child_count; ++i) {
    const ast_node* target = loop_body->children[i]->children[0];
    // A write to one view's element has an index expression as its target, a binary node whose
    // child 0 refers to the array. The kind is tested first, so the payload is read only behind
    // such a node.
    c_in_loop = c_in_loop || (ast_node_kind_of(target) == AST_BINARY &&
                              reinterpret_cast<ast_symbol*>(target->children[0]->payload[0]) == c);
  }
  EXPECT_TRUE(c_in_loop);
  ast_symbol* e = d.global("e");
  EXPECT_NE(TYPE_ARRAY, e->type->kind);
  bool e_after = false;
  // The range covers the statements between the loop and the final return, which has no target to
  // read. Writing i + 1 < child_count avoids subtracting from an unsigned count.
  for (uint32_t i = loop_index + 1; i + 1 < body->child_count; ++i)
    e_after = e_after || reinterpret_cast<ast_symbol*>(body->children[i]->children[0]->payload[0]) == e;
  EXPECT_TRUE(e_after);
}

}  // namespace
}  // namespace vorn::test
