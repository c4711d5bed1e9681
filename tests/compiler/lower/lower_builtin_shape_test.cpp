// The IR that built-in inputs, fragment inputs, interpolation, derivatives
// and the expanded built-ins lower to, and the geometry counters run
// through their support functions by the test interpreter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "lower/lower_builtin.h"
#include "support/IrTestContext.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Hardware ids that the per-hardware tests loop over. Expectations are derived per id through
// hw_has_feature and hw_has_issue, not from the position in this list. When editing it, keep at
// least one id with issue 7, one with feature 4 and one without feature 4, because some tests fail
// if a branch was not reached.
const uint32_t kHardware[] = {0x20000, 0x60100, 0x70000, 0x80200, 0xa0100};

// Scans the whole module, so counts taken from it include nodes of every function, not just main.
// The result is ordered by function, then block, then position in the block; tests that look at
// element 0 depend on that order.
std::vector<ir_node*> nodes_of(ir_context* c, uint32_t opcode) {
  std::vector<ir_node*> out;
  for (ir_function_list* l = c->module->functions; l; l = l->next)
    for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
      for (ir_node* n = b->first; n; n = n->next)
        if (n->opcode == opcode) out.push_back(n);
  return out;
}

// Returns the first problem found, or an empty string when all functions verify. It removes
// unreachable blocks before verifying and so changes the IR; node counts belong before this call,
// which is why the tests make it their last check.
std::string verify_all(LowerHarness& h) {
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  std::string problem;
  // The loop ends through its condition instead of returning early, so the scratch pool is
  // released on the failing path too.
  for (ir_function_list* l = h.ir_->module->functions; l && problem.empty(); l = l->next) {
    ir_function_remove_unreachable_blocks(&scratch, l->function);
    problem = vornoc_test::ir_verify_function(l->function);
  }
  pool_release(&scratch);
  return problem;
}

// What the hidden declarations give a fragment shader: the rotation
// matrices.
bool declare_rotations(ir_context* c) {
  for (const char* name : {"gl_vorn_rotate", "gl_vorn_rotate_invert", "gl_vorn_rotate_point_coord"})
    if (!ir_build_symbol(c, name, IR_SPACE_UNIFORM, 8, 8)) return false;
  return true;
}

// Accepts null, so a missing operand fails the expectation instead of crashing. Just element 0 is
// compared, so a vector constant matches on its first lane. The comparison is 64 bits wide: a
// negative 32-bit constant has to be written zero-extended, as 0xfffffff8 for -8.
bool is_constant(const ir_node* n, uint64_t value) {
  return n && n->opcode == IR_OP_CONSTANT && ir_constant_element(n, 0) == value;
}

// Ends in a newline so that declarations can be appended directly. Tests that need an extension
// spell out their own header, since #extension lines must come before the precision statement.
const char kFragment[] = "#version 310 es\nprecision highp float;\n";

// The opcode follows the component type of the input (float, int or uint), and the flag word is
// operand 1 of the load. A smooth input gives 16 + 0x40 = 80 with the unit's flag off and plain 16
// with it on; centroid gives 16 + 0x20 = 48, and flat raises the base to 24, giving 88.
TEST(LowerInputs, FragmentInputsCarryTheirInterpolationFlagWord) {
  struct Case {
    const char* declaration;
    const char* use;
    uint32_t opcode;
    uint32_t word;
    // Copied into the unit's sample_interpolation_enabled. It is independent of the #extension
    // line, which is the same in each case's source.
    uint32_t extension_enabled;
  } cases[] = {
      {"in vec4 v;", "v", IR_OP_FLD_VAR, 16 + 0x40, 0},
      {"in vec4 v;", "v", IR_OP_FLD_VAR, 16, 1},
      {"flat in int k;", "vec4(float(k))", IR_OP_SLD_VAR, 24 + 0x40, 0},
      {"flat in uint k;", "vec4(float(k))", IR_OP_ULD_VAR, 24 + 0x40, 0},
      {"centroid in vec2 w;", "vec4(w, 0.0, 0.0)", IR_OP_FLD_VAR, 16 + 0x20, 0},
      {"sample in vec2 w;", "vec4(w, 0.0, 0.0)", IR_OP_FLD_VAR, 16 + 0x40, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.declaration);
    LowerHarness h;
    // Static so that the lambda can read it without a capture. It is assigned anew on each turn,
    // before lower() runs, so a case never sees the value of the one before it.
    static uint32_t enabled;
    enabled = k.extension_enabled;
    h.prepare_ = [](lower_unit* u) { u->sample_interpolation_enabled = enabled; };
    std::string source = std::string("#version 310 es\n#extension GL_OES_shader_multisample_interpolation : enable\n"
                                     "precision highp float;\n") +
                         k.declaration + "\nout vec4 c;\nvoid main() { c = " + k.use + "; }\n";
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT)) << h.stage_ << ": " << h.log_text();
    std::vector<ir_node*> loads = nodes_of(h.ir_, k.opcode);
    // A fatal check, because the next lines index loads[0].
    ASSERT_EQ(1u, loads.size());
    EXPECT_TRUE(is_constant(ir_node_operand(loads[0], 1), k.word))
        << "flag word " << ir_constant_element(ir_node_operand(loads[0], 1), 0);
    EXPECT_EQ("", verify_all(h));
  }
}

// The built-in becomes one unsigned load of a special word followed by an equality compare.
// Feature 23 decides two things that must agree: the address of the word (98 with it, 96 without)
// and whether the module is marked with gles.read_helper_invocation.
TEST(LowerInputs, HelperInvocationTestsTheCoverageWordOfTheHardware) {
  for (uint32_t hw : kHardware) {
    SCOPED_TRACE(hw);
    LowerHarness h;
    std::string source = std::string(kFragment) + "out vec4 c;\nvoid main() { c = vec4(gl_HelperInvocation ? 1.0 : 0.0); }\n";
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.stage_ << ": " << h.log_text();
    bool wide = hw_has_feature(hw, 23) != 0;
    std::vector<ir_node*> loads = nodes_of(h.ir_, IR_OP_ULOAD);
    ASSERT_EQ(1u, loads.size());
    EXPECT_TRUE(is_constant(ir_node_operand(loads[0], 0), wide ? 98 : 96));
    EXPECT_EQ(wide ? 1u : 0u, ir_meta_get_bool(h.ir_->module->meta, "gles.read_helper_invocation"));
    std::vector<ir_node*> tests = nodes_of(h.ir_, IR_OP_ICMP);
    ASSERT_FALSE(tests.empty());
    // The first payload word of a compare holds its condition code.
    EXPECT_EQ(IR_COND_EQ, tests[0]->payload.u32[0]);
    EXPECT_EQ("", verify_all(h));
  }
}

