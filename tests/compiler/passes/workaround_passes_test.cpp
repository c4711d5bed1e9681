// The hardware workarounds and the passes that change ordinary shaders
// without adding entry points: before/after IR text per edge case.
#include <gtest/gtest.h>

#include "VariantPassHarness.h"

using namespace vornoc_test;

namespace {

struct Case {
    const char *what;
    const char *before;
    const char *after;  // the function's blocks after the pass
};

void check_cases(const std::vector<Case> &cases, pass_fn fn, uint32_t kind, const char *stage = "fragment_shader",
                 const char *hw = "0x60100")
{
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        PassModule m;
        ASSERT_TRUE(m.read(k.before, stage, hw, false));
        ASSERT_EQ(m.run(fn, kind), "");
        EXPECT_EQ(m.body("main"), k.after);
    }
}

TEST(Workarounds, WorkgroupLocalAccessesMoveByTheGroupOffset)
{
    check_cases({
        {"a 32-bit workgroup-local load; the global one beside it stays",
         "@s = addrspace(_workgroup_local), size(16), align(4)\n"
         "@g = addrspace(_global), size(16), align(4)\n"
         "define <1 x i32> @main() entrypoint {\nbb0:\n"
         "  %1 = addr_of p32 addrspace(_workgroup_local) @s\n"
         "  %2 = load align(4) <1 x i32> %1\n"
         "  %3 = addr_of p32 addrspace(_global) @g\n"
         "  %4 = load align(4) <1 x i32> %3\n"
         "  %5 = add <1 x i32> %2, %4\n"
         "  ret %5\n}\n",
         "bb0:\n"
         "  %0 = addr_of p32 addrspace(_workgroup_local) @s\n"
         "  %1 = addr_of p32 addrspace(_global) @g\n"
         "  %2 = load align(4) <1 x i32> %1\n"
         "  %3 = constant <1 x i32> 0xfffff000\n"
         "  %4 = constant p32 addrspace(_special) 0x80\n"
         "  %5 = uload <1 x i32> %4\n"
         "  %6 = mul <1 x i32> %5, %3\n"
         "  %7 = bitcast <1 x i32> %0\n"
         "  %8 = add <1 x i32> %7, %6\n"
         "  %9 = sext <1 x i64> %8\n"
         "  %10 = bitcast p64 addrspace(_workgroup_local) %9\n"
         "  %11 = load align(4) <1 x i32> %10\n"
         "  %12 = add <1 x i32> %11, %2\n"
         "  ret %12\n"},
    }, hw_issue_8250, PASS_KIND_FUNCTION, "compute_shader", "0x2ffff");
}

#define SAMPLE_FN(body) "@t = addrspace(_sampler), size(8), align(8)\n" \
    "@a = addrspace(_global), size(64), align(16)\n" \
    "define <4 x f16> @main(<2 x f32>) entrypoint {\nbb0:\n  %0 = getparam <2 x f32> 0\n" \
    "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n" \
    "  %3 = addr_of p32 addrspace(_global) @a\n" body "}\n"

