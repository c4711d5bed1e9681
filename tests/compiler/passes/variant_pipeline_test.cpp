// Entry-point variants made by the passes, through both pipelines from
// ESSL source: each variant exists exactly when its condition holds for
// the hardware revision, and is told apart by its name and meta key.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "codegen/cg_rmu.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Both pipelines with the verifier after every pass; "" when all went well.
std::string run_pipelines(LowerHarness& h, uint32_t stop_before = 70) {
  // Works on the module that h.lower left in the harness, so lower has to succeed first. The first
  // problem ends the run and its text is returned; callers compare the result with "" and so get
  // the failing pass printed.
  ir_context* c = h.ir_;
  pass_context p = {};
  p.log = c->log;
  p.context = c;
  p.module = c->module;
  // The counter numbers the pipeline entries and is what stop_before is compared with. This loop
  // itself advances it only for entries whose condition fails; without that step the entries after
  // a skipped one would carry too low a number and the stop would come late.
  p.counter = 1;
  for (const pass_pipeline_entry* pipeline : {pass_pipeline_1, pass_pipeline_2}) {
    if (pipeline == pass_pipeline_2) {
      // Dominators are recomputed for all functions in the list at this point, before the second
      // pipeline's first entry. A failure here is reported as "dominators", since no pass can be
      // named for it.
      for (ir_function_list* l = c->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(c->pool, l->function)) return "dominators";
      // The second pipeline starts from its own fixed number, however far the first one got. The
      // bound therefore applies to the two separately: a first pipeline cut short by stop_before
      // does not keep the second from starting.
      p.counter = PASS_PIPELINE_2_FIRST;
    }
    // An entry with a null pass ends the list. The bound is exclusive and tested before the entry:
    // with stop_before 59, entry 58 may still run and entry 59 does not.
    for (const pass_pipeline_entry* e = pipeline; e->pass && p.counter < stop_before; ++e) {
      if (e->condition && !e->condition(&p)) {
        p.counter += 1;
        continue;
      }
      if (pass_run(&p, e->pass) != 1) return std::string("failed in ") + e->pass->name;
      // Verifying after each pass that ran, not once at the end, ties a broken module to the pass
      // that broke it.
      std::string problem = vornoc_test::ir_verify_module(c->module);
      if (!problem.empty()) return problem + " after " + e->pass->name;
    }
  }
  return "";
}

// Names come in the order of the module's list, so comparing them with an expected vector also
// checks where a variant was inserted and that none appears twice.
std::vector<std::string> function_names(LowerHarness& h) {
  std::vector<std::string> out;
  for (ir_function_list* l = h.ir_->module->functions; l; l = l->next) out.push_back(l->function->name);
  return out;
}

// The hidden uniform that the front end declares for external samplers.
bool declare_coefficients(ir_context* c) {
  // 24 * 16 gives 384 bytes, aligned to 8. A null symbol turns into false, which is how the hook
  // reports failure.
  return ir_symbol_create(c, "gl_vorn_ColorSpaceCoeffFragment", IR_SPACE_UNIFORM, 24 * 16, 8) != nullptr;
}

// No #version line, so this is ESSL 1.00. It is the one source here for which a
// _NO_SAMPLER_TRANSFORM variant is expected.
const char* const kExternal =
    "#extension GL_OES_EGL_image_external : require\n"
    "precision mediump float;\n"
    "uniform samplerExternalOES s;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(s, uv); }\n";

// The same shader as kExternal but for the sampler's type and the extension line, so a difference
// in variants between the two comes from the sampler.
const char* const kPlain2D =
    "precision mediump float;\n"
    "uniform sampler2D s;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(s, uv); }\n";

// The position is a constant, which leaves v_uv as the only output that can be an attribute copy.
const char* const kCopy =
    "attribute vec2 a_uv;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(0.0); }\n";

const char* const kCopyMixedPrecision =
    "attribute mediump vec2 a_uv;\n"
    "varying highp vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(0.0); }\n";