// The expected count is the number of lane pairs, rounded up, times two axes. For v.x that is 1
// pair times 2 = 2, for v.xyz 2 pairs times 2 = 4. Both axes are sampled even when the shader asks
// for dFdx or dFdy alone, and the rotation uniforms are declared for these shaders.
TEST(LowerInputs, DerivativesTakeOneDeltaPerTwoLanesAndPerAxis) {
  struct Case {
    const char* use;
    size_t deltas;
  } cases[] = {{"vec4(dFdx(v.x))", 2}, {"vec4(dFdy(v.xy), 0.0, 0.0)", 2}, {"vec4(dFdx(v.xyz), 0.0)", 4},
               {"dFdy(v)", 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.use);
    LowerHarness h;
    h.ir_prepare_ = declare_rotations;
    std::string source = std::string(kFragment) + "in vec4 v;\nout vec4 c;\nvoid main() { c = " + k.use + "; }\n";
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT)) << h.stage_ << ": " << h.log_text();
    EXPECT_EQ(k.deltas, nodes_of(h.ir_, IR_OP_TEX_DELTA).size());
    EXPECT_EQ("", verify_all(h));
  }
}

// Lowers gl_FragCoord twice: without the rotation symbols lowering must fail, with them it must
// succeed. A second harness is used for the second attempt, so nothing is carried over from the
// failed one.
TEST(LowerInputs, WindowPositionWithoutTheRotationUniformIsRefused) {
  LowerHarness h;
  std::string source = std::string(kFragment) + "out vec4 c;\nvoid main() { c = gl_FragCoord; }\n";
  EXPECT_FALSE(h.lower(source, STAGE_KIND_FRAGMENT));
  LowerHarness rotated;
  rotated.ir_prepare_ = declare_rotations;
  source = std::string(kFragment) +
           "out vec4 c;\nvoid main() { c = gl_FragCoord + vec4(gl_FrontFacing ? 1.0 : 0.0, gl_PointCoord, 0.0); }\n";
  ASSERT_TRUE(rotated.lower(source, STAGE_KIND_FRAGMENT)) << rotated.log_text();
  // One load each for the position, the facing and the point coordinate. Float and signed loads
  // are added together, so the test fixes their total and not which opcode serves which input.
  EXPECT_EQ(3u, nodes_of(rotated.ir_, IR_OP_FLD_VAR).size() + nodes_of(rotated.ir_, IR_OP_SLD_VAR).size());
  EXPECT_EQ("", verify_all(rotated));
}

// The offset is a uniform, so its range is unknown when compiling and the clamp has to appear in
// the IR. Offsets are handled as signed sixteenths: 0.5 would be 8 and is clamped to 7, while
// -0.75 would be -12 and is clamped to -8.
TEST(LowerInputs, OffsetsBelowTheSmallestClampInsteadOfWrapping) {
  LowerHarness h;
  h.ir_prepare_ = declare_rotations;
  std::string source = std::string("#version 310 es\n#extension GL_OES_shader_multisample_interpolation : require\n"
                                   "precision highp float;\nin vec4 v;\nuniform vec2 o;\nout vec4 c;\n"
                                   "void main() { c = interpolateAtOffset(v, o); }\n");
  ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT)) << h.stage_ << ": " << h.log_text();
  std::vector<ir_node*> low = nodes_of(h.ir_, IR_OP_SMAX);
  std::vector<ir_node*> high = nodes_of(h.ir_, IR_OP_SMIN);
  // One max and one min serve both components of the vec2, as the operations work on vectors.
  ASSERT_EQ(1u, low.size());
  ASSERT_EQ(1u, high.size());
  // -8 sixteenths, the code of -0.5, is the smallest offset; 7 the largest.
  EXPECT_TRUE(is_constant(ir_node_operand(low[0], 1), 0xfffffff8u));
  EXPECT_TRUE(is_constant(ir_node_operand(high[0], 1), 7));
  // The min must take the result of the max, so that a single value passes through both bounds.
  EXPECT_EQ(low[0], ir_node_operand(high[0], 0));
  EXPECT_EQ("", verify_all(h));
}

// The source has no #version line, which makes it an ESSL 1.00 shader. On hardware with issue 7
// the inputs of asin and acos are clamped, giving two FCLAMP nodes; on other hardware there must
// be none.
TEST(LowerMaths, DomainClampsFollowTheClampFlagOfEssl100) {
  // The flag is set for ESSL 1.00 shaders on hardware with issue 7.
  std::string source = "precision highp float;\nuniform float x;\n"
                       "void main() { gl_FragColor = vec4(asin(x), acos(x), sqrt(x), pow(x, 2.5)); }\n";
  // Counts the ids that had the issue. Without the final check the test would still pass if no id
  // in the list took the clamping branch.
  int checked = 0;
  for (uint32_t hw : kHardware) {
    SCOPED_TRACE(hw);
    LowerHarness h;
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.stage_ << ": " << h.log_text();
    bool flag = hw_has_issue(hw, 7) != 0;
    EXPECT_EQ(flag ? 2u : 0u, nodes_of(h.ir_, IR_OP_FCLAMP).size()) << "asin and acos inputs";
    // A lower bound, not an exact count, so other parts of the lowering may use FMAX as well.
    // Nothing is claimed about FMAX on hardware without the issue.
    if (flag) EXPECT_GE(nodes_of(h.ir_, IR_OP_FMAX).size(), 2u) << "sqrt and pow results";
    EXPECT_EQ("", verify_all(h));
    checked += flag ? 1 : 0;
  }
  EXPECT_GT(checked, 0);
}

// A vec3 fma becomes three scalar nodes, one per lane. Each node has two operands for its three
// inputs, because operand 0 is a two-lane vector carrying two of them.
TEST(LowerMaths, FusedMultiplyAddGoesLaneByLaneInPairs) {
  LowerHarness h;
  std::string source = "#version 310 es\n#extension GL_OES_gpu_shader5 : require\nlayout(local_size_x = 1) in;\n"
                       "vec3 F[4];\nvoid main() { F[3] = fma(F[0], F[1], F[2]); }\n";
  ASSERT_TRUE(h.lower(source)) << h.stage_ << ": " << h.log_text();
  std::vector<ir_node*> fmas = nodes_of(h.ir_, IR_OP_FMA);
  ASSERT_EQ(3u, fmas.size());
  for (ir_node* f : fmas) {
    EXPECT_EQ(2u, ir_node_operand_count(f));
    EXPECT_EQ(2u, ir_type_lanes(ir_node_operand(f, 0)->type));
    EXPECT_EQ(1u, ir_type_lanes(f->type));
  }
  EXPECT_EQ("", verify_all(h));
}

// These lookups map a stage number to a uniform name. image_sizes_uniform_name returns null for 3,
// while texture_sizes_uniform_name returns the compute name for the same number, so a caller must
// not assume that a number valid for one lookup has a name in another.
TEST(LowerNames, HiddenUniformNamesPerStage) {
  EXPECT_STREQ("gl_vorn_ImageSizesTessCtrl", image_sizes_uniform_name(5));
  EXPECT_EQ(nullptr, image_sizes_uniform_name(3));
  EXPECT_STREQ("gl_vorn_TextureSizesGeometry", texture_sizes_uniform_name(7));
  EXPECT_STREQ("gl_vorn_TextureSizesCompute", texture_sizes_uniform_name(3));
  EXPECT_STREQ("gl_vorn_SSBOFragment", ssbo_uniform_name(2));
  EXPECT_STREQ("gl_vorn_SSBOCompute", ssbo_uniform_name(0));
}

