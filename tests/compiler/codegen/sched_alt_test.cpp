// Alternative forms of the scheduler: a selected multiply, shift or float
// doubling becomes ready under a pseudo-opcode, and the unit it lands in
// decides which of its two forms it is encoded as.
#include <cmath>
#include <map>
#include <vector>

#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/op_props.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"
#include "core_fixture.h"
#include "core_list.h"

namespace {

// Checks how an operation with two equivalent encodings is held open and then settled.
// sched_try_alt_form gives the instruction a pseudo-opcode and a wider unit mask;
// sched_resolve_alt_form, called afterwards with the same state, fixes the opcode, the second
// operand and the reader counts for one unit. Three tests call these steps directly on a
// hand-filled sched_state, and the last runs the whole scheduler and inspects the finished words.
// In each, the IR is built and closed with a return before select() or schedule(), and every test
// runs once per core in the list.
struct AltForms : vornoc_test::CoreFixture, testing::WithParamInterface<uint32_t> {
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(GetParam());
    }

    bool select()
    {
        // Sets one flag bit per lane, starting at bit 1, on every node of b: a scalar gets binary
        // 10, a four-lane value 11110. It has to happen before selection.
        for (ir_node *n = b->first; n; n = n->next)
            n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
        if (!open_codegen())
            return false;
        ctx.reg_config = {16, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        // Class resolution runs only if selection succeeded. What the passes store in `changed` is
        // not looked at.
        return cg_pass_iselect(&ctx, f, nullptr, &changed) && cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed);
    }

    bool schedule()
    {
        int32_t changed = 0;
        return select() && cg_pass_scheduler(&ctx, f, nullptr, &changed);
    }

    node_instr_entry *entry(const ir_node *n)
    {
        void *e = nullptr;
        return ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e) ? (node_instr_entry *)e : nullptr;
    }

    gpu_instr *instr_of(const ir_node *n)
    {
        node_instr_entry *e = entry(n);
        return e && e->instrs ? e->instrs->instr : nullptr;
    }

    // The scheduler's state as far as the two operations read it.
    sched_state state()
    {
        sched_state s = {};
        s.pool = c->pool;
        s.cfg = f->cfg;
        s.function = f;
        s.rmu = ctx.rmu;
        s.module = c->module;
        s.target = target;
        s.node_map = cg_cfg_of(f->cfg)->node_instr_map;
        s.block = b;
        // A new, empty map for each call, so a form recorded in one trial cannot be found in the
        // next.
        ptr_map_init(&s.alt_forms, c->pool, ptr_map_pool_alloc, nullptr);
        return s;
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, AltForms, testing::ValuesIn(vornoc_test::four_cores()));

// What one operation becomes in each unit.
struct form_row {
    const char *what;
    // Opcode expected after the try step, while the unit is still open.
    int32_t pseudo;
    int32_t in_v0_s1;           // opcode placed in V0 or S1
    int32_t in_v1_s0;           // opcode placed in V1 or S0
};

// Reads integer and float constants alike as double, so one comparison serves both; the small
// values used here convert exactly.
double element(const ir_node *k, uint32_t i)
{
    return ir_type_kind(k->type) == IR_KIND_FLOAT ? ir_constant_element_double(k, i)
                                                  : (double)ir_constant_element(k, i);
}

