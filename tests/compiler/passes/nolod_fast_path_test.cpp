// The no-LOD variant's fast path for a sum of four equally weighted samples
// of one texture at base + h x step: before/after IR text, the near misses
// that must stay, and the interpreter on both paths of the variant.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LowerHarness.h"
#include "VariantPassHarness.h"
#include "support/ir_interp.h"

using namespace vornoc_test;

namespace {

// One tap: sampler, weight bits, step bits.
struct Tap {
    const char *sampler;
    const char *weight;
    const char *step;         // null: at the base
    bool bare = false;        // the sample itself, no weight
    bool own_offset = false;  // the offset scales the step alone, not h
};

struct Shape {
    std::vector<Tap> taps;
    const char *h_sampler = "s";
    const char *h_coords = "%0";  // where the sample that gives h is taken
    bool direct = false;          // the taps scale h itself, not h * %1
    const char *extra = nullptr;  // a further term added first
    bool third_pass = false;      // marked as render-target pass 3
    const char *split = "";       // ends h's block, the taps follow
    const char *after = "";       // further blocks; %S names the sum
};

const char *const kQuarter = "0x3e800000";

Tap tap(const char *step, const char *weight = kQuarter, const char *sampler = "s")
{
    return Tap{sampler, weight, step};
}

Shape four_taps()
{
    return Shape{{tap("0x3f000000"), tap("0x40000000"), tap("0x40400000"), tap("0x40800000")}};
}

// A fragment entry: %0 the base, %1 the step, %2 another coordinate;
// h = texture(h_sampler, h_coords).xy; the taps sample base + (h * step) *
// step_i; their weighted values are summed in order.
std::string module_text(const Shape &shape)
{
    std::string t = "@s = addrspace(_sampler), size(8), align(8)\n@t = addrspace(_sampler), size(8), align(8)\n"
                    "define <4 x f32> @main(<2 x f32>, <2 x f32>, <2 x f32>) entrypoint " +
                    std::string(shape.third_pass ? "attribs = {@mrtt=0x3} " : "") + "{\nbb0:\n"
                    "  %0 = getparam <2 x f32> 0\n  %1 = getparam <2 x f32> 1\n  %2 = getparam <2 x f32> 2\n"
                    "  %3 = addr_of p32 addrspace(_sampler) @s\n  %4 = addr_of p32 addrspace(_sampler) @t\n"
                    "  %5 = constant <1 x f32> 0x0\n";
    auto sampler = [](const char *name) { return std::string(name[0] == 's' ? "%3" : "%4"); };
    std::string hs = sampler(shape.h_sampler);
    t += "  %6 = tex_tex {_barrier _float _2d } <4 x f32> " + hs + ", " + hs + ", " + shape.h_coords +
         ", %5, %5\n    control_dep %6\n  %7 = swizzle <2 x f32> 0s01 %6\n  %8 = fmul <2 x f32> %7, %1\n" +
         shape.split;
    uint32_t next = 9, last_tex = 6;
    std::vector<uint32_t> terms;
    if (shape.extra) {
        t += "  %" + std::to_string(next) + " = constant <4 x f32> (" + shape.extra + ", " + shape.extra + ", " +
             shape.extra + ", " + shape.extra + ")\n";
        terms.push_back(next++);
    }
    for (const Tap &k : shape.taps) {
        std::string s = sampler(k.sampler);
        uint32_t tex = 6;  // a tap at the base reads h's own sample
        if (k.step) {
            uint32_t step = next, mul = next + 1, at = next + 2;
            tex = next + 3;
            t += "  %" + std::to_string(step) + " = constant <2 x f32> (" + k.step + ", " + k.step + ")\n";
            t += "  %" + std::to_string(mul) + " = fmul <2 x f32> " +
                 (k.own_offset ? "%1" : shape.direct ? "%7" : "%8") + ", %" + std::to_string(step) + "\n";
            t += "  %" + std::to_string(at) + " = fadd <2 x f32> %0, %" + std::to_string(mul) + "\n";
            t += "  %" + std::to_string(tex) + " = tex_tex {_barrier _float _2d } <4 x f32> " + s + ", " + s +
                 ", %" + std::to_string(at) + ", %5, %5\n    control_dep %" + std::to_string(tex) + ": %" +
                 std::to_string(last_tex) + "\n";
            last_tex = tex;
            next += 4;
        }
        if (k.bare) {
            terms.push_back(tex);
            continue;
        }
        t += "  %" + std::to_string(next) + " = constant <4 x f32> (" + k.weight + ", " + k.weight + ", " + k.weight +
             ", " + k.weight + ")\n";
        t += "  %" + std::to_string(next + 1) + " = fmul <4 x f32> %" + std::to_string(tex) + ", %" +
             std::to_string(next) + "\n";
        terms.push_back(next + 1);
        next += 2;
    }
    uint32_t sum = terms[0];
    for (size_t i = 1; i < terms.size(); ++i) {
        t += "  %" + std::to_string(next) + " = fadd <4 x f32> %" + std::to_string(sum) + ", %" +
             std::to_string(terms[i]) + "\n";
        sum = next++;
    }
    std::string after = shape.after, name = "%" + std::to_string(sum);
    if (after.empty())
        after = "  ret " + name + "\n";
    for (size_t at = after.find("%S"); at != std::string::npos; at = after.find("%S"))
        after.replace(at, 2, name);
    t += after + "}\n";
    return t;
}

// A sample that depends on the sampler and the coordinates; lanes 0 and 1
// (h) are zero left of x = 1.
IrValue sample(const ir_node *n, const std::vector<IrValue> &in)
{
    float x = ir_value_as_f32(in[2], 0), y = ir_value_as_f32(in[2], 1);
    const ir_symbol *s = nullptr;
    const ir_node *address = ir_node_operand(n, 0);
    if (address && address->opcode == IR_OP_ADDR_OF)
        s = (const ir_symbol *)(uintptr_t)address->payload.words[0];
    float k = s && s->name[0] == 't' ? 2.0f : 1.0f;
    float v[4] = {x >= 1.0f ? 0.5f * x * k : 0.0f, x >= 1.0f ? 0.25f * y : 0.0f, x + 2.0f * y * k, x * y + k};
    IrValue out;
    out.type = IR_TYPE_FLOAT32X4;
    for (uint32_t i = 0; i < 4; ++i)
        out.lanes[i] = ir_value_f32(v[i]).lanes[0];
    return out;
}

IrValue vec2(float a, float b)
{
    IrValue v = ir_value_f32(a);
    v.type = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    v.lanes[1] = ir_value_f32(b).lanes[0];
    return v;
}

const char *const kFastPath =
    "bb0:\n"
    "  %0 = getparam <2 x f32> 0\n"
    "  %1 = getparam <2 x f32> 1\n"
    "  %2 = addr_of p32 addrspace(_sampler) @s\n"
    "  %3 = constant <1 x f32> 0x0\n"
    "  %4 = tex_tex {_float _2d } <4 x f32> %2, %2, %0, %3, %3\n"
    "  %5 = swizzle <2 x f32> 0s01 %4\n"
    "  %6 = fmul <2 x f32> %5, %1\n"
    "  %7 = constant <2 x f32> (0x3f000000, 0x3f000000)\n"
    "  %8 = constant <4 x f32> (0x3e800000, 0x3e800000, 0x3e800000, 0x3e800000)\n"
    "  %9 = constant <2 x f32> (0x40000000, 0x40000000)\n"
    "  %10 = constant <4 x f32> (0x3e800000, 0x3e800000, 0x3e800000, 0x3e800000)\n"
    "  %11 = constant <2 x f32> (0x40400000, 0x40400000)\n"
    "  %12 = constant <4 x f32> (0x3e800000, 0x3e800000, 0x3e800000, 0x3e800000)\n"
    "  %13 = constant <2 x f32> (0x40800000, 0x40800000)\n"
    "  %14 = constant <4 x f32> (0x3e800000, 0x3e800000, 0x3e800000, 0x3e800000)\n"
    "  br label %bb1\n"
    "\n"
    "bb1:\n"
    "  %15 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
    "  %16 = swizzle <4 x f32> 0s0100 %4\n"
    "  %17 = fcmp_all _oeq <4 x b32> %16, %15\n"
    "  %18 = swizzle <1 x b32> 0s0 %17\n"
    "  br %18, label %bb2, label %bb3\n"
    "\n"
    "bb2:\n"
    "  %19 = fmul <4 x f32> %4, %14\n"
    "  %20 = constant <4 x f32> (0x40800000, 0x40800000, 0x40800000, 0x40800000)\n"
    "  %21 = fmul <4 x f32> %19, %20\n"
    "  br label %bb4\n"
    "\n"
    "bb3:\n"
    "  %22 = fmul <2 x f32> %6, %9\n"
    "  %23 = fadd <2 x f32> %0, %22\n"
    "  %24 = fmul <2 x f32> %6, %7\n"
    "  %25 = fadd <2 x f32> %0, %24\n"
    "  %26 = tex_tex {_float _2d } <4 x f32> %2, %2, %25, %3, %3\n"
    "  %27 = tex_tex {_float _2d } <4 x f32> %2, %2, %23, %3, %3\n"
    "  %28 = fmul <4 x f32> %27, %10\n"
    "  %29 = fmul <4 x f32> %26, %8\n"
    "  %30 = fadd <4 x f32> %29, %28\n"
    "  %31 = fmul <2 x f32> %6, %11\n"
    "  %32 = fadd <2 x f32> %0, %31\n"
    "  %33 = tex_tex {_float _2d } <4 x f32> %2, %2, %32, %3, %3\n"
    "  %34 = fmul <4 x f32> %33, %12\n"
    "  %35 = fadd <4 x f32> %30, %34\n"
    "  %36 = fmul <2 x f32> %6, %13\n"
    "  %37 = fadd <2 x f32> %0, %36\n"
    "  %38 = tex_tex {_float _2d } <4 x f32> %2, %2, %37, %3, %3\n"
    "  %39 = fmul <4 x f32> %38, %14\n"
    "  %40 = fadd <4 x f32> %35, %39\n"
    "  br label %bb4\n"
    "\n"
    "bb4:\n"
    "  %41 = phi <4 x f32> [%40, %bb3], [%21, %bb2]\n"
    "  ret %41\n";

int32_t no_change(pass_context *) { return 1; }

// The function's text as read, or after a pass that changes nothing (the
// runner's dead-node sweep still runs): the clone a variant leaves is not
// swept in the same pass, a function left alone is.
std::string unchanged_body(const std::string &text, bool swept)
{
    PassModule m;
    if (!m.read(text) || (swept && !m.run(no_change, PASS_KIND_FUNCTION).empty()))
        return "(unreadable)";
    return m.body("main");
}

// Runs the original and the variant on bases where h is zero and where it
// is not; both must agree lane for lane.
void expect_same_values(const std::string &text, ir_function *variant)
{
    PassModule before;
    ASSERT_TRUE(before.read(text));
    IrMemory memory;
    memory.texture = sample;
    for (float x : {0.5f, 0.75f, 1.5f, 3.0f}) {
        SCOPED_TRACE("x = " + std::to_string(x));
        std::vector<IrValue> args = {vec2(x, 0.25f), vec2(0.125f, 0.5f), vec2(2.0f, 1.0f)};
        IrRun a = ir_interpret(before.find("main"), args, &memory);
        IrRun b = ir_interpret(variant, args, &memory);
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        ASSERT_EQ(a.results.size(), 1u);
        ASSERT_EQ(b.results.size(), 1u);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(ir_value_as_f32(a.results[0], i), ir_value_as_f32(b.results[0], i)) << "lane " << i;
    }
}

} // namespace

