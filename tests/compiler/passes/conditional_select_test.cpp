// If-conversion: nested conditions merge into one branch, short diamonds
// and triangles become selects within the stage's cost limit, side effects
// and texture work keep their branch, and a lone discard moves up.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

// Reads functions from text, runs conditional_select and checks how many blocks, branches and
// selects are left. nested() and diamond() generate the control flow that several tests share,
// varying one property at a time: the branch direction, the constants at the join, the shader
// stage or an added store. Most tests go through same_behaviour, while the discard test calls the
// pass with run() and verifies the function and its text itself.
struct Select : TextPassFixture {};

const char *const kGlobal = "@g = addrspace(_global), size(16), align(16)\n";

// if (a) { if (b) store; } with the join's PHI given by `from_p`/`from_b`.
std::string nested(bool mirrored, const char *from_p, const char *from_b)
{
    // Mirroring swaps the targets of both branches. Unmirrored, bb2 is reached when both
    // conditions hold, so the merged condition is an AND. Mirrored, bb3 is reached as soon as one
    // of them holds, so it is an OR.
    std::string inner = mirrored ? "  br %4, label %bb3, label %bb2\n" : "  br %4, label %bb2, label %bb3\n";
    std::string outer = mirrored ? "  br %3, label %bb3, label %bb1\n" : "  br %3, label %bb1, label %bb3\n";
    // The PHI in bb3 has one entry for each way in. A merged branch leaves a single edge from the
    // entry to bb3, which can stand for the edges from bb0 and bb1 only if `from_p` and `from_b`
    // agree.
    return std::string(kGlobal) +
           "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = constant <1 x i32> 0x0\n"
           "  %10 = constant <1 x i32> " + from_p + "\n  %11 = constant <1 x i32> 0x7\n"
           "  %3 = icmp _slt <1 x b32> %0, %2\n" + outer +
           "bb1:\n  %12 = constant <1 x i32> " + from_b + "\n  %4 = icmp _slt <1 x b32> %1, %2\n" + inner +
           "bb2:\n  %5 = addr_of p32 addrspace(_global) @g\n  %6 = store align(4) void %5, %0\n"
           "    control_dep %6\n  br label %bb3\n"
           "bb3:\n  %7 = phi <1 x i32> [%10, %bb0], [%12, %bb1], [%11, %bb2]\n  ret %7\n}\n";
}

ir_node *branch_condition_of_entry(ir_function *f)
{
    return ir_block_condition(f->cfg->entry);
}

TEST_F(Select, NestedConditionsMergeIntoOneBranch)
{
    struct Row {
        bool mirrored;
        uint32_t op;
    } rows[] = {{false, IR_OP_AND}, {true, IR_OP_OR}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mirrored ? "or" : "and");
        ASSERT_TRUE(read(nested(row.mirrored, "0x5", "0x5")));
        uint32_t blocks = count_blocks(f);
        same_behaviour(conditional_select);
        // bb1 is folded into the entry, taking four blocks to three. The branch itself stays
        // because bb2 holds a store.
        EXPECT_EQ(count_blocks(f), blocks - 1) << text();
        ASSERT_NE(branch_condition_of_entry(f), nullptr);
        EXPECT_EQ(branch_condition_of_entry(f)->opcode, row.op) << text();
    }
}

TEST_F(Select, DifferentConstantsAtTheJoinKeepTheConditionsApart)
{
    // The join now receives 5 if the first condition fails and 6 if the second does. One merged
    // branch could not tell these apart, so the block count must not change.
    ASSERT_TRUE(read(nested(false, "0x5", "0x6")));
    uint32_t blocks = count_blocks(f);
    same_behaviour(conditional_select);
    EXPECT_EQ(count_blocks(f), blocks);
}

