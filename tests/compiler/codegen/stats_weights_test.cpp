// The blocks' execution weights the statistics use: a jump block inside a
// counted loop runs as many times as the loops around it count together; a
// block outside loops or ending in another kind of branch weighs 1, and the
// jump blocks of a loop that cannot be counted weigh 0.
#include <gtest/gtest.h>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/stats.h"
#include "ir/ir_builder.h"
#include "support/IrTestContext.h"

using namespace vornoc_test;

namespace {

struct StatsWeights : IrFixture {
    ir_function *f = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    }

    ir_block *block() { return ir_build_block(c, f); }
    void jump(ir_block *b, ir_block *to) { ASSERT_TRUE(ir_build_terminator(c, b, IR_OP_BR, nullptr, to, nullptr)); }
    // A counting latch: next = phi + step; next < limit goes back to
    // `header`, by a plain conditional jump or by `branch`.
    ir_node *latch(ir_block *b, ir_node *phi, uint32_t step, ir_node *limit, ir_block *header, ir_block *out,
                   uint32_t branch = IR_OP_BR)
    {
        ir_node *next = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, phi, i32(b, step));
        ir_node *more = ir_build_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, next, limit);
        EXPECT_TRUE(ir_build_terminator(c, b, branch, more, header, out));
        return next;
    }
};

TEST_F(StatsWeights, JumpBlocksOfCountedLoopsTakeTheProductOfTheTripCounts)
{
    // for (i = 0; i < 3; i++) { for (j = 0; j < 8; j += 2) ; }  then
    // for (k = 0; k < param; k++) ;  -- the inner loop one block testing at
    // its end, the others a jump block in front of their latch; the outer
    // latch leaves by a divergent branch, not a jump.
    ir_block *entry = block(), *oh = block(), *ih = block(), *ol = block(), *uh = block(), *ul = block(),
             *out = block();
    ir_node *bound = ir_build_getparam(c, entry, IR_TYPE_INT32, 0);
    jump(entry, oh);
    ir_node *i = ir_build_phi(c, oh, IR_TYPE_INT32);
    jump(oh, ih);
    ir_node *j = ir_build_phi(c, ih, IR_TYPE_INT32);
    ir_node *jn = latch(ih, j, 2, i32(ih, 8), ih, ol);
    ir_node *in = latch(ol, i, 1, i32(ol, 3), oh, uh, IR_OP_BRD);
    ir_node *k = ir_build_phi(c, uh, IR_TYPE_INT32);
    jump(uh, ul);
    ir_node *kn = latch(ul, k, 1, bound, uh, out);
    ASSERT_TRUE(ir_build_phi_input(c, oh, i, i32(entry, 0), entry));
    ASSERT_TRUE(ir_build_phi_input(c, oh, i, in, ol));
    ASSERT_TRUE(ir_build_phi_input(c, ih, j, i32(oh, 0), oh));
    ASSERT_TRUE(ir_build_phi_input(c, ih, j, jn, ih));
    ASSERT_TRUE(ir_build_phi_input(c, uh, k, i32(ol, 0), ol));
    ASSERT_TRUE(ir_build_phi_input(c, uh, k, kn, ul));
    ASSERT_TRUE(ir_build_return(c, out, 1, &kn));

    // Whatever loop records the passes left stay in place.
    int sentinel = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        b->loop = &sentinel;
    f->loop_tree = &sentinel;

    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, &c->root));
    ASSERT_EQ(1, stats_block_weights(&pool, f));
    pool_release(&pool);

    const struct {
        ir_block *b;
        double weight;
        const char *why;
    } expected[] = {
        {entry, 1, "outside loops"},
        {oh, 3, "outer header, a jump: (3 - 0) / 1"},
        {ih, 12, "inner loop, a conditional jump: 3 x (8 - 0) / 2"},
        {ol, 1, "outer latch ends in a divergent branch"},
        {uh, 0, "a loop bounded by a parameter cannot be counted"},
        {ul, 0, "nor its latch"},
        {out, 1, "outside loops"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(e.weight, e.b->exec_weight) << e.why;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        EXPECT_EQ(&sentinel, b->loop);
    EXPECT_EQ(&sentinel, f->loop_tree);
}

} // namespace
