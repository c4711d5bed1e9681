// The end of fragment entries: one WRITEOUT per render target with the
// words the entry's arrangement asks for, the sample-mask kill before it,
// and the vertex-output hooks on the stores of a vertex entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "UnitLowerHarness.h"
#include "ir/ir_target.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

std::vector<ir_node*> nodes_in(ir_function* f, uint32_t opcode) {
  std::vector<ir_node*> out;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == opcode) out.push_back(n);
  return out;
}

uint64_t constant_of(ir_node* n) { return n && n->opcode == IR_OP_CONSTANT ? ir_constant_element(n, 0) : ~0ull; }

// word/index of each WRITEOUT, with "z" for a float zero colour, "0" for an
// integer one and "-" for an undefined depth or stencil: "c:d:s:word:index".
std::string writeouts(ir_function* f) {
  std::string out;
  for (ir_node* w : nodes_in(f, IR_OP_WRITEOUT)) {
    ir_node* colour = ir_node_operand(w, 1);
    bool zero = colour->opcode == IR_OP_CONSTANT && ir_constant_element(colour, 0) == 0 &&
                ir_constant_element(colour, ir_type_lanes(colour->type) - 1) == 0;
    bool is_int = ir_type_kind(colour->type) == IR_KIND_INT;
    out += std::string(zero ? (is_int ? "0" : "z") : "c") + ":" + (ir_node_operand(w, 2)->opcode == IR_OP_UNDEF ? "-" : "d") + ":" +
           (ir_node_operand(w, 3)->opcode == IR_OP_UNDEF ? "-" : "s") + ":" +
           std::to_string(constant_of(ir_node_operand(w, 4))) + ":" +
           std::to_string(constant_of(ir_node_operand(w, 5))) + " ";
  }
  return out;
}

const char kOutputs13[] =
    "#version 300 es\nprecision mediump float;\nlayout(location = 1) out vec4 a;\n"
    "layout(location = 3) out vec4 b;\nvoid main() { a = vec4(1.0); b = vec4(0.5); }\n";

TEST(LowerWriteout, EachEntryWritesItsRenderTargets) {
  struct {
    const char* what;
    const char* source;
    uint32_t hw;
    const char* entry;
    const char* expected;
  } cases[] = {
      {"ESSL 1.00 colour", "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n", 0x80200,
       "__start", "c:-:-:0:0 "},
      {"MRT without target 0: a depth/stencil-only write first", kOutputs13, 0x80200, "__startMRT",
       "z:-:-:255:0 c:-:-:0:1 c:-:-:0:3 "},
      {"MRT, depth only",
       "#version 300 es\nprecision mediump float;\nvoid main() { gl_FragDepth = 0.25; }\n", 0x80200,
       "__startMRT", "z:d:-:0:0 "},
      {"MRT, nothing written", "#version 300 es\nprecision mediump float;\nvoid main() { }\n", 0x80200,
       "__startMRT", ""},
      {"per target", kOutputs13, 0x70000, "__start3", "c:-:-:0:3 "},
      {"the depth-only entry writes its own value at target 0", kOutputs13, 0x70000, "__startD", "0:-:-:0:0 "},
      {"depth beside the colour", "#version 300 es\nprecision mediump float;\nout vec4 a;\n"
       "void main() { a = vec4(1.0); gl_FragDepth = 0.5; }\n", 0x70000, "__start0", "c:d:-:0:0 "},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, STAGE_KIND_FRAGMENT, k.hw)) << h.log();
    ir_function* f = h.function(k.entry);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(k.expected, writeouts(f));
    expect_verifier_clean(h);
  }
}