// Array counts multiply and struct members add up. grid is 4 rows of 3 floats, so 12 leaves;
// record is one float, the grid and an int, so 1 + 12 + 0 = 13. huger has 65536 times 65536 = 2^32
// floats, which does not fit in 32 bits and must saturate at 0xffffffff.
TEST(LowerNames, OpaqueLeavesMultiplyThroughArraysAndSaturate) {
  // Value-initialised, so every link that is not set below is null.
  ast_type f{}, i{}, row{}, grid{}, huge{}, huger{}, record{};
  f.kind = TYPE_FLOAT;
  i.kind = TYPE_INT;
  row.kind = TYPE_ARRAY;
  row.element = &f;
  row.dims.count = 3;
  grid.kind = TYPE_ARRAY;
  grid.element = &row;
  grid.dims.count = 4;
  huge.kind = TYPE_ARRAY;
  huge.element = &f;
  huge.dims.count = 0x10000;
  huger.kind = TYPE_ARRAY;
  huger.element = &huge;
  huger.dims.count = 0x10000;
  // Linked in the order m1, m2, m3; the null next of m3 ends the list that the counter walks.
  ast_member m3{}, m2{}, m1{};
  m1.type = &f;
  m1.next = &m2;
  m2.type = &grid;
  m2.next = &m3;
  m3.type = &i;
  record.kind = TYPE_STRUCT;
  record.members = &m1;
  // The callback decides what counts as a leaf, so the same type gives different totals for
  // different predicates. An int gives 0 here.
  auto is_float = [](const ast_type* t) { return t->kind == TYPE_FLOAT ? 1 : 0; };
  EXPECT_EQ(12u, ast_type_count_leaves(&grid, is_float));
  EXPECT_EQ(13u, ast_type_count_leaves(&record, is_float));
  EXPECT_EQ(0u, ast_type_count_leaves(&i, is_float));
  EXPECT_EQ(0xffffffffu, ast_type_count_leaves(&huger, is_float)) << "2^32 leaves do not wrap to 0";
}

// A null result means that no conversion applies, as for four 8-bit lanes or eight 16-bit lanes;
// callers must not use it as a value. Three 16-bit float lanes are converted.
TEST(LowerSrgb, EightBitAndWideValuesAreNotConverted) {
  ir_context* c = vornoc_test::make_ir_context(1, 0x80200);
  ASSERT_NE(nullptr, c);
  ir_function* f = ir_build_function(c, 0, nullptr, "f", 1, 0, nullptr);
  // A failed function build leaves b null as well, so one assertion covers both steps. The same
  // pattern is used wherever IR is built by hand below.
  ir_block* b = f ? ir_build_block(c, f) : nullptr;
  ASSERT_NE(nullptr, b);
  ir_node* bytes = ir_new_int_splat(c, b, 1, 4, IR_SIZE_8);
  ir_node* wide = ir_new_float_splat(c, b, 8, IR_SIZE_16, 0.5);
  ir_node* colour = ir_new_float_splat(c, b, 3, IR_SIZE_16, 0.5);
  EXPECT_EQ(nullptr, lower_convert_srgb(c, b, 1, bytes->type, bytes));
  EXPECT_EQ(nullptr, lower_convert_srgb(c, b, 1, wide->type, wide));
  ir_node* r = lower_convert_srgb(c, b, 1, colour->type, colour);
  ASSERT_NE(nullptr, r);
  // decode, encode, decode, then back to 16 bits rounding toward zero
  EXPECT_EQ(uint32_t(IR_OP_FPTRUNC), r->opcode);
  // All three calls build into the same context, so a total of exactly three also shows that the
  // two declined calls left no decode or encode node behind.
  EXPECT_EQ(3u, nodes_of(c, IR_OP_FDECODE).size() + nodes_of(c, IR_OP_FENCODE).size());
  ir_context_destroy(c);
}

// What the hidden declarations give a shader that reads the framebuffer.
bool declare_fetch_uniforms(ir_context* c) {
  // Adds the sample uniform to the rotation symbols and stops at the first symbol that cannot be
  // built.
  return declare_rotations(c) && ir_build_symbol(c, "gl_vorn_SampleNumMask", IR_SPACE_UNIFORM, 8, 8);
}

// Each framebuffer built-in is lowered on each hardware id. Feature 4 selects between a tile
// buffer read and a load from a special word, and the matching column of the table gives the
// opcode to look for.
TEST(LowerFramebuffer, FetchesReadTheTileBufferOrTheSpecialWords) {
  struct Case {
    const char* use;
    uint32_t direct_opcode;    // with per-sample tile access
    uint32_t indirect_opcode;  // without
    // Compared for the colour row alone, whose load is an FLOAD. The zeros in the depth and
    // stencil rows are not checked.
    uint32_t indirect_address;
  } cases[] = {
      {"gl_LastFragColorZRV", IR_OP_LD_TILEBUFFER, IR_OP_FLOAD, 1},
      {"vec4(gl_LastFragDepthZRV)", IR_OP_LD_TILEBUFFER, IR_OP_ULOAD, 0},
      {"vec4(float(gl_LastFragStencilZRV))", IR_OP_LD_TILEBUFFER_RAW, IR_OP_ULOAD, 0},
  };
  for (const Case& k : cases) {
    for (uint32_t hw : kHardware) {
      SCOPED_TRACE(testing::Message() << k.use << " on " << std::hex << hw);
      LowerHarness h;
      h.ir_prepare_ = declare_fetch_uniforms;
      std::string source = std::string("#version 310 es\n#extension GL_ZRV_shader_framebuffer_fetch : require\n"
                                       "#extension GL_ZRV_shader_framebuffer_fetch_depth_stencil : require\n"
                                       "precision highp float;\nout vec4 c;\nvoid main() { c = ") +
                           k.use + "; }\n";
      ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.stage_ << ": " << h.log_text();
      bool direct = hw_has_feature(hw, 4) != 0;
      std::vector<ir_node*> reads = nodes_of(h.ir_, direct ? k.direct_opcode : k.indirect_opcode);
      ASSERT_FALSE(reads.empty());
      if (!direct && k.indirect_opcode == IR_OP_FLOAD)
        EXPECT_TRUE(is_constant(ir_node_operand(reads[0], 0), k.indirect_address));
      EXPECT_EQ("", verify_all(h));
    }
  }
}

// The averaging happens at run time, so the IR holds one node of each kind however many samples
// there are. CLZ finds the highest covered sample and POPCNT gives the divisor: for a coverage
// mask of binary 101, sample 2 is read, then sample 0, and the sum is divided by 2.
TEST(LowerFramebuffer, ColourFetchAveragesTheCoveredSamplesInALoop) {
  for (uint32_t hw : kHardware) {
    // Without feature 4 the colour comes from a special word, so there is no loop of tile reads to
    // inspect.
    if (!hw_has_feature(hw, 4)) continue;
    SCOPED_TRACE(hw);
    LowerHarness h;
    h.ir_prepare_ = declare_fetch_uniforms;
    std::string source = "#version 310 es\n#extension GL_ZRV_shader_framebuffer_fetch : require\n"
                         "precision highp float;\nout vec4 c;\nvoid main() { c = gl_LastFragColorZRV; }\n";
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.log_text();
    // one read per loop turn, the highest covered sample first
    EXPECT_EQ(1u, nodes_of(h.ir_, IR_OP_LD_TILEBUFFER).size());
    EXPECT_EQ(1u, nodes_of(h.ir_, IR_OP_CLZ).size());
    EXPECT_EQ(1u, nodes_of(h.ir_, IR_OP_POPCNT).size());
    EXPECT_EQ(1u, nodes_of(h.ir_, IR_OP_FDIV_FAST).size());
    EXPECT_EQ("", verify_all(h));
  }
}