TEST(NoLodFastPath, FourEquallyWeightedTapsGetATestedFastPath)
{
    std::string text = module_text(four_taps());
    PassModule m;
    ASSERT_TRUE(m.read(text));
    ASSERT_EQ(m.run(gles_create_nolod_variant, PASS_KIND_FUNCTION), "");
    EXPECT_EQ(m.names(), (std::vector<std::string>{"main", "main_nolod"}));
    ASSERT_NE(m.find("main_nolod"), nullptr);
    EXPECT_EQ(ir_meta_get_bool(m.find("main_nolod")->meta, "gles.is_no_lod"), 1u);
    EXPECT_EQ(ir_meta_get_bool(m.find("main")->meta, "gles.is_no_lod"), 0u);
    // h zero in every lane: four times the first term, from h's own sample;
    // otherwise the four samples, unordered.
    EXPECT_EQ(m.body("main_nolod"), kFastPath);
    EXPECT_EQ(m.body("main"), unchanged_body(text, false));
    expect_same_values(text, m.find("main_nolod"));
}

TEST(NoLodFastPath, OtherSumsOfFourTapsKeepTheirValueOnBothPaths)
{
    Shape extra = four_taps();
    extra.extra = "0x3f800000";
    Shape bare = four_taps();
    for (Tap &t : bare.taps)
        t.bare = true;
    // h in a block of its own that jumps to the taps.
    Shape jump = four_taps();
    jump.split = "  br label %bb1\n\nbb1:\n";
    Shape direct = four_taps();
    direct.direct = true;
    // One tap at the base itself: its sample is h's.
    Shape base = four_taps();
    base.taps[0].step = nullptr;
    for (const Shape &shape : {extra, bare, jump, direct, base}) {
        std::string text = module_text(shape);
        SCOPED_TRACE(text);
        PassModule m;
        ASSERT_TRUE(m.read(text));
        ASSERT_EQ(m.run(gles_create_nolod_variant, PASS_KIND_FUNCTION), "");
        ASSERT_EQ(m.names(), (std::vector<std::string>{"main", "main_nolod"}));
        EXPECT_EQ(m.body("main"), unchanged_body(text, false));
        expect_same_values(text, m.find("main_nolod"));
    }
}

