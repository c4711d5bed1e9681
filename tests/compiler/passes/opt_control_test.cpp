// The control-flow passes: constant branch folding, empty loop removal and
// the loop-closing PHI repair, as before/after tables whose functions keep
// their results on random inputs.
#include <gtest/gtest.h>

#include "../ir/support/IrTestContext.h"
#include "OptPassHarness.h"
#include "ir/ir_builder.h"
#include "passes/dom_tree.h"
#include "passes/loop_nest.h"

using namespace vornoc_test;

namespace {

// Each row holds a title, the signature of @main, the body before the pass, the text expected
// after it and, where needed, the module's symbols. The expected text is numbered afresh in order
// of first mention, PHI operands included, so ids and labels can differ from the body: in the
// first row the surviving mul goes from %5 to %2 and its block from bb2 to bb1. A pass change that
// merely reorders nodes can therefore change the expected text.
TEST(OptControl, ConstantBranchFolding)
{
    // Row one: 1 > 2 is false, so bb1 loses its only incoming edge, the PHI is left with one input
    // and gives way to it, and constant 1, used only by the compare and the add, goes too. Row
    // two: %0 < 1 depends on the parameter, so both edges stay and only 1 + 2 becomes 3. Row
    // three: the condition is 0, so bb1 goes, then bb3, whose only predecessor was bb1, and the
    // result is plain %0.
    opt_check_rows("constant_fold_blocks", constant_fold_blocks, {
        {"if (1 > 2) A else B: A goes and the join takes B's value", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = constant <1 x i32> 0x1\n  %2 = constant <1 x i32> 0x2\n"
         "  %3 = icmp _sgt <1 x b32> %1, %2\n  br %3, label %bb1, label %bb2\n"
         "bb1:\n  %4 = add <1 x i32> %0, %1\n  br label %bb3\n"
         "bb2:\n  %5 = mul <1 x i32> %0, %2\n  br label %bb3\n"
         "bb3:\n  %6 = phi <1 x i32> [%4, %bb1], [%5, %bb2]\n  ret %6\n",
         "bb0:\n"
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x2\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = mul <1 x i32> %0, %1\n"
         "  br label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %2\n"},
        {"a PHI input computed from constants folds first", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = constant <1 x i32> 0x1\n  %2 = constant <1 x i32> 0x2\n"
         "  %3 = icmp _slt <1 x b32> %0, %1\n  br %3, label %bb1, label %bb2\n"
         "bb1:\n  %4 = add <1 x i32> %1, %2\n  br label %bb3\n"
         "bb2:\n  %5 = mul <1 x i32> %0, %2\n  br label %bb3\n"
         "bb3:\n  %6 = phi <1 x i32> [%4, %bb1], [%5, %bb2]\n  ret %6\n",
         "bb0:\n"
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x1\n"
         "  %2 = constant <1 x i32> 0x2\n"
         "  %3 = icmp _slt <1 x b32> %0, %1\n"
         "  br %3, label %bb1, label %bb2\n"
         "\n"
         "bb1:\n"
         "  %4 = constant <1 x i32> 0x3\n"
         "  br label %bb3\n"
         "\n"
         "bb2:\n"
         "  %5 = mul <1 x i32> %0, %2\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  %6 = phi <1 x i32> [%4, %bb1], [%5, %bb2]\n"
         "  ret %6\n"},
        {"a block reachable only from a deleted block goes in the same run", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = constant <1 x b32> 0x0\n  br %1, label %bb1, label %bb2\n"
         "bb1:\n  %4 = add <1 x i32> %0, %0\n  br label %bb3\n"
         "bb3:\n  %5 = mul <1 x i32> %4, %4\n  br label %bb4\n"
         "bb2:\n  br label %bb4\n"
         "bb4:\n  %6 = phi <1 x i32> [%5, %bb3], [%0, %bb2]\n  ret %6\n",
         "bb0:\n"
         "  %0 = getparam <1 x i32> 0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  br label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %0\n"},
    }, false, PASS_KIND_FUNCTION, false);
    // The taken edge is the back edge: both stay (the loop never ends, so
    // it is not run).
    opt_check_rows("constant_fold_blocks", constant_fold_blocks, {
        {"a loop whose exit test folds to the back edge keeps both edges", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  br label %bb1\n"
         "bb1:\n  %1 = phi <1 x i32> [%0, %bb0], [%2, %bb1]\n  %2 = add <1 x i32> %1, %0\n"
         "  %3 = constant <1 x b32> 0xffffffff\n  br %3, label %bb1, label %bb2\n"
         "bb2:\n  ret %2\n",
         "bb0:\n"
         "  %0 = getparam <1 x i32> 0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %1 = phi <1 x i32> [%0, %bb0], [%2, %bb1]\n"
         "  %2 = add <1 x i32> %1, %0\n"
         "  %3 = constant <1 x b32> true\n"
         "  br %3, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %2\n"},
    }, false, PASS_KIND_FUNCTION, false, 0);
}

// for (int i = 0; i < 16; i++) BODY, with x the parameter.
#define LOOP(body, after)                                                                                \
    "bb0:\n  %0 = getparam <1 x f32> 0\n  %1 = constant <1 x i32> 0x0\n  br label %bb1\n"                 \
    "bb1:\n  %2 = phi <1 x i32> [%1, %bb0], [%5, %bb1]\n" body "  %4 = constant <1 x i32> 0x1\n"          \
    "  %5 = add <1 x i32> %2, %4\n  %6 = constant <1 x i32> 0x10\n  %7 = icmp _slt <1 x b32> %5, %6\n"   \
    "  br %7, label %bb1, label %bb2\nbb2:\n" after

// LOOP counts in %2 from 0, steps it in %5 and repeats while %5 < 16, so the body runs 16 times.
// It takes %0 to %2 and %4 to %7 for itself, which leaves %3 and the ids from %8 up for the text
// passed in. The test sits at the end of bb1, so the body runs once even when the test is false
// from the start.
TEST(OptControl, EmptyLoops)
{
    // An emptied loop keeps its blocks and edges; its exit test becomes false, so it runs once and
    // leaves. That is right only while nothing done inside is seen outside: row two returns the
    // product and row three stores to @g, so both keep their 16 rounds. In the nested row both
    // loops count to 4, and the outer one can end early only because the inner one holds no work
    // either: 4 x 4 inner rounds become one.
    opt_check_rows("remove_empty_loops", remove_empty_loops, {
        {"a loop computing an unused value leaves at once", "<1 x f32> @main(<1 x f32>)",
         LOOP("  %3 = fmul <1 x f32> %0, %0\n", "  ret %0\n"), "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = phi <1 x i32> [%1, %bb0], [%3, %bb1]\n"
         "  %4 = constant <1 x i32> 0x1\n"
         "  %3 = add <1 x i32> %2, %4\n"
         "  %5 = constant <1 x b32> false\n"
         "  br %5, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %0\n"},
        {"a loop whose value is used after it stays", "<1 x f32> @main(<1 x f32>)",
         LOOP("  %3 = fmul <1 x f32> %0, %0\n", "  ret %3\n"), "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = phi <1 x i32> [%1, %bb0], [%3, %bb1]\n"
         "  %4 = fmul <1 x f32> %0, %0\n"
         "  %5 = constant <1 x i32> 0x1\n"
         "  %3 = add <1 x i32> %2, %5\n"
         "  %6 = constant <1 x i32> 0x10\n"
         "  %7 = icmp _slt <1 x b32> %3, %6\n"
         "  br %7, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %4\n"},
        {"a loop that writes memory stays", "<1 x f32> @main(<1 x f32>)",
         LOOP("  %3 = addr_of p32 addrspace(_global) @g\n  %8 = store align(4) void %3, %0\n    control_dep %8\n",
              "  ret %0\n"),
         "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = phi <1 x i32> [%1, %bb0], [%3, %bb1]\n"
         "  %4 = addr_of p32 addrspace(_global) @g\n"
         "  %5 = constant <1 x i32> 0x1\n"
         "  %3 = add <1 x i32> %2, %5\n"
         "  %6 = constant <1 x i32> 0x10\n"
         "  %7 = icmp _slt <1 x b32> %3, %6\n"
         "  %8 = store align(4) void %4, %0\n"
         "    control_dep %8\n"
         "  br %7, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %0\n", "@g = addrspace(_global), size(4), align(4)\n"},
        {"an outer loop holding only an emptied inner loop ends too", "<1 x f32> @main(<1 x f32>)",
         "bb0:\n  %0 = getparam <1 x f32> 0\n  %1 = constant <1 x i32> 0x0\n  %4 = constant <1 x i32> 0x1\n"
         "  %6 = constant <1 x i32> 0x4\n  br label %bb1\n"
         "bb1:\n  %2 = phi <1 x i32> [%1, %bb0], [%5, %bb3]\n  br label %bb2\n"
         "bb2:\n  %12 = phi <1 x i32> [%1, %bb1], [%15, %bb2]\n  %13 = fmul <1 x f32> %0, %0\n"
         "  %15 = add <1 x i32> %12, %4\n  %17 = icmp _slt <1 x b32> %15, %6\n  br %17, label %bb2, label %bb3\n"
         "bb3:\n  %5 = add <1 x i32> %2, %4\n  %7 = icmp _slt <1 x b32> %5, %6\n  br %7, label %bb1, label %bb4\n"
         "bb4:\n  ret %0\n",
         "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  %2 = constant <1 x i32> 0x1\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %3 = phi <1 x i32> [%1, %bb0], [%4, %bb2]\n"
         "  br label %bb3\n"
         "\n"
         "bb3:\n"
         "  %5 = phi <1 x i32> [%1, %bb1], [%6, %bb3]\n"
         "  %6 = add <1 x i32> %5, %2\n"
         "  %7 = constant <1 x b32> false\n"
         "  br %7, label %bb3, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %4 = add <1 x i32> %3, %2\n"
         "  %8 = constant <1 x b32> false\n"
         "  br %8, label %bb1, label %bb4\n"
         "\n"
         "bb4:\n"
         "  ret %0\n"},
    });
}

// Closes every outermost loop of @main.
int32_t close_loops(pass_context *pass)
{
    // loop_close_values takes a single loop, while the table runner wants a function over a
    // pass_context, so this wrapper finds the loops and hands them on one at a time.
    ir_function *f = pass->function;
    ir_loop *root = loop_tree_build(pass->pool, pass->pool, f);
    // Loop tree and dominators must both exist before a loop is closed. If either cannot be built
    // the wrapper returns 0, the same failure value it gives when closing a loop fails.
    if (!root || !dom_trees_build(pass->pool, f, 0))
        return 0;
    ptr_set_iter it;
    // The root of the tree is not closed itself: the walk starts at its children, the loops that
    // no other loop contains. Nested loops are not visited here.
    ptr_set_iter_init(&it, root->children);
    // The set hands out const void pointers, so the cast below restores the loop type and drops
    // the const, as closing a loop may change it. A null pointer ends the walk; a function without
    // loops gives an empty walk and still succeeds.
    for (const void *l = ptr_set_iter_next(&it); l; l = ptr_set_iter_next(&it))
        if (!loop_close_values(pass->context, (ir_loop *)l, pass->pool))
            return 0;
    // 1 means success, not change: the first row below expects it with the text left as it was.
    return 1;
}

// After the pass, a value defined in a loop and used behind it is read through a PHI in the exit
// block. Such a PHI is needed even with a single predecessor, where it has one input and looks
// redundant, as %8 = phi [%4, %bb1] in the second row. The parameter %0 is defined outside the
// loop, so its use after the loop stays direct.
TEST(OptControl, LoopClosingPhis)
{
    // In the row with two exits, both the product and the counter are used in bb3, so each gets
    // its own PHI with one input per exit edge. Both inputs name the same value, since bb1 runs
    // before either exit. With %0 = 5 the loop leaves from bb1 at counter 2 with product 6 and
    // returns 8; with %0 = 100 it leaves from bb2 at counter 9 with product 27 and returns 36.
    opt_check_rows("loop_close_values", close_loops, {
        {"values used only inside the loop: nothing changes", "<1 x f32> @main(<1 x f32>)",
         LOOP("  %3 = fmul <1 x f32> %0, %0\n", "  ret %0\n"), "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = phi <1 x i32> [%1, %bb0], [%3, %bb1]\n"
         "  %4 = constant <1 x i32> 0x1\n"
         "  %3 = add <1 x i32> %2, %4\n"
         "  %5 = constant <1 x i32> 0x10\n"
         "  %6 = icmp _slt <1 x b32> %3, %5\n"
         "  br %6, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  ret %0\n"},
        {"a value used after the loop goes through one PHI at the exit", "<1 x f32> @main(<1 x f32>)",
         LOOP("  %3 = fmul <1 x f32> %0, %0\n", "  %9 = fadd <1 x f32> %3, %0\n  ret %9\n"), "bb0:\n"
         "  %0 = getparam <1 x f32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %2 = phi <1 x i32> [%1, %bb0], [%3, %bb1]\n"
         "  %4 = fmul <1 x f32> %0, %0\n"
         "  %5 = constant <1 x i32> 0x1\n"
         "  %3 = add <1 x i32> %2, %5\n"
         "  %6 = constant <1 x i32> 0x10\n"
         "  %7 = icmp _slt <1 x b32> %3, %6\n"
         "  br %7, label %bb1, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %8 = phi <1 x f32> [%4, %bb1]\n"
         "  %9 = fadd <1 x f32> %8, %0\n"
         "  ret %9\n"},
        {"two exits into one block", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = constant <1 x i32> 0x0\n  %4 = constant <1 x i32> 0x3\n"
         "  %6 = constant <1 x i32> 0xa\n  %8 = constant <1 x i32> 0x1\n  br label %bb1\n"
         "bb1:\n  %2 = phi <1 x i32> [%1, %bb0], [%9, %bb2]\n  %3 = mul <1 x i32> %2, %4\n"
         "  %5 = icmp _sgt <1 x b32> %3, %0\n  br %5, label %bb3, label %bb2\n"
         "bb2:\n  %9 = add <1 x i32> %2, %8\n  %7 = icmp _slt <1 x b32> %9, %6\n  br %7, label %bb1, label %bb3\n"
         "bb3:\n  %10 = add <1 x i32> %3, %2\n  ret %10\n",
         "bb0:\n"
         "  %0 = getparam <1 x i32> 0\n"
         "  %1 = constant <1 x i32> 0x0\n"
         "  %2 = constant <1 x i32> 0x3\n"
         "  %3 = constant <1 x i32> 0xa\n"
         "  %4 = constant <1 x i32> 0x1\n"
         "  br label %bb1\n"
         "\n"
         "bb1:\n"
         "  %5 = phi <1 x i32> [%1, %bb0], [%6, %bb2]\n"
         "  %7 = mul <1 x i32> %5, %2\n"
         "  %8 = icmp _sgt <1 x b32> %7, %0\n"
         "  br %8, label %bb3, label %bb2\n"
         "\n"
         "bb2:\n"
         "  %6 = add <1 x i32> %5, %4\n"
         "  %9 = icmp _slt <1 x b32> %6, %3\n"
         "  br %9, label %bb1, label %bb3\n"
         "\n"
         "bb3:\n"
         "  %10 = phi <1 x i32> [%7, %bb1], [%7, %bb2]\n"
         "  %11 = phi <1 x i32> [%5, %bb1], [%5, %bb2]\n"
         "  %12 = add <1 x i32> %10, %11\n"
         "  ret %12\n"},
    });
}

} // namespace