// Calls the lowering directly with constant arguments instead of compiling a shader. Op 257 yields
// three lanes and passes through one decode node; ops 255 and 256 yield four lanes and no decode.
TEST(LowerFramebuffer, TileBufferReadsPickTheirWordsAndLanes) {
  struct Case {
    uint32_t hw;
    uint32_t op;
    int32_t word;
    uint32_t lanes;
    uint32_t opcode;
  } cases[] = {{0x20000, 255, 6, 4, IR_OP_FLOAD}, {0x20000, 256, 0, 4, IR_OP_FLOAD},
               {0x20000, 257, 4, 3, IR_OP_FLOAD}, {0x80200, 255, 6, 4, IR_OP_LD_TILEBUFFER_RAW},
               {0x80200, 257, 0, 3, IR_OP_LD_TILEBUFFER_RAW}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.hw << " op " << std::dec << k.op << " word " << k.word);
    bool direct = hw_has_feature(k.hw, 4) != 0;
    // Ties the table to the hardware description: a row whose opcode does not fit the feature bit
    // of its id fails here, before any IR is built.
    ASSERT_EQ(k.opcode == IR_OP_LD_TILEBUFFER_RAW, direct);
    // The context counts stages from one less than the STAGE_KIND values, hence the subtraction
    // here and in the other hand-built tests.
    ir_context* c = vornoc_test::make_ir_context(STAGE_KIND_FRAGMENT - 1, k.hw);
    ir_function* f = ir_build_function(c, 0, nullptr, "f", 1, 0, nullptr);
    ir_block* b = f ? ir_build_block(c, f) : nullptr;
    ASSERT_NE(nullptr, b);
    uint32_t a0 = 0, a1 = uint32_t(k.word);
    ir_node* o[2] = {ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &a0), ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &a1)};
    // The call node carries nothing but the op; the arguments arrive separately, already lowered,
    // in o.
    ast_node call{};
    call.op = k.op;
    ir_node* r = lower_tile_buffer_read(c, b, &call, o);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(k.lanes, ir_type_lanes(r->type));
    std::vector<ir_node*> reads = nodes_of(c, k.opcode);
    // Counted before the refused call further down, so that call cannot affect the number.
    ASSERT_EQ(1u, reads.size());
    // without direct access the word picks the register: 16 + word / 4
    if (!direct) EXPECT_TRUE(is_constant(ir_node_operand(reads[0], 0), 16 + uint32_t(k.word) / 4));
    EXPECT_EQ(k.op == 257 ? 1u : 0u, nodes_of(c, IR_OP_FDECODE).size());
    // A loaded value is not known when compiling. Using it as the word index must give null,
    // because the word decides which register and lanes are read.
    ir_node* load = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 1, ir_new_int_splat(c, b, 0, 1, IR_SIZE_32));
    ir_node* variable[2] = {o[0], load};
    EXPECT_EQ(nullptr, lower_tile_buffer_read(c, b, &call, variable)) << "arguments must be constants";
    ir_context_destroy(c);
  }
}

// Shows how the write-out node is filled when arguments are absent. It has six operands in both
// uses that matter here: a missing value becomes an UNDEF node instead of a null operand, so later
// passes can visit the operands without checking for null.
TEST(LowerFramebuffer, WriteOutWidensTheColourAndFillsTheMissingOperands) {
  ir_context* c = vornoc_test::make_ir_context(STAGE_KIND_FRAGMENT - 1, 0x80200);
  ir_function* f = ir_build_function(c, 0, nullptr, "f", 1, 0, nullptr);
  ir_block* b = f ? ir_build_block(c, f) : nullptr;
  ASSERT_NE(nullptr, b);
  // The bits of 1.0 and 2.0 as 16-bit floats.
  uint16_t half[2] = {0x3c00, 0x4000};
  ir_node* colour = ir_build_constant_u16(c, b, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 2), 2, half);
  ir_node* w = lower_build_writeout(c, b, colour, nullptr, nullptr, 0, 2);
  ASSERT_NE(nullptr, w);
  ASSERT_EQ(6u, ir_node_operand_count(w));
  ir_node* wide = ir_node_operand(w, 1);
  ASSERT_EQ(8u, ir_type_lanes(wide->type));
  ASSERT_EQ(uint32_t(IR_OP_SWIZZLE), wide->opcode);
  // Lane 1 keeps its own value and the six added lanes repeat lane 0, so the colour (1, 2) widens
  // to 1, 2, 1, 1, 1, 1, 1, 1.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(i == 1 ? 1u : 0u, wide->payload.lanes[i]) << i;
  EXPECT_EQ(uint32_t(IR_OP_UNDEF), ir_node_operand(w, 2)->opcode);
  EXPECT_EQ(uint32_t(IR_OP_UNDEF), ir_node_operand(w, 3)->opcode);
  EXPECT_TRUE(is_constant(ir_node_operand(w, 4), 0));
  EXPECT_TRUE(is_constant(ir_node_operand(w, 5), 2));
  // With no colour at all, operand 1 must still have a concrete type, four 32-bit floats.
  ir_node* empty = lower_build_writeout(c, b, nullptr, nullptr, nullptr, 255, 0);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(IR_TYPE_FLOAT32X4, ir_node_operand(empty, 1)->type);
  EXPECT_TRUE(is_constant(ir_node_operand(empty, 4), 255));
  ir_context_destroy(c);
}

// ---- vertex output hooks ----

// Runs a hook on one four-float value with the viewport terms p0, p1 and
// point-size bounds {lo, hi}.
struct HookRun {
  // Lanes of the result; stays empty when building or interpreting failed.
  std::vector<float> out;
  // Empty on success, otherwise "not built" or the message of the verifier or the interpreter.
  // Tests check it before they read out.
  std::string error;
};