TEST(Workarounds, NarrowedLoadsAndSamplesProduceNarrowElements)
{
    check_cases({
        {"FPTRUNC of a float load",
         SAMPLE_FN("  %4 = fload <4 x f32> %3\n  %5 = fptrunc _rte <4 x f16> %4\n  ret %5\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_global) @a\n"
         "  %1 = fload <4 x f16> %0\n"
         "  ret %1\n"},
        {"FPTRUNC of a SWIZZLE of a sample keeps the lane map",
         SAMPLE_FN("  %4 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
                   "  %5 = swizzle <4 x f32> 0s3210 %4\n  %6 = fptrunc _rte <4 x f16> %5\n  ret %6\n"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d } <4 x f16> %1, %1, %0, %2, %2\n"
         "  %4 = swizzle <4 x f16> 0s3210 %3\n"
         "  ret %4\n"},
        {"a sample with two users stays",
         SAMPLE_FN("  %4 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
                   "  %5 = fptrunc _rte <4 x f16> %4\n  %6 = fadd <4 x f32> %4, %4\n"
                   "  %7 = fptrunc _rte <4 x f16> %6\n  %8 = fadd <4 x f16> %5, %7\n  ret %8\n"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
         "  %4 = fptrunc _rte <4 x f16> %3\n"
         "  %5 = fadd <4 x f32> %3, %3\n"
         "  %6 = fptrunc _rte <4 x f16> %5\n"
         "  %7 = fadd <4 x f16> %4, %6\n"
         "  ret %7\n"},
        {"a SWIZZLE with two users stays",
         SAMPLE_FN("  %4 = fload <4 x f32> %3\n  %5 = swizzle <4 x f32> 0s3210 %4\n"
                   "  %6 = fptrunc _rte <4 x f16> %5\n  %7 = fadd <4 x f32> %5, %5\n"
                   "  %8 = fptrunc _rte <4 x f16> %7\n  %9 = fadd <4 x f16> %6, %8\n  ret %9\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_global) @a\n"
         "  %1 = fload <4 x f32> %0\n"
         "  %2 = swizzle <4 x f32> 0s3210 %1\n"
         "  %3 = fptrunc _rte <4 x f16> %2\n"
         "  %4 = fadd <4 x f32> %2, %2\n"
         "  %5 = fptrunc _rte <4 x f16> %4\n"
         "  %6 = fadd <4 x f16> %3, %5\n"
         "  ret %6\n"},
        {"a 64-bit load stays",
         SAMPLE_FN("  %4 = fload <4 x f64> %3\n  %5 = fptrunc _rte <4 x f16> %4\n  ret %5\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_global) @a\n"
         "  %1 = fload <4 x f64> %0\n"
         "  %2 = fptrunc _rte <4 x f16> %1\n"
         "  ret %2\n"},
    }, optimize_precision, PASS_KIND_FUNCTION);
}

// gl_Position = M x P expanded into four column terms; `three` takes P as
// a 3-component attribute with w = 1 (the fourth column added alone), and
// `term2_matrix` names the matrix that term 2 reads.
std::string position_module(bool three, const char *term2_matrix = "M", const char *attribute_space = "_attribute_primary")
{
    std::string lanes = three ? "3" : "4";
    std::string s = "@M = addrspace(_uniform), size(64), align(16)\n@N = addrspace(_uniform), size(64), align(16)\n"
                    "@P = addrspace(" + std::string(attribute_space) + "), size(16), align(16)\n"
                    "@gl_vorn_XFB_Position = addrspace(_attribute_secondary), size(16), align(16)\n"
                    "define void @main() entrypoint {\nbb0:\n"
                    "  %1 = addr_of p32 addrspace(_uniform) @M\n  %2 = addr_of p32 addrspace(_uniform) @N\n"
                    "  %3 = addr_of p32 addrspace(" + attribute_space + ") @P\n"
                    "  %4 = fload <" + lanes + " x f32> %3\n";
    int next = 10;
    std::string terms[4];
    for (int k = 0; k < 4; ++k) {
        std::string base = k == 2 && std::string(term2_matrix) == "N" ? "%2" : "%1";
        std::string column = base;
        if (k) {
            s += "  %" + std::to_string(next) + " = constant <1 x i32> 0x" + std::to_string(16 * k / 16) + "0\n";
            s += "  %" + std::to_string(next + 1) + " = add p32 addrspace(_uniform) " + base + ", %" +
                 std::to_string(next) + "\n";
            column = "%" + std::to_string(next + 1);
        }
        s += "  %" + std::to_string(next + 2) + " = load <4 x f32> " + column + "\n";
        std::string c = "%" + std::to_string(next + 2);
        if (three && k == 3) {
            terms[k] = c;
        } else {
            std::string lane = std::to_string(k);
            s += "  %" + std::to_string(next + 3) + " = swizzle <4 x f32> 0s" + lane + lane + lane + lane + " %4\n";
            s += "  %" + std::to_string(next + 4) + " = fmul <4 x f32> " + c + ", %" + std::to_string(next + 3) + "\n";
            terms[k] = "%" + std::to_string(next + 4);
        }
        next += 10;
    }
    s += "  %60 = fadd <4 x f32> " + terms[0] + ", " + terms[1] + "\n";
    s += "  %61 = fadd <4 x f32> %60, " + terms[2] + "\n";
    s += "  %62 = fadd <4 x f32> %61, " + terms[3] + "\n";
    s += "  %63 = addr_of p32 addrspace(_attribute_secondary) @gl_vorn_XFB_Position\n";
    s += "  %64 = fstore void %63, %62\n    control_dep %64\n  ret\n}\n";
    return s;
}

TEST(Workarounds, PositionProductIsRecognisedOnlyForOneMatrixAndOneAttribute)
{
    struct Row {
        const char *what;
        std::string module;
        int64_t kind;  // -1: nothing recorded
    } rows[] = {
        {"M x P, P a vec4", position_module(false), 0},
        {"M x vec4(P.xyz, 1.0)", position_module(true), 1},
        {"term 2 from another matrix", position_module(false, "N"), -1},
        {"the 3-component form with term 2 from another matrix", position_module(true, "N"), -1},
        {"an attribute from another space", position_module(false, "M", "_uniform"), -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(row.module, "vertex_shader", "0x60100", false));
        ASSERT_EQ(m.run(gles_gl_pos_opt, PASS_KIND_FUNCTION), "");
        ir_meta_dict *meta = m.c->module->meta;
        const char *a = ir_meta_get_string(meta, "gles.gl_pos_sym_A");
        const char *b = ir_meta_get_string(meta, "gles.gl_pos_sym_B");
        if (row.kind < 0) {
            EXPECT_EQ(a, nullptr);
            EXPECT_EQ(b, nullptr);
            continue;
        }
        EXPECT_EQ(ir_meta_get_int(meta, "gles.gl_pos_kind"), (uint64_t)row.kind);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(a, "M");
        EXPECT_STREQ(b, "P");
    }
}

} // namespace