TEST_P(AltForms, EachFormBecomesReadyAsItsPseudoOpcodeAndTheUnitPicksTheForm)
{
    ir_node *x = load(IR_TYPE_INT32, 0), *fx = load(IR_TYPE_FLOAT32, 32);
    // Multiplying by 8 and shifting by 3 are one operation, since 8 is 2^3, just as fx * 2.0
    // equals fx + fx. Each pair starts from opposite forms and must meet in the same two opcodes.
    ir_node *mul = ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, x, ir_new_int_splat(c, b, 8, 1, IR_SIZE_32));
    ir_node *shl = ir_new_op2(c, b, IR_OP_SHL, IR_TYPE_INT32, x, ir_new_int_splat(c, b, 3, 1, IR_SIZE_32));
    ir_node *twice = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, fx, ir_new_float_splat(c, b, 1, IR_SIZE_32, 2.0));
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, fx, fx);
    ir_node *nodes[] = {mul, shl, twice, sum};
    for (uint32_t k = 0; k < 4; ++k)
        store(nodes[k], 16 * (k + 4));
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(select());
    // Rows stand in the order of nodes[], because k indexes both. 88 is the multiply and 110 the
    // shift, 20 the float multiply and 16 the addition.
    const form_row rows[] = {
        {"multiply by 8", 777, 88, 110},
        {"shift by 3", 778, 88, 110},
        {"float times 2.0", 781, 20, 16},
        {"float x + x", 780, 20, 16},
    };
    const uint32_t units[] = {UNIT_V0, UNIT_S1, UNIT_V1, UNIT_S0};
    for (uint32_t k = 0; k < 4; ++k) {
        const form_row &row = rows[k];
        gpu_instr *selected = instr_of(nodes[k]);
        ASSERT_NE(nullptr, selected) << row.what;
        for (uint32_t unit : units) {
            SCOPED_TRACE(testing::Message() << row.what << " in unit " << unit);
            sched_state s = state();
            // Works on a copy, so all four units start from the instruction as selected.
            gpu_instr i = *selected;
            node_instr_entry *read = entry(i.operands[0].value);
            ASSERT_NE(nullptr, read);
            // The reader count lives in the map's record, not in the copied instruction, so it is
            // saved here and put back at the end of each round.
            int32_t pending = read->pending_users;
            ASSERT_EQ(1, sched_try_alt_form(&s, &i));
            EXPECT_EQ(row.pseudo, i.opcode);
            EXPECT_EQ(instr_unit_mask(&i), i.units);
            EXPECT_NE(0u, i.units & unit) << "the pseudo-opcode may go to either form's units";
            ASSERT_EQ(1, sched_resolve_alt_form(&s, &i, unit));
            bool first_units = unit == UNIT_V0 || unit == UNIT_S1;
            int32_t want = first_units ? row.in_v0_s1 : row.in_v1_s0;
            EXPECT_EQ(want, i.opcode);
            const gpu_operand &b1 = i.operands[1];
            if (want == 16) {
                // The addition reads its operand twice.
                EXPECT_EQ(fx, b1.value);
                EXPECT_EQ(nullptr, b1.const_node);
                EXPECT_TRUE(swizzle_equal(i.operands[0].swizzle, b1.swizzle));
                // fx * 2.0 reads fx once and fx + fx reads it twice, so 781 settling as an
                // addition adds a user. 780 was an addition to begin with, and its two reads are
                // already counted.
                EXPECT_EQ(pending + (row.pseudo == 781 ? 1 : 0), read->pending_users);
            } else {
                ASSERT_NE(nullptr, b1.const_node);
                EXPECT_EQ(nullptr, b1.value);
                // The constant follows the final opcode, not the selected one: the shift by 3
                // placed in V0 becomes a multiply by 8, and the multiply by 8 placed in V1 a shift
                // by 3.
                double expect = want == 20 ? 2.0 : want == 88 ? 8.0 : 3.0;
                for (uint32_t e = 0; e < ir_type_lanes(b1.const_node->type) && e < 16; ++e)
                    EXPECT_EQ(expect, element(b1.const_node, e)) << "element " << e;
                // The reverse case: an addition turned into a multiply by 2.0 gives up its second
                // read of fx.
                EXPECT_EQ(pending - (row.pseudo == 780 && want == 20 ? 1 : 0), read->pending_users);
            }
            read->pending_users = pending;
        }
    }
}