// Wraps one hook in a function that takes a value and returns the hook's result, then verifies and
// interprets that function. p0 and p1 are copied into the viewport uniform even for the point-size
// hook, so both must point to four floats. For point sizes just in[0] is read.
HookRun run_hook(bool position, const float in[4], const float p0[4], const float p1[4], float lo = 1.0f,
                 float hi = 64.0f) {
  HookRun r;
  ir_context* c = vornoc_test::make_ir_context(STAGE_KIND_VERTEX - 1, 0x80200);
  ir_symbol* viewport = ir_build_symbol(c, "gl_vorn_ViewportTransform", IR_SPACE_UNIFORM, 32, 16);
  ir_symbol* sizes = ir_build_symbol(c, "gl_vorn_PointSizeParameters", IR_SPACE_UNIFORM, 8, 8);
  ir_type t = position ? IR_TYPE_FLOAT32X4 : IR_TYPE_FLOAT32;
  ir_function* f = ir_build_function(c, 1, &t, "f", 1, 1, &t);
  ir_block* b = f ? ir_build_block(c, f) : nullptr;
  ir_node* v = b ? ir_build_getparam(c, b, t, 0) : nullptr;
  // A failure in any earlier step ends up as a null result here, and is reported as "not built"
  // below.
  ir_node* result = !v ? nullptr : position ? lower_position_hook(c, b, v, nullptr) : lower_point_size_hook(c, b, v, nullptr);
  if (!result || !ir_build_return(c, b, 1, &result)) {
    r.error = "not built";
    ir_context_destroy(c);
    return r;
  }
  r.error = vornoc_test::ir_verify_function(f);
  vornoc_test::IrMemory memory;
  // The 32 bytes hold p0 in the first 16 and p1 in the last 16.
  memory.objects[viewport].resize(32);
  std::memcpy(memory.objects[viewport].data(), p0, 16);
  std::memcpy(memory.objects[viewport].data() + 16, p1, 16);
  // The bounds are stored as half floats, lo then hi, in the first 4 of the symbol's 8 bytes.
  uint16_t bounds[4] = {ir_build_half_bits(lo), ir_build_half_bits(hi), 0, 0};
  memory.objects[sizes].resize(8);
  std::memcpy(memory.objects[sizes].data(), bounds, 8);
  vornoc_test::IrValue arg;
  arg.type = t;
  for (uint32_t i = 0; i < ir_type_lanes(t); ++i) arg.lanes[i] = vornoc_test::ir_value_f32(in[i]).lanes[0];
  vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {arg}, &memory);
  // A verifier message is kept in preference to an interpreter error, as running malformed IR
  // tends to produce errors that follow from the first one.
  if (r.error.empty()) r.error = run.error;
  if (run.error.empty() && !run.results.empty())
    for (uint32_t i = 0; i < ir_type_lanes(t); ++i) r.out.push_back(vornoc_test::ir_value_as_f32(run.results[0], i));
  // out holds plain floats copied from the run, so the context can go before the result is
  // returned.
  ir_context_destroy(c);
  return r;
}

// The hook returns xyz / w * scale + offset, and 1 / w in the last lane. In the plain case 1 / w
// is 0.5, so x = 2 * 0.5 * 10 + 100 = 110, y = 4 * 0.5 * 20 + 200 = 240 and z = 6 * 0.5 * 0.5 +
// 0.5 = 2. A negative w keeps its sign.
TEST(LowerVertexHooks, PositionsAreDividedByWAndMappedToTheViewport) {
  const float scale[4] = {10.0f, 20.0f, 0.5f, 0.0f}, offset[4] = {100.0f, 200.0f, 0.5f, 0.0f};
  // The last elements are the cross terms: x takes y times turn0[3], and y takes x times turn1[3].
  // For the input (2, 4) this gives x = 100 + 4 * 1 = 104 and y = 200 + 2 * -1 = 198.
  const float turn0[4] = {0.0f, 0.0f, 0.5f, 1.0f}, turn1[4] = {100.0f, 200.0f, 0.5f, -1.0f};
  struct Case {
    const char* name;
    float in[4];
    const float* p0;
    const float* p1;
    float out[4];
  } cases[] = {
      {"plain", {2.0f, 4.0f, 6.0f, 2.0f}, scale, offset, {110.0f, 240.0f, 2.0f, 0.5f}},
      {"behind the eye", {0.0f, 0.0f, 0.0f, -4.0f}, scale, offset, {100.0f, 200.0f, 0.5f, -0.25f}},
      {"rotated by the cross terms", {2.0f, 4.0f, 0.0f, 1.0f}, turn0, turn1, {104.0f, 198.0f, 0.5f, 1.0f}},
      {"w and xyz zero", {0.0f, 0.0f, 0.0f, 0.0f}, scale, offset, {100.0f, 200.0f, 0.5f, float(1.0 / 2.68e-8)}},
  };
  // The case with w = 0 expects a large finite reciprocal, about 3.73e7. Zero xyz times a finite
  // number stays zero and lands on the offset, whereas zero times infinity would be NaN.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    HookRun r = run_hook(true, k.in, k.p0, k.p1);
    ASSERT_EQ("", r.error);
    ASSERT_EQ(4u, r.out.size());
    // The tolerance is relative for results above 1 and absolute below, so the huge reciprocal and
    // the small depth values can share one formula.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(k.out[i], r.out[i], 1e-5f * std::max(1.0f, std::fabs(k.out[i]))) << i;
  }
}

// Each row is an input and its expected size under the default bounds 1 and 64: 0 is raised to 1,
// 5.5 passes unchanged and 100 is lowered to 64. Exact comparison works because these numbers are
// all representable.
TEST(LowerVertexHooks, PointSizesClampToTheSupportedRange) {
  const float none[4] = {};
  const float sizes[][2] = {{0.0f, 1.0f}, {5.5f, 5.5f}, {100.0f, 64.0f}};
  for (const auto& k : sizes) {
    // A row has two floats and not four, which is enough because the point-size path reads in[0]
    // alone.
    HookRun r = run_hook(false, &k[0], none, none);
    ASSERT_EQ("", r.error);
    ASSERT_EQ(1u, r.out.size());
    EXPECT_EQ(k[1], r.out[0]) << k[0];
  }
}

// ---- pixel local storage ----

// Packs a value into its format's word and unpacks it again in the
// interpreter; the lanes of the unpacked value, as doubles.
std::vector<double> pls_round_trip(uint32_t format, ir_type t, const std::vector<double>& in, std::string* error) {
  // The caller must give no more input lanes than t has. On failure error is set and the returned
  // vector is empty or must be ignored, so check error first.
  std::vector<double> out;
  ir_context* c = vornoc_test::make_ir_context(STAGE_KIND_FRAGMENT - 1, 0x80200);
  ir_function* f = ir_build_function(c, 1, &t, "f", 1, 1, &t);
  ir_block* b = f ? ir_build_block(c, f) : nullptr;
  ir_node* v = b ? ir_build_getparam(c, b, t, 0) : nullptr;
  // built once to learn the unpacked type, then again in a function of
  // that result type
  ir_node* r = pls_unpack(c, b, pls_pack(c, b, v, format), format);
  ir_type rt = r ? r->type : IR_TYPE_VOID;
  ir_function* g = r ? ir_build_function(c, 1, &rt, "g", 1, 1, &t) : nullptr;
  ir_block* gb = g ? ir_build_block(c, g) : nullptr;
  ir_node* gv = gb ? ir_build_getparam(c, gb, t, 0) : nullptr;
  ir_node* gr = gv ? pls_unpack(c, gb, pls_pack(c, gb, gv, format), format) : nullptr;
  if (!gr || !ir_build_return(c, gb, 1, &gr)) {
    *error = "not built";
    ir_context_destroy(c);
    return out;
  }
  *error = vornoc_test::ir_verify_function(g);
  vornoc_test::IrValue arg;
  arg.type = t;
  // Lanes take raw bits. Floats are encoded at the width of t; integers go through a signed 64-bit
  // value and are masked, so -2 in a 32-bit lane becomes 0xfffffffe.
  for (size_t i = 0; i < in.size(); ++i) {
    if (ir_type_kind(t) == IR_KIND_FLOAT)
      arg.lanes[i] = ir_type_size_class(t) == IR_SIZE_16 ? ir_build_half_bits(in[i]) : ir_build_float_bits(in[i]);
    else
      arg.lanes[i] = uint64_t(int64_t(in[i])) & (ir_type_size_class(t) == IR_SIZE_16 ? 0xffff : 0xffffffffu);
  }
  vornoc_test::IrRun run = vornoc_test::ir_interpret(g, {arg});
  if (error->empty()) *error = run.error;
  if (run.error.empty() && !run.results.empty()) {
    const vornoc_test::IrValue& v2 = run.results[0];
    uint32_t size = ir_type_size_class(v2.type);
    // Integer lanes are read back as unsigned at the width of the unpacked type, whatever sign the
    // format has. A -2 that returns in 16 bits is therefore reported as 65534.
    for (uint32_t i = 0; i < ir_type_lanes(v2.type); ++i) {
      uint64_t x = v2.lanes[i];
      if (ir_type_kind(v2.type) == IR_KIND_FLOAT)
        out.push_back(size == IR_SIZE_16 ? ir_build_half_to_double(uint16_t(x)) : ir_build_float_to_double(uint32_t(x)));
      else
        out.push_back(double(size == IR_SIZE_8 ? uint64_t(uint8_t(x)) : size == IR_SIZE_16 ? uint64_t(uint16_t(x)) : uint64_t(uint32_t(x))));
    }
  }
  ir_context_destroy(c);
  return out;
}