TEST(LowerWriteout, SinglePassTargetsPackTheirColoursIntoOneWrite) {
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 300 es\nprecision mediump float;\nlayout(location = 0) out vec2 a;\n"
                      "layout(location = 2) out vec2 b;\nvoid main() { a = vec2(1.0); b = vec2(0.5); }\n",
                      STAGE_KIND_FRAGMENT, 0x70000))
      << h.log();
  ir_function* f = h.function("__startSPMRT");
  ASSERT_NE(nullptr, f);
  std::vector<ir_node*> w = nodes_in(f, IR_OP_WRITEOUT);
  ASSERT_EQ(1u, w.size());
  ir_node* colour = ir_node_operand(w[0], 1);
  EXPECT_EQ(IR_TYPE_INT32X4, colour->type);
  ASSERT_EQ(uint32_t(IR_OP_VECTOR_COMBINE), colour->opcode);
  // Lanes 1 and 3 come from zero words, lanes 0 and 2 from packed colours.
  EXPECT_EQ(4u, ir_node_operand_count(colour));
  for (uint32_t i : {1u, 3u}) EXPECT_EQ(uint32_t(IR_OP_CONSTANT), ir_node_operand(colour, i)->opcode) << i;
  for (uint32_t i : {0u, 2u}) EXPECT_EQ(uint32_t(IR_OP_SWIZZLE), ir_node_operand(colour, i)->opcode) << i;
  expect_verifier_clean(h);
}

// Every packed lane is a float lane, an integer colour converted first.
TEST(LowerWriteout, SinglePassIntegerColoursAreConvertedBeforePacking) {
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower("#version 300 es\nprecision mediump float;\nlayout(location = 0) out mediump ivec2 a;\n"
                      "void main() { a = ivec2(3, 4); }\n",
                      STAGE_KIND_FRAGMENT, 0x70000))
      << h.log();
  ir_function* f = h.function("__startSPMRT");
  ASSERT_NE(nullptr, f);
  for (uint32_t op : {uint32_t(IR_OP_SWIZZLE), uint32_t(IR_OP_VECTOR_COMBINE)})
    for (ir_node* n : nodes_in(f, op))
      for (uint32_t o = 0; o < ir_node_operand_count(n); ++o)
        EXPECT_EQ(ir_type_kind(n->type), ir_type_kind(ir_node_operand(n, o)->type)) << ir_node_id(n);
  EXPECT_EQ(1u, nodes_in(f, IR_OP_SITOFP).size());
  expect_verifier_clean(h);
}

TEST(LowerWriteout, AWrittenSampleMaskKillsUncoveredSamplesFirst) {
  const char* source =
      "#version 310 es\n#extension GL_OES_sample_variables : require\nprecision mediump float;\nout vec4 a;\n"
      "void main() { a = vec4(1.0); gl_SampleMask[0] = 5; }\n";
  int lowered = 0;
  for (uint32_t hw : {0x60100u, 0x70000u, 0x80200u, 0xa0100u}) {
    SCOPED_TRACE(hw);
    UnitLowerHarness h;
    if (!h.lower(source, STAGE_KIND_FRAGMENT, hw)) {
      ASSERT_FALSE(h.accepted_) << h.log();
      continue;
    }
    ++lowered;
    ir_function* f = nullptr;
    for (ir_function_list* l = h.ir_->module->functions; l && !f; l = l->next)
      if (l->function->entry_point && !nodes_in(l->function, IR_OP_WRITEOUT).empty()) f = l->function;
    ASSERT_NE(nullptr, f);
    std::vector<ir_node*> kills = nodes_in(f, IR_OP_KILL);
    ASSERT_EQ(1u, kills.size());
    ir_node* keep = ir_node_operand(kills[0], 0);
    // One lane per sample, padded to a whole register.
    uint32_t samples = hw_has_feature(hw, 6) ? 16 : hw_has_feature(hw, 5) ? 8 : 4;
    uint32_t lanes = ir_type_lanes(keep->type);
    EXPECT_EQ(uint32_t(IR_KIND_BOOL), ir_type_kind(keep->type));
    if (hw_has_feature(hw, 8)) {
      EXPECT_EQ(uint32_t(IR_SIZE_8), ir_type_size_class(keep->type));
      EXPECT_EQ(16u, lanes);
    } else {
      EXPECT_EQ(uint32_t(IR_SIZE_16), ir_type_size_class(keep->type));
      EXPECT_EQ(samples > 8 ? samples : 8u, lanes);
    }
    EXPECT_EQ(0xffffffffull, constant_of(ir_node_operand(kills[0], 1)));
    EXPECT_EQ(0u, constant_of(ir_node_operand(kills[0], 2)));
    // The kill comes before the write-out in the same block.
    ir_node* w = nodes_in(f, IR_OP_WRITEOUT)[0];
    bool before = false;
    for (ir_node* n = kills[0]; n; n = n->next) before = before || n == w;
    EXPECT_TRUE(before);
    expect_verifier_clean(h);
  }
  EXPECT_GT(lowered, 0);
}

