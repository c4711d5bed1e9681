// Loop unrolling: counted loops of both forms are copied out completely or
// into a two-copy loop with a remainder, and compute what they computed
// for every start, limit and step; loops that cannot be counted stay.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

// Two builders print an accumulate-and-count loop as IR text, one testing the counter in the
// header, the other at the end of its single block. The tests read such a text into the fixture's
// f, run loop_unroll on it and then judge the result by its shape: whether a back edge is left and
// how many multiplications there are, or whether the text is unchanged. With one multiplication in
// the plain body and one in the exit block, the count tells how many body copies were made.
struct Unroll : TextPassFixture {};

// The cast keeps the low 32 bits, so a negative value prints as its two's complement: -3 becomes
// 0xfffffffd.
std::string hex(int64_t v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "0x%x", (uint32_t)v);
    return buf;
}

// for (i = start; !(i >= limit); i += step) acc = acc * y + i; with the
// compare in the header; the result uses the sum and the counter after it.
std::string header_tested(int64_t start, int64_t limit, int64_t step, const char *cond = "_sge")
{
    // A true compare leaves the loop, so cond states the exit condition. The exit block multiplies
    // both phis, which makes a wrong final counter change the result too.
    return "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
           "  %2 = constant <1 x i32> " + hex(start) + "\n  %3 = constant <1 x i32> " + hex(limit) + "\n"
           "  %4 = constant <1 x i32> " + hex(step) + "\n  br label %bb1\n"
           "bb1:\n  %5 = phi <1 x i32> [%2, %bb0], [%9, %bb2]\n  %6 = phi <1 x i32> [%0, %bb0], [%8, %bb2]\n"
           "  %7 = icmp " + cond + " <1 x b32> %5, %3\n  br %7, label %bb3, label %bb2\n"
           "bb2:\n  %10 = mul <1 x i32> %6, %1\n  %8 = add <1 x i32> %10, %5\n  %9 = add <1 x i32> %5, %4\n"
           "  br label %bb1\n"
           "bb3:\n  %11 = mul <1 x i32> %6, %5\n  ret %11\n}\n";
}

// do { acc = acc * y + i; } while (++i < limit); in one block.
std::string latch_tested(int64_t start, int64_t limit)
{
    // The body runs once before the first compare, and %9, the counter already stepped, is what
    // gets compared and used in bb2.
    return "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
           "  %2 = constant <1 x i32> " + hex(start) + "\n  %3 = constant <1 x i32> " + hex(limit) + "\n"
           "  %4 = constant <1 x i32> 0x1\n  br label %bb1\n"
           "bb1:\n  %5 = phi <1 x i32> [%2, %bb0], [%9, %bb1]\n  %6 = phi <1 x i32> [%0, %bb0], [%8, %bb1]\n"
           "  %10 = mul <1 x i32> %6, %1\n  %8 = add <1 x i32> %10, %5\n  %9 = add <1 x i32> %5, %4\n"
           "  %7 = icmp _slt <1 x b32> %9, %3\n  br %7, label %bb1, label %bb2\n"
           "bb2:\n  %11 = mul <1 x i32> %8, %9\n  ret %11\n}\n";
}

bool has_back_edge(ir_function *f)
{
    // Dominators must match the blocks the pass left behind, or the test below would ask about the
    // old graph. EXPECT is used because ASSERT cannot return from a function with a bool result.
    EXPECT_TRUE(ir_function_update_dominators(f->module->context->pool, f));
    // An edge is a back edge when its target dominates its source. The one-block loop counts as
    // well, through its edge from bb1 to itself.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_edge *e = b->succs; e; e = e->next_out)
            if (ir_block_dominates(ir_edge_target_block(e), b))
                return true;
    return false;
}

