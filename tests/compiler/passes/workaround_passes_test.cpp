// The hardware workarounds and the passes that change ordinary shaders
// without adding entry points: before/after IR text per edge case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "VariantPassHarness.h"
#include "passes/pass_variant.h"
#include "ir/ir_builder.h"
#include "support/ir_interp.h"

using namespace vornoc_test;

namespace {

// One pass run on one module. `before` is a whole module with its symbols, `after` only the blocks
// of "main". Values and blocks in `after` are numbered from 0 by first appearance, and a use
// counts as an appearance: a block first named in a branch gets its number there, which is why
// some expected texts list bb2 ahead of bb1.
struct Case {
    const char *what;
    const char *before;
    const char *after;  // the function's blocks after the pass
};

// Reads each module, runs the pass and compares the text of "main". The fatal assertions leave
// this helper only: a module that cannot be read ends the remaining cases of this call, but the
// calling test goes on to its next check_cases.
void check_cases(const std::vector<Case> &cases, pass_fn fn, uint32_t kind, const char *stage = "fragment_shader",
                 const char *hw = "0x60100")
{
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A module per case, so that symbols and functions from one case cannot reach the next.
        PassModule m;
        ASSERT_TRUE(m.read(k.before, stage, hw, false));
        ASSERT_EQ(m.run(fn, kind), "");
        // A nonfatal check, so one wrong text does not hide the results of the cases after it.
        EXPECT_EQ(m.body("main"), k.after);
    }
}

TEST(Workarounds, WorkgroupLocalAccessesMoveByTheGroupOffset)
{
    // The constant 0xfffff000 is -4096 as a signed 32-bit number. The value read from special
    // address 0x80 is multiplied by it and added to the address: with 2 there, the access moves
    // down by 8192 bytes. The sum is made in 32 bits, sign-extended and turned into a 64-bit
    // pointer, so the load changes its pointer type as well. The load through @g keeps its p32
    // address.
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

// Common start of the narrowing cases. %0 is the coordinate, %1 the sampler's address, %2 a zero
// and %3 a global buffer; `body` has to be a string literal, number its values from %4 and end
// with the return. Start values that a case does not use are gone from its expected text.
#define SAMPLE_FN(body) "@t = addrspace(_sampler), size(8), align(8)\n" \
    "@a = addrspace(_global), size(64), align(16)\n" \
    "define <4 x f16> @main(<2 x f32>) entrypoint {\nbb0:\n  %0 = getparam <2 x f32> 0\n" \
    "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n" \
    "  %3 = addr_of p32 addrspace(_global) @a\n" body "}\n"

// Rounding the result of a 32-bit load or sample to 16 bits can be left to the load or sample
// itself, but only if no one else wants the 32-bit value. The cases with two users hold that line:
// there an addition at 32 bits reads the same value, and narrowing it would change the sum.
TEST(Workarounds, NarrowedLoadsAndSamplesProduceNarrowElements)
{
    // In the first case the FPTRUNC disappears and the load itself becomes <4 x f16>. With a
    // swizzle in between, the swizzle changes type too and keeps its map 0s3210. The second user
    // may sit on the sample or on the swizzle; either one stops the change. The last case limits
    // the source type: a load of f64 elements keeps its FPTRUNC.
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
    // Only the attribute load depends on this; the columns and products are four lanes wide in
    // both forms.
    std::string lanes = three ? "3" : "4";
    std::string s = "@M = addrspace(_uniform), size(64), align(16)\n@N = addrspace(_uniform), size(64), align(16)\n"
                    "@P = addrspace(" + std::string(attribute_space) + "), size(16), align(16)\n"
                    "@gl_vorn_XFB_Position = addrspace(_attribute_secondary), size(16), align(16)\n"
                    "define void @main() entrypoint {\nbb0:\n"
                    "  %1 = addr_of p32 addrspace(_uniform) @M\n  %2 = addr_of p32 addrspace(_uniform) @N\n"
                    "  %3 = addr_of p32 addrspace(" + attribute_space + ") @P\n"
                    "  %4 = fload <" + lanes + " x f32> %3\n";
    // Value ids are handed out in tens, one decade per term: term 0 uses %12 to %14, term 3 uses
    // %40 to %44. That leaves %1 to %4 for the common values and %60 upwards for the sums, so ids
    // cannot clash.
    int next = 10;
    std::string terms[4];
    for (int k = 0; k < 4; ++k) {
        // Only term 2 can switch to @N; the other three read @M whatever is asked for. One foreign
        // column is thus the sole difference from the accepted form.
        std::string base = k == 2 && std::string(term2_matrix) == "N" ? "%2" : "%1";
        std::string column = base;
        // Column 0 lies at the matrix address itself, so it is loaded without an addition.
        if (k) {
            // Byte offset of column k, 16 bytes per column: the digit k followed by 0 in
            // hexadecimal, so k = 3 gives 0x30, which is 48.
            s += "  %" + std::to_string(next) + " = constant <1 x i32> 0x" + std::to_string(16 * k / 16) + "0\n";
            s += "  %" + std::to_string(next + 1) + " = add p32 addrspace(_uniform) " + base + ", %" +
                 std::to_string(next) + "\n";
            column = "%" + std::to_string(next + 1);
        }
        s += "  %" + std::to_string(next + 2) + " = load <4 x f32> " + column + "\n";
        std::string c = "%" + std::to_string(next + 2);
        // With w = 1 the fourth product is the column itself, so its load goes straight into the
        // sum with no swizzle and no multiply.
        if (three && k == 3) {
            terms[k] = c;
        } else {
            std::string lane = std::to_string(k);
            // Spreads lane k of P over four lanes, 0s2222 for k = 2, so that the multiply scales a
            // whole column by one component.
            s += "  %" + std::to_string(next + 3) + " = swizzle <4 x f32> 0s" + lane + lane + lane + lane + " %4\n";
            s += "  %" + std::to_string(next + 4) + " = fmul <4 x f32> " + c + ", %" + std::to_string(next + 3) + "\n";
            terms[k] = "%" + std::to_string(next + 4);
        }
        next += 10;
    }
    // The sums are chained from the left, ((t0 + t1) + t2) + t3. In the 3-component form the last
    // operand is the bare column %42 instead of the product %44.
    s += "  %60 = fadd <4 x f32> " + terms[0] + ", " + terms[1] + "\n";
    s += "  %61 = fadd <4 x f32> %60, " + terms[2] + "\n";
    s += "  %62 = fadd <4 x f32> %61, " + terms[3] + "\n";
    // The finished position is stored to the symbol gl_vorn_XFB_Position, which is the output the
    // pass has to start from in these modules.
    s += "  %63 = addr_of p32 addrspace(_attribute_secondary) @gl_vorn_XFB_Position\n";
    s += "  %64 = fstore void %63, %62\n    control_dep %64\n  ret\n}\n";
    return s;
}

// The two accepted forms differ in the recorded kind: 0 for a four-component P, 1 for three
// components with w = 1. The rejected rows each change one thing, a column's matrix or the
// attribute's address space, so a match that overlooks either of them fails here.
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
        // The result is left in the module's metadata and not in the function's code, so this test
        // compares keys and not text.
        ir_meta_dict *meta = m.c->module->meta;
        const char *a = ir_meta_get_string(meta, "gles.gl_pos_sym_A");
        const char *b = ir_meta_get_string(meta, "gles.gl_pos_sym_B");
        // For a rejected module both symbol names must be absent; one recorded name alone would
        // already be a half-made match.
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

// Builds a cube sample with a chosen gather mode. `type` is used for both the function's result
// and the sample, and it has to suit `format`: f32 with _float, i32 with _signed or _unsigned. The
// _barrier flag goes with the control_dep line.
#define CUBE_GATHER(format, type, mode) "@t = addrspace(_sampler), size(8), align(8)\n" \
    "define <4 x " type "> @main(<3 x f32>) entrypoint {\nbb0:\n  %0 = getparam <3 x f32> 0\n" \
    "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n" \
    "  %3 = tex_tex {_barrier " format " _cube " mode " } <4 x " type "> %1, %1, %0, %2, %2\n" \
    "    control_dep %3\n  ret %3\n}\n"

// With the texel test, the weight of a lane is 1 minus the test result, and a lane whose weight is
// not 1 is the missing one. For gathered (3, 6, 9, x) and test (0, 0, 0, 1) the weights are (1, 1,
// 1, 0), the sum is 18, and lane 3 gets 18 / 3 = 6 while the others keep their values. If no texel
// is missing, the final MUX returns the gather unchanged. Integer lanes are widened to 64 bits
// before the sum, because three 32-bit values can exceed 32 bits.
TEST(Workarounds, CubeGathersAverageTheMissingTexel)
{
    // Cores with the texel test ask which texel is missing; the others
    // fetch again with every bit inverted and compare.
    check_cases({
        {"a float _gather4g, texel test", CUBE_GATHER("_float", "f32", "_gather4g"), "bb0:\n"
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = constant <4 x f32> (0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000)\n"
         "  %4 = tex_tex {_barrier _float _cube _gather4g } <4 x f32> %1, %1, %0, %2, %2\n"
         "    control_dep %4\n"
         "  %5 = tex_tex {_barrier _float _cube _test4 } <4 x f32> %1, %1, %0, %2, %2\n"
         "    control_dep %5: %4\n"
         "  %6 = fsub <4 x f32> %3, %5\n"
         "  %7 = fcmp _une <4 x b32> %6, %3\n"
         "  %8 = constant <4 x f32> (0x3eaaaaab, 0x3eaaaaab, 0x3eaaaaab, 0x3eaaaaab)\n"
         "  %9 = fmul <4 x f32> %4, %6\n"
         "  %10 = dot <1 x f32> %9, %8\n"
         "  %11 = swizzle <4 x f32> 0s0000 %10\n"
         "  %12 = mux <4 x f32> %11, %4, %7\n"
         "  ret %12\n"},
        {"an unsigned _gather4r, texel test", CUBE_GATHER("_unsigned", "i32", "_gather4r"), "bb0:\n"
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = constant <4 x i32> (0x1, 0x1, 0x1, 0x1)\n"
         "  %4 = tex_tex {_barrier _unsigned _cube _gather4r } <4 x i32> %1, %1, %0, %2, %2\n"
         "    control_dep %4\n"
         "  %5 = tex_tex {_barrier _unsigned _cube _test4 } <4 x i32> %1, %1, %0, %2, %2\n"
         "    control_dep %5: %4\n"
         "  %6 = sub <4 x i32> %3, %5\n"
         "  %7 = icmp _ne <4 x b32> %6, %3\n"
         "  %8 = constant <1 x i64> 0x3\n"
         "  %9 = mul <4 x i32> %4, %6\n"
         "  %10 = swizzle <1 x i32> 0s3 %9\n"
         "  %11 = zext <1 x i64> %10\n"
         "  %12 = swizzle <1 x i32> 0s2 %9\n"
         "  %13 = zext <1 x i64> %12\n"
         "  %14 = add <1 x i64> %13, %11\n"
         "  %15 = swizzle <1 x i32> 0s1 %9\n"
         "  %16 = zext <1 x i64> %15\n"
         "  %17 = swizzle <1 x i32> 0s0 %9\n"
         "  %18 = zext <1 x i64> %17\n"
         "  %19 = add <1 x i64> %18, %16\n"
         "  %20 = add <1 x i64> %19, %14\n"
         "  %21 = udiv <1 x i64> %20, %8\n"
         "  %22 = itrunc <1 x i32> %21\n"
         "  %23 = swizzle <4 x i32> 0s0000 %22\n"
         "  %24 = mux <4 x i32> %23, %4, %7\n"
         "  ret %24\n"},
        {"a 2D gather stays", "@t = addrspace(_sampler), size(8), align(8)\n"
         "define <4 x f32> @main(<2 x f32>) entrypoint {\nbb0:\n  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d _gather4g } <4 x f32> %1, %1, %0, %2, %2\n  ret %3\n}\n", "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d _gather4g } <4 x f32> %1, %1, %0, %2, %2\n"
         "  ret %3\n"},
        {"a cube _gather4 stays", CUBE_GATHER("_float", "f32", "_gather4"), "bb0:\n"
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_barrier _float _cube _gather4 } <4 x f32> %1, %1, %0, %2, %2\n"
         "    control_dep %3\n"
         "  ret %3\n"},
        {"a cube _gather4r_compare stays", CUBE_GATHER("_float", "f32", "_gather4r_compare"), "bb0:\n"
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_barrier _float _cube _gather4r_compare } <4 x f32> %1, %1, %0, %2, %2\n"
         "    control_dep %3\n"
         "  ret %3\n"},
    }, rewrite_tex_gather, PASS_KIND_FUNCTION, "fragment_shader", "0x60100");
    // Here the first result is inverted by a NAND with itself and handed to a second fetch as an
    // extra operand. An inverted value differs from the original in all its bits, so a lane that
    // comes back unequal counts as missing: 7 becomes -8 and cannot be taken for 7. That lane is
    // set to 0 before the sum, so the division by 3 is right for the other three. As the format is
    // signed, the lanes are widened with SEXT and divided with SDIV, where the unsigned case above
    // uses ZEXT and UDIV.
    check_cases({
        {"a signed _gather4a, second fetch", CUBE_GATHER("_signed", "i32", "_gather4a"), "bb0:\n"
         "  %0 = getparam <3 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_barrier _signed _cube _gather4a } <4 x i32> %1, %1, %0, %2, %2\n"
         "    control_dep %3\n"
         "  %4 = nand <4 x i32> %3, %3\n"
         "  %5 = tex_mov_tex {_barrier _signed _cube _gather4a } <4 x i32> %1, %1, %0, %2, %2, %4\n"
         "    control_dep %5: %3\n"
         "  %6 = icmp _ne <4 x b32> %5, %3\n"
         "  %7 = constant <1 x i64> 0x3\n"
         "  %8 = constant <4 x i32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %9 = mux <4 x i32> %8, %5, %6\n"
         "  %10 = swizzle <1 x i32> 0s3 %9\n"
         "  %11 = sext <1 x i64> %10\n"
         "  %12 = swizzle <1 x i32> 0s2 %9\n"
         "  %13 = sext <1 x i64> %12\n"
         "  %14 = add <1 x i64> %13, %11\n"
         "  %15 = swizzle <1 x i32> 0s1 %9\n"
         "  %16 = sext <1 x i64> %15\n"
         "  %17 = swizzle <1 x i32> 0s0 %9\n"
         "  %18 = sext <1 x i64> %17\n"
         "  %19 = add <1 x i64> %18, %16\n"
         "  %20 = add <1 x i64> %19, %14\n"
         "  %21 = sdiv <1 x i64> %20, %7\n"
         "  %22 = itrunc <1 x i32> %21\n"
         "  %23 = swizzle <4 x i32> 0s0000 %22\n"
         "  %24 = mux <4 x i32> %23, %5, %6\n"
         "  ret %24\n"},
    }, rewrite_tex_gather, PASS_KIND_FUNCTION, "fragment_shader", "0x70000");
}