// Stores into gl_Position and gl_PointSize of the vertex entry: the
// hooks' values are stored, with the transform-feedback copies of the
// shader's values first.
TEST(LowerVertexOutputs, PositionAndPointSizeStoresTakeTheHooks) {
  const char* body = "in vec4 p;\nvoid main() { gl_Position = p; gl_PointSize = 2.0; }\n";
  struct {
    const char* what;
    std::string source;
    size_t rcps, clamps, copies;
  } cases[] = {
      {"hooked", std::string("#version 300 es\n") + body, 1, 1, 2},
      {"ESSL 1.00", std::string("attribute vec4 p;\nvoid main() { gl_Position = p; gl_PointSize = 2.0; }\n"), 1, 1, 2},
      {"rewrites disabled", std::string("#version 300 es\n#pragma disable_vertex_shader_output_rewrites\n") + body,
       0, 0, 0},
      // gl_PerVertex's members are told apart by their offsets.
      {"gl_PerVertex", std::string("#version 310 es\n#extension GL_OES_shader_io_blocks : require\n"
                                   "out B { vec4 q; } b;\n") +
                           "in vec4 p;\nvoid main() { gl_Position = p; gl_PointSize = 2.0; b.q = p; }\n",
       1, 1, 2},
      // Each view's output lies at an offset from the output's address.
      {"multiview", std::string("#version 300 es\n#extension GL_OVR_multiview2 : require\n"
                                "layout(num_views = 2) in;\n") + body, 1, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, STAGE_KIND_VERTEX, 0x80200)) << h.log();
    ir_function* f = h.function("__start");
    ASSERT_NE(nullptr, f);
    EXPECT_EQ(k.rcps, nodes_in(f, IR_OP_FRCP).size());
    EXPECT_EQ(k.clamps, nodes_in(f, IR_OP_FCLAMP).size());
    size_t copies = 0;
    for (ir_node* n : nodes_in(f, IR_OP_FSTORE)) {
      ir_node* a = ir_node_operand(n, 0);
      const ir_symbol* y = a->opcode == IR_OP_ADDR_OF ? (const ir_symbol*)uintptr_t(a->payload.words[0]) : nullptr;
      if (y && std::string(y->name).rfind("gl_vorn_XFB_", 0) == 0) ++copies;
      // gl_Position is stored as the hook made it: the combine of the
      // mapped x, y, z and the reciprocal of w.
      if (y && std::string(y->name) == "gl_Position")
        EXPECT_EQ(k.rcps ? uint32_t(IR_OP_VECTOR_COMBINE) : uint32_t(IR_OP_LOAD), ir_node_operand(n, 1)->opcode);
    }
    EXPECT_EQ(k.copies, copies);
    // The shader's own main stores plain memory, unhooked.
    ir_function* m = h.function("main");
    ASSERT_NE(nullptr, m);
    EXPECT_TRUE(nodes_in(m, IR_OP_FRCP).empty());
    expect_verifier_clean(h);
  }
}

// Every symbol of the lowered module as zeroed memory of at least 64 bytes.
void zeroSymbols(UnitLowerHarness& h, vornoc_test::IrMemory* memory) {
  for (ir_symbol* list : h.ir_->module->symbols)
    for (ir_symbol* y = list; y; y = y->next) memory->objects[y].assign(y->size < 64 ? 64 : y->size, 0);
}