TEST_P(AltForms, OperationsWithoutASecondFormKeepTheirOpcode)
{
    ir_node *x = load(IR_TYPE_INT32, 0), *y = load(IR_TYPE_INT32, 16), *fx = load(IR_TYPE_FLOAT32, 32);
    // Near misses, in order: 6 is not a power of two, y is not a constant in either integer case,
    // -2.0 is not a doubling, and the last addition reads two different loads.
    ir_node *nodes[] = {
        ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, x, ir_new_int_splat(c, b, 6, 1, IR_SIZE_32)),
        ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, x, y),
        ir_new_op2(c, b, IR_OP_SHL, IR_TYPE_INT32, x, y),
        ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, fx, ir_new_float_splat(c, b, 1, IR_SIZE_32, -2.0)),
        ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, fx, load(IR_TYPE_FLOAT32, 48)),
    };
    uint32_t k = 0;
    for (ir_node *n : nodes)
        store(n, 64 + 16 * k++);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(select());
    for (ir_node *n : nodes) {
        sched_state s = state();
        gpu_instr *i = instr_of(n);
        ASSERT_NE(nullptr, i);
        // Here the try step gets the selected instruction itself, so its earlier state is kept for
        // comparison.
        gpu_instr before = *i;
        // Finding no second form still counts as success; only the unchanged opcode and units and
        // the missing map record tell the cases apart.
        ASSERT_EQ(1, sched_try_alt_form(&s, i));
        EXPECT_EQ(before.opcode, i->opcode);
        EXPECT_EQ(before.units, i->units);
        void *found = nullptr;
        EXPECT_EQ(0, ptr_map_find(&s.alt_forms, i, &found));
    }
}

TEST_P(AltForms, TheWideningMultiplyGoesOnlyWhereOneOfItsFormsRuns)
{
    ir_node *x = load(IR_TYPE_INT32, 0);
    ir_node *k = ir_new_int_splat(c, b, 16, 1, IR_SIZE_32);
    // Gives x a reader. The multiply has no IR node of its own; it is put together by hand below
    // and never enters the block.
    store(x, 16);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(select());
    // A scalar 32-bit widening multiply by 16, as selection makes it.
    gpu_instr made = {};
    made.opcode = 90;
    made.op_size = made.dest_size = SIZE_32;
    swizzle_single(&made.dest_lanes, 0);
    made.node = x;
    made.dest_reg = REG_NONE;
    // Both operands get the same scalar shape with no register assigned; the value and the
    // constant are filled in after the loop.
    for (uint32_t j = 0; j < 2; ++j) {
        gpu_operand &op = made.operands[j];
        op.used = 1;
        op.reg = REG_NONE;
        op.size = SIZE_32;
        op.modifier = 8;
        swizzle_single(&op.swizzle, 0);
    }
    made.operands[0].value = x;
    made.operands[1].const_node = k;
    // Computed once the operands are complete. The next check confirms that, before the try step,
    // the instruction may go to V0 alone.
    made.units = instr_unit_mask(&made);
    ASSERT_EQ((uint32_t)UNIT_V0, made.units);
    // 16 is 2^4, so the multiply keeps 16 in V0 while the shift used in V1 and S0 takes 4.
    const struct {
        uint32_t unit;
        int32_t opcode;
        uint64_t constant;
    } rows[] = {{UNIT_V0, 90, 16}, {UNIT_V1, 110, 4}, {UNIT_S0, 110, 4}};
    for (const auto &row : rows) {
        sched_state s = state();
        gpu_instr i = made;
        ASSERT_EQ(1, sched_try_alt_form(&s, &i));
        EXPECT_EQ(779, i.opcode);
        EXPECT_EQ((uint32_t)(UNIT_V0 | UNIT_V1 | UNIT_S0), i.units) << "S1 runs neither form";
        ASSERT_EQ(1, sched_resolve_alt_form(&s, &i, row.unit));
        EXPECT_EQ(row.opcode, i.opcode);
        ASSERT_NE(nullptr, i.operands[1].const_node);
        EXPECT_EQ(row.constant, ir_constant_element(i.operands[1].const_node, 0));
        // The settled opcode must itself be allowed in the chosen unit, not just the pseudo-opcode
        // before it.
        EXPECT_NE(0u, instr_unit_mask(&i) & row.unit);
    }
}

