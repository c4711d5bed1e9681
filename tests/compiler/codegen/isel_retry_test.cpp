// Instruction selection run again after the driver's retry reset: a node
// that a reader folds while another reader remains is cloned, and the
// clone's reads must not outlive the try that made them.
#include <cstring>

#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "isel_fixture.h"

namespace {

using IselRetry = vornoc_test::IselFixture;

TEST_F(IselRetry, EveryReadValueIsSelectedAgainAfterAReset)
{
    // Both additions fold the negation of y; the first to do so works on a
    // clone, whose read of y counts for that try only.
    ir_node *x = load(IR_TYPE_FLOAT32, 0), *y = load(IR_TYPE_FLOAT32, 16);
    ir_node *n = ir_new_op1(c, b, IR_OP_FNEG, IR_TYPE_FLOAT32, y);
    ir_node *a1 = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, n);
    ir_node *a2 = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, x, n);
    store(a1, 64);
    store(a2, 80);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    uint32_t y_total = 0;
    for (uint32_t run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        if (run)
            ASSERT_EQ(1, codegen_retry_reset(f, CG_LADDER_FIRST));
        ASSERT_EQ(1, select());
        for (ir_node *v : {x, y, a1, a2})
            EXPECT_TRUE(!instrs(v).empty()) << ir_opcode_name(v->opcode);
        EXPECT_TRUE(instrs(n).empty()) << "both readers fold the negation";
        const node_annot *ya = node_annot_of(y);
        ASSERT_NE(nullptr, ya);
        if (!run)
            y_total = ya->users_total;
        EXPECT_EQ(y_total, ya->users_total) << "the clone's read is not counted for later tries";
    }
}

} // namespace