TEST(NoLodFastPath, NearMissesGetNoVariant)
{
    struct Row {
        const char *what;
        Shape shape;
    };
    std::vector<Row> rows;
    auto add = [&](const char *what, auto change) {
        Shape s = four_taps();
        change(s);
        rows.push_back({what, s});
    };
    add("three taps", [](Shape &s) { s.taps.pop_back(); });
    add("five taps", [](Shape &s) { s.taps.push_back(tap("0x40a00000")); });
    add("one tap weighs more", [](Shape &s) { s.taps[1].weight = "0x3f000000"; });
    add("the first term weighs more", [](Shape &s) { s.taps[3].weight = "0x3f000000"; });
    add("one tap reads another texture", [](Shape &s) { s.taps[2].sampler = "t"; });
    add("one tap's offset does not scale h", [](Shape &s) { s.taps[0].own_offset = true; });
    add("h from another texture", [](Shape &s) { s.h_sampler = "t"; });
    add("h sampled away from the base", [](Shape &s) { s.h_coords = "%2"; });
    add("h from another texture, scaled directly", [](Shape &s) {
        s.direct = true;
        s.h_sampler = "t";
    });
    add("h sampled away from the base, scaled directly", [](Shape &s) {
        s.direct = true;
        s.h_coords = "%2";
    });
    // A bare sample weighs 1, the others a quarter: no common weight.
    add("a bare sample among weighted ones", [](Shape &s) { s.taps[1].bare = true; });
    add("two terms that are no taps", [](Shape &s) {
        s.extra = "0x3f800000";
        s.taps[1].sampler = "t";
    });
    add("render-target pass 3", [](Shape &s) { s.third_pass = true; });
    // h's block ends in a two-way branch: the taps' block is not reached
    // from it alone.
    add("h's block branches", [](Shape &s) {
        s.split = "  %100 = swizzle <1 x f32> 0s0 %1\n  %101 = fcmp _olt <1 x b32> %100, %5\n"
                  "  br %101, label %bb1, label %bb2\n\nbb1:\n";
        s.after = "  br label %bb3\n\nbb2:\n  %102 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
                  "  br label %bb3\n\nbb3:\n  %103 = phi <4 x f32> [%S, %bb1], [%102, %bb2]\n  ret %103\n";
    });
    // The taps follow a join of two paths from h's block.
    add("the taps' block has two ways in", [](Shape &s) {
        s.split = "  %100 = swizzle <1 x f32> 0s0 %1\n  %101 = fcmp _olt <1 x b32> %100, %5\n"
                  "  br %101, label %bb1, label %bb2\n\nbb1:\n  br label %bb3\n\nbb2:\n  br label %bb3\n\n"
                  "bb3:\n";
    });
    for (Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string text = module_text(row.shape);
        PassModule m;
        ASSERT_TRUE(m.read(text));
        ASSERT_EQ(m.run(gles_create_nolod_variant, PASS_KIND_FUNCTION), "");
        EXPECT_EQ(m.names(), (std::vector<std::string>{"main"}));
        EXPECT_EQ(m.body("main"), unchanged_body(text, true));
    }
}