namespace {

// A branch decided by a chain of 30000 additions folds on a thread with a
// 256 KiB stack: the walk keeps its own stack instead of recursing.
TEST(OptControl, LongChainsFoldOnASmallStack)
{
    // The heap is reset before the context exists, because the context takes its memory through
    // TestHeap from its creation on.
    TestHeap::reset();
    // The braces zero the request, so the fields not set below are zero or null.
    ir_context_request request = {};
    request.alloc = TestHeap::alloc;
    request.free = TestHeap::release;
    request.stage_index = 1;
    ir_context *c = ir_context_create(&request);
    ASSERT_NE(c, nullptr);
    ir_type i32 = IR_TYPE_INT32;
    // The function returns one i32 and has no parameters, so the whole branch condition rests on
    // constants and can be folded.
    ir_function *f = ir_build_function(c, 1, &i32, "main", 1, 0, nullptr);
    ir_block *entry = ir_build_block(c, f), *yes = ir_build_block(c, f), *no = ir_build_block(c, f);
    uint32_t one = 1, nothing = 0;
    // k is the constant 1 and also the first value of the chain, so the first addition is 1 + 1 =
    // 2.
    ir_node *k = ir_new_constant_u32(c, entry, i32, 1, &one), *v = k;
    // Each addition takes the one before it as its first operand, which makes a dependency chain
    // 30000 nodes deep ending at 30001. On 256 KiB, or 262144 bytes, a recursive walk would have
    // under 9 bytes of stack for each level.
    for (int i = 0; i < 30000; ++i)
        ASSERT_NE(v = ir_build_op2(c, entry, IR_OP_ADD, i32, v, k), nullptr);
    ir_node *zero = ir_new_constant_u32(c, entry, i32, 1, &nothing);
    // Signed 30001 > 0 is true, so the branch must go to the block named first in the terminator,
    // yes.
    ir_node *test = ir_build_op2_mod(c, entry, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SGT, v, k);
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, test, yes, no));
    // The end of the chain is also the returned value, so it is still needed after the branch has
    // folded; the other block returns 0, which keeps the two outcomes distinct.
    ASSERT_TRUE(ir_build_return(c, yes, 1, &v));
    ASSERT_TRUE(ir_build_return(c, no, 1, &zero));
    // The function is built by hand, not parsed, so its dominators are computed here, once the
    // terminators have given the blocks their edges.
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
    EXPECT_EQ(opt_run_on_small_stack(c, constant_fold_blocks), 1);
    EXPECT_EQ(ir_block_condition(entry), nullptr) << "the branch folded to one edge";
    // An assertion rather than an expectation, since the next two checks read through this
    // pointer.
    ASSERT_NE(entry->succs, nullptr);
    // Having no second outgoing edge shows that the edge to the block not taken was removed, not
    // just that the condition was dropped.
    EXPECT_EQ(entry->succs->next_out, nullptr);
    EXPECT_EQ(ir_edge_target_block(entry->succs), yes);
    // The blocks checked above belong to the context, so it is destroyed after the last of those
    // checks.
    ir_context_destroy(c);
}

} // namespace