TEST_F(Unroll, HeaderTestedLoopsUnrollCompletelyForEveryStep)
{
    struct Row {
        const char *what;
        int64_t start, limit, step;
        // From 2 to 7 by 1 the header sees 2, 3, 4, 5, 6 and 7: six runs, five of them entering
        // the body. Five body products and the exit product again make 6.
        uint32_t copies;  // header runs, one copy each; 0: left as a loop
    } rows[] = {
        {"step 1 from 2", 2, 7, 1, 6},
        {"step 2 from 1", 1, 8, 2, 5},
        {"step 2 ending on the limit", 0, 8, 2, 5},
        {"step 3 from 3", 3, 11, 3, 4},
        {"step 3 ending on the limit", 0, 9, 3, 4},
        {"counter below zero", -3, 5, 2, 5},
        {"zero runs of the body", 5, 5, 1, 0},
        {"start above the limit", 9, 2, 1, 0},
        {"too many runs", 0, 100, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(read(header_tested(row.start, row.limit, row.step)));
        same_behaviour(loop_unroll);
        EXPECT_EQ(has_back_edge(f), row.copies == 0) << text();
        if (row.copies)
            EXPECT_EQ(count_op(f, IR_OP_MUL), row.copies)
                << "a product per run of the body and the one after; the last copy's body is never reached";
    }
}

TEST_F(Unroll, CountersThatNeverReachTheLimitStay)
{
    // Stepping by -1 from 0 moves away from 5. Under the unsigned compare -3 is 0xfffffffd,
    // already above 5, so the loop exits at once, where a signed count would give eight runs.
    struct Row {
        const char *what;
        std::string text;
    } rows[] = {
        {"negative step", header_tested(0, 5, -1)},
        {"unsigned compare of a negative start", header_tested(-3, 5, 1, "_uge")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(read(row.text));
        // Sweeping before the snapshot keeps changes made by the sweep from being blamed on
        // loop_unroll.
        ASSERT_TRUE(ir_function_sweep_dead(f));
        std::string before = text();
        // The pass returns 1 here although it changes nothing, so the result does not report a
        // change.
        ASSERT_EQ(run(loop_unroll), 1);
        EXPECT_EQ(ir_verify_function(f), "");
        EXPECT_EQ(text(), before);
    }
}

TEST_F(Unroll, LatchTestedLoopsUnrollCompletelyOrByTwo)
{
    struct Row {
        const char *what;
        int64_t start, limit;
        // Runs are limit minus start. From 3 to 9 that is six copies plus one product, 7; sixteen
        // runs give 2 + 1; eleven are odd and add a remainder copy, 2 + 1 + 1.
        uint32_t products;  // body copies plus the product after the loop
        bool loop_left;
    } rows[] = {
        {"six runs from 3: complete", 3, 9, 7, false},
        {"sixteen runs: two copies", 0, 16, 3, true},
        {"eleven runs: two copies and a remainder", 0, 11, 4, true},
        {"thirteen runs from 2", 2, 15, 4, true},
        {"one run", 4, 5, 2, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(read(latch_tested(row.start, row.limit)));
        same_behaviour(loop_unroll);
        EXPECT_EQ(has_back_edge(f), row.loop_left) << text();
        EXPECT_EQ(count_op(f, IR_OP_MUL), row.products) << text();
    }
}

TEST_F(Unroll, ALargeBodyIsLeftAlone)
{
    // 200 products in the body: neither complete nor by two.
    std::string body;
    std::string prev = "%6";
    for (int k = 0; k < 200; ++k) {
        std::string id = "%" + std::to_string(100 + k);
        body += "  " + id + " = mul <1 x i32> " + prev + ", %1\n";
        prev = id;
    }
    std::string text_in = latch_tested(0, 16);
    // The searched line must match the text of latch_tested to the letter; if it were not found,
    // replace would throw.
    size_t at = text_in.find("  %10 = mul <1 x i32> %6, %1\n");
    text_in.replace(at, std::string("  %10 = mul <1 x i32> %6, %1\n").size(), body + "  %10 = mul <1 x i32> " + prev + ", %1\n");
    ASSERT_TRUE(read(text_in));
    same_behaviour(loop_unroll, 4);
    EXPECT_TRUE(has_back_edge(f));
    // The 200 chained products, %10 at their end and the one in bb2.
    EXPECT_EQ(count_op(f, IR_OP_MUL), 202u);
}

} // namespace