// Both lanes arrive, but exchanged: lane 0 of the output is lane 1 of the attribute.
const char* const kSwapped =
    "attribute vec2 a_uv;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv.yx; gl_Position = vec4(0.0); }\n";

// Three lanes are copied and the fourth is the constant 1.0, so the output as a whole is not the
// attribute.
const char* const kRebuilt =
    "attribute vec4 a_col;\n"
    "varying vec4 v_col;\n"
    "void main() { v_col = vec4(a_col.rgb, 1.0); gl_Position = vec4(0.0); }\n";

// Only a.x decides the discard, while b goes to the colour. This is the source that gets a _nolod
// variant.
const char* const kKillOnOneOfTwo =
    "precision mediump float;\nuniform sampler2D s;\nuniform sampler2D t;\nvarying vec2 uv;\n"
    "void main() {\n  vec4 a = texture2D(s, uv);\n  vec4 b = texture2D(t, uv);\n"
    "  if (a.x < 0.5) discard;\n  gl_FragColor = b;\n}\n";

// Differs from kKillOnOneOfTwo in the comparison alone: b.y now takes part in it, so no sample is
// left that the discard does not depend on.
const char* const kKillOnBoth =
    "precision mediump float;\nuniform sampler2D s;\nuniform sampler2D t;\nvarying vec2 uv;\n"
    "void main() {\n  vec4 a = texture2D(s, uv);\n  vec4 b = texture2D(t, uv);\n"
    "  if (a.x < b.y) discard;\n  gl_FragColor = b;\n}\n";

const uint32_t kHardware[] = {0x60100, 0x70000, 0x80200, 0xa0100};

// Eight sources on four revisions make 32 runs, each with a fresh harness so that variants of one
// run cannot show up in the next.
TEST(VariantPipeline, VariantsExistExactlyWhenTheirConditionHolds) {
  struct Row {
    const char* what;
    const char* source;
    uint32_t stage;
    std::vector<std::string> names;              // on cores with the blend-shader feature
    std::vector<std::string> names_without_blend;  // on the others
  } rows[] = {
      {"external sampler, ESSL 1.00", kExternal, STAGE_KIND_FRAGMENT,
       {"main", "main_NO_SAMPLER_TRANSFORM", "main_NOBLENDSHADER", "main_NO_SAMPLER_TRANSFORM_NOBLENDSHADER"},
       {"main", "main_NO_SAMPLER_TRANSFORM"}},
      {"plain 2D sampler", kPlain2D, STAGE_KIND_FRAGMENT, {"main", "main_NOBLENDSHADER"}, {"main"}},
      {"an output copying an attribute", kCopy, STAGE_KIND_VERTEX, {"main", "main_epta"}, {"main", "main_epta"}},
      {"a copy across precisions", kCopyMixedPrecision, STAGE_KIND_VERTEX, {"main", "main_epta"},
       {"main", "main_epta"}},
      {"a discard that depends on one of two samples", kKillOnOneOfTwo, STAGE_KIND_FRAGMENT,
       {"main", "main_nolod", "main_NOBLENDSHADER", "main_nolod_NOBLENDSHADER"}, {"main", "main_nolod"}},
      {"a discard that depends on both samples", kKillOnBoth, STAGE_KIND_FRAGMENT, {"main", "main_NOBLENDSHADER"},
       {"main"}},
      {"a swizzled attribute is no copy", kSwapped, STAGE_KIND_VERTEX, {"main"}, {"main"}},
      {"a rebuilt attribute is no copy", kRebuilt, STAGE_KIND_VERTEX, {"main"}, {"main"}},
  };
  for (const Row& row : rows) {
    for (uint32_t hw : kHardware) {
      SCOPED_TRACE(std::string(row.what) + " on 0x" + std::to_string(hw));
      LowerHarness h;
      // The hook has to be set before lower. It declares the uniform for all sources, also those
      // without an external sampler, so the rows show that the uniform alone brings no variant.
      h.ir_prepare_ = declare_coefficients;
      ASSERT_TRUE(h.lower(row.source, row.stage, hw)) << h.stage_;
      ASSERT_EQ(run_pipelines(h), "");
      // The expected list follows the feature query and not the position in kHardware, so a
      // revision can be added there without touching the rows. Vertex rows use the second list
      // throughout.
      bool blend = row.stage == STAGE_KIND_FRAGMENT && hw_has_feature(hw, 2);
      EXPECT_EQ(function_names(h), blend ? row.names : row.names_without_blend);
      for (ir_function_list* l = h.ir_->module->functions; l; l = l->next) {
        ir_function* f = l->function;
        std::string name = f->name;
        // Matches the suffix anywhere in the name, because suffixes can stack:
        // main_nolod_NOBLENDSHADER must carry both the no-LOD and the no-blend key.
        auto has = [&](const char* suffix) { return name.find(suffix) != std::string::npos; };
        EXPECT_EQ(ir_meta_get_bool(f->meta, "gles.noblendshader"), has("_NOBLENDSHADER") ? 1u : 0u) << name;
        EXPECT_EQ(ir_meta_get_bool(f->meta, "gles.no_sampler_transform"), has("_NO_SAMPLER_TRANSFORM") ? 1u : 0u)
            << name;
        EXPECT_EQ(ir_meta_get_bool(f->meta, "gles.is_epta"), has("_epta") ? 1u : 0u) << name;
        EXPECT_EQ(ir_meta_get_bool(f->meta, "gles.is_no_lod"), has("_nolod") ? 1u : 0u) << name;
        // The copy list must be there for _epta functions and null for all others, "main"
        // included.
        EXPECT_EQ(f->pass_through != nullptr, has("_epta")) << name;
      }
    }
  }
}

