// Instruction selection of the work-item reads of compute shaders: each is
// a load/store instruction of its own whose source is the special register
// of its kind, never the instruction's own result.
#include <cstring>

#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "ir/ir_builder.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace {

struct work_item_case {
    uint32_t op;
    int32_t reg;
};

struct WorkItemRead : vornoc_test::CoreFixture, testing::WithParamInterface<work_item_case> {
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0, IR_STAGE_COMPUTE, 256);
    }

    gpu_instr *only(ir_node *n)
    {
        void *e = nullptr;
        if (!ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e) || !((node_instr_entry *)e)->instrs)
            return nullptr;
        return ((node_instr_entry *)e)->instrs->instr;
    }
};

TEST_P(WorkItemRead, ReadsTheSpecialRegisterOfItsKind)
{
    const work_item_case k = GetParam();
    {
        // id.x + a loaded word, stored back: the read's lane is folded
        // into the addition.
        ir_node *id = ir_build_nullary(c, b, k.op, ir_type_make(IR_KIND_INT, IR_SIZE_32, 3));
        ASSERT_NE(nullptr, id);
        ir_node *x = ir_build_swizzle(c, b, IR_TYPE_INT32, 0, 0, id);
        ir_node *a = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 0, address(b, 16));
        ir_node *sum = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, x, a);
        ASSERT_NE(nullptr, ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, address(b, 32), sum));
        ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));

        ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
        codegen_context cg;
        memset(&cg, 0, sizeof cg);
        cg.pool = c->pool;
        cg.module = c->module;
        cg.options = options;
        cg.rmu = rmu_state_create(c->pool, c->module, 0);
        int32_t result = 0;
        ASSERT_EQ(1, cg_pass_iselect(&cg, f, nullptr, &result));

        gpu_instr *read = only(id);
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(272, read->opcode);
        bool special = false;
        for (const gpu_operand &o : read->operands) {
            EXPECT_NE(id, o.value) << "the read does not wait for its own result";
            special = special || (o.used && o.reg == k.reg && !o.value);
        }
        EXPECT_TRUE(special);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WorkItemRead,
                         testing::Values(work_item_case{IR_OP_OSTRAFEN_GET_LOCAL_ID, REG_LOCAL_ID},
                                         work_item_case{IR_OP_OSTRAFEN_GET_GROUP_ID, REG_GROUP_ID},
                                         work_item_case{IR_OP_OSTRAFEN_GET_GLOBAL_ID, REG_GLOBAL_ID}));

} // namespace