// Run through the interpreter: each write-out carries the colour the shader
// wrote to its target, widened to the whole register.
TEST(LowerWriteout, WriteOutsCarryTheWrittenColours) {
  struct {
    const char* source;
    uint32_t hw;
    const char* entry;
    std::vector<std::vector<float>> colours;  // in write-out order
    std::vector<uint32_t> targets;
  } cases[] = {
      {"precision mediump float;\nvoid main() { gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0); }\n", 0x80200, "__start",
       {{0.25f, 0.5f, 0.75f, 1.0f}}, {0}},
      {"#version 300 es\nprecision highp float;\nlayout(location = 0) out vec4 a;\n"
       "layout(location = 2) out vec2 b;\nvoid main() { a = vec4(1.0, 2.0, 3.0, 4.0); b = vec2(5.0, 6.0); }\n",
       0x80200, "__startMRT", {{1.0f, 2.0f, 3.0f, 4.0f}, {5.0f, 6.0f, 5.0f, 5.0f}}, {0, 2}},
      {"#version 300 es\nprecision highp float;\nlayout(location = 1) out vec4 a;\n"
       "void main() { a = vec4(7.0, 8.0, 9.0, 10.0); }\n",
       0x70000, "__start1", {{7.0f, 8.0f, 9.0f, 10.0f}}, {1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, STAGE_KIND_FRAGMENT, k.hw)) << h.log();
    ir_function* f = h.function(k.entry);
    ASSERT_NE(nullptr, f);
    vornoc_test::IrMemory memory;
    zeroSymbols(h, &memory);
    vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {}, &memory);
    ASSERT_EQ("", run.error);
    ASSERT_EQ(k.colours.size(), run.effects.size());
    for (size_t w = 0; w < run.effects.size(); ++w) {
      const vornoc_test::IrEffect& e = run.effects[w];
      ASSERT_EQ(uint32_t(IR_OP_WRITEOUT), e.opcode);
      EXPECT_EQ(k.targets[w], uint32_t(e.operands.at(5).lanes[0]));
      const vornoc_test::IrValue& colour = e.operands.at(1);
      ASSERT_EQ(uint32_t(IR_SIZE_32), ir_type_size_class(colour.type));
      ASSERT_EQ(4u, ir_type_lanes(colour.type));
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(k.colours[w][i], vornoc_test::ir_value_as_f32(colour, i)) << i;
    }
  }
}

// Run through the interpreter: the kill keeps the samples whose mask bit
// the shader set, cyclically padded; with multisampling off every lane.
TEST(LowerWriteout, TheSampleMaskKillKeepsTheMaskedSamples) {
  const char* source =
      "#version 310 es\n#extension GL_OES_sample_variables : require\nprecision mediump float;\nout vec4 a;\n"
      "void main() { a = vec4(1.0); gl_SampleMask[0] = 5; }\n";
  for (uint32_t hw : {0x60100u, 0x80200u, 0xa0100u}) {
    for (uint16_t multisampled : {0xffff, 0}) {
      SCOPED_TRACE(testing::Message() << hw << (multisampled ? " multisampled" : " single-sampled"));
      UnitLowerHarness h;
      ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.log();
      ir_function* f = h.function("__startMRT");
      ASSERT_NE(nullptr, f);
      vornoc_test::IrMemory memory;
      zeroSymbols(h, &memory);
      ir_symbol* buffers = h.symbol_named("gl_vorn_SampleBuffers");
      ASSERT_NE(nullptr, buffers);
      memcpy(memory.objects[buffers].data(), &multisampled, 2);
      vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {}, &memory);
      ASSERT_EQ("", run.error);
      ASSERT_EQ(2u, run.effects.size());
      ASSERT_EQ(uint32_t(IR_OP_KILL), run.effects[0].opcode);
      EXPECT_EQ(uint32_t(IR_OP_WRITEOUT), run.effects[1].opcode);
      const vornoc_test::IrValue& keep = run.effects[0].operands.at(0);
      uint32_t samples = hw_has_feature(hw, 6) ? 16 : hw_has_feature(hw, 5) ? 8 : 4;
      for (uint32_t i = 0; i < ir_type_lanes(keep.type); ++i) {
        bool kept = keep.lanes[i] != 0;
        uint32_t sample = i % samples;
        EXPECT_EQ(!multisampled || sample == 0 || sample == 2, kept) << "lane " << i;
      }
    }
  }
}

