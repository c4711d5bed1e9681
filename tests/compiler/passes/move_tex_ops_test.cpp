// Texture operation motion: a sample sinks past a loop of texture work to
// the block of its use when that block runs exactly as often; samples in
// loops, with ordering edges, used on one side of a branch, or with other
// texture work outside loops in the way stay.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

struct MoveTex : TextPassFixture {
    ir_block *block_of_first_sample()
    {
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next)
                if (n->opcode == IR_OP_TEX_TEX && n->type == IR_TYPE_FLOAT32X4 && ir_node_operand(n, 0) &&
                    ir_node_operand(n, 0)->opcode == IR_OP_GETPARAM)
                    return b;
        return nullptr;
    }
};

// bb0 samples with the parameter (%2, `extra` after it), a loop bb1 samples
// four times, bb2 adds the first sample; `between` goes into bb0 after it.
std::string sample_then_loop(const char *sample_deps, const char *between, const char *use_block_extra = "")
{
    return std::string("define <4 x f32> @main(<4 x f32>) entrypoint {\nbb0:\n"
                       "  %0 = getparam <4 x f32> 0\n  %1 = constant <1 x i32> 0x0\n  %9 = constant <1 x i32> 0x1\n"
                       "  %10 = constant <1 x i32> 0x4\n"
                       "  %2 = tex_tex {_float _2d } <4 x f32> %0, %0, %0, %0, %0\n") +
           sample_deps + between +
           "  br label %bb1\n"
           "bb1:\n  %3 = phi <1 x i32> [%1, %bb0], [%6, %bb1]\n  %4 = phi <4 x f32> [%0, %bb0], [%7, %bb1]\n"
           "  %5 = tex_tex {_float _2d } <4 x f32> %4, %4, %4, %4, %4\n  %7 = fadd <4 x f32> %4, %5\n"
           "  %6 = add <1 x i32> %3, %9\n  %8 = icmp _slt <1 x b32> %6, %10\n  br %8, label %bb1, label %bb2\n"
           "bb2:\n" + use_block_extra + "  %11 = fadd <4 x f32> %7, %2\n  ret %11\n}\n";
}

TEST_F(MoveTex, ASampleSinksPastALoopOfTextureWork)
{
    ASSERT_TRUE(read(sample_then_loop("", "")));
    ASSERT_EQ(run(move_tex_ops), 1);
    EXPECT_EQ(ir_verify_function(f), "");
    EXPECT_EQ(block_of_first_sample(), f->cfg->exit) << text();
}

TEST_F(MoveTex, SamplesStayWhereMovingGainsNothingOrIsUnsafe)
{
    struct Row {
        const char *what;
        std::string text;
    } rows[] = {
        {"ordering edges", sample_then_loop("    control_dep %2\n", "  %12 = tex_tex {_float _2d } <4 x f32> %0, %0, %0, %0, %0\n"
                                                                   "    control_dep %12: %2\n  %13 = fadd <4 x f32> %12, %0\n")},
        {"another sample outside loops on the way",
         sample_then_loop("", "  %12 = tex_tex {_float _2d } <4 x f32> %2, %2, %2, %2, %2\n  %13 = fadd <4 x f32> %12, %0\n")},
        {"a sample after the target", sample_then_loop("", "", "  %14 = tex_tex {_float _2d } <4 x f32> %7, %7, %7, %7, %7\n")},
        {"the use on one side of a branch",
         "define <4 x f32> @main(<4 x f32>, <1 x i32>) entrypoint {\nbb0:\n"
         "  %0 = getparam <4 x f32> 0\n  %1 = getparam <1 x i32> 1\n  %9 = constant <1 x i32> 0x0\n"
         "  %2 = tex_tex {_float _2d } <4 x f32> %0, %0, %0, %0, %0\n  %3 = icmp _slt <1 x b32> %1, %9\n"
         "  br %3, label %bb1, label %bb2\n"
         "bb1:\n  %4 = fadd <4 x f32> %2, %0\n  br label %bb2\n"
         "bb2:\n  %5 = phi <4 x f32> [%0, %bb0], [%4, %bb1]\n  ret %5\n}\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(read(row.text));
        ir_block *before = block_of_first_sample();
        ASSERT_EQ(run(move_tex_ops), 1);
        EXPECT_EQ(ir_verify_function(f), "");
        EXPECT_EQ(block_of_first_sample(), before) << text();
    }
}

} // namespace