// ---- from ESSL through both pipelines ----

namespace {

// Four samples at uv + d * k, d from a sample at uv; the second tap weighs
// `second`.
std::string four_tap_shader(const char *second)
{
    return std::string("precision highp float;\n"
                       "uniform sampler2D s;\n"
                       "uniform vec2 stride;\n"
                       "varying vec2 uv;\n"
                       "void main() {\n"
                       "  vec2 d = texture2D(s, uv).xy * stride;\n"
                       "  gl_FragColor = 0.25 * texture2D(s, uv + d * 0.5) + ") +
           second + " * texture2D(s, uv + d * 2.0)\n"
                    "               + 0.25 * texture2D(s, uv + d * 3.0) + 0.25 * texture2D(s, uv + d * 4.0);\n"
                    "}\n";
}

// Both pipelines with the verifier after every pass; "" when all went well.
std::string run_pipelines(vorn::test::LowerHarness &h)
{
    ir_context *c = h.ir_;
    pass_context p = {};
    p.log = c->log;
    p.context = c;
    p.module = c->module;
    p.counter = 1;
    for (const pass_pipeline_entry *pipeline : {pass_pipeline_1, pass_pipeline_2}) {
        if (pipeline == pass_pipeline_2) {
            for (ir_function_list *l = c->module->functions; l; l = l->next)
                if (!ir_function_update_dominators(c->pool, l->function))
                    return "dominators";
            p.counter = PASS_PIPELINE_2_FIRST;
        }
        for (const pass_pipeline_entry *e = pipeline; e->pass; ++e) {
            if (e->condition && !e->condition(&p)) {
                p.counter += 1;
                continue;
            }
            if (pass_run(&p, e->pass) != 1)
                return std::string("failed in ") + e->pass->name;
            std::string problem = ir_verify_module(c->module);
            if (!problem.empty())
                return problem + " after " + e->pass->name;
        }
    }
    return "";
}

// The texture samples of the function that are still ordered or keep their
// first parameter word, and all of them.
std::pair<uint32_t, uint32_t> ordered_samples(ir_function *f)
{
    uint32_t ordered = 0, all = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == IR_OP_TEX_TEX) {
                ++all;
                ordered += ir_node_is_ordered(n) || n->payload.u32[IR_TEX_BARRIER] != 0;
            }
    return {ordered, all};
}

} // namespace

