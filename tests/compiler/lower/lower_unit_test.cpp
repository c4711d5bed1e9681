// The lowering of what the front-end driver hands over: the entry wrappers
// become the module's entry points with their render-target words, and the
// shader-level words become module meta.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UnitLowerHarness.h"
#include "support/qtk2.h"
#include "ir/ir_meta.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Gives a missing key the visible text "<absent>", so a failed lookup shows up as a readable
// mismatch. Building a std::string from the null pointer would be undefined behaviour.
std::string string_meta(const ir_meta_dict* meta, const char* key) {
  const char* s = ir_meta_get_string(meta, key);
  return s ? s : "<absent>";
}

// name:mrtt:index of every entry point, in module order.
std::string entries(const UnitLowerHarness& h) {
  // Each entry adds its own trailing space, the last one too, so expected strings end in a space
  // and a module without entry points gives "". Following the list order means a comparison pins
  // the order of the entries as well as their words.
  std::string out;
  for (ir_function_list* l = h.ir_->module->functions; l; l = l->next) {
    const ir_function* f = l->function;
    // The shader's own main and helper functions sit in the same list with entry_point zero and
    // are passed over here.
    if (!f->entry_point) continue;
    out += std::string(f->name) + ":" + std::to_string(ir_meta_get_int(f->meta, "mrtt")) + ":" +
           std::to_string(ir_meta_get_int(f->meta, "mrt_index")) + " ";
  }
  return out;
}

TEST(LowerUnit, FragmentWrappersBecomeEntryPointsWithTheirRenderTargets) {
  const char* two_outputs =
      "#version 300 es\nprecision mediump float;\nlayout(location = 0) out vec4 a;\n"
      "layout(location = 1) out vec4 b;\nvoid main() { a = vec4(1.0); b = vec4(0.5); }\n";
  const char* two_component =
      "#version 300 es\nprecision mediump float;\nlayout(location = 2) out vec2 c;\n"
      "void main() { c = vec2(1.0); }\n";
  const char* no_outputs = "#version 300 es\nprecision mediump float;\nvoid main() { }\n";
  struct {
    const char* source;
    uint32_t hw;
    const char* entries;
    // Four fields, one per location, each closed by "$": the output's name, or "." where the
    // shader declares none. An output c at location 2 alone gives ".$.$c$.".
    const char* targets;
  } cases[] = {
      // Without multiple render targets in hardware: one entry per target
      // and the depth-only one.
      {two_outputs, 0x70000, "__start0:1:0 __start1:1:1 __startD:1:5 ", "a$b$.$."},
      {two_outputs, 0x80200, "__startMRT:2:0 ", "a$b$.$."},
      {two_component, 0x70000, "__start2:1:2 __startSPMRT:3:0 __startD:1:5 ", ".$.$c$."},
      {no_outputs, 0x80200, "__startMRT:2:0 ", ".$.$.$."},
  };
  // The two_outputs source runs under two hardware words, so its differing entries come from the
  // hardware alone, while its target string stays "a$b$.$." in both. The vec2 at location 2 gets
  // an entry named and indexed by that location and also __startSPMRT, which the pair of vec4
  // outputs does not get.
  for (const auto& k : cases) {
    // std::to_string prints the hardware word in decimal: 0x70000 appears in a failure as 458752
    // and 0x80200 as 524800.
    SCOPED_TRACE(std::string(k.source) + " on " + std::to_string(k.hw));
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, STAGE_KIND_FRAGMENT, k.hw)) << h.log();
    EXPECT_EQ(k.entries, entries(h));
    // The helper returns a std::string, so EXPECT_EQ compares text here; two const char* operands
    // would be compared by address.
    EXPECT_EQ(k.targets, string_meta(h.ir_->module->meta, "entry_point_output_syms"));
    ir_function* main_function = h.function("main");
    ASSERT_NE(nullptr, main_function);
    // main survives lowering as an ordinary function beside the wrappers; only the wrappers may be
    // marked as entry points.
    EXPECT_EQ(0u, main_function->entry_point);
    expect_verifier_clean(h);
  }
}