// Whether the function still reads the colour-conversion coefficients.
bool reads_coefficients(ir_function* f) {
  // Looks at the three opcodes that hold a symbol in payload word 0 and compares by name. One such
  // node is enough for true, whether or not its value is used later.
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_ADDR_OF || n->opcode == IR_OP_BUFFER_OF || n->opcode == IR_OP_OFFSET_OF) {
        ir_symbol* s = (ir_symbol*)(uintptr_t)n->payload.words[0];
        if (s && !std::strcmp(s->name, "gl_vorn_ColorSpaceCoeffFragment")) return true;
      }
  return false;
}

// The check on "main" gives the one on the variant its meaning: the coefficients are in use before
// the variant drops them, so their absence there is not just an unused uniform.
TEST(VariantPipeline, NoSamplerTransformVariantTakesTheIdentity) {
  LowerHarness h;
  h.ir_prepare_ = declare_coefficients;
  ASSERT_TRUE(h.lower(kExternal, STAGE_KIND_FRAGMENT, 0x70000)) << h.stage_;
  ASSERT_EQ(run_pipelines(h), "");
  ASSERT_NE(h.function("main"), nullptr);
  ASSERT_NE(h.function("main_NO_SAMPLER_TRANSFORM"), nullptr);
  EXPECT_TRUE(reads_coefficients(h.function("main")));
  EXPECT_FALSE(reads_coefficients(h.function("main_NO_SAMPLER_TRANSFORM")));
}

