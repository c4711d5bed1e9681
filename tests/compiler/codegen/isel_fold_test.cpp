// Values that instruction selection folds: a move-like node selected as a
// move of its own reads its source through itself, and the clones that
// folding makes leave the saved reader counts alone, so that a retry
// selects the same values again.
#include <map>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "isel_fixture.h"

namespace {

struct IselFold : vornoc_test::IselFixture {
    void bind_output(ir_node *n)
    {
        ir_output_binding *o = ir_output_binding_create(c->pool, n, 0, nullptr, nullptr);
        o->next = b->outputs;
        b->outputs = o;
    }

    // Every register read of every selected instruction: (reader's node,
    // value read).
    std::vector<std::pair<ir_node *, ir_node *>> reads()
    {
        std::vector<std::pair<ir_node *, ir_node *>> out;
        ptr_map_iter it;
        ptr_map_iter_init(&it, cg_cfg_of(f->cfg)->node_instr_map);
        void *e = nullptr;
        for (const void *k = ptr_map_iter_next(&it, &e); k; k = ptr_map_iter_next(&it, &e))
            for (gpu_instr_list *l = ((node_instr_entry *)e)->instrs; l; l = l->next)
                for (const gpu_operand &o : l->instr->operands)
                    if (o.used && o.value)
                        out.push_back({(ir_node *)k, o.value});
        return out;
    }
};

const gpu_operand *source_of(const gpu_instr *move)
{
    for (const gpu_operand &o : move->operands)
        if (o.used)
            return &o;
    return nullptr;
}

TEST_F(IselFold, AMoveLikeValueSelectedAsAMoveReadsItsSource)
{
    const ir_type half4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    const ir_type short1 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    struct row {
        const char *what;
        uint32_t opcode;
        ir_type from, to;
        int32_t move;
        uint32_t modifier;
        uint32_t slot_size;
    } rows[] = {
        {"mediump widened", IR_OP_FPEXT, half4, float4, 48, 0, IR_SIZE_16},
        {"sign-extended", IR_OP_SEXT, short1, IR_TYPE_INT32, 123, 12, IR_SIZE_16},
        {"zero-extended", IR_OP_ZEXT, short1, IR_TYPE_INT32, 123, 13, IR_SIZE_16},
        {"int bits as float", IR_OP_BITCAST, IR_TYPE_INT32, IR_TYPE_FLOAT32, 48, 0, IR_SIZE_32},
    };
    std::vector<std::pair<ir_node *, ir_node *>> made;
    uint32_t offset = 0;
    for (const row &r : rows) {
        ir_node *x = load(r.from, offset);
        offset += 16;
        ir_node *n = ir_new_op1(c, b, r.opcode, r.to, x);
        bind_output(n);
        made.push_back({x, n});
    }
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        std::vector<gpu_instr *> v = instrs(made[i].second);
        ASSERT_EQ(1u, v.size());
        EXPECT_EQ(rows[i].move, v[0]->opcode);
        const gpu_operand *o = source_of(v[0]);
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(made[i].first, o->value) << "the move reads the converted value, not itself";
        EXPECT_EQ(rows[i].modifier, o->modifier);
        EXPECT_EQ(rows[i].slot_size, (uint32_t)o->size);
    }
    for (const auto &r : reads())
        EXPECT_NE(r.first, r.second) << ir_opcode_name(r.first->opcode) << " reads itself";
}

// A swizzle of a negation that another output also reads: the swizzle is a
// move whose source walk composes its lanes and folds a clone of the
// negation, down to the loaded value.
TEST_F(IselFold, ASwizzleOfASharedNegationReadsTheNegatedValue)
{
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(float4, 0);
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, float4, x);
    ir_node *turned = ir_new_swizzle(c, b, float4, 0xFFFFFFFF00010203ull, ~0ull, neg);
    bind_output(turned);
    bind_output(neg);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    std::vector<gpu_instr *> v = instrs(turned);
    ASSERT_EQ(1u, v.size());
    const gpu_operand *o = source_of(v[0]);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(x, o->value);
    EXPECT_EQ(2u, o->modifier & 3) << "negated";
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), (std::vector<int>{o->swizzle.lanes[0], o->swizzle.lanes[1],
                                                               o->swizzle.lanes[2], o->swizzle.lanes[3]}));
    for (const auto &r : reads())
        EXPECT_NE(r.first, r.second) << ir_opcode_name(r.first->opcode) << " reads itself";
}

// A negation folded into two adds is cloned for the first; after the
// driver's retry reset every count is what preparation left, and the second
// selection gives the loaded value its instruction again.
TEST_F(IselFold, ARetrySelectsFromTheCountsPreparationLeft)
{
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(float4, 0), *y = load(float4, 16), *z = load(float4, 32);
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, float4, x);
    store(ir_new_op2(c, b, IR_OP_FADD, float4, y, neg), 64);
    store(ir_new_op2(c, b, IR_OP_FADD, float4, z, neg), 80);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
    std::map<ir_node *, std::pair<uint32_t, uint32_t>> prepared;
    for (ir_node *n = b->first; n; n = n->next)
        if (const node_annot *a = node_annot_of(n))
            prepared[n] = {a->users_left, a->users_total};
    ASSERT_FALSE(prepared.empty());

    for (uint32_t attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt)
            ASSERT_TRUE(codegen_retry_reset(f, CG_LADDER_FIRST));
        for (const auto &p : prepared) {
            const node_annot *a = node_annot_of(p.first);
            EXPECT_EQ(p.second.second, a->users_total) << ir_opcode_name(p.first->opcode);
            EXPECT_EQ(p.second.first, a->users_left) << ir_opcode_name(p.first->opcode);
        }
        ASSERT_EQ(1, select());
        EXPECT_FALSE(instrs(x).empty()) << "the negated value is loaded";
        for (const auto &r : reads())
            if (r.second->opcode != IR_OP_SCHEDULER_SPLIT)
                EXPECT_FALSE(instrs(r.second).empty()) << ir_opcode_name(r.second->opcode) << " read but not selected";
    }
}

} // namespace