TEST(LowerUnit, ShaderWordsBecomeModuleMeta) {
  struct {
    const char* source;
    uint32_t stage;
    uint32_t hw;
    const char* language;
    // The first two cases share one source and differ only in the hardware word, so the change
    // from 1 to 0 shows that the flag depends on the target as well as on the shader.
    uint32_t fract_clamp;
    uint64_t work_group_x;
    // Kept apart from work_group_x because a missing key is expected to read as 0 through
    // ir_meta_get_int; only ir_meta_find tells absent from zero. The last case is a compute shader
    // without a local size, so the keys follow the layout declaration and not the stage.
    bool has_work_group;
  } cases[] = {
      {"precision mediump float;\nvoid main() { gl_FragColor = vec4(fract(1.5)); }\n", STAGE_KIND_FRAGMENT,
       0x20000, "VERSION_100", 1, 0, false},
      {"precision mediump float;\nvoid main() { gl_FragColor = vec4(fract(1.5)); }\n", STAGE_KIND_FRAGMENT,
       0x80200, "VERSION_100", 0, 0, false},
      {"#version 310 es\nlayout(local_size_x = 4, local_size_y = 2) in;\nvoid main() { }\n", STAGE_KIND_COMPUTE,
       0x80200, "VERSION_310_ES", 0, 4, true},
      {"#version 310 es\nvoid main() { }\n", STAGE_KIND_COMPUTE, 0x80200, "VERSION_310_ES", 0, 0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, k.stage, k.hw)) << h.log();
    const ir_meta_dict* meta = h.ir_->module->meta;
    EXPECT_EQ(k.language, string_meta(meta, "gles.lang_desc"));
    EXPECT_EQ(k.fract_clamp, h.ir_->fract_clamp);
    EXPECT_EQ(k.has_work_group, ir_meta_find(meta, "workgroup_size.x") != nullptr);
    // The source with a layout leaves out local_size_z, yet the z key must still be present once a
    // layout is given.
    EXPECT_EQ(k.has_work_group, ir_meta_find(meta, "workgroup_size.z") != nullptr);
    EXPECT_EQ(k.work_group_x, ir_meta_get_int(meta, "workgroup_size.x"));
    if (k.has_work_group) EXPECT_EQ(2u, ir_meta_get_int(meta, "workgroup_size.y"));
    // Expected in all four cases, the compute ones included.
    EXPECT_TRUE(ir_meta_get_bool(meta, "buffer_usage.color_write"));
  }
}

// In the first body only the output v depends on the view, and only through a branch, while
// gl_Position is constant. Such control dependence of an ordinary output is already enough to set
// the flag. The view count must be 2 in both cases, as it comes from the shared head.
TEST(LowerUnit, MultiviewViewDependenceForbidsThePilot) {
  // The head goes in front of the body because #version has to come before everything else in a
  // GLSL source.
  const char* head =
      "#version 300 es\n#extension GL_OVR_multiview2 : require\nlayout(num_views = 2) in;\nout vec4 v;\n";
  struct {
    const char* body;
    bool no_pilot;
  } cases[] = {
      {"void main() {\n  v = vec4(1.0);\n  if (gl_ViewID_OVR == 1u) v = vec4(0.0);\n  gl_Position = vec4(1.0);\n}\n", true},
      {"void main() { v = vec4(1.0); gl_Position = vec4(2.0); }\n", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(std::string(head) + k.body, STAGE_KIND_VERTEX, 0x80200)) << h.log();
    const ir_meta_dict* meta = h.ir_->module->meta;
    EXPECT_EQ(k.no_pilot, ir_meta_get_bool(meta, "gles.no_pilot") != 0);
    EXPECT_EQ(2u, ir_meta_get_int(meta, "gles.vert.num_views"));
  }
}

TEST(LowerUnit, GlobalsCarryTheirTypeDescriptions) {
  const char* source =
      "#version 310 es\nlayout(local_size_x = 1) in;\nuniform vec3 u;\nuniform mat2 m;\n"
      "layout(std430, binding = 1) buffer B { float f[4]; } b;\n"
      "void main() { b.f[0] = u.x + m[1][1]; }\n";
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower(source, STAGE_KIND_COMPUTE, 0x80200)) << h.log();
  ir_symbol* u = ir_module_find_symbol(h.ir_, "u", IR_SPACE_UNIFORM);
  ir_symbol* m = ir_module_find_symbol(h.ir_, "m", IR_SPACE_UNIFORM);
  // The block is found by its instance name b, not its block name B, and a storage block lives in
  // the global space, unlike the plain uniforms above.
  ir_symbol* b = ir_module_find_symbol(h.ir_, "b", IR_SPACE_GLOBAL);
  ASSERT_TRUE(u && m && b);
  ASSERT_TRUE(u->type && u->type->tpge);
  EXPECT_EQ(3u, u->type->tpge->vector_size);
  ASSERT_TRUE(m->type && m->type->tpma);
  EXPECT_EQ(2u, m->type->tpma->nof_columns);
  ASSERT_TRUE(b->type && b->type->tpib);
  // The array f[4] counts as one member, not four.
  EXPECT_EQ(1u, b->type->tpib->nof_members);
}