// The expected lanes show what packing loses. In format 5, -1 and -128 come back as the bytes 255
// and 128. In format 6, 2.0 is clamped to 1.0. In format 7, 0.5 * 255 = 127.5 is rounded to 128,
// giving 128 / 255, and -3 becomes 0. Format 9 is also fed 32-bit floats, up to 65504, the largest
// finite half.
TEST(LowerLocalStorage, WordsOfEachInterpretedFormatRoundTrip) {
  ir_type u2 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2), u4 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 4);
  ir_type f2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2), f4 = IR_TYPE_FLOAT32X4;
  struct Case {
    uint32_t format;
    ir_type type;
    std::vector<double> in;
    std::vector<double> out;  // lanes as the unpacking gives them
    // Zero demands an exact match; the normalised formats allow for their quantising step.
    double tolerance;
  } cases[] = {
      {0, IR_TYPE_INT32, {4000000000.0}, {4000000000.0}, 0},
      {1, u2, {65535, 7}, {65535, 7}, 0},
      {2, u4, {1, 2, 254, 255}, {1, 2, 254, 255}, 0},
      {4, u2, {-2, 300}, {65534, 300}, 0},
      {5, u4, {-1, 127, -128, 0}, {255, 127, 128, 0}, 0},
      {6, f2, {0.25, 2.0}, {0.25, 1.0}, 1.0 / 65535},
      {7, f4, {0.0, 1.0, 0.5, -3.0}, {0.0, 1.0, 128.0 / 255, 0.0}, 1e-3},
      {9, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 2), {1.5, -2.0}, {1.5, -2.0}, 0},
      {10, IR_TYPE_FLOAT32, {-0.375}, {-0.375}, 0},
      {9, f2, {1.5, 65504.0}, {1.5, 65504.0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "format " << k.format);
    std::string error;
    std::vector<double> out = pls_round_trip(k.format, k.type, k.in, &error);
    ASSERT_EQ("", error);
    ASSERT_EQ(k.out.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(k.out[i], out[i], k.tolerance) << "lane " << i;
  }
}

// The position of a value in the array fixes its lane in the packed vector, and a null entry
// leaves a zero word. The second and fourth entries are set here, so an implementation that
// compacted the list would put 77 in lane 0.
TEST(LowerLocalStorage, OutputsAfterAGapKeepTheirLanes) {
  ir_context* c = vornoc_test::make_ir_context(STAGE_KIND_FRAGMENT - 1, 0x80200);
  ir_type types[2] = {IR_TYPE_INT32, IR_TYPE_FLOAT32};
  ir_type result = IR_TYPE_INT32X4;
  ir_function* g = ir_build_function(c, 1, &result, "g", 1, 2, types);
  ir_block* b = g ? ir_build_block(c, g) : nullptr;
  ASSERT_NE(nullptr, b);
  ir_node* values[4] = {nullptr, ir_build_getparam(c, b, IR_TYPE_INT32, 0), nullptr, ir_build_getparam(c, b, IR_TYPE_FLOAT32, 1)};
  // Entry 3 uses format 10, which keeps the float's 32 bits as they are, so the last lane must
  // equal the bit pattern of 2.5.
  const uint32_t formats[4] = {0, 0, 0, 10};
  ir_node* packed = pls_pack_outputs(c, b, formats, values);
  ASSERT_NE(nullptr, packed);
  ASSERT_TRUE(ir_build_return(c, b, 1, &packed));
  EXPECT_EQ("", vornoc_test::ir_verify_function(g));
  vornoc_test::IrRun run = vornoc_test::ir_interpret(g, {vornoc_test::ir_value_i32(77), vornoc_test::ir_value_f32(2.5f)});
  ASSERT_EQ("", run.error);
  ASSERT_EQ(1u, run.results.size());
  EXPECT_EQ(0u, run.results[0].lanes[0]);
  EXPECT_EQ(77u, run.results[0].lanes[1]);
  EXPECT_EQ(0u, run.results[0].lanes[2]);
  EXPECT_EQ(ir_build_float_bits(2.5), run.results[0].lanes[3]);
  ir_context_destroy(c);
}

// A local-storage input read takes the word of its member from the tile:
// the member's position is its lane, its format the unpacking; a mediump
// rgba8 read stays 16-bit, a highp one is widened.
TEST(LowerLocalStorage, ReadsUnpackTheirMembersWordFromTheTile) {
  const char* source =
      "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\nprecision mediump float;\n"
      "__pixel_local_inEXT FragData { layout(r32ui) highp uint count; layout(rgba8) mediump vec4 colour;\n"
      "  layout(rgba8) highp vec4 wide; } pls;\nlayout(location = 0) out mediump vec4 c;\n"
      "layout(location = 1) out highp vec4 d;\nvoid main() { c = pls.colour; d = pls.wide * float(pls.count); }\n";
  for (uint32_t hw : kHardware) {
    SCOPED_TRACE(hw);
    LowerHarness h;
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.stage_ << ": " << h.log_text();
    bool direct = hw_has_feature(hw, 4) != 0;
    // Three member reads give three raw loads, also where they address the same word vector.
    std::vector<ir_node*> raw = nodes_of(h.ir_, direct ? IR_OP_LD_TILEBUFFER_RAW : IR_OP_ULOAD);
    ASSERT_EQ(3u, raw.size());
    std::vector<uint32_t> lanes;
    std::vector<ir_type> types;
    // The raw tile words: the raw tile read, or the special word 16.
    for (ir_node* r : raw) {
      if (!direct) EXPECT_TRUE(is_constant(ir_node_operand(r, 0), 16));
      // The tile read may carry another kind of type; what matters is four lanes of 32 bits, so
      // the kind is normalised to integer before comparing.
      EXPECT_EQ(IR_TYPE_INT32X4, direct ? ir_type_with_kind(r->type, IR_KIND_INT) : r->type);
    }
    // Collects which word each read picks. Single-lane swizzles count if their source is one of
    // the raw loads, directly or through one bitcast; swizzles elsewhere in the shader are
    // skipped.
    for (ir_node* sw : nodes_of(h.ir_, IR_OP_SWIZZLE)) {
      ir_node* from = ir_node_operand(sw, 0);
      if (from->opcode == IR_OP_BITCAST) from = ir_node_operand(from, 0);
      if (std::find(raw.begin(), raw.end(), from) == raw.end() || ir_type_lanes(sw->type) != 1) continue;
      lanes.push_back(sw->payload.lanes[0]);
    }
    // The shader reads colour before wide and count, so the lanes are found in order of use and
    // are sorted before comparing. Each of the three members must appear exactly once.
    std::sort(lanes.begin(), lanes.end());
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2}), lanes);
    // Two rgba8 unpackings; only the highp one is widened to 32 bits.
    std::vector<ir_node*> divides = nodes_of(h.ir_, IR_OP_FDIV_FAST);
    // Each rgba8 unpacking contributes one division, done in 16-bit floats; the r32ui member needs
    // none.
    ASSERT_EQ(2u, divides.size());
    size_t widened = 0;
    for (ir_node* d : divides) {
      EXPECT_EQ(ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4), d->type);
      // Looks for extensions fed directly by this division, so conversions elsewhere do not count.
      // The comparison adds 0 or 1.
      for (ir_node* e : nodes_of(h.ir_, IR_OP_FPEXT))
        widened += ir_node_operand(e, 0) == d && e->type == IR_TYPE_FLOAT32X4;
    }
    EXPECT_EQ(1u, widened);
    // Reading local storage has to be recorded in the unit's usage table.
    EXPECT_EQ(1u, h.unit_.usage[6]);
    EXPECT_EQ("", verify_all(h));
  }
}

