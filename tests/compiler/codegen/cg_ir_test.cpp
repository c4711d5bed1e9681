// The code generator's reading of real IR nodes and symbols.
#include "api/qtk2.h"
#include "codegen/cg_ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "support/IrTestContext.h"

namespace {

struct CgIr : vornoc_test::IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        f = function();
        b = ir_build_block(c, f);
    }
    ir_node *pointer(uint32_t space)
    {
        return ir_node_alloc(b, IR_OP_UNDEF, ir_type_make_pointer(IR_SIZE_32, space));
    }
    int32_t select(const ir_node *n, int32_t *swap)
    {
        return hw_opcode_for_node(n, swap);
    }
};

TEST_F(CgIr, HardwareOpcodesOfNodes)
{
    ir_node *x = f32(b, 1.0f), *y = f32(b, 2.0f);
    int32_t swap = 0;
    EXPECT_EQ(130, select(ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OGT, x, y), &swap));
    EXPECT_EQ(1, swap);
    EXPECT_EQ(130, select(ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OLT, x, y), &swap));
    EXPECT_EQ(0, swap);
    ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    EXPECT_EQ(388, select(ir_new_mem_op1(c, b, IR_OP_LOAD, i16, 0, pointer(IR_SPACE_GLOBAL)), &swap));
    EXPECT_EQ(-1, select(ir_new_mem_op1(c, b, IR_OP_LOAD, i16, 0, pointer(9)), &swap));
    ir_node *sel = ir_new_op3(c, b, IR_OP_MUX, IR_TYPE_FLOAT32, x, y, i32(b, 1));
    EXPECT_EQ(197, select(sel, &swap));
    EXPECT_EQ(498, select(ir_new_fence(b, IR_OP_MEMORY_FENCE, 0, 0, 1), &swap));
    EXPECT_EQ(496, select(ir_new_fence(b, IR_OP_MEMORY_FENCE, 0, 1, 1), &swap));
    ir_node *conv = ir_new_op1_mod(c, b, IR_OP_FPTOSI, IR_TYPE_INT32, IR_ROUND_RTN, x);
    EXPECT_EQ(154, select(conv, &swap));
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, IR_TYPE_FLOAT32, x);
    EXPECT_EQ(48, select(neg, &swap));
    EXPECT_TRUE(node_is_move_like(neg));
    // A uniform load read from a uniform register is a move.
    ir_node *u = ir_new_mem_op1(c, b, IR_OP_LD_UNIFORM, IR_TYPE_FLOAT32, 0, pointer(9));
    EXPECT_EQ(424, select(u, &swap));
    EXPECT_FALSE(node_is_move_like(u));
    node_annot *a = node_annot_attach(c->pool, u);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(-999999, a->max_dist);
    a->flags = ANNOT_UNIFORM_REGISTER;
    EXPECT_EQ(48, select(u, &swap));
    EXPECT_TRUE(node_is_move_like(u));
    EXPECT_EQ(123, isel_move_opcode(i32(b, 4)));
}

TEST_F(CgIr, ValuesTouchedPerWord)
{
    ir_node *x = f32(b, 1.0f);
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, x);
    ir_node *store = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(5), sum);
    gpu_instr add = {}, st = {}, fwd = {};
    add.node = sum;
    add.dest_reg = 3;
    add.operands[0].used = add.operands[1].used = 1;
    add.operands[0].value = add.operands[1].value = x;
    add.operands[2].used = 1;   // a constant: no IR value
    st.node = store;
    st.operands[0].used = 1;
    st.operands[0].value = sum;
    fwd = add;
    fwd.dest_reg = REG_FORWARD;
    EXPECT_EQ(3u, instr_value_count(&add));
    EXPECT_EQ(1u, instr_value_count(&st));
    EXPECT_EQ(2u, instr_value_count(&fwd));
    instruction_word w = {};
    w.slot_v0 = &add;
    w.slot_ls1 = &st;
    w.slot_branch = &fwd;
    EXPECT_EQ(6u, word_value_count(&w));
}

TEST_F(CgIr, EmissionReadsNodesSymbolsAndMeta)
{
    emit_ir_access access;
    cg_emit_user user = {c->module, nullptr};
    cg_ir_access_init(&access, &user);
    const uint32_t params[7] = {1, 2, 0, 0, 5, 0, 0};
    ir_node *coords = ir_new_float_splat(c, b, 2, IR_SIZE_32, 0.5);
    ir_node *t = ir_new_texture(c, b, IR_OP_TEX_TEX, IR_TYPE_FLOAT32X4, params, 1, &coords);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1u, access.tex_payload(t, 0));
    EXPECT_EQ(2u, access.tex_payload(t, 1));
    EXPECT_EQ(5u, access.tex_payload(t, 4));
    EXPECT_EQ(0.5, access.constant_element_double(coords, 1));
    ir_node *shared = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(IR_SPACE_WORKGROUP_LOCAL), coords);
    ir_node *local = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_VOID, 0, pointer(5), coords);
    EXPECT_TRUE(access.node_is_shared_store(shared));
    EXPECT_FALSE(access.node_is_shared_store(local));

    ir_symbol *s = ir_symbol_create(c, "block", 9, 16, 16);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(9u, access.symbol_address_space(s));
    EXPECT_FALSE(access.symbol_is_layout0_block(s));
    qtk2_tpib block = {};
    qtk2_tpar array = {};
    array.array_size = 2;
    array.element.tpib = &block;
    qtk2_type type = {};
    type.tpar = &array;
    s->type = &type;
    EXPECT_TRUE(access.symbol_is_layout0_block(s));
    block.layout = 1;
    EXPECT_FALSE(access.symbol_is_layout0_block(s));
    EXPECT_EQ((code_reloc **)&s->uses, access.symbol_use_list(s));
    EXPECT_EQ(nullptr, access.symbol_copy(&user, s));

    EXPECT_EQ(0u, ir_meta_get_bool(c->module->meta, "buffer_usage.tilebuffer_read"));
    ASSERT_EQ(1, access.set_module_flag(&user, "buffer_usage.tilebuffer_read"));
    EXPECT_EQ(1u, ir_meta_get_bool(c->module->meta, "buffer_usage.tilebuffer_read"));
}

} // namespace
