// The simplifier's passes: every node simplified, undefined writes removed,
// and the stage markers that switch simplification at construction on.
#include <gtest/gtest.h>

#include "fold_test_support.h"
#include "ir/ir_pass.h"
#include "simplify/simplify_passes.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Adds to the block fixture the context that passes take, pointing at the same function, module
// and pool the tests build into.
struct SimplifyPasses : IrBlockFixture {
    pass_context pass = {};

    void SetUp() override
    {
        // The base has to run first, since c and f are read just below.
        IrBlockFixture::SetUp();
        pass.context = c;
        pass.pool = c->pool;
        pass.module = c->module;
        pass.function = f;
    }

    // Builds 1 + 2 through the ordinary constructor. Depending on the context's state the result
    // is an ADD node or already the constant 3, which is how the tests see whether simplification
    // at construction is on.
    ir_node *add_of_constants()
    {
        uint32_t one = 1, two = 2;
        return ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &one),
                          ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &two));
    }
};

TEST_F(SimplifyPasses, StageMarkers)
{
    ir_node *before = add_of_constants();
    EXPECT_EQ(before->opcode, (uint32_t)IR_OP_ADD) << "not simplified before the stage opens";
    EXPECT_EQ(upper_lir_begins(&pass), 1);
    // The state is recorded after the first opening, so that opening the stage again and closing
    // it can both be shown to leave it unchanged.
    uint32_t state = c->state;
    EXPECT_TRUE(ir_state_has(c, IR_STATE_AFTER_EXPAND));
    EXPECT_EQ(upper_lir_begins(&pass), 1);
    EXPECT_EQ(c->state, state);
    EXPECT_TRUE(ir_node_is_int_splat_of(add_of_constants(), 3));
    EXPECT_EQ(upper_lir_ends(&pass), 1);
    // Closing the stage only records that late expansion is wanted. The state flag follows when
    // simplify_nodes runs, as the next test shows.
    EXPECT_EQ(c->late_expansion, 1u);
    EXPECT_EQ(c->state, state) << "no state flag of its own";
}

TEST_F(SimplifyPasses, SimplifyNodesFoldsEarlierNodesAndTogglesTheLateFlag)
{
    // The sum is built in b but used only by the return in the next block, so folding it has to
    // update a user in another block.
    ir_node *sum = add_of_constants();
    ir_block *next = ir_build_block(c, f);
    ir_node *p = ir_build_getparam(c, b, bool_ty(0, 1), 0);
    ir_node *wide = ir_new_op1(c, b, IR_OP_BEXT, bool_ty(2, 1), p);
    ir_node *narrow = ir_new_op1(c, b, IR_OP_BTRUNC, bool_ty(0, 1), wide);
    ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, narrow, next, next));
    ASSERT_TRUE(ir_build_return(c, next, 1, &sum));
    // The flag is set by hand while late_expansion is still 0, so the pass has to clear it and not
    // merely leave it clear.
    ir_state_flag_set(c, IR_STATE_AFTER_LATE_EXPAND, 1);
    ASSERT_EQ(simplify_nodes(&pass), 1);
    EXPECT_FALSE(ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND)) << "late expansion is still off";
    // The condition was p widened and then truncated back to its own type, so the jump can read p
    // directly.
    EXPECT_EQ(ir_block_condition(b), p) << "a jump's condition loses its boolean width changes";
    bool folded = false;
    for (ir_node *n = next->first; n; n = n->next)
        folded |= n->opcode == IR_OP_ADD;
    EXPECT_FALSE(folded);
    for (ir_node *n = b->first; n; n = n->next)
        EXPECT_NE(n->opcode, (uint32_t)IR_OP_ADD) << "the folded ADD was swept";
    EXPECT_EQ(ir_verify_function(f), "");

    c->late_expansion = 1;
    ASSERT_EQ(simplify_nodes(&pass), 1);
    EXPECT_TRUE(ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND));
}

TEST_F(SimplifyPasses, BrdKeepsItsBooleanWidening)
{
    ir_block *next = ir_build_block(c, f);
    ir_node *p = ir_build_getparam(c, b, bool_ty(0, 1), 0);
    ir_node *wide = ir_new_op1(c, b, IR_OP_BEXT, bool_ty(2, 1), p);
    ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BRD, wide, next, next));
    ASSERT_TRUE(ir_build_return(c, next, 0, nullptr));
    ASSERT_EQ(simplify_nodes(&pass), 1);
    // The same widening as in the previous test, but BRD must keep reading the wide value.
    EXPECT_EQ(ir_block_condition(b), wide);
}

TEST_F(SimplifyPasses, RemoveUndefs)
{
    ir_node *undef = ir_new_nullary(c, b, IR_OP_UNDEF, flt_ty(2, 4));
    ir_node *x = ir_build_getparam(c, b, flt_ty(2, 4), 0);
    // The tested value fills operands 1 to 3 and the target is the last operand. The other two are
    // always defined, so only the value and the target decide whether the write goes.
    auto writeout = [&](ir_node *target, ir_node *value) {
        ir_node *ops[6] = {x, value, value, value, x, target};
        return ir_build_opn(c, b, IR_OP_WRITEOUT, IR_TYPE_VOID, 6, ops);
    };
    uint32_t three = 3, four = 4;
    ir_node *k3 = ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &three);
    ir_node *k4 = ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &four);
    ir_node *gone = writeout(k3, undef);
    ir_node *kept_target = writeout(k4, undef);
    ir_node *kept_value = writeout(k3, x);
    // This target is a parameter, so it cannot be known to be 3 and the write must stay, even
    // though its value is undefined.
    ir_node *kept_dynamic = writeout(ir_build_getparam(c, b, IR_TYPE_INT32, 1), undef);
    ir_node *address = ir_build_getparam(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL), 2);
    ir_node *store_gone = ir_build_store(c, b, IR_OP_FSTORE, flt_ty(2, 4), 0, address, undef);
    // Same address, type and undefined value as the FSTORE above; only the opcode differs, and
    // this one stays.
    ir_node *store_kept = ir_build_store(c, b, IR_OP_STORE, flt_ty(2, 4), 0, address, undef);
    ASSERT_TRUE(gone && kept_target && kept_value && kept_dynamic && store_gone && store_kept);
    ASSERT_EQ(remove_undefs(&pass), 1);
    // A removed write becomes an UNDEF in place, so the pointer kept from before the pass can
    // still be read.
    EXPECT_EQ(gone->opcode, (uint32_t)IR_OP_UNDEF);
    EXPECT_EQ(store_gone->opcode, (uint32_t)IR_OP_UNDEF);
    for (ir_node *n : {kept_target, kept_value, kept_dynamic})
        EXPECT_EQ(n->opcode, (uint32_t)IR_OP_WRITEOUT);
    EXPECT_EQ(store_kept->opcode, (uint32_t)IR_OP_STORE);
}

} // namespace
