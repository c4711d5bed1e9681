// Block sequences and joins: straight chains fold into one block, blocks
// that only forward values to a join go away when cheap and free of
// effects, and what the functions compute stays the same.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

struct BlockOpt : TextPassFixture {};

const char *const kChain =
    "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\n"
    "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  br label %bb1\n"
    "bb1:\n  %2 = add <1 x i32> %0, %1\n  br label %bb2\n"
    "bb2:\n  %3 = phi <1 x i32> [%2, %bb1]\n  %4 = mul <1 x i32> %3, %0\n  ret %4\n}\n";

TEST_F(BlockOpt, SequencesFoldIntoOneBlockThatTakesTheExit)
{
    ASSERT_TRUE(read(kChain));
    EXPECT_EQ(same_behaviour(optimise_basic_block_sequences),
              "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
              "  %2 = add <1 x i32> %0, %1\n  %3 = mul <1 x i32> %2, %0\n  ret %3\n");
    EXPECT_EQ(f->cfg->exit, f->cfg->entry);
}

// bb0 branches to bb1 or bb2; bb1 branches on to bb3 or bb4; bb2 stores
// and goes to bb3; bb3 and bb4 both reach the join bb5. bb3 computes
// `q_value`, bb4 stores and gives the second parameter.
std::string forked(const char *q_nodes, const char *q_value)
{
    return std::string(
               "@g = addrspace(_global), size(16), align(16)\n"
               "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\n"
               "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
               "  %2 = icmp _slt <1 x b32> %0, %1\n  %7 = constant <1 x i32> 0x1\n  br %2, label %bb1, label %bb2\n"
               "bb1:\n  %3 = icmp _sgt <1 x b32> %0, %1\n  br %3, label %bb3, label %bb4\n"
               "bb2:\n  %5 = addr_of p32 addrspace(_global) @g\n"
               "  %6 = store align(4) void %5, %1\n    control_dep %6\n  br label %bb3\n"
               "bb3:\n") +
           q_nodes +
           "  br label %bb5\n"
           "bb4:\n  %20 = addr_of p32 addrspace(_global) @g\n"
           "  %21 = store align(4) void %20, %0\n    control_dep %21\n  br label %bb5\n"
           "bb5:\n  %30 = phi <1 x i32> [" + q_value + ", %bb3], [%1, %bb4]\n  ret %30\n}\n";
}

TEST_F(BlockOpt, JoinsCopyACheapValueIntoEachPredecessor)
{
    ASSERT_TRUE(read(forked("  %11 = add <1 x i32> %0, %7\n", "%11")));
    uint32_t blocks = count_blocks(f);
    same_behaviour(optimise_basic_block_joins);
    EXPECT_EQ(count_blocks(f), blocks - 1) << "the forwarding block went, the storing one stayed";
    EXPECT_EQ(count_op(f, IR_OP_ADD), 2u) << "one copy per predecessor:\n" << text();
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == IR_OP_ADD)
                EXPECT_NE(b, f->cfg->entry) << "each copy lies in a predecessor of the removed block";
}

TEST_F(BlockOpt, JoinsLeaveDearOrEffectfulOrBackEdgeTargets)
{
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"cost above 3", forked("  %10 = mul <1 x i32> %0, %1\n  %11 = add <1 x i32> %10, %0\n", "%11")},
        {"a store", forked("  %10 = addr_of p32 addrspace(_global) @g\n"
                           "  %11 = store align(4) void %10, %1\n    control_dep %11\n",
                           "%0")},
        {"a constant made in the block needs the block's one predecessor",
         forked("  %10 = constant <1 x i32> 0x1\n  %11 = add <1 x i32> %0, %10\n", "%11")},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(read(k.text));
        ASSERT_TRUE(ir_function_sweep_dead(f));
        std::string before = text();
        EXPECT_EQ(same_behaviour(optimise_basic_block_joins), before);
    }
}

TEST_F(BlockOpt, JoinsKeepTheBlockBeforeALoopHeader)
{
    // The preheader bb1 forwards into the header, which the latch reaches
    // along a back edge: bb1 stays. The latch itself may go.
    ASSERT_TRUE(read(
         "define <1 x i32> @main(<1 x i32>) entrypoint {\n"
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = constant <1 x i32> 0x0\n  %2 = constant <1 x i32> 0x1\n"
         "  br label %bb1\n"
         "bb1:\n  br label %bb2\n"
         "bb2:\n  %3 = phi <1 x i32> [%1, %bb1], [%5, %bb3]\n  %4 = icmp _slt <1 x b32> %3, %0\n"
         "  br %4, label %bb3, label %bb4\n"
         "bb3:\n  %5 = add <1 x i32> %3, %2\n  br label %bb2\n"
         "bb4:\n  ret %3\n}\n"));
    ir_block *preheader = ir_edge_target_block(f->cfg->entry->succs);
    same_behaviour(optimise_basic_block_joins);
    bool kept = false;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        kept = kept || b == preheader;
    EXPECT_TRUE(kept) << text();
}

TEST_F(BlockOpt, SequencesStopAtAJoin)
{
    ASSERT_TRUE(read(forked("  %11 = add <1 x i32> %0, %7\n", "%11")));
    uint32_t blocks = count_blocks(f);
    same_behaviour(optimise_basic_block_sequences);
    EXPECT_EQ(count_blocks(f), blocks);
}

} // namespace