// Member offsets of the descriptions as an application lays out a std140
// block (worked out by hand: vec3 and mat3 columns on 16 bytes, array
// elements and structs rounded to 16), and of a struct in the default block,
// where a vec3 that others follow takes 16 bytes.
TEST(LowerUnit, StructAndBlockMembersCarryTheirOffsets) {
  const char* source =
      "#version 300 es\nprecision highp float;\nstruct S { float a; vec3 b; };\n"
      "layout(std140) uniform B { float f; vec3 v; mat3 m; float arr[2]; S s; ivec2 t; } blk;\n"
      "uniform S us;\nout vec4 o;\n"
      "void main() { o = vec4(blk.f + blk.v.x + blk.m[0][0] + blk.arr[1] + blk.s.b.y + float(blk.t.x), us.a, us.b.x, "
      "1.0); }\n";
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower(source, STAGE_KIND_FRAGMENT, 0x80200)) << h.log();
  ir_symbol* blk = ir_module_find_symbol(h.ir_, "blk", IR_SPACE_UNIFORM);
  ir_symbol* us = ir_module_find_symbol(h.ir_, "us", IR_SPACE_UNIFORM);
  ASSERT_TRUE(blk && blk->type && blk->type->tpib && us && us->type && us->type->tpst);
  // Collects the offsets into one vector so that a single comparison checks both their values and
  // their count, and a failure prints the whole list.
  auto offsets = [](const qtk2_member* members, uint32_t count) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < count; ++i) out.push_back(members[i].offset);
    return out;
  };
  const qtk2_tpib& b = *blk->type->tpib;
  // Traced by hand: f at 0; v aligned up to 16; m at 32 with three 16-byte columns, ending at 80;
  // arr with two 16-byte elements, ending at 112; s taking 32 bytes, ending at 144, where t
  // starts.
  EXPECT_EQ((std::vector<uint32_t>{0, 16, 32, 80, 112, 144}), offsets(b.members, b.nof_members));
  // Stops the test before members[4], the struct s, is indexed in a shorter list.
  ASSERT_EQ(6u, b.nof_members);
  ASSERT_TRUE(b.members[4].type.tpst);
  // Offsets of a nested struct count from the struct's own start: S::b is at 16 here, although it
  // lies at 112 + 16 = 128 within the block.
  EXPECT_EQ((std::vector<uint32_t>{0, 16}), offsets(b.members[4].type.tpst->members, 2));
  EXPECT_EQ((std::vector<uint32_t>{0, 16}), offsets(us->type->tpst->members, us->type->tpst->nof_members));
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

TEST(LowerUnit, GeometryWordsAndTheOutputCopyFunction) {
  const char* head =
      "#version 310 es\n#extension GL_EXT_geometry_shader : require\n"
      "layout(triangles, invocations = 2) in;\nlayout(line_strip, max_vertices = 3) out;\n";
  struct {
    const char* body;
    bool layered;
  } cases[] = {
      {"void main() { gl_Position = vec4(1.0); gl_Layer = 1; }\n", true},
      {"void main() { gl_Position = vec4(1.0); }\n", false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.body);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(std::string(head) + k.body, STAGE_KIND_GEOMETRY, 0x80200)) << h.log();
    const ir_meta_dict* meta = h.ir_->module->meta;
    // Layered rendering is signalled by the key being there at all, and it follows whether the
    // body writes gl_Layer.
    EXPECT_EQ(k.layered, ir_meta_find(meta, "gles.geom.layered_rendering") != nullptr);
    EXPECT_EQ(2u, ir_meta_get_int(meta, "gles.geom.out_primitive_mode"));
    EXPECT_EQ(3u, ir_meta_get_int(meta, "gles.geom.in_primitive_mode"));
    EXPECT_EQ(2u, ir_meta_get_int(meta, "gles.geom.invocations"));
    EXPECT_EQ(3u, ir_meta_get_int(meta, "gles.geom.max_vertices"));
    ir_function* copy = h.function("__global_to_attribute");
    ASSERT_NE(nullptr, copy);
    // The copy function exists in the module without being an entry point, so it must not appear
    // in the entries string below.
    EXPECT_EQ(0u, copy->entry_point);
    EXPECT_EQ(nullptr, h.unit_->entries[2]);
    // Both geometry entries read 0 for the two render-target words.
    EXPECT_EQ("__start_geometry_count:0:0 __start_geometry_output:0:0 ", entries(h));
  }
}

}  // namespace
}  // namespace vorn::test