// A diamond whose sides each compute a value of cost 19 (eight products
// and a negation).
std::string diamond(const char *side_extra = "")
{
    std::string body = std::string(kGlobal) +
                       "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
                       "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
                       "  br %2, label %bb1, label %bb2\n";
    for (int side = 1; side <= 2; ++side) {
        // Side 1 defines %20 to %28 and side 2 defines %40 to %48; the PHI names the last of each.
        // Code passed in `side_extra` goes into side 1 alone and needs numbers outside these
        // ranges and other than %50.
        int base = side * 20;
        body += "bb" + std::to_string(side) + ":\n";
        std::string prev = "%0";
        for (int i = 0; i < 8; ++i) {
            std::string id = "%" + std::to_string(base + i);
            // Each product feeds the next, so the whole chain is needed for the side's result.
            // Side 1 multiplies by %1 and side 2 by %0, which keeps the two values different.
            body += "  " + id + " = mul <1 x i32> " + prev + ", " + (side == 1 ? "%1" : "%0") + "\n";
            prev = id;
        }
        body += "  %" + std::to_string(base + 8) + " = neg <1 x i32> " + prev + "\n";
        if (side == 1)
            body += side_extra;
        body += "  br label %bb3\n";
    }
    body += "bb3:\n  %50 = phi <1 x i32> [%28, %bb1], [%48, %bb2]\n  ret %50\n}\n";
    return body;
}

TEST_F(Select, DiamondsConvertWithinTheStageLimit)
{
    struct Row {
        const char *stage;
        // Both rows read the same diamond, so the stage alone decides. Converted, the four blocks
        // become one and the single PHI becomes a single MUX.
        bool converted;
    } rows[] = {{"fragment_shader", true}, {"compute_shader", false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stage);
        ASSERT_TRUE(read(diamond(), false, row.stage));
        same_behaviour(conditional_select);
        EXPECT_EQ(count_blocks(f), row.converted ? 1u : 4u);
        EXPECT_EQ(count_op(f, IR_OP_MUX), row.converted ? 1u : 0u);
    }
}

TEST_F(Select, SideEffectsKeepTheirBranch)
{
    ASSERT_TRUE(read(diamond("  %60 = addr_of p32 addrspace(_global) @g\n"
                             "  %61 = store align(4) void %60, %0\n    control_dep %61\n")));
    same_behaviour(conditional_select);
    EXPECT_EQ(count_blocks(f), 4u);
}

TEST_F(Select, ABranchToOneBlockTwiceBecomesASelect)
{
    ASSERT_TRUE(read("define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
                     "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
                     "  br %2, label %bb1, label %bb1\n"
                     "bb1:\n  %3 = phi <1 x i32> [%0, %bb0], [%1, %bb0]\n  ret %3\n}\n"));
    // Key %0 to the taken edge and %1 to the other one.
    ir_block *entry = f->cfg->entry, *join = ir_edge_target_block(entry->succs);
    ir_node *x = ir_node_operand(ir_block_condition(entry), 0);
    // Both PHI entries name bb0, so the block cannot tell them apart; the edge stored in `word`
    // does. The test is true when a flagged edge meets %0 or an unflagged edge meets %1. With %0 =
    // 3 and %1 = 5 the condition holds and the PHI gives 3.
    for (ir_edge *e = join->phis->node->operands; e; e = e->next_in)
        for (ir_edge *edge = entry->succs; edge; edge = edge->next_out)
            if ((edge->flag != 0) == (ir_edge_source_node(e) == x))
                e->word = (uint64_t)(uintptr_t)edge;
    EXPECT_EQ(same_behaviour(conditional_select),
              "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
              "  %2 = smin <1 x i32> %0, %1\n  ret %2\n")
        << "the select of the smaller value simplifies to a minimum";
}

TEST_F(Select, ALoneDiscardMovesIntoTheHead)
{
    ASSERT_TRUE(read("define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
                     "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
                     "  br %2, label %bb1, label %bb2\n"
                     "bb1:\n  %3 = constant <1 x b32> true\n  %4 = discard %3\n    control_dep %4\n  br label %bb2\n"
                     "bb2:\n  ret %0\n}\n"));
    ASSERT_EQ(run(conditional_select), 1);
    EXPECT_EQ(ir_verify_function(f), "");
    // The discard was unconditional inside bb1, with a constant true. Moved into the head it must
    // take the branch condition %2 instead, after which nothing separates the three blocks and
    // they become one.
    EXPECT_EQ(text(),
              "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
              "  %3 = discard %2\n    control_dep %3\n  ret %0\n");
}

} // namespace