TEST(NoLodFastPath, EsslFourTapSumGetsTheVariantOnEveryCore)
{
    for (uint32_t hw : {0x60100u, 0x70000u, 0x80200u, 0xa0100u}) {
        for (bool even : {true, false}) {
            SCOPED_TRACE(std::to_string(hw) + (even ? " even weights" : " uneven weights"));
            vorn::test::LowerHarness h;
            ASSERT_TRUE(h.lower(four_tap_shader(even ? "0.25" : "0.5"), STAGE_KIND_FRAGMENT, hw)) << h.stage_;
            ASSERT_EQ(run_pipelines(h), "");
            ir_function *variant = h.function("main_nolod");
            ASSERT_NE(h.function("main"), nullptr);
            EXPECT_EQ(variant != nullptr, even);
            if (!variant)
                continue;
            EXPECT_EQ(ir_meta_get_bool(variant->meta, "gles.is_no_lod"), 1u);
            EXPECT_EQ(ir_meta_get_bool(h.function("main")->meta, "gles.is_no_lod"), 0u);
            std::pair<uint32_t, uint32_t> loose = ordered_samples(variant), kept = ordered_samples(h.function("main"));
            EXPECT_EQ(loose.first, 0u);
            EXPECT_EQ(loose.second, 5u);
            EXPECT_EQ(kept.first, 5u);
        }
    }
}

// The fast path's test reads a lane selection of a widened sample in a
// block of its own: modifier reordering turns SWIZZLE(FPEXT(x)) into
// FPEXT(SWIZZLE(x)), and the widening must stay in the swizzle's block.
TEST(NoLodFastPath, ModifierMovedOutwardsStaysWithItsUser)
{
    PassModule m;
    ASSERT_TRUE(m.read("define <2 x f32> @main(<4 x f16>) entrypoint {\nbb0:\n"
                       "  %0 = getparam <4 x f16> 0\n  %1 = fpext <4 x f32> %0\n  br label %bb1\n\nbb1:\n"
                       "  %2 = swizzle <2 x f32> 0s01 %1\n  ret %2\n}\n"));
    ASSERT_EQ(m.run(reorder_modifiers, PASS_KIND_FUNCTION), "");
    EXPECT_EQ(m.body("main"), "bb0:\n"
                              "  %0 = getparam <4 x f16> 0\n"
                              "  br label %bb1\n"
                              "\n"
                              "bb1:\n"
                              "  %1 = swizzle <2 x f16> 0s01 %0\n"
                              "  %2 = fpext <2 x f32> %1\n"
                              "  ret %2\n");
}