namespace vorn::test {
namespace {

// The lane map of a swizzle indexed at run time is a table in constant
// memory, one 32-bit word per lane, nested swizzles composed.
TEST(LowerUnit, RuntimeSwizzleIndexOfAnAtomicReadsALaneTable) {
  const char* source =
      "#version 310 es\nlayout(local_size_x = 1) in;\nshared uvec4 sv;\n"
      "layout(std430, binding = 0) buffer B { uint r[]; };\n"
      "void main() { r[0] = atomicAdd(sv.wzy.zx[int(r[1])], 1u); }\n";
  UnitLowerHarness h;
  ASSERT_TRUE(h.lower(source, STAGE_KIND_COMPUTE, 0x80200)) << h.log();
  std::vector<ir_symbol*> tables;
  // rfind with position 0 can match only at the start of the name, which makes it a prefix test.
  for (ir_symbol* s = h.ir_->module->symbols[ir_symbol_list_index(IR_SPACE_CONSTANT)]; s; s = s->next)
    if (std::string(s->name).rfind("const_swz_", 0) == 0) tables.push_back(s);
  ASSERT_EQ(1u, tables.size());
  ir_symbol* t = tables[0];
  // Two lanes of four bytes each, for the two components of the outer swizzle zx.
  EXPECT_EQ(8u, t->size);
  EXPECT_EQ(1u, t->alignment);
  ASSERT_NE(nullptr, t->initialisers);
  std::vector<uint64_t> lanes;
  // The initialiser array ends with a null pointer, which is what stops this loop.
  for (uint32_t i = 0; t->initialisers[i]; ++i) lanes.push_back(ir_constant_element(t->initialisers[i], 0));
  // wzy selects lanes 3, 2, 1 of sv; zx then takes the third and first of those, giving 1 and 3.
  // Uncomposed, zx would have given 2 and 0.
  EXPECT_EQ((std::vector<uint64_t>{1, 3}), lanes);
  // The suffix is the node id of the first initialiser, so the expected name is built from the
  // module instead of being written out.
  EXPECT_EQ("const_swz_" + std::to_string(ir_node_id(t->initialisers[0])), t->name);
  expect_verifier_clean(h);
}

// The fragment-input flag word of an interpolated input keeps its
// per-sample bit only while the multisample-interpolation extension is off.
TEST(LowerUnit, MultisampleInterpolationExtensionComesFromTheUnit) {
  const char* body = "precision highp float;\nin vec4 v;\nout vec4 c;\nvoid main() { c = v; }\n";
  struct {
    std::string source;
    // The two expected words differ only in bit 0x40: 16 + 64 = 80 without the extension, 16 with
    // it.
    uint64_t word;
  } cases[] = {
      {std::string("#version 300 es\n") + body, 16 + 0x40},
      {std::string("#version 300 es\n#extension GL_OES_shader_multisample_interpolation : enable\n") + body, 16},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.source);
    UnitLowerHarness h;
    ASSERT_TRUE(h.lower(k.source, STAGE_KIND_FRAGMENT, 0x80200)) << h.log();
    std::vector<uint64_t> words;
    // Walks every function, not just the entry points, so each input load in the module must carry
    // the same word.
    for (ir_function_list* l = h.ir_->module->functions; l; l = l->next)
      for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
        for (ir_node* n = b->first; n; n = n->next)
          if (n->opcode == IR_OP_FLD_VAR) words.push_back(ir_constant_element(ir_node_operand(n, 1), 0));
    // Without this check the loop below would pass on an empty list, having compared nothing.
    ASSERT_FALSE(words.empty());
    for (uint64_t w : words) EXPECT_EQ(k.word, w);
  }
}

}  // namespace
}  // namespace vorn::test