// Common start of the varying cases: %1 is the sampler's address, %2 a zero, %3 the varying's
// address and %4 the second operand that FLD_VAR takes. There is no %0. `body` numbers its values
// from %5 and has to return a <4 x f16>.
#define VARYING_FN(body) "@t = addrspace(_sampler), size(8), align(8)\n" \
    "@uv = addrspace(_attribute_secondary), size(16), align(16)\n" \
    "define <4 x f16> @main() entrypoint {\nbb0:\n" \
    "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n" \
    "  %3 = addr_of p32 addrspace(_attribute_secondary) @uv\n  %4 = constant <1 x i32> 0x50\n" body "}\n"

// What is rebuilt is the chain that leads to the coordinate, back to the FLD_VAR that starts it.
// The sample's own result type is left alone: its <4 x f16> is the same before and after in the
// cases that sample.
TEST(Workarounds, TextureCoordinatesFromVaryingsAreRebuiltAt32Bits)
{
    // In the first case 0x4000 is 2.0 as a 16-bit float; the varying is read as f32 at once, while
    // the constant is widened by an FPEXT since it exists only at 16 bits. In the dependent read
    // the inner sample still returns f16 and an FPEXT goes between it and the swizzle. The
    // derivative is taken at 32 bits, also gains the _coarse flag, and is rounded back to <2 x
    // f16>, so its user sees the type it had.
    check_cases({
        {"texture(s, v_uv * 2.0) with a mediump varying",
         VARYING_FN("  %5 = fld_var <2 x f16> %3, %4\n  %6 = constant <2 x f16> (0x4000, 0x4000)\n"
                    "  %7 = fmul <2 x f16> %5, %6\n"
                    "  %8 = tex_tex {_float _2d } <4 x f16> %1, %1, %7, %2, %2\n  ret %8\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_sampler) @t\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = addr_of p32 addrspace(_attribute_secondary) @uv\n"
         "  %3 = constant <1 x i32> 0x50\n"
         "  %4 = constant <2 x f16> (0x4000, 0x4000)\n"
         "  %5 = fld_var <2 x f32> %2, %3\n"
         "  %6 = fpext <2 x f32> %4\n"
         "  %7 = fmul <2 x f32> %5, %6\n"
         "  %8 = tex_tex {_float _2d } <4 x f16> %0, %0, %7, %1, %1\n"
         "  ret %8\n"},
        {"a 32-bit coordinate stays",
         VARYING_FN("  %5 = fld_var <2 x f32> %3, %4\n"
                    "  %8 = tex_tex {_float _2d } <4 x f16> %1, %1, %5, %2, %2\n  ret %8\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_sampler) @t\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = addr_of p32 addrspace(_attribute_secondary) @uv\n"
         "  %3 = constant <1 x i32> 0x50\n"
         "  %4 = fld_var <2 x f32> %2, %3\n"
         "  %5 = tex_tex {_float _2d } <4 x f16> %0, %0, %4, %1, %1\n"
         "  ret %5\n"},
        {"a dependent read widens the inner sample",
         VARYING_FN("  %5 = fld_var <2 x f32> %3, %4\n"
                    "  %6 = tex_tex {_float _2d } <4 x f16> %1, %1, %5, %2, %2\n"
                    "  %7 = swizzle <2 x f16> 0s01 %6\n"
                    "  %8 = tex_tex {_float _2d } <4 x f16> %1, %1, %7, %2, %2\n  ret %8\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_sampler) @t\n"
         "  %1 = constant <1 x f32> 0x0\n"
         "  %2 = addr_of p32 addrspace(_attribute_secondary) @uv\n"
         "  %3 = constant <1 x i32> 0x50\n"
         "  %4 = fld_var <2 x f32> %2, %3\n"
         "  %5 = tex_tex {_float _2d } <4 x f16> %0, %0, %4, %1, %1\n"
         "  %6 = fpext <4 x f32> %5\n"
         "  %7 = swizzle <2 x f32> 0s01 %6\n"
         "  %8 = tex_tex {_float _2d } <4 x f16> %0, %0, %7, %1, %1\n"
         "  ret %8\n"},
        {"a derivative keeps its type through the final rounding",
         VARYING_FN("  %5 = fld_var <2 x f16> %3, %4\n"
                    "  %6 = tex_delta {_float _2d _dx } <2 x f16> %5\n    control_dep %6\n"
                    "  %7 = swizzle <4 x f16> 0s0101 %6\n  ret %7\n"), "bb0:\n"
         "  %0 = addr_of p32 addrspace(_attribute_secondary) @uv\n"
         "  %1 = constant <1 x i32> 0x50\n"
         "  %2 = fld_var <2 x f32> %0, %1\n"
         "  %3 = tex_delta {_float _2d _dx _coarse } <2 x f32> %2\n"
         "    control_dep %3\n"
         "  %4 = fptrunc _rte <2 x f16> %3\n"
         "  %5 = swizzle <4 x f16> 0s0101 %4\n"
         "  ret %5\n"},
    }, varying_precision, PASS_KIND_FUNCTION);
}

// Common start of the promotion cases. `entry` is put where the function's attributes go,
// "entrypoint" or nothing. %4 is a 32-bit sample lane, %5 the same rounded to 16 bits, %6 the
// constant 2.0 and %7 their product; `body` goes on from %8 and has to return a <1 x f16>.
#define PROMOTE_FN(entry, body) "@t = addrspace(_sampler), size(8), align(8)\n" \
    "define <1 x f16> @main(<2 x f32>, <1 x f16>) " entry " {\nbb0:\n  %0 = getparam <2 x f32> 0\n" \
    "  %1 = addr_of p32 addrspace(_sampler) @t\n  %2 = constant <1 x f32> 0x0\n" \
    "  %3 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n  %4 = swizzle <1 x f32> 0s0 %3\n" \
    "  %5 = fptrunc _rte <1 x f16> %4\n  %6 = constant <1 x f16> 0x4000\n  %7 = fmul <1 x f16> %5, %6\n" \
    body "}\n"

// The gain is in the number of roundings: sample, round, multiply, round becomes sample, multiply,
// round. The function's result type must not change, so the last rounding stays in front of the
// return.
TEST(Workarounds, PrecisionPromotionMovesShortStretchesTo32Bits)
{
    // In the second case the rounded value %5 has a POWN as another user, and then the multiply
    // stays at 16 bits as well: a stretch moves as a whole or not at all. The third case has the
    // same body as the first and lacks only the entry point mark. In the last case the widening of
    // the comparison's result from b16 to b32 disappears, because the comparison of the widened
    // operands yields a b32 directly.
    check_cases({
        {"a rounded sample multiplied: the multiply is done at 32 bits and rounded once",
         PROMOTE_FN("entrypoint", "  ret %7\n"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %3\n"
         "  %5 = constant <1 x f16> 0x4000\n"
         "  %6 = fpext <1 x f32> %5\n"
         "  %7 = fmul <1 x f32> %4, %6\n"
         "  %8 = fptrunc _rte <1 x f16> %7\n"
         "  ret %8\n"},
        {"the rounded value also feeds a POWN: nothing changes",
         PROMOTE_FN("entrypoint", "  %8 = getparam <1 x i32> 1\n  %9 = pown <1 x f16> %5, %8\n"
                    "  %10 = fadd <1 x f16> %7, %9\n  ret %10\n"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %3\n"
         "  %5 = fptrunc _rte <1 x f16> %4\n"
         "  %6 = constant <1 x f16> 0x4000\n"
         "  %7 = fmul <1 x f16> %5, %6\n"
         "  %8 = getparam <1 x i32> 1\n"
         "  %9 = pown <1 x f16> %5, %8\n"
         "  %10 = fadd <1 x f16> %7, %9\n"
         "  ret %10\n"},
        {"a function that is no entry point is not touched", PROMOTE_FN("", "  ret %7\n"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = addr_of p32 addrspace(_sampler) @t\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = tex_tex {_float _2d } <4 x f32> %1, %1, %0, %2, %2\n"
         "  %4 = swizzle <1 x f32> 0s0 %3\n"
         "  %5 = fptrunc _rte <1 x f16> %4\n"
         "  %6 = constant <1 x f16> 0x4000\n"
         "  %7 = fmul <1 x f16> %5, %6\n"
         "  ret %7\n"},
        {"a widened comparison of two mediump values compares at 32 bits",
         "define <1 x b32> @main(<1 x f16>, <1 x f16>) entrypoint {\nbb0:\n  %0 = getparam <1 x f16> 0\n"
         "  %1 = getparam <1 x f16> 1\n  %2 = fcmp _olt <1 x b16> %0, %1\n  %3 = bext <1 x b32> %2\n"
         "  ret %3\n}\n", "bb0:\n"
         "  %0 = getparam <1 x f16> 0\n"
         "  %1 = getparam <1 x f16> 1\n"
         "  %2 = fpext <1 x f32> %1\n"
         "  %3 = fpext <1 x f32> %0\n"
         "  %4 = fcmp _olt <1 x b32> %3, %2\n"
         "  ret %4\n"},
    }, promote_precision, PASS_KIND_MODULE);
}

// A fragment shader writing `colour` (a value named %9) to render target 0.
std::string writeout_module(const std::string &colour, const std::string &extra_symbols = "")
{
    // `colour` has to define %9 and may use %6 to %8 for itself. It can read %0 (a vec4
    // parameter), %1 (a vec2 coordinate), %2 and %3 (sampler index and zero, as the samples below
    // take them) and %5, the uniform @u. The index 2 in %2 equals address(2) of @s, which is how a
    // sample can be traced back to that symbol.
    return "@s = addrspace(_sampler), size(1), align(1), address(2), qtk2_type(qtk2_tpsa(qtk2_kind = 1))\n"
           "@u = addrspace(_uniform), size(16), align(16), qtk2_type(qtk2_tpge(qtk2_scalar_type = qtk2_float, "
           "qtk2_vector_size = 4, qtk2_scalar_size = qtk2_32, qtk2_precision = qtk2_highp, qtk2_stride = 0, "
           "qtk2_aux_qualifier = 0x0))\n" + extra_symbols +
           "define void @main(<4 x f32>, <2 x f32>) entrypoint {\nbb0:\n  %0 = getparam <4 x f32> 0\n"
           "  %1 = getparam <2 x f32> 1\n  %2 = constant <1 x i16> 0x2\n  %3 = constant <1 x f32> 0x0\n"
           "  %4 = addr_of p32 addrspace(_uniform) @u\n  %5 = load align(16) <4 x f32> %4\n" + colour +
           "  %20 = constant <1 x b16> 0xffff\n  %21 = undef void\n  %22 = constant <1 x i16> 0x0\n"
           "  %23 = writeout void %20, %9, %21, %21, %22, %22\n    control_dep %23\n  ret\n}\n";
}

TEST(Workarounds, WriteoutAlphaSourcesAreRecordedPerRenderTarget)
{
    // `symbol` and `lane` count only for the kinds 2 and 4; in the other rows they are fillers and
    // are not compared. The expected kinds fit together as bits: the texture row has 2, the
    // uniform row 4, and the row that multiplies the two has 6. A constant alpha of 0.0 gives 1,
    // of 1.0 gives 8, and an alpha that cannot be traced gives 0.
    struct Row {
        const char *what;
        std::string colour;
        uint32_t kind;
        const char *symbol;
        uint8_t lane;
    } rows[] = {
        {"vec4(c.rgb, 1.0)", "  %8 = constant <4 x f32> (0x0, 0x0, 0x0, 0x3f800000)\n"
                             "  %9 = vector_combine <4 x f32> 0c0001 %0, %8\n", 8, nullptr, 0},
        {"vec4(c.rgb, 0.0)", "  %8 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
                             "  %9 = vector_combine <4 x f32> 0c0001 %0, %8\n", 1, nullptr, 0},
        {"texture(s, uv).a * 1.0",
         "  %6 = tex_tex {_float _2d } <4 x f32> %2, %2, %1, %3, %3\n"
         "  %7 = constant <4 x f32> (0x3f800000, 0x3f800000, 0x3f800000, 0x3f800000)\n"
         "  %8 = fmul <4 x f32> %6, %7\n  %9 = vector_combine <4 x f32> 0c0001 %0, %8\n", 2, "s", 3},
        {"a uniform's lane 1", "  %9 = swizzle <4 x f32> 0s0121 %5\n", 4, "u", 1},
        {"a texture times a uniform",
         "  %6 = tex_tex {_float _2d } <4 x f32> %2, %2, %1, %3, %3\n"
         "  %8 = fmul <4 x f32> %6, %5\n  %9 = vector_combine <4 x f32> 0c0001 %0, %8\n", 6, nullptr, 0},
        {"a computed alpha", "  %9 = fadd <4 x f32> %0, %0\n", 0, nullptr, 0},
    };
    // Alpha is lane 3 of the colour. In 0c0001 the last digit takes that lane from the second
    // operand, so the pass has to look through the combine to %8. In 0s0121 the last digit is 1,
    // hence lane 1 of the uniform. The multiply by 1.0 in the texture row must not hide the sample
    // behind it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(writeout_module(row.colour), "fragment_shader", "0x60100", false));
        ASSERT_EQ(m.run(optimize_writeout, PASS_KIND_FUNCTION), "");
        // The write-out in these modules goes to render target 0, so that is the record to look
        // at.
        const ir_module::render_target &rt = m.c->module->render_targets[0];
        EXPECT_EQ(rt.kind, row.kind);
        // The two sources use different fields. A texture alpha is found in `second` with its lane
        // in values[0], a uniform alpha in `first` with its lane in values[1]; this lets one
        // record hold both for a product.
        if (row.kind == 2) {
            ASSERT_NE(rt.second, nullptr);
            EXPECT_STREQ(rt.second->name, row.symbol);
            EXPECT_EQ(rt.values[0], row.lane);
        } else if (row.kind == 4) {
            ASSERT_NE(rt.first, nullptr);
            EXPECT_STREQ(rt.first->name, row.symbol);
            EXPECT_EQ(rt.values[1], row.lane);
        }
    }
}

// `first_block` has to finish bb0 and supply the whole of bb1, which must be able to branch to bb3
// because the PHI there expects a value from it. The PHI picks %0 when control comes from bb1 and
// %1 from bb2. `depth` becomes the third operand of the write-out: %21 is undefined, any other
// name has to be defined in `first_block`.
#define MERGED_WRITEOUT(first_block, depth) "define void @main(<4 x f32>, <4 x f32>, <1 x b32>) entrypoint {\n" \
    "bb0:\n  %0 = getparam <4 x f32> 0\n  %1 = getparam <4 x f32> 1\n  %2 = getparam <1 x b32> 2\n" \
    first_block \
    "bb2:\n  br label %bb3\n" \
    "bb3:\n  %5 = phi <4 x f32> [%0, %bb1], [%1, %bb2]\n" \
    "  %20 = constant <1 x b16> 0xffff\n  %21 = undef void\n  %22 = constant <1 x i16> 0x0\n" \
    "  %23 = writeout void %20, %5, " depth ", %21, %22, %22\n    control_dep %23\n  ret\n}\n"

// Moving the write-out up removes the PHI: on each path the colour is known, so the copy there
// names %0 or %1 directly. The constants and undefined operands are copied along with it, because
// those in the merge block do not dominate the new places.
TEST(Workarounds, MergedWriteoutsMoveIntoEachPath)
{
    // In the second case the original bb1 branches to the merge and also to bb2. A write-out put
    // into it would run on the way to bb2 too, and that path writes again, so the edge to the
    // merge gets a new block. In the expected text bb2 is the original bb1, bb3 the new block, bb1
    // the original bb2 and bb4 the merge. In the third case the depth operand is a computed FADD
    // instead of an undefined value, and then the PHI and the write-out stay in the merge block.
    check_cases({
        {"if/else: each branch writes its own colour",
         MERGED_WRITEOUT("  br %2, label %bb1, label %bb2\nbb1:\n  br label %bb3\n", "%21"), "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <1 x b32> 2\n"
         "  br %2, label %bb1, label %bb2\n"
         "\n"
         "bb1:\n"
         "  %3 = constant <1 x b16> true\n"
         "  %4 = undef void \n"
         "  %5 = undef void \n"
         "  %6 = constant <1 x i16> 0x0\n"
         "  %7 = constant <1 x i16> 0x0\n"
         "  %8 = writeout %3, %0, %4, %5, %6, %7\n"
         "    control_dep %8\n"
         "  br label %bb3\n"
         "\n"
         "bb2:\n"
         "  %9 = constant <1 x b16> true\n"
         "  %10 = undef void \n"
         "  %11 = undef void \n"
         "  %12 = constant <1 x i16> 0x0\n"
         "  %13 = constant <1 x i16> 0x0\n"
         "  %14 = writeout %9, %1, %10, %11, %12, %13\n"
         "    control_dep %14\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  ret\n"},
        {"a path from a block with two successors gets a block of its own",
         MERGED_WRITEOUT("  br %2, label %bb2, label %bb1\nbb1:\n  br %2, label %bb3, label %bb2\n", "%21"),
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <1 x b32> 2\n"
         "  br %2, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  br %2, label %bb3, label %bb1\n"
         "\n"
         "bb3:\n"
         "  %3 = constant <1 x b16> true\n"
         "  %4 = undef void \n"
         "  %5 = undef void \n"
         "  %6 = constant <1 x i16> 0x0\n"
         "  %7 = constant <1 x i16> 0x0\n"
         "  %8 = writeout %3, %0, %4, %5, %6, %7\n"
         "    control_dep %8\n"
         "  br label %bb4\n"
         "\n"
         "bb1:\n"
         "  %9 = constant <1 x b16> true\n"
         "  %10 = undef void \n"
         "  %11 = undef void \n"
         "  %12 = constant <1 x i16> 0x0\n"
         "  %13 = constant <1 x i16> 0x0\n"
         "  %14 = writeout %9, %1, %10, %11, %12, %13\n"
         "    control_dep %14\n"
         "  br label %bb4\n"
         "\n"
         "bb4:\n"
         "  ret\n"},
        {"a computed depth operand keeps the write-out where it is",
         MERGED_WRITEOUT("  %6 = fadd <4 x f32> %0, %1\n  br %2, label %bb1, label %bb2\nbb1:\n  br label %bb3\n",
                         "%6"),
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = getparam <1 x b32> 2\n"
         "  %3 = fadd <4 x f32> %0, %1\n"
         "  br %2, label %bb1, label %bb2\n"
         "\n"
         "bb1:\n"
         "  br label %bb3\n"
         "\n"
         "bb2:\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  %4 = phi <4 x f32> [%0, %bb1], [%1, %bb2]\n"
         "  %5 = constant <1 x b16> true\n"
         "  %6 = undef void \n"
         "  %7 = constant <1 x i16> 0x0\n"
         "  %8 = writeout %5, %4, %3, %6, %7, %7\n"
         "    control_dep %8\n"
         "  ret\n"},
    }, optimize_writeout, PASS_KIND_FUNCTION);
}

// x += sqrt(k[i]) for i from `start` below `limit` stepping by `step`, k a
// constant table of `limit` floats; `extra` is added to the root's argument.
std::string sqrt_loop(uint32_t start, uint32_t limit, uint32_t step = 1, const char *extra = nullptr)
{
    std::string table;
    // Entry i is 3i + 1, so the table begins 1, 4, 7, 10. No two entries are equal, and a table of
    // roots that is off by one index therefore changes the sum. A comma goes before each entry
    // except the first.
    for (uint32_t i = 0; i < limit; ++i) {
        char word[48];
        snprintf(word, sizeof(word), "%s<1 x f32> 0x%08x", i ? ", " : "", ir_double_to_float_bits(i * 3.0 + 1.0));
        table += word;
    }
    auto hex = [](uint32_t v) {
        char out[16];
        snprintf(out, sizeof(out), "0x%x", v);
        return std::string(out);
    };
    // Any non-null `extra` makes the root read %30, which is the loaded value plus the function's
    // parameter %0. The argument is then unknown at compile time.
    std::string argument = extra ? "%30" : "%15";
    // The loop tests its condition at the end, so the body runs at least once. With start 3 and
    // limit 8 it runs for i = 3 to 7, five rounds; with start 0 and step 2 it takes 0, 2, 4 and 6.
    // The index is multiplied by 4 for the byte offset into @k, and the table's size is 4 * limit
    // to match. %16 carries the running sum, starting from 0.
    return "@k = addrspace(_constant), size(" + std::to_string(4 * limit) + "), align(4) = { " + table + " }\n"
           "define <1 x f32> @main(<1 x f32>) entrypoint {\nbb0:\n  %0 = getparam <1 x f32> 0\n"
           "  %1 = constant <1 x i32> " + hex(start) + "\n  %2 = constant <1 x f32> 0x0\n"
           "  %3 = addr_of p64 addrspace(_constant) @k\n  %4 = constant <1 x i32> " + hex(step) + "\n"
           "  %5 = constant <1 x i32> " + hex(limit) + "\n  %6 = constant <1 x i64> 0x4\n  br label %bb1\n"
           "bb1:\n  %10 = phi <1 x i32> [%1, %bb0], [%20, %bb1]\n  %11 = phi <1 x f32> [%2, %bb0], [%16, %bb1]\n"
           "  %12 = sext <1 x i64> %10\n  %13 = mul <1 x i64> %12, %6\n"
           "  %14 = add p64 addrspace(_constant) %3, %13\n  %15 = load align(4) <1 x f32> %14\n" +
           (extra ? "  %30 = fadd <1 x f32> %15, %0\n" : "") +
           "  %17 = sqrt_fast <1 x f32> " + argument + "\n  %16 = fadd <1 x f32> %11, %17\n"
           "  %20 = add <1 x i32> %10, %4\n  %21 = icmp _slt <1 x b32> %20, %5\n"
           "  br %21, label %bb1, label %bb2\nbb2:\n  ret %16\n}\n";
}

ir_symbol *lookup_table(ir_context *c)
{
    // Returns the first constant symbol whose name begins with the seven characters "lookup_", or
    // null when there is none. The table @k of the module itself is in the same list and is passed
    // over.
    for (ir_symbol *s = c->module->symbols[IR_SPACE_CONSTANT]; s; s = s->next)
        if (!strncmp(s->name, "lookup_", 7))
            return s;
    return nullptr;
}

// The bytes of every initialised constant symbol, for the interpreter.
IrMemory constant_memory(ir_context *c)
{
    IrMemory m;
    for (ir_symbol *s = c->module->symbols[IR_SPACE_CONSTANT]; s; s = s->next) {
        // Creates an entry for each constant symbol, also for one without initialisers, which then
        // ends up as all zeros. The key is the symbol's address, so the result belongs to this one
        // module.
        std::vector<uint8_t> &bytes = m.objects[s];
        // The initialiser list ends with a null pointer and may itself be null.
        for (uint32_t i = 0; s->initialisers && s->initialisers[i]; ++i) {
            const ir_node *k = s->initialisers[i];
            uint32_t width = ir_size_class_bytes(ir_type_size_class(k->type));
            for (uint32_t lane = 0; lane < ir_type_lanes(k->type); ++lane) {
                // Lanes are written lowest byte first: the float 1.0, bits 0x3f800000, becomes the
                // bytes 00 00 80 3f.
                uint64_t v = ir_constant_element(k, lane);
                for (uint32_t b = 0; b < width; ++b)
                    bytes.push_back((uint8_t)(v >> (8 * b)));
            }
        }
        // Brings the object to its declared size; bytes that no initialiser covers are zero.
        bytes.resize(s->size);
    }
    return m;
}

// The pass is checked twice over: by the shape of the module, and by running the function before
// and after and comparing results. The second check catches a table with wrong contents, which the
// first would let through.
TEST(Workarounds, SquareRootsOfAShortCountedLoopComeFromATable)
{
    // The counts follow the loop's limit and not its number of rounds: from 3 to 8 there are five
    // rounds, yet the table has 8 entries. A limit of 64 is still accepted and 150 is not. The
    // last two rows keep the short limit of 8 and fail for another reason each, the step and the
    // argument.
    struct Row {
        const char *what;
        std::string module;
        uint32_t entries;  // 0: no table
    } rows[] = {
        {"eight steps", sqrt_loop(0, 8), 8},
        {"from 3 to 8", sqrt_loop(3, 8), 8},
        {"64 steps", sqrt_loop(0, 64), 64},
        {"150 steps", sqrt_loop(0, 150), 0},
        {"a step of 2", sqrt_loop(0, 8, 2), 0},
        {"an argument that also reads a parameter", sqrt_loop(0, 8, 1, "x"), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(row.module, "fragment_shader", "0x80200", true));
        ir_function *f = m.find("main");
        // The parameter is 0.5 in all rows but affects the result only in the last one, where it
        // is added to the root's argument.
        IrValue x = {IR_TYPE_FLOAT32, {ir_double_to_float_bits(0.5)}};
        IrMemory memory = constant_memory(m.c);
        // This run has to come before the pass, which changes the same function in place.
        IrRun before = ir_interpret(f, {x}, &memory);
        ASSERT_EQ(before.error, "");
        ASSERT_EQ(m.run(precompute_sqrt, PASS_KIND_FUNCTION), "");
        ir_symbol *table = lookup_table(m.c);
        ASSERT_EQ(table != nullptr, row.entries != 0);
        uint32_t sqrts = 0;
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next)
                sqrts += n->opcode == IR_OP_SQRT_FAST;
        // The loop body has one root. It must be gone where a table was made and still be there
        // where none was.
        EXPECT_EQ(sqrts, row.entries ? 0u : 1u);
        // Collected again because the pass may have added a constant symbol, and the rewritten
        // loop reads from it; the memory gathered earlier has no bytes for that symbol.
        memory = constant_memory(m.c);
        IrRun after = ir_interpret(f, {x}, &memory);
        ASSERT_EQ(after.error, "");
        // Compares the bits of the two floats, so the table has to give exactly the sum that the
        // roots gave, with no tolerance.
        EXPECT_EQ(after.results.at(0).lanes[0], before.results.at(0).lanes[0]);
        if (!table)
            continue;
        // The entries are counted up to the null that ends the list. The size below is checked
        // apart from that, at 4 bytes per 32-bit float.
        uint32_t n = 0;
        while (table->initialisers && table->initialisers[n])
            ++n;
        EXPECT_EQ(n, row.entries);
        EXPECT_EQ(table->size, 4u * row.entries);
    }
}

// Common module of the mirror cases: a 2D gather with texture index 1 in %1 and the texel offset
// (1, 0) in %3. The result is used twice in an FADD, so a rewrite has to replace both uses.
// `symbols` may be an empty literal, which leaves the two uniforms out.
#define MIRROR_FN(symbols, mode) symbols \
    "@t = addrspace(_sampler), size(8), align(8)\n" \
    "define <4 x f32> @main(<2 x f32>) entrypoint {\nbb0:\n  %0 = getparam <2 x f32> 0\n" \
    "  %1 = constant <1 x i16> 0x1\n  %2 = constant <1 x f32> 0x0\n  %3 = constant <2 x i32> (0x1, 0x0)\n" \
    "  %4 = tex_tex_grd {_barrier _float _2d " mode " } <4 x f32> %1, %1, %0, %2, %3\n" \
    "    control_dep %4\n  %5 = fadd <4 x f32> %4, %4\n  ret %5\n}\n"
// Both arrays are indexed with the texture index, with different strides: for index 1 the sizes
// are read at byte 16 and the mirror flags at byte 4.
#define MIRROR_UNIFORMS "@gl_vorn_TextureSizesFragment = addrspace(_uniform), size(256), align(16)\n" \
    "@gl_vorn_TextureGatherMirrorFragment = addrspace(_uniform), size(64), align(4)\n"

// Most of the work sits on a path of its own, bb1, taken only if one of the two mirror flags is
// nonzero. Otherwise the PHI in bb2 passes the gathered value through as it was.
TEST(Workarounds, MirroredGathersSwapTexelsOnAPathOfTheirOwn)
{
    // The stored size plus 1 is the real one, and its reciprocal is the step of one texel. With 63
    // stored, the offset (1, 0) moves x by 1/64. The moved coordinate is rounded down and ANDed
    // with the flags: x = 1.25 gives 1, so with flag 1 the coordinate lies in a mirrored repeat
    // and the lanes are exchanged by 0s1032. At x = 0.25 the result is 0 and nothing is exchanged.
    // The y axis does the same with 0s2301, on top of the result for x. The other cases show what
    // leaves the gather alone: missing uniforms, or the mode _gather4.
    check_cases({
        {"a 2D _gather4r_compare", MIRROR_FN(MIRROR_UNIFORMS, "_gather4r_compare"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = constant <1 x i16> 0x1\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = constant <2 x i32> (0x1, 0x0)\n"
         "  %4 = tex_tex_grd {_barrier _float _2d _gather4r_compare } <4 x f32> %1, %1, %0, %2, %3\n"
         "    control_dep %4\n"
         "  %5 = zext <1 x i32> %1\n"
         "  %6 = addr_of p32 addrspace(_uniform) @gl_vorn_TextureSizesFragment\n"
         "  %7 = constant <1 x i32> 0x10\n"
         "  %8 = mul <1 x i32> %5, %7\n"
         "  %9 = add p32 addrspace(_uniform) %6, %8\n"
         "  %10 = load align(1) <2 x i16> %9\n"
         "  %11 = constant <2 x i16> (0x1, 0x1)\n"
         "  %12 = add <2 x i16> %10, %11\n"
         "  %13 = uitofp _rte <2 x f32> %12\n"
         "  %14 = frcp <2 x f32> %13\n"
         "  %15 = addr_of p32 addrspace(_uniform) @gl_vorn_TextureGatherMirrorFragment\n"
         "  %16 = constant <1 x i32> 0x4\n"
         "  %17 = mul <1 x i32> %5, %16\n"
         "  %18 = add p32 addrspace(_uniform) %15, %17\n"
         "  %19 = load align(1) <2 x i16> %18\n"
         "  %20 = swizzle <4 x i16> 0s0101 %19\n"
         "  %21 = constant <4 x i16> (0x0, 0x0, 0x0, 0x0)\n"
         "  %22 = icmp_any _ne <4 x b16> %20, %21\n"
         "  %23 = swizzle <1 x b16> 0s0 %22\n"
         "  br %23, label %bb1, label %bb2\n"
         "\n"
         "bb1:\n"
         "  %24 = zext <2 x i32> %19\n"
         "  %25 = swizzle <2 x f32> 0s01 %0\n"
         "  %26 = swizzle <2 x i32> 0s01 %3\n"
         "  %27 = sitofp _rte <2 x f32> %26\n"
         "  %28 = fmul <2 x f32> %14, %27\n"
         "  %29 = fadd <2 x f32> %25, %28\n"
         "  %30 = fptosi _rtn <2 x i32> %29\n"
         "  %31 = and <2 x i32> %30, %24\n"
         "  %32 = constant <2 x i32> (0x1, 0x1)\n"
         "  %33 = icmp _eq <2 x b32> %31, %32\n"
         "  %34 = swizzle <4 x b32> 0s0000 %33\n"
         "  %35 = swizzle <4 x f32> 0s1032 %4\n"
         "  %36 = mux <4 x f32> %35, %4, %34\n"
         "  %37 = swizzle <4 x b32> 0s1111 %33\n"
         "  %38 = swizzle <4 x f32> 0s2301 %36\n"
         "  %39 = mux <4 x f32> %38, %36, %37\n"
         "  br label %bb2\n"
         "\n"
         "bb2:\n"
         "  %40 = phi <4 x f32> [%4, %bb0], [%39, %bb1]\n"
         "  %41 = fadd <4 x f32> %40, %40\n"
         "  ret %41\n"},
        {"no mirror uniform: nothing changes", MIRROR_FN("", "_gather4g"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = constant <1 x i16> 0x1\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = constant <2 x i32> (0x1, 0x0)\n"
         "  %4 = tex_tex_grd {_barrier _float _2d _gather4g } <4 x f32> %1, %1, %0, %2, %3\n"
         "    control_dep %4\n"
         "  %5 = fadd <4 x f32> %4, %4\n"
         "  ret %5\n"},
        {"a _gather4 stays", MIRROR_FN(MIRROR_UNIFORMS, "_gather4"), "bb0:\n"
         "  %0 = getparam <2 x f32> 0\n"
         "  %1 = constant <1 x i16> 0x1\n"
         "  %2 = constant <1 x f32> 0x0\n"
         "  %3 = constant <2 x i32> (0x1, 0x0)\n"
         "  %4 = tex_tex_grd {_barrier _float _2d _gather4 } <4 x f32> %1, %1, %0, %2, %3\n"
         "    control_dep %4\n"
         "  %5 = fadd <4 x f32> %4, %4\n"
         "  ret %5\n"},
    }, gles_tex_gather_mirror, PASS_KIND_FUNCTION, "fragment_shader", "0x70000");
}

// Names have to survive whole: the suffix is appended to all 300 characters, and a name that is
// already taken gets a further number instead of being reused.
TEST(Workarounds, VariantNamesAreWholeAndUnique)
{
    // Two long names that differ only near their ends, and a function that
    // already holds the name a variant would take.
    std::string a(300, 'a'), b(300, 'a');
    // The two names agree in their first 290 characters, so any cut at or below that length would
    // make the variants' names equal.
    b[290] = 'b';
    std::string body;
    for (const std::string &name : {a, b, std::string("main"), std::string("main_epta")})
        body += "define void @" + name + "() entrypoint {\nbb0:\n  ret\n}\n";
    // The module has to hold the function main_epta before the names are asked for, since the last
    // check depends on that name being in use.
    PassModule m;
    ASSERT_TRUE(m.read(body, "vertex_shader"));
    std::string va = pass_variant_name(m.c, a.c_str(), "_epta");
    std::string vb = pass_variant_name(m.c, b.c_str(), "_epta");
    EXPECT_EQ(va, a + "_epta");
    EXPECT_EQ(vb, b + "_epta");
    EXPECT_NE(va, vb);
    std::string taken = pass_variant_name(m.c, "main", "_epta");
    // main_epta belongs to a function already, so the first free choice is main_epta_1.
    EXPECT_EQ(taken, "main_epta_1");
}

// A geometry shader's count pass: two updates of one counter by 1, the
// vertex-slot store of 3 and the primitives-generated add of 2. `layer`
// indexes a second counter by a clamped layer constant; `branch` puts the
// second update on a branch that does not dominate the exit.
std::string geometry_module(const char *layer = nullptr, bool branch = false)
{
    // The address that the second update goes to. Unless `layer` changes it, this is %10, the same
    // counter as the first update, and the two add up to 2.
    std::string counter2 = "%10";
    // Three separate writes follow. %10 is the counter's address, the buffer pointer plus 4 times
    // an index read from a uniform; %24 is the slot for this invocation, the same pointer plus 4
    // times the global id, and gets the 3; the atomic add of 2 goes through the pointer held in
    // the third symbol. The control_dep entries chain them in that order.
    std::string s = "@gl_vorn_UBO = addrspace(_uniform), size(256), align(16)\n"
                    "@gl_vorn_PrimitivesGenerated = addrspace(_uniform), size(8), align(8)\n"
                    "@gl_vorn_LayerMax = addrspace(_uniform), size(4), align(4)\n"
                    "define void @main(<1 x b32>) entrypoint attribs = {@gles.geometry_count=true} {\nbb0:\n"
                    "  %0 = getparam <1 x b32> 0\n"
                    "  %1 = buffer_of p32 addrspace(_uniform) @gl_vorn_UBO\n  %2 = constant <1 x i32> 0x8\n"
                    "  %3 = ld_uniform p64 addrspace(_global) %1, %2\n  %4 = constant <1 x i32> 0x10\n"
                    "  %5 = ld_uniform <1 x i32> %1, %4\n  %6 = constant <1 x i32> 0x0\n"
                    "  %7 = add <1 x i32> %5, %6\n  %8 = zext <1 x i64> %7\n  %9 = constant <1 x i64> 0x4\n"
                    "  %90 = mul <1 x i64> %8, %9\n  %10 = add p64 addrspace(_global) %3, %90\n"
                    "  %12 = constant <1 x i32> 0x1\n"
                    "  %11 = load <1 x i32> %10\n  %13 = add <1 x i32> %11, %12\n  %14 = store void %10, %13\n"
                    "    control_dep %14\n"
                    "  %20 = ostrafen_get_global_id <3 x i32>\n  %21 = swizzle <1 x i32> 0s0 %20\n"
                    "  %22 = zext <1 x i64> %21\n  %23 = mul <1 x i64> %22, %9\n"
                    "  %24 = add p64 addrspace(_global) %3, %23\n  %25 = constant <1 x i32> 0x3\n"
                    "  %26 = store void %24, %25\n    control_dep %26: %14\n"
                    "  %27 = addr_of p32 addrspace(_uniform) @gl_vorn_PrimitivesGenerated\n"
                    "  %28 = load p64 addrspace(_global) %27\n  %29 = constant <1 x i32> 0x2\n"
                    "  %30 = atomic_add <1 x i32> %28, %29\n    control_dep %30: %26\n";
    // Computes the counter index as (min(LayerMax, layer) + 1) * stride * 3 + id, with the stride
    // read from the uniform buffer at 0x40. LayerMax is a run-time value, so only the constant
    // bound `layer` is known to the compiler.
    if (layer) {
        s += std::string("  %40 = addr_of p32 addrspace(_uniform) @gl_vorn_LayerMax\n  %41 = load <1 x i32> %40\n"
                         "  %42 = constant <1 x i32> ") + layer + "\n  %43 = umin <1 x i32> %41, %42\n"
             "  %44 = add <1 x i32> %43, %12\n  %45 = constant <1 x i32> 0x40\n"
             "  %46 = ld_uniform <1 x i32> %1, %45\n  %47 = mul <1 x i32> %46, %44\n"
             "  %48 = mul <1 x i32> %47, %25\n  %49 = add <1 x i32> %21, %48\n  %50 = zext <1 x i64> %49\n"
             "  %51 = mul <1 x i64> %50, %9\n  %52 = add p64 addrspace(_global) %3, %51\n";
        // From here on the second update goes to the layer's counter, and the two updates no
        // longer share an address.
        counter2 = "%52";
    }
    std::string update = "  %61 = load <1 x i32> " + counter2 + "\n  %62 = add <1 x i32> %61, %12\n"
                         "  %63 = store void " + counter2 + ", %62\n    control_dep %63\n";
    // bb1 is entered only when the parameter is true, while the return is in bb2, which bb0 also
    // reaches directly. The second update is then not certain to happen, and the count depends on
    // a run-time value.
    if (branch)
        s += "  br %0, label %bb1, label %bb2\nbb1:\n" + update + "  br label %bb2\nbb2:\n  ret\n}\n";
    else
        s += update + "  ret\n}\n";
    return s;
}

// The expected counts follow from where the second update lands. On the same counter the sum is 2.
// With the bound 0x12c, which is 300, the index is limited to 255, so counters 0 and 255 get 1
// each and the record has 256 entries. The bound 0x80000000 has its sign bit set and comes out as
// index 0, so both updates meet on counter 0 again.
TEST(Workarounds, GeometryCountsAreRecordedWhenEveryUpdateIsStatic)
{
    struct Row {
        const char *what;
        std::string module;
        std::vector<int32_t> counts;  // empty: no record
    } rows[] = {
        {"two updates of counter 0", geometry_module(), {2}},
        {"a layer index of 300 counts as 255", geometry_module("0x12c"), {1}},
        {"a layer index of 0x80000000 counts as 0", geometry_module("0x80000000"), {2}},
        {"an update on a branch", geometry_module(nullptr, true), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(row.module, "geometry_shader", "0x80200", false));
        ASSERT_EQ(m.run(geometry_static_vertex_count, PASS_KIND_MODULE), "");
        const geometry_vertex_count_record *r = (const geometry_vertex_count_record *)m.c->module->geometry_stream;
        // An empty `counts` means that no record may exist at all; a partial record for the branch
        // row would fail here.
        ASSERT_EQ(r != nullptr, !row.counts.empty());
        if (!r)
            continue;
        // These are the 3 stored to the vertex slot and the 2 added to the generated primitives;
        // they are the same in all rows that have a record.
        EXPECT_EQ(r->vertex_value, 3);
        EXPECT_EQ(r->primitives_value, 2);
        // Selected by the text "255" in the row's label, so rewording that label changes which
        // checks run. For this row `counts` only says that a record is expected; its 256 entries
        // are not spelled out, and the first and the last are checked by hand.
        if (row.counts.size() == 1 && std::string(row.what).find("255") != std::string::npos) {
            ASSERT_EQ(r->index_count, 256u);
            EXPECT_EQ(r->counts[0], 1);
            EXPECT_EQ(r->counts[255], 1);
            continue;
        }
        ASSERT_EQ(r->index_count, row.counts.size());
        for (size_t i = 0; i < row.counts.size(); ++i)
            EXPECT_EQ(r->counts[i], row.counts[i]) << i;
    }
}

// The smallest read: address 1 of the special space, in the only block of the function.
#define FB_READ_IN_ENTRY "define <4 x f32> @main() entrypoint {\nbb0:\n" \
    "  %1 = constant p32 addrspace(_special) 0x1\n  %2 = fload <4 x f32> %1\n  ret %2\n}\n"
// The same read in a block that loops to itself. The PHI names %5 before it is defined, so in the
// expected text the FADD is %5 and the load above it is %6.
#define FB_READ_IN_LOOP "define <4 x f32> @main(<1 x b32>) entrypoint {\nbb0:\n  %0 = getparam <1 x b32> 0\n" \
    "  %1 = constant p32 addrspace(_special) 0x1\n  %3 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n" \
    "  br label %bb1\nbb1:\n  %4 = phi <4 x f32> [%3, %bb0], [%5, %bb1]\n  %2 = fload <4 x f32> %1\n" \
    "  %5 = fadd <4 x f32> %4, %2\n  br %0, label %bb1, label %bb2\nbb2:\n  ret %5\n}\n"

// The wait is a block that branches back to itself on a BRND, and the read must come after it. For
// a read in the entry block the function gets a new entry that only branches on, because the
// waiting block has itself as a predecessor and cannot be the entry. In the loop case the wait
// stands ahead of the loop, so it is passed once and not on each round. Where PHIs move into the
// waiting block they gain an entry for its own back edge that names the PHI itself, which keeps
// the value while it waits. Special address 0x60 brings no wait.
TEST(Workarounds, FramebufferReadsWaitForTheirPixel)
{
    check_cases({
        {"a read in the entry block", FB_READ_IN_ENTRY, "bb0:\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %0 = constant <1 x b32> true\n"
         " brnd %0, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %1 = constant p32 addrspace(_special) 0x1\n"
         "  %2 = fload <4 x f32> %1\n"
         "  ret %2\n"},
        {"a read inside a loop: the wait goes before the loop", FB_READ_IN_LOOP, "bb0:\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %0 = constant <1 x b32> true\n"
         " brnd %0, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %1 = getparam <1 x b32> 0\n"
         "  %2 = constant p32 addrspace(_special) 0x1\n"
         "  %3 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  %4 = phi <4 x f32> [%3, %bb2], [%5, %bb3]\n"
         "  %6 = fload <4 x f32> %2\n"
         "  %5 = fadd <4 x f32> %4, %6\n"
         "  br %1, label %bb3, label %bb4\n"
         "\n"
         "bb4:\n"
         "  ret %5\n"},
        {"the PHIs of the read's block move to the waiting block",
         "define <4 x f32> @main(<1 x b32>, <4 x f32>) entrypoint {\nbb0:\n  %0 = getparam <1 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n  %2 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  br %0, label %bb1, label %bb2\nbb1:\n  br label %bb3\nbb2:\n  br label %bb3\n"
         "bb3:\n  %4 = phi <4 x f32> [%1, %bb1], [%2, %bb2]\n  %5 = constant p32 addrspace(_special) 0x1\n"
         "  %6 = fload <4 x f32> %5\n  %7 = fadd <4 x f32> %4, %6\n  ret %7\n}\n", "bb0:\n"
         "  %0 = getparam <1 x b32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  br %0, label %bb1, label %bb2\n"
         "\n"
         "bb1:\n"
         "  br label %bb3\n"
         "\n"
         "bb2:\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  %3 = phi <4 x f32> [%2, %bb2], [%1, %bb1], [%3, %bb3]\n"
         "  %4 = constant <1 x b32> true\n"
         " brnd %4, label %bb3, label %bb4\n"
         "\n"
         "bb4:\n"
         "  %5 = constant p32 addrspace(_special) 0x1\n"
         "  %6 = fload <4 x f32> %5\n"
         "  %7 = fadd <4 x f32> %3, %6\n"
         "  ret %7\n"},
        {"a read of special address 96 is no framebuffer read",
         "define <1 x i32> @main() entrypoint {\nbb0:\n  %1 = constant p32 addrspace(_special) 0x60\n"
         "  %2 = uload <1 x i32> %1\n  ret %2\n}\n", "bb0:\n"
         "  %0 = constant p32 addrspace(_special) 0x60\n"
         "  %1 = uload <1 x i32> %0\n"
         "  ret %1\n"},
    }, fb_reads_pixel_check, PASS_KIND_MODULE, "fragment_shader", "0x60100");
    // On this revision the single wait becomes a chain: seven blocks, bb1 and bb3 to bb8, each
    // test with a BRD and can leave for bb2, where the read is. The eighth test, in bb9, is a BRND
    // that goes back to bb1 and so starts the chain again, or leaves for bb2 like the others.
    check_cases({
        {"the chain of seven waits where the core needs it", FB_READ_IN_ENTRY, "bb0:\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %0 = constant <1 x b32> true\n"
         " brd %0, label %bb2, label %bb3\n"
         "\n"
         "bb3:\n"
         "  %1 = constant <1 x b32> true\n"
         " brd %1, label %bb2, label %bb4\n"
         "\n"
         "bb4:\n"
         "  %2 = constant <1 x b32> true\n"
         " brd %2, label %bb2, label %bb5\n"
         "\n"
         "bb5:\n"
         "  %3 = constant <1 x b32> true\n"
         " brd %3, label %bb2, label %bb6\n"
         "\n"
         "bb6:\n"
         "  %4 = constant <1 x b32> true\n"
         " brd %4, label %bb2, label %bb7\n"
         "\n"
         "bb7:\n"
         "  %5 = constant <1 x b32> true\n"
         " brd %5, label %bb2, label %bb8\n"
         "\n"
         "bb8:\n"
         "  %6 = constant <1 x b32> true\n"
         " brd %6, label %bb2, label %bb9\n"
         "\n"
         "bb9:\n"
         "  %7 = constant <1 x b32> true\n"
         " brnd %7, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %8 = constant p32 addrspace(_special) 0x1\n"
         "  %9 = fload <4 x f32> %8\n"
         "  ret %9\n"},
    }, fb_reads_pixel_check, PASS_KIND_MODULE, "fragment_shader", "0x2ffff");
}

// The same module goes through the same pass as in the test above; here the revision decides
// whether a second entry point appears. Both a four-lane and a two-lane read have to lead to one,
// so the variant does not depend on the width of the colour.
TEST(Workarounds, RawSampleCoresGetAnAveragingVariant)
{
    struct Row {
        const char *what;
        const char *hw;
        const char *lanes;
        std::vector<std::string> names;
    } rows[] = {
        {"a colour read on a core that reads raw samples", "0x20000", "4", {"main", "main_decode_average"}},
        {"a two-lane colour read", "0x20000", "2", {"main", "main_decode_average"}},
        {"a core that decodes samples itself", "0x60100", "4", {"main"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string lanes = row.lanes;
        PassModule m;
        // The lane count is pasted into each vector type, so the load, the addition and the
        // function's result stay in agreement.
        ASSERT_TRUE(m.read("@gl_vorn_SampleNumMask = addrspace(_uniform), size(2), align(2)\n"
                           "define <" + lanes + " x f32> @main() entrypoint {\nbb0:\n"
                           "  %1 = constant p32 addrspace(_special) 0x1\n  %2 = fload <" + lanes + " x f32> %1\n"
                           "    control_dep %2\n  %3 = fadd <" + lanes + " x f32> %2, %2\n  ret %3\n}\n",
                           "fragment_shader", row.hw, true));
        ASSERT_EQ(m.run(fb_reads_pixel_check, PASS_KIND_MODULE), "");
        EXPECT_EQ(m.names(), row.names);
        ir_function *whole = m.find("main"), *variant = m.find("main_decode_average");
        ASSERT_NE(whole, nullptr);
        // Holds on all rows: the original entry point must not be marked as raw even where a
        // variant was made from it.
        EXPECT_EQ(ir_meta_get_bool(whole->meta, "gles.raw_format"), 0u);
        if (!variant)
            continue;
        EXPECT_EQ(ir_meta_get_bool(variant->meta, "gles.raw_format"), 1u);
        // The colour read is gone from the variant; the samples are read
        // at special addresses 16 and 17 instead, and the unchanged entry
        // point still reads address 1.
        auto special_reads = [](ir_function *f) {
            // Collects the constant addresses in the special space that the function's FLOAD and
            // ULOAD nodes read. Repeated reads are kept, so the comparisons below check how often
            // an address is read as well as which ones are.
            std::vector<uint64_t> out;
            for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
                for (ir_node *n = b->first; n; n = n->next)
                    if ((n->opcode == IR_OP_FLOAD || n->opcode == IR_OP_ULOAD) &&
                        ir_node_operand(n, 0)->opcode == IR_OP_CONSTANT &&
                        ir_type_address_space(ir_node_operand(n, 0)->type) == IR_SPACE_SPECIAL)
                        out.push_back(ir_constant_element(ir_node_operand(n, 0), 0));
            // Sorted so that the comparison does not depend on the order in which the pass places
            // its reads.
            std::sort(out.begin(), out.end());
            return out;
        };
        EXPECT_EQ(special_reads(whole), std::vector<uint64_t>({1}));
        // Besides the two sample addresses the variant reads special address 96 once, and address
        // 1 is not in the list any more.
        EXPECT_EQ(special_reads(variant), std::vector<uint64_t>({16, 17, 96}));
    }
}

// Two inputs and three outputs for the copy cases. @a_id and @xfb carry semantics, which sets them
// apart from the plain @a_uv, @v_uv and @v_id: a store of the vertex id is not a copy, and @xfb is
// the position.
#define VERTEX_SYMBOLS "@a_uv = addrspace(_attribute_primary), size(16), align(16)\n" \
    "@a_id = addrspace(_attribute_primary), size(4), align(4), semantics(_vertex_id)\n" \
    "@v_uv = addrspace(_attribute_secondary), size(32), align(16)\n" \
    "@v_id = addrspace(_attribute_secondary), size(4), align(4)\n" \
    "@xfb = addrspace(_attribute_secondary), size(16), align(16), semantics(_xfb_position)\n"

// A row with a copy checks three things together: the names, the text of both functions, and the
// list entry that takes the place of the dropped store. The last row has none of these and shows
// that a plain output fed from @a_id does not count.
TEST(Workarounds, PassThroughVariantDropsCopiedOutputs)
{
    // In the first row "main" changes too: the copy is stored as the loaded <2 x f32>, without the
    // rounding to 16 bits, and comes ahead of the position store. Its variant ends up with a bare
    // return, so the @xfb store is gone there along with the copy. In the second row "main" keeps
    // its code, and only two lanes of the four-lane load are copied.
    struct Row {
        const char *what;
        const char *body;
        std::vector<std::string> names;
        const char *whole;  // main after the pass
        const char *variant;  // main_epta after the pass
    } rows[] = {
        {"a mediump copy at an offset, stored through conversions",
         "  %1 = addr_of p32 addrspace(_attribute_primary) @a_uv\n  %2 = constant <1 x i32> 0x8\n"
         "  %3 = add p32 addrspace(_attribute_primary) %1, %2\n  %4 = fload <2 x f32> %3\n"
         "  %5 = fptrunc _rte <2 x f16> %4\n  %6 = addr_of p32 addrspace(_attribute_secondary) @v_uv\n"
         "  %7 = constant <1 x i32> 0x10\n  %8 = add p32 addrspace(_attribute_secondary) %6, %7\n"
         "  %9 = fstore void %8, %5\n    control_dep %9\n"
         "  %10 = addr_of p32 addrspace(_attribute_secondary) @xfb\n  %11 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %12 = fstore void %10, %11\n    control_dep %12: %9\n",
         {"main", "main_epta"}, "bb0:\n"
         "  %0 = addr_of p32 addrspace(_attribute_primary) @a_uv\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = add p32 addrspace(_attribute_primary) %0, %1\n"
         "  %3 = fload <2 x f32> %2\n"
         "  %4 = fptrunc _rte <2 x f16> %3\n"
         "  %5 = addr_of p32 addrspace(_attribute_secondary) @v_uv\n"
         "  %6 = constant <1 x i32> 0x10\n"
         "  %7 = add p32 addrspace(_attribute_secondary) %5, %6\n"
         "  %8 = addr_of p32 addrspace(_attribute_secondary) @xfb\n"
         "  %9 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %10 = undef void \n"
         "  %11 = fload <2 x f32> %2\n"
         "  %12 = fstore <2 x f32> %7, %11\n"
         "    control_dep %12\n"
         "  %13 = fstore void %8, %9\n"
         "    control_dep %13: %12\n"
         "  ret\n", "bb0:\n"
         "  ret\n"},
        {"two lanes of a four-lane attribute load: the map covers two lanes",
         "  %1 = addr_of p32 addrspace(_attribute_primary) @a_uv\n  %2 = constant <1 x i32> 0x8\n"
         "  %3 = add p32 addrspace(_attribute_primary) %1, %2\n  %4 = fload <4 x f32> %3\n"
         "  %5 = swizzle <2 x f32> 0s01 %4\n  %6 = addr_of p32 addrspace(_attribute_secondary) @v_uv\n"
         "  %7 = constant <1 x i32> 0x10\n  %8 = add p32 addrspace(_attribute_secondary) %6, %7\n"
         "  %9 = fstore void %8, %5\n    control_dep %9\n",
         {"main", "main_epta"}, "bb0:\n"
         "  %0 = addr_of p32 addrspace(_attribute_primary) @a_uv\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = add p32 addrspace(_attribute_primary) %0, %1\n"
         "  %3 = fload <4 x f32> %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  %5 = addr_of p32 addrspace(_attribute_secondary) @v_uv\n"
         "  %6 = constant <1 x i32> 0x10\n"
         "  %7 = add p32 addrspace(_attribute_secondary) %5, %6\n"
         "  %8 = fstore void %7, %4\n"
         "    control_dep %8\n"
         "  ret\n", "bb0:\n"
         "  ret\n"},
        {"a stored vertex id is no copy; the position store stays",
         "  %1 = addr_of p32 addrspace(_attribute_primary) @a_id\n  %4 = sload <1 x i32> %1\n"
         "  %6 = addr_of p32 addrspace(_attribute_secondary) @v_id\n"
         "  %9 = sstore void %6, %4\n    control_dep %9\n"
         "  %10 = addr_of p32 addrspace(_attribute_secondary) @xfb\n  %11 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %12 = fstore void %10, %11\n    control_dep %12: %9\n",
         {"main"}, "bb0:\n"
         "  %0 = addr_of p32 addrspace(_attribute_primary) @a_id\n"
         "  %1 = sload <1 x i32> %0\n"
         "  %2 = addr_of p32 addrspace(_attribute_secondary) @v_id\n"
         "  %3 = addr_of p32 addrspace(_attribute_secondary) @xfb\n"
         "  %4 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %5 = sstore void %2, %1\n"
         "    control_dep %5\n"
         "  %6 = fstore void %3, %4\n"
         "    control_dep %6: %5\n"
         "  ret\n", "(no function main_epta)"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(std::string(VERTEX_SYMBOLS) + "define void @main() entrypoint {\nbb0:\n" + row.body +
                               "  ret\n}\n",
                           "vertex_shader", "0x60100", false));
        ASSERT_EQ(m.run(vertex_elim_pass_through, PASS_KIND_FUNCTION), "");
        EXPECT_EQ(m.names(), row.names);
        EXPECT_EQ(m.body("main"), row.whole);
        // For the row without a variant the expected string is the text that body gives for a
        // function it cannot find.
        EXPECT_EQ(m.body("main_epta"), row.variant);
        ir_function *variant = m.find("main_epta");
        if (!variant)
            continue;
        const pass_through_entry *e = (const pass_through_entry *)variant->pass_through;
        ASSERT_NE(e, nullptr);
        EXPECT_STREQ(e->output->name, "v_uv");
        // The output offset 0x10 and the attribute offset 0x8 come from the two additions in the
        // row's body. They differ, so an entry that mixes the two up fails.
        EXPECT_EQ(e->offset, 16);
        EXPECT_STREQ(e->attribute.symbol->name, "a_uv");
        EXPECT_EQ(e->attribute.offset, 8u);
        // Lane 1 of the output comes from lane 1 of the attribute, and lane 2 holds 255, the mark
        // for a lane that is not copied. This has to hold for the four-lane load as well, where
        // lane 2 was loaded but not stored.
        EXPECT_EQ(e->attribute.lanes[1], 1u);
        EXPECT_EQ(e->attribute.lanes[2], 255u);
    }
}

std::string variant_module(const char *language, const char *second_attribs)
{
    // Two functions with the same body, one of which can be given attributes. @main stays without
    // any, so it serves as the comparison: a row that expects a variant of @main alone shows that
    // the attributes on @other made the difference, and not the module. `language` is put behind
    // the @ of the module's gles.lang_desc key.
    return std::string("attribs = {@gles.lang_desc=@") + language + "}\n"
           "@s = addrspace(_sampler), size(1), align(1), qtk2_type(qtk2_tpsa(qtk2_kind = 9))\n"
           "@gl_vorn_ColorSpaceCoeffFragment = addrspace(_uniform), size(384), align(8)\n"
           "define <1 x i32> @main() entrypoint {\nbb0:\n  %1 = addr_of p32 addrspace(_sampler) @s\n"
           "  %2 = bitcast <1 x i32> %1\n  ret %2\n}\n"
           "define <1 x i32> @other() entrypoint " + second_attribs + " {\nbb0:\n"
           "  %1 = addr_of p32 addrspace(_sampler) @s\n  %2 = bitcast <1 x i32> %1\n  ret %2\n}\n";
}

// New functions are expected behind both originals and in the same order as those, so the names
// check the position of the copies too. The pilot mark stops both passes. The value 3 under mrtt
// is tried with the sampler transform pass only, and the language matters for the module as a
// whole: under VERSION_300_ES neither function gets that variant.
TEST(Workarounds, VariantsSkipPilotsAndOtherRenderTargetPasses)
{
    struct Row {
        const char *what;
        // The pass is part of the row because two different passes share this table and its
        // checks.
        pass_fn pass;
        std::string module;
        std::vector<std::string> names;
    } rows[] = {
        {"no-blend copies of both functions, after both", no_blend_shader_variant, variant_module("VERSION_100", ""),
         {"main", "other", "main_NOBLENDSHADER", "other_NOBLENDSHADER"}},
        {"no copy of a pilot", no_blend_shader_variant,
         variant_module("VERSION_100", "attribs = {@gles.is_pilot=true}"), {"main", "other", "main_NOBLENDSHADER"}},
        {"sampler transform variants of both", rewrite_sampler_transform_variant, variant_module("VERSION_100", ""),
         {"main", "other", "main_NO_SAMPLER_TRANSFORM", "other_NO_SAMPLER_TRANSFORM"}},
        {"none for a pilot", rewrite_sampler_transform_variant,
         variant_module("VERSION_100", "attribs = {@gles.is_pilot=true}"),
         {"main", "other", "main_NO_SAMPLER_TRANSFORM"}},
        {"none for render-target pass 3", rewrite_sampler_transform_variant,
         variant_module("VERSION_100", "attribs = {@mrtt=0x3}"), {"main", "other", "main_NO_SAMPLER_TRANSFORM"}},
        {"none for ESSL 3.00", rewrite_sampler_transform_variant, variant_module("VERSION_300_ES", ""),
         {"main", "other"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        PassModule m;
        ASSERT_TRUE(m.read(row.module, "fragment_shader", "0x60100", false));
        ASSERT_EQ(m.run(row.pass, PASS_KIND_MODULE), "");
        EXPECT_EQ(m.names(), row.names);
    }
}

// Calls the averaging helper directly on a parameter, with no gather around it, so that lanes near
// the limits of their type can be fed in. The generated code is then run by the interpreter.
TEST(Workarounds, IntegerGatherAverageDoesNotWrap)
{
    // The lane with 0 stands for the missing texel, which has to be zeroed before the helper is
    // called, as the sum takes in all four lanes. The first row adds up to 0x2fffffffa, which
    // needs 34 bits; a third of it is 0xfffffffe, while a sum cut to 32 bits would give
    // 0x55555553. The third row is the negative end: three values near -2^31 whose average is
    // -2^31 + 1, or 0x80000001. The 16-bit row does the same for narrower lanes.
    struct Row {
        ir_type type;
        int32_t is_signed;
        std::vector<uint64_t> lanes;
        uint64_t average;
    } rows[] = {
        {IR_TYPE_INT32X4, 0, {0xffffffffu, 0xfffffffeu, 0xfffffffdu, 0}, 0xfffffffeu},
        {IR_TYPE_INT32X4, 1, {0x7fffffffu, 0x7fffffffu, 0x7ffffffcu, 0}, 0x7ffffffeu},
        {IR_TYPE_INT32X4, 1, {0x80000000u, 0x80000000u, 0x80000003u, 0}, 0x80000001u},
        {ir_type_make(IR_KIND_INT, IR_SIZE_16, 4), 0, {0xffff, 0xffff, 0xfffc, 0}, 0xfffe},
        {IR_TYPE_INT32X4, 0, {3, 4, 5, 0}, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.lanes[0]);
        // The test heap is reset ahead of each row's context, since the context made next belongs
        // to this row alone and is destroyed at its end.
        TestHeap::reset();
        ir_context *c = make_ir_context();
        ASSERT_NE(c, nullptr);
        ir_type t = row.type;
        // The function takes one value of the row's type and returns one of the same type, so the
        // averaged vector can be returned as it is.
        ir_function *f = ir_build_function(c, 1, &t, "f", 1, 1, &t);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, t, 0);
        // is_signed comes from the row because the type does not tell: the 32-bit rows use the
        // same IR_TYPE_INT32X4 for both, and 0x80000000 is a large number or a negative one
        // depending on this flag.
        ir_node *avg = gather_average_of_three(c, x, row.is_signed);
        ASSERT_NE(avg, nullptr);
        ASSERT_TRUE(ir_build_return(c, b, 1, &avg));
        IrValue in = {t, {}};
        for (size_t i = 0; i < 4; ++i)
            in.lanes[i] = row.lanes[i];
        IrRun r = ir_interpret(f, {in});
        ASSERT_EQ(r.error, "");
        // The average is expected in all four lanes, also in those that had a texel. Choosing
        // between it and the gathered value is left to the caller, as the MUX after the swizzle
        // 0s0000 shows in the cube gather texts.
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(r.results.at(0).lanes[i], row.average) << "lane " << i;
        ir_context_destroy(c);
    }
}

} // namespace