// The local-storage write-out: with direct tile access the words go to the
// tile after a depth/stencil-only write and the drop of uncovered
// fragments; otherwise they are the write-out's colour.
TEST(LowerLocalStorage, TheWriteOutStoresThePackedWords) {
  // Counts the ids without (0) and with (1) direct tile access, so the last two checks can prove
  // that both branches below were exercised.
  int paths[2] = {};
  for (uint32_t hw : kHardware) {
    ++paths[hw_has_feature(hw, 4) ? 1 : 0];
    SCOPED_TRACE(hw);
    LowerHarness h;
    // Switches on the local-storage write-out by hand, since the shader source is an empty main
    // that declares no storage.
    h.prepare_ = [](lower_unit* u) { u->usage[7] = 1; };
    ASSERT_TRUE(h.lower(std::string(kFragment) + "void main() { }\n", STAGE_KIND_FRAGMENT, hw))
        << h.stage_ << ": " << h.log_text();
    std::vector<ir_node*> writes = nodes_of(h.ir_, IR_OP_WRITEOUT);
    ASSERT_EQ(1u, writes.size());
    std::vector<ir_node*> stores = nodes_of(h.ir_, IR_OP_ST_TILEBUFFER_RAW);
    if (hw_has_feature(hw, 4)) {
      // Operand 4 is 255 for the write that carries no colour, and 0 in the other branch, where
      // the packed words are the colour.
      EXPECT_TRUE(is_constant(ir_node_operand(writes[0], 4), 255));
      ASSERT_EQ(1u, stores.size());
      std::vector<ir_node*> kills = nodes_of(h.ir_, IR_OP_KILL);
      ASSERT_EQ(1u, kills.size());
      // The kill condition is a negation: fragments are dropped when the coverage test does not
      // hold.
      EXPECT_EQ(uint32_t(IR_OP_NOT), ir_node_operand(kills[0], 0)->opcode);
      // write-out, kill, tile store, in this order in one block
      std::vector<uint32_t> order;
      // Walks forward from the write-out within its block, so a kill or store placed earlier or in
      // another block would be missing from the list. The kill has to precede the store, or
      // uncovered fragments would write their words to the tile.
      for (ir_node* n = writes[0]; n; n = n->next)
        if (n == kills[0] || n == stores[0]) order.push_back(n->opcode);
      EXPECT_EQ(std::vector<uint32_t>({IR_OP_KILL, IR_OP_ST_TILEBUFFER_RAW}), order);
      ir_node* words = ir_node_operand(stores[0], 3);
      // The store takes the words through a bitcast; underneath, the packed value is still four
      // 32-bit integers.
      ASSERT_EQ(uint32_t(IR_OP_BITCAST), words->opcode);
      EXPECT_EQ(IR_TYPE_INT32X4, ir_node_operand(words, 0)->type);
    } else {
      EXPECT_TRUE(stores.empty());
      EXPECT_TRUE(is_constant(ir_node_operand(writes[0], 4), 0));
      EXPECT_EQ(IR_TYPE_INT32X4, ir_node_operand(writes[0], 1)->type);
    }
    EXPECT_EQ("", verify_all(h));
  }
  EXPECT_GT(paths[0], 0);
  EXPECT_GT(paths[1], 0);
}

// ---- geometry support functions ----

class GeometryCounters : public testing::Test {
protected:
  // Sets up a geometry context in the order the lowering needs: uniforms, an empty
  // __global_to_attribute and the two metadata values come first, then lower_geometry_functions.
  // Afterwards each counter gets zeroed storage, and the count flag is set to all ones. mode is
  // the output primitive mode, with 1, 2 and 3 used by the tests.
  void build(uint32_t mode) {
    c_ = vornoc_test::make_ir_context(STAGE_KIND_GEOMETRY - 1, 0x80200);
    ASSERT_NE(nullptr, c_);
    ASSERT_TRUE(ir_build_uniform_buffer(c_, "gl_vorn_UBO", 80, 16, 0));
    ASSERT_TRUE(ir_build_symbol(c_, "gl_vorn_LayerMax", IR_SPACE_UNIFORM, 4, 4));
    ASSERT_TRUE(ir_build_symbol(c_, "gl_vorn_PrimitivesGenerated", IR_SPACE_UNIFORM, 8, 8));
    ir_function* copy = ir_build_function(c_, 0, nullptr, "__global_to_attribute", 0, 0, nullptr);
    ir_block* b = copy ? ir_build_block(c_, copy) : nullptr;
    ASSERT_TRUE(b && ir_build_return(c_, b, 0, nullptr));
    ASSERT_TRUE(ir_meta_set_int(c_->module->meta, "gles.geom.out_primitive_mode", mode));
    ASSERT_TRUE(ir_meta_set_int(c_->module->meta, "gles.geom.invocations", 1));
    ASSERT_TRUE(lower_geometry_functions(c_));
    for (const char* name : kCounters) {
      // The address space is part of the lookup: gl_vorn_PrimitivesGenerated is both an 8-byte
      // uniform, declared above, and a 4-byte thread-local counter.
      ir_symbol* s = ir_module_find_symbol(c_, name, IR_SPACE_THREAD_LOCAL);
      ASSERT_NE(nullptr, s) << name;
      EXPECT_EQ(4u, s->size);
      memory_.objects[s].assign(4, 0);
    }
    set("gl_vorn_GeometryIsCount", 0xffffffffu);
  }
  void TearDown() override {
    if (c_) ir_context_destroy(c_);
  }
  // Call after build(), and with a name from kCounters, as storage is sized for those symbols.
  void set(const char* name, uint32_t v) {
    std::memcpy(memory_.objects[ir_module_find_symbol(c_, name, IR_SPACE_THREAD_LOCAL)].data(), &v, 4);
  }
  uint32_t get(const char* name) {
    uint32_t v = 0;
    std::memcpy(&v, memory_.objects[ir_module_find_symbol(c_, name, IR_SPACE_THREAD_LOCAL)].data(), 4);
    return v;
  }
  // memory_ is kept between runs, so counters add up over successive calls as they would within
  // one shader invocation. With times = 0 it still checks that the function exists.
  void run(const char* name, int times = 1) {
    ir_function* f = ir_module_find_function(c_, name);
    ASSERT_NE(nullptr, f) << name;
    for (int i = 0; i < times; ++i) {
      vornoc_test::IrRun r = vornoc_test::ir_interpret(f, {}, &memory_, 10000);
      ASSERT_EQ("", r.error) << name;
    }
  }