TEST(VariantPipeline, PassThroughVariantListsTheCopyForItsOwnLanes) {
  for (const char* source : {kCopy, kCopyMixedPrecision}) {
    SCOPED_TRACE(source);
    LowerHarness h;
    ASSERT_TRUE(h.lower(source, STAGE_KIND_VERTEX, 0x80200)) << h.stage_;
    ASSERT_EQ(run_pipelines(h), "");
    ir_function* epta = h.function("main_epta");
    ASSERT_NE(epta, nullptr);
    const pass_through_entry* e = (const pass_through_entry*)epta->pass_through;
    ASSERT_NE(e, nullptr);
    // One entry only: the constant gl_Position store must not be listed as a copy.
    EXPECT_EQ(e->next, nullptr);
    EXPECT_STREQ(e->output->name, "v_uv");
    EXPECT_STREQ(e->attribute.symbol->name, "a_uv");
    EXPECT_EQ(e->offset, 0);
    EXPECT_EQ(e->attribute.offset, 0u);
    // Two lanes, no more: a wider map would copy into the next output.
    const uint8_t lanes[16] = {0, 1, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(e->attribute.lanes, lanes, 16));
    // The list refers to both symbols, so both must carry the keep mark.
    EXPECT_EQ(ir_meta_get_bool(e->output->meta, "keep_symbol"), 1u);
    EXPECT_EQ(ir_meta_get_bool(e->attribute.symbol->meta, "keep_symbol"), 1u);
  }
}

// Texture samples of the function: {ordered, first parameter word set}.
std::vector<std::pair<bool, bool>> samples(ir_function* f) {
  // Samples are listed in block and node order; the gradient form counts as well.
  std::vector<std::pair<bool, bool>> out;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* n = b->first; n; n = n->next)
      if (n->opcode == IR_OP_TEX_TEX || n->opcode == IR_OP_TEX_TEX_GRD)
        out.push_back({ir_node_is_ordered(n) != 0, n->payload.u32[IR_TEX_BARRIER] != 0});
  return out;
}

// The variant must still hold both samples. What it loses is their order: in "main" both flags are
// set on both samples, in the variant neither is set on either.
TEST(VariantPipeline, NoLodVariantUnordersItsSamples) {
  LowerHarness h;
  ASSERT_TRUE(h.lower(kKillOnOneOfTwo, STAGE_KIND_FRAGMENT, 0x70000)) << h.stage_;
  ASSERT_EQ(run_pipelines(h), "");
  ir_function *whole = h.function("main"), *variant = h.function("main_nolod");
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(variant, nullptr);
  std::vector<std::pair<bool, bool>> kept = samples(whole), loose = samples(variant);
  ASSERT_EQ(kept.size(), 2u);
  ASSERT_EQ(loose.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(kept[i].first && kept[i].second) << i;
    EXPECT_FALSE(loose[i].first || loose[i].second) << i;
  }
}

// The pilot shader pass, run on its own (the compiler's options keep it
// off in the pipeline).
std::string run_pilot(LowerHarness& h) {
  // The descriptor is built here because the pass is run outside the pipeline table. It lives on
  // the stack, which lasts for the one pass_run call below.
  pass_descriptor d = {"gles_pilot_shader", PASS_KIND_MODULE, gles_pilot_shader};
  pass_context p = {};
  p.log = h.ir_->log;
  p.context = h.ir_;
  p.module = h.ir_->module;
  // The same number that callers give run_pipelines as stop_before, so the pass runs at the point
  // where the pipelines were halted.
  p.counter = 59;
  if (pass_run(&p, &d) != 1) return "the pass failed";
  return vornoc_test::ir_verify_module(h.ir_->module);
}

// The prefix "pilot_rmu_0x" is exactly the 12 characters compared; what follows it in the name
// does not matter. Each match adds 1.
uint32_t pilot_symbols(ir_context* c) {
  uint32_t n = 0;
  for (ir_symbol* s = c->module->symbols[IR_SPACE_UNIFORM]; s; s = s->next)
    n += !std::strncmp(s->name, "pilot_rmu_0x", 12);
  return n;
}