// Through the scheduler: whichever unit each operation lands in, it is
// placed in the form of that unit, and the reads it makes are counted.
TEST_P(AltForms, PlacedInstructionsCarryTheFormOfTheirUnit)
{
    ir_node *x = load(IR_TYPE_INT32, 0), *fx = load(IR_TYPE_FLOAT32, 32);
    std::map<const ir_node *, int32_t> selected_as;
    std::vector<ir_node *> nodes;
    // Each round adds four operations: a multiply by 4, 8 or 16, a shift by 1, 2 or 3, an
    // addition, and a doubling of that addition.
    for (uint32_t k = 0; k < 3; ++k) {
        ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, fx, fx);
        nodes.push_back(ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, x, ir_new_int_splat(c, b, 4u << k, 1, IR_SIZE_32)));
        nodes.push_back(ir_new_op2(c, b, IR_OP_SHL, IR_TYPE_INT32, x, ir_new_int_splat(c, b, k + 1, 1, IR_SIZE_32)));
        nodes.push_back(ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, sum, ir_new_float_splat(c, b, 1, IR_SIZE_32, 2.0)));
        // The indices count back from the end of the vector, so they depend on the push order
        // above: multiply, shift, doubling.
        selected_as[nodes[nodes.size() - 3]] = 88;
        selected_as[nodes[nodes.size() - 2]] = 110;
        selected_as[nodes.back()] = 20;
        selected_as[sum] = 16;
    }
    // The additions are not stored; the doublings that read them keep them in use.
    uint32_t k = 0;
    for (ir_node *n : nodes)
        store(n, 64 + 16 * k++);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(schedule());
    uint32_t placed = 0, switched = 0;
    for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next) {
        gpu_instr **slots[9];
        uint32_t n = word_slots(w, slots);
        for (uint32_t j = 0; j < n; ++j) {
            gpu_instr *i = *slots[j];
            EXPECT_TRUE(i->opcode < 777 || i->opcode > 781) << "a pseudo-opcode left in a word";
            // Loads, stores and anything else outside the map are skipped.
            auto it = selected_as.find(i->node);
            if (it == selected_as.end())
                continue;
            ++placed;
            // After placement `units` is compared as one exact unit, not tested as a mask of
            // possible ones.
            bool first_units = i->units == UNIT_V0 || i->units == UNIT_S1;
            bool second_units = i->units == UNIT_V1 || i->units == UNIT_S0;
            const gpu_operand &b1 = i->operands[1];
            // Counts the operations whose final opcode differs from the one they were selected
            // with.
            switched += i->opcode != it->second;
            switch (i->opcode) {
            case 88:
                EXPECT_TRUE(first_units) << "unit " << i->units;
                break;
            case 110:
                EXPECT_TRUE(second_units) << "unit " << i->units;
                break;
            case 20:
                // Asks only that the multiply is outside V1 and S0, so a unit in neither group
                // passes as well.
                EXPECT_FALSE(second_units) << "unit " << i->units;
                ASSERT_NE(nullptr, b1.const_node);
                EXPECT_EQ(2.0, ir_constant_element_double(b1.const_node, 0));
                break;
            case 16:
                EXPECT_TRUE(second_units) << "unit " << i->units;
                // A doubling placed as an addition must read its value in both operands.
                EXPECT_EQ(i->operands[0].value, b1.value);
                break;
            default:
                ADD_FAILURE() << "opcode " << i->opcode;
            }
            if (i->opcode == 88 || i->opcode == 110) {
                ASSERT_NE(nullptr, b1.const_node);
                uint64_t amount = ir_constant_element(b1.const_node, 0);
                // x * 2^s and x << s: the constant follows the form.
                uint64_t shift = it->second == 110 ? ir_constant_element(ir_node_operand(i->node, 1), 0)
                                                   : 63 - __builtin_clzll(ir_constant_element(ir_node_operand(i->node, 1), 0));
                // A shift by 3 may be encoded as 110 with 3 or as 88 with 1 << 3, which is 8.
                EXPECT_EQ(i->opcode == 110 ? shift : 1ull << shift, amount);
            }
        }
    }
    // Three rounds of four operations, each found in exactly one slot.
    EXPECT_EQ(12u, placed);
    EXPECT_GT(switched, 0u) << "some operation landed in the units of its other form";
    // Zero is reached only if the reads added or dropped by a change of form were corrected before
    // the readers were counted off.
    for (ir_node *v : {x, fx})
        EXPECT_EQ(0, entry(v)->pending_users) << "every read counted once";
    // The same holds for the results: a sum is read once by a doubling kept as a multiply and
    // twice by one turned into an addition.
    for (auto &e : selected_as)
        EXPECT_EQ(0, entry(e.first)->pending_users);
}

} // namespace