  static constexpr const char* kCounters[8] = {
      "gl_vorn_Layer",             "gl_vorn_PrimitiveID",         "gl_vorn_Lock",
      "gl_vorn_GeometryIsCount",   "gl_vorn_VerticesGenerated",   "gl_vorn_PrimitivesGenerated",
      "gl_vorn_GeometryVertexAcc", "gl_vorn_GeometryIndexAcc"};
  // Owned by the fixture and destroyed in TearDown.
  ir_context* c_ = nullptr;
  // Keyed by the symbols of c_, so it must be cleared whenever the context is replaced.
  vornoc_test::IrMemory memory_;
};

// The count, output and dispatch passes each have their own emit, end and finalize functions. They
// are helpers called from the entries, so none may be marked as an entry point.
TEST_F(GeometryCounters, SupportFunctionsExistAndVerify) {
  build(3);
  const char* const names[] = {"__release_layer",       "__capture_layer",         "__emit_vertex_count",
                               "__end_primitive_count", "__finalize_count",        "__emit_vertex_output",
                               "__end_primitive_output", "__finalize_output",      "__emit_vertex_dispatch",
                               "__end_primitive_dispatch", "__finalize_dispatch"};
  for (const char* name : names) {
    ir_function* f = ir_module_find_function(c_, name);
    ASSERT_NE(nullptr, f) << name;
    EXPECT_EQ(0u, f->entry_point) << name;
    EXPECT_EQ("", vornoc_test::ir_verify_function(f)) << name;
  }
  // The output pass ends each primitive with an all-ones index.
  bool minus_one = false;
  // Operand 1 of a store is the stored value; the search accepts the marker in any block of the
  // function.
  ir_function* end = ir_module_find_function(c_, "__end_primitive_output");
  for (ir_block* b = ir_function_first_block(end); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_STORE && is_constant(ir_node_operand(n, 1), 0xffffffffu)) minus_one = true;
  EXPECT_TRUE(minus_one);
  EXPECT_EQ(1u, nodes_of(c_, IR_OP_ATOMIC_ADD).size()) << "only the count pass adds to the total";
}

// A strip of n vertices gives n - (mode - 1) primitives, but at least 0. In mode 3, strips of 2
// and 4 give 0 + 2 = 2; in mode 2, strips of 1 and 3 give 0 + 2 = 2. A strip that is too short
// must not subtract from the total.
TEST_F(GeometryCounters, StripsCountTheirPrimitivesAndNeverGoNegative) {
  struct Case {
    uint32_t mode;
    int first;   // vertices of the first strip
    int second;  // vertices of the second strip
    uint32_t primitives;
  } cases[] = {{3, 2, 4, 2}, {3, 3, 3, 2}, {2, 1, 3, 2}, {2, 0, 2, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << " strips " << k.first << ", " << k.second);
    // Each case needs fresh counters, so the fixture is reset by hand. c_ is cleared after the
    // destroy so that the final TearDown cannot destroy the same context twice if build() fails
    // early.
    TearDown();
    c_ = nullptr;
    memory_.objects.clear();
    build(k.mode);
    run("__emit_vertex_dispatch", k.first);
    // The first emitted vertex sets the lock to all ones and ending the strip clears it. With no
    // vertices emitted it stays 0.
    EXPECT_EQ(k.first ? 0xffffffffu : 0u, get("gl_vorn_Lock"));
    run("__end_primitive_dispatch");
    EXPECT_EQ(0u, get("gl_vorn_Lock"));
    // This counter restarts with each strip, whereas the two accumulators checked at the end run
    // on across strips.
    EXPECT_EQ(0u, get("gl_vorn_VerticesGenerated"));
    run("__emit_vertex_dispatch", k.second);
    run("__end_primitive_dispatch");
    EXPECT_EQ(k.primitives, get("gl_vorn_PrimitivesGenerated"));
    EXPECT_EQ(uint32_t(k.first + k.second), get("gl_vorn_GeometryVertexAcc"));
    // one index per vertex and one for each primitive end
    EXPECT_EQ(uint32_t(k.first + k.second + 2), get("gl_vorn_GeometryIndexAcc"));
  }
}

// In mode 1 each vertex is a complete primitive: 3 vertices give 3 primitives and 3 indices, and
// ending the primitive adds no marker index.
TEST_F(GeometryCounters, PointsCountEachVertexAsAPrimitiveWithoutTheLock) {
  build(1);
  set("gl_vorn_Lock", 0x5a5a5a5au);
  run("__emit_vertex_dispatch", 3);
  run("__end_primitive_dispatch");
  EXPECT_EQ(3u, get("gl_vorn_PrimitivesGenerated"));
  EXPECT_EQ(0u, get("gl_vorn_VerticesGenerated"));
  EXPECT_EQ(3u, get("gl_vorn_GeometryIndexAcc"));
  // The pattern is neither 0 nor all ones, the two values the strip modes write, so a write of
  // either would show.
  EXPECT_EQ(0x5a5a5a5au, get("gl_vorn_Lock"));
}

// Starts from an entry whose body is a single return, so whatever else is in the function
// afterwards was added by geom_entry_prologue_epilogue. The count and output entries are built in
// the same context under different names.
TEST_F(GeometryCounters, EntriesGetTheirPrologueEpilogueAndMeta) {
  build(3);
  for (uint32_t count : {1u, 0u}) {
    SCOPED_TRACE(count);
    ir_function* f =
        ir_build_function(c_, 0, nullptr, count ? "__start_geometry_count" : "__start_geometry_output", 1, 0, nullptr);
    ir_block* body = f ? ir_build_block(c_, f) : nullptr;
    ASSERT_TRUE(body && ir_build_return(c_, body, 0, nullptr));
    ASSERT_TRUE(geom_entry_prologue_epilogue(c_, f, count));
    EXPECT_EQ(count, ir_meta_get_bool(f->meta, "gles.geometry_count"));
    // The prologue must run before the body, so the function's entry has to be a new block.
    // Likewise the exit must be a separate block after the body.
    EXPECT_NE(body, f->cfg->entry);
    ir_block* exit = f->cfg->exit;
    ASSERT_NE(nullptr, exit);
    EXPECT_NE(body, exit);
    // Looks for any call in the exit block, without checking which function it names.
    bool finalizes = false;
    for (ir_node* n = exit->first; n; n = n->next)
      if (n->opcode == IR_OP_CALL) finalizes = true;
    EXPECT_TRUE(finalizes);
    EXPECT_EQ("", vornoc_test::ir_verify_function(f));
  }
}

}  // namespace
}  // namespace vorn::test