TEST(VariantPipeline, PilotShaderTakesExpensiveUniformComputations) {
  // The pass maps values through the code generator, which a test binary
  // links only when something names it.
  static decltype(&rmu_map_uniform_range) volatile map_range = rmu_map_uniform_range;
  // Reading a volatile pointer is an access the compiler has to keep, and with it the reference to
  // the function.
  ASSERT_NE(map_range, nullptr);
  struct Row {
    const char* what;
    const char* source;
    uint32_t stage;
    bool pilot;
    uint32_t symbols;
  } rows[] = {
      {"three additions of uniforms are not worth a pilot",
       "uniform vec4 a;\nuniform vec4 b;\nattribute vec4 p;\n"
       "void main() { gl_Position = p + (a + b + a + b); }\n",
       STAGE_KIND_VERTEX, false, 0},
      {"a long uniform computation moves",
       "precision highp float;\nuniform vec4 a;\nuniform vec4 b;\nvarying vec4 v;\n"
       "void main() { gl_FragColor = v * (sin(a) * cos(b) / (a + b) * exp(a) + log(b)); }\n",
       STAGE_KIND_FRAGMENT, true, 1},
      {"two equal computations share one uniform",
       "precision highp float;\nuniform vec4 a;\nuniform vec4 b;\nvarying vec4 v;\n"
       "void main() { vec4 x = sin(a) * cos(b) / (a + b) * exp(a);\n"
       "  vec4 y = v.x > 0.5 ? sin(a) * cos(b) / (a + b) * exp(a) : v;\n  gl_FragColor = v * x + y; }\n",
       STAGE_KIND_FRAGMENT, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    LowerHarness h;
    ASSERT_TRUE(h.lower(row.source, row.stage, 0x80200)) << h.stage_;
    // Stops short of entry 59, because run_pilot takes that place.
    ASSERT_EQ(run_pipelines(h, 59), "");
    ASSERT_EQ(run_pilot(h), "");
    ir_function* pilot = h.function("main_pilot");
    EXPECT_EQ(pilot != nullptr, row.pilot);
    EXPECT_EQ(pilot_symbols(h.ir_), row.symbols);
    // Rows that expect no pilot end here; the missing function and the symbol count of 0 have been
    // checked above.
    if (!pilot) continue;
    EXPECT_EQ(ir_meta_get_bool(pilot->meta, "gles.is_pilot"), 1u);
    EXPECT_TRUE(ir_function_is_entry_point(pilot));
    // Once a pilot exists the pass leaves the module alone.
    ASSERT_EQ(run_pilot(h), "");
    EXPECT_EQ(pilot_symbols(h.ir_), row.symbols);
  }
}

// Counts nodes whose opcode is exactly IR_OP_STORE; other store opcodes would not show up in the
// sum.
uint32_t stores_in(ir_function* f) {
  uint32_t n = 0;
  for (ir_block* b = ir_function_first_block(f); b; b = ir_block_next(b))
    for (ir_node* x = b->first; x; x = x->next) n += x->opcode == IR_OP_STORE;
  return n;
}

TEST(VariantPipeline, PilotStoresOfNeighbouringValuesMerge) {
  static decltype(&rmu_map_uniform_range) volatile map_range = rmu_map_uniform_range;
  ASSERT_NE(map_range, nullptr);
  // Two different vec2 computations share the first slot, side by side.
  LowerHarness h;
  ASSERT_TRUE(h.lower("precision highp float;\nuniform vec2 a;\nuniform vec2 b;\nvarying vec2 v;\n"
                      "void main() { vec2 x = sin(a) * cos(b) / (a + b) * exp(a);\n"
                      "  vec2 y = cos(a) * sin(b) / (a - b) * exp(b);\n"
                      "  gl_FragColor = vec4(v * x, v * y); }\n",
                      STAGE_KIND_FRAGMENT, 0x80200))
      << h.stage_;
  ASSERT_EQ(run_pipelines(h, 59), "");
  ASSERT_EQ(run_pilot(h), "");
  ir_function* pilot = h.function("main_pilot");
  ASSERT_NE(pilot, nullptr);
  // Two symbols show that the computations were kept apart, and one store shows that their results
  // are still written together: two lanes each, four in all.
  EXPECT_EQ(pilot_symbols(h.ir_), 2u);
  EXPECT_EQ(stores_in(pilot), 1u);
}

}  // namespace
}  // namespace vorn::test