// Lowers a local storage shader on hardware with and without direct tile
// access, runs its entry on a covered fragment whose tile holds `tile` (none
// when empty) and expects the first three words it stores: through the raw
// tile store after an empty write-out where the tile is direct, else through
// the write-out.
void expectStoredTileWords(const char* source, const std::vector<uint64_t>& tile, const uint64_t (&words)[3]) {
  for (uint32_t hw : {0x70000u, 0x80200u}) {
    SCOPED_TRACE(hw);
    bool direct = hw_has_feature(hw, 4) != 0;
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, hw)) << h.log();
    ir_function* f = h.function("__start");
    ASSERT_NE(nullptr, f);
    vornoc_test::IrMemory memory;
    zeroSymbols(h, &memory);
    memory.special_words[98] = 1;  // the fragment is covered
    if (!tile.empty() && direct)
      memory.tile_raw[{1, 0}] = tile;
    else if (!tile.empty())
      memory.special_vectors[16] = tile;
    vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {}, &memory);
    ASSERT_EQ("", run.error);
    ASSERT_FALSE(run.effects.empty());
    const vornoc_test::IrEffect& last = run.effects.back();
    ASSERT_EQ(uint32_t(direct ? IR_OP_ST_TILEBUFFER_RAW : IR_OP_WRITEOUT), last.opcode);
    const vornoc_test::IrValue& packed = last.operands.at(direct ? 3 : 1);
    ASSERT_EQ(uint32_t(IR_SIZE_32), ir_type_size_class(packed.type));
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(words[i], packed.lanes[i] & 0xffffffffu) << "word " << i;
  }
}

// A shader writing local storage writes the packed words of its members
// (rgba8 by packUnorm4x8, r32f as its bits, r32ui as is).
TEST(LowerWriteout, LocalStorageWritesCarryThePackedMembers) {
  const char* source =
      "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\nprecision mediump float;\n"
      "__pixel_local_outEXT FragData { layout(rgba8) highp vec4 colour; layout(r32f) highp float depth;\n"
      "  layout(r32ui) highp uint count; } pls;\n"
      "void main() { pls.colour = vec4(1.0, 0.0, 0.2, 0.6); pls.depth = 2.5; pls.count = 7u; }\n";
  // round(0.2 * 255) = 51, round(0.6 * 255) = 153; 2.5 is 0x40200000.
  const uint64_t words[3] = {0x993300ffu, 0x40200000u, 7u};
  expectStoredTileWords(source, {}, words);
}

// An in-out block starts from the tile's words: the wrapper reads them
// (through the raw tile load on hardware with direct tile access, else
// through the special space), the shader changes two members, and the
// member it leaves alone goes back unchanged.
TEST(LowerWriteout, LocalStorageReadModifyWriteStartsFromTheTile) {
  const char* source =
      "#version 300 es\n#extension GL_EXT_shader_pixel_local_storage : require\nprecision mediump float;\n"
      "__pixel_localEXT FragData { layout(rgba8) highp vec4 colour; layout(r32f) highp float depth;\n"
      "  layout(r32ui) highp uint count; } pls;\n"
      "void main() { pls.count = pls.count + 3u; pls.depth = pls.depth * 2.0; }\n";
  // In: rgba8 (1.0, 0.0, 0.2, 0.6), 2.5 (0x40200000), 7, and a fourth word
  // the block does not cover. Out: the colour as it came, 5.0 is
  // 0x40a00000, 7 + 3 = 10.
  const uint64_t words[3] = {0x993300ffu, 0x40a00000u, 10u};
  expectStoredTileWords(source, {0x993300ffu, 0x40200000u, 7u, 0x12345678u}, words);
}

}  // namespace
}  // namespace vorn::test
