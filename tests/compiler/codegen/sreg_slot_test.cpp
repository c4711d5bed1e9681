// Special-register banks and word slot placement on small hand-made
// values and instructions.
#include <cstring>

#include "support/compiler_options.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

namespace {

// Returns the first core in table order that satisfies the predicate, so a test asks for a feature
// mix and names no core. When none matches, ADD_FAILURE marks the test failed without stopping it,
// and the caller goes on with id 0.
uint32_t hw_where(bool (*want)(uint32_t))
{
    for (const hw_core_info &row : hw_known_cores)
        if (want(row.hw_id))
            return row.hw_id;
    ADD_FAILURE() << "no core revision has the wanted feature mix";
    return 0;
}

// Fixture for the bank tests. SetUp leaves target null and the banks uninitialised, so a test that
// needs either must call use_hw first. The eviction callback receives the fixture as its user
// pointer.
struct Banks : vornoc_test::IrFixture {
    ir_block *b = nullptr;
    ir_target *target = nullptr;
    ptr_map map;
    sreg_banks banks;
    std::vector<ir_node *> evicted;

    void SetUp() override
    {
        IrFixture::SetUp();
        ir_function *f = function("main");
        b = ir_build_block(c, f);
        ptr_map_init(&map, c->pool, ptr_map_pool_alloc, nullptr);
    }

    // May be called again within a test: the target and banks are made afresh, but the map is
    // kept, so values made earlier keep their entries. The evicted list is not cleared.
    void use_hw(uint32_t hw_id)
    {
        compiler_options *o = compiler_options_create(c->pool);
        compiler_options_set_hw_id(o, hw_id);
        target = ir_target_create(c->pool, IR_STAGE_FRAGMENT, o);
        sreg_banks_init(&banks, target, &map, this, evict, evict);
    }

    // Returns 1 for success after only logging the value. It makes no copy, so the register is
    // still held afterwards, which the rotation test relies on.
    static int32_t evict(void *user, ir_node *value, const uint8_t *)
    {
        Banks *self = (Banks *)user;
        self->evicted.push_back(value);
        return 1;
    }

    // A value of `lanes` elements of the size class with the used-lane
    // mask, defined by word kinds `def` and read by `reads`.
    ir_node *value(uint32_t size, uint32_t lanes, uint32_t used, uint16_t def, uint16_t reads,
                   uint32_t opcode = IR_OP_FADD)
    {
        ir_type t = ir_type_make(IR_KIND_FLOAT, size, lanes);
        ir_node *n = ir_new_op2(c, b, opcode, t, nullptr, nullptr);
        EXPECT_NE(nullptr, n);
        // The used-lane mask sits one bit up in the flags: used = 3 sets bits 1 and 2.
        n->flags |= used << 1;
        node_instr_entry *e = node_instr_entry_get(c->pool, &map, n);
        e->reg_class = def;
        e->reg_class2 = reads;
        node_annot_attach(c->pool, n);
        return n;
    }
};

bool no_f3_no_f10(uint32_t hw)
{
    return !hw_has_feature(hw, 3) && !hw_has_feature(hw, 10);
}
bool has_f3(uint32_t hw)
{
    return hw_has_feature(hw, 3);
}

TEST_F(Banks, BankByDefinitionAndReadKinds)
{
    use_hw(hw_where(no_f3_no_f10));
    // def and reads are masks of word kinds. For a definition of kind 1, reads of 2 give B and
    // reads of 4 give C, while the mix 6 fits neither and gives -1. Equal masks are not refused in
    // general: 1/1 gives -1, but 2/2 gives B.
    struct row {
        uint16_t def, reads;
        int32_t bank;
    } rows[] = {
        {1, 0, -1}, {1, 1, -1},          {1, 2, SREG_BANK_B}, {1, 4, SREG_BANK_C}, {1, 6, -1},
        {2, 2, SREG_BANK_B},             {4, 1, SREG_BANK_A}, {4, 2, -1},          {6, 6, SREG_BANK_A},
        {6, 1, -1},
    };
    for (const row &r : rows) {
        node_instr_entry e = {};
        e.reg_class = r.def;
        e.reg_class2 = r.reads;
        EXPECT_EQ(r.bank, sreg_bank_of(target, &e)) << r.def << "/" << r.reads;
    }
    compiler_options *o = compiler_options_create(c->pool);
    compiler_options_set_hw_id(o, hw_where(has_f3));
    ir_target *t3 = ir_target_create(c->pool, IR_STAGE_FRAGMENT, o);
    node_instr_entry e = {};
    e.reg_class = 1;
    e.reg_class2 = 4;
    EXPECT_EQ(SREG_BANK_B, sreg_bank_of(t3, &e)) << "texture reads go to bank B with feature 3";
}

TEST_F(Banks, ComponentChoiceFollowsTheHistoryOfBankB)
{
    use_hw(hw_where(no_f3_no_f10));
    sreg_pack_state st = {};
    st.regs[0].bank = st.regs[1].bank = SREG_BANK_B;
    st.last_reg = 1;
    const uint16_t empty[2] = {0, 0};
    ir_node *two = value(2, 2, 3, 1, 2);
    sreg_entry e;
    // History 0: components 2-3; the history then reads 12, so the next
    // empty-register pick takes 0-1.
    ASSERT_EQ(1, sreg_try_assign(empty, 2, two, &e, &st));
    // components is a mask over the register, own a mask over the value: 12 is register components
    // 2 and 3, holding the value's components 0 and 1.
    EXPECT_EQ(12, e.components);
    EXPECT_EQ(3, e.own);
    uint16_t h = st.regs[e.reg].history;
    EXPECT_EQ(12, h);
    st.last_reg = e.reg == 0 ? 1 : 0;
    // The call updates the state it is given, so later picks use a copy and both histories are
    // rewritten before each one. Equal histories make the expected components independent of which
    // register is chosen.
    sreg_pack_state again = st;
    again.regs[0].history = again.regs[1].history = 12;
    ASSERT_EQ(1, sreg_try_assign(empty, 2, two, &e, &again));
    EXPECT_EQ(3, e.components);
    again.regs[0].history = again.regs[1].history = 3;
    ASSERT_EQ(1, sreg_try_assign(empty, 2, two, &e, &again));
    EXPECT_EQ(12, e.components);
}

TEST_F(Banks, ExactAndEmptyAndHalfWidthValues)
{
    use_hw(hw_where(no_f3_no_f10));
    sreg_entry e;
    // One mask of taken components per register. The cube value needs mask 7 and may not shift, so
    // component 0 taken in both registers leaves no place for it, although three components are
    // free in each. With 8 taken instead, 7 & 8 is 0 and it fits.
    const uint16_t busy_low[2] = {1, 1};
    ir_node *cube = value(2, 4, 0x7, 4, 1, IR_OP_CUBEMAP);
    EXPECT_EQ(0, sreg_try_assign(busy_low, 2, cube, &e, nullptr)) << "a cube-map value keeps its components";
    const uint16_t busy_high[2] = {8, 8};
    ASSERT_EQ(1, sreg_try_assign(busy_high, 2, cube, &e, nullptr));
    EXPECT_EQ(7, e.components);

    ir_node *none = value(2, 4, 0, 1, 2);
    const uint16_t empty[2] = {0, 0};
    EXPECT_EQ(0, sreg_try_assign(empty, 2, none, &e, nullptr)) << "no used lane, nothing to hold";

    // 16-bit lanes 0 and 7 touch components 0 and 3: widened to start at 0.
    ir_node *half = value(1, 8, 0x81, 1, 2);
    // Two 16-bit lanes share a component, so lane 7 lies in component 7 / 2 = 3. Lanes 0 and 7
    // alone would give mask 9, but the whole span 0xF is claimed.
    ASSERT_EQ(1, sreg_try_assign(empty, 2, half, &e, nullptr));
    EXPECT_EQ(0xF, e.own);
}

TEST_F(Banks, ComponentLanesOfCommonLayouts)
{
    uint8_t out[16];
    // Register components come first, then the value's own. out maps a lane of the value to a lane
    // of the register, with 255 for a lane that is not held.
    sreg_component_lanes(12, 3, 2, out);
    EXPECT_EQ(2, out[0]);
    EXPECT_EQ(3, out[1]);
    EXPECT_EQ(255, out[2]);
    // A lane of size class 3 covers two components. Own components 2-3 are lane 1 and register
    // components 0-1 are lane 0, so out[1] is 0. The next call is the reverse case.
    sreg_component_lanes(3, 12, 3, out);
    EXPECT_EQ(255, out[0]);
    EXPECT_EQ(0, out[1]);
    sreg_component_lanes(12, 3, 3, out);
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(255, out[1]);
    // 16-bit: three components starting at 1, then narrowed to half lanes.
    sreg_component_lanes(14, 7, 1, out);
    // This is not a shift by one component, which would start with 2, 3. Own component 0 lands in
    // register component 3, giving half lanes 6 and 7, and own component 1 lands in 2, giving 4
    // and 5.
    EXPECT_EQ(6, out[0]);
    EXPECT_EQ(7, out[1]);
    EXPECT_EQ(4, out[2]);
    EXPECT_EQ(5, out[3]);
}

// The read comes before the definition here: the read claims the register and the definition,
// placed later, frees it. The register number has to move into the annotation, since the bank then
// no longer holds the value.
TEST_F(Banks, ReadsHoldAndDefinitionsReleaseIntoTheAnnotation)
{
    use_hw(hw_where(no_f3_no_f10));
    ir_node *v = value(2, 2, 3, 1, 2);
    gpu_instr *def = gpu_instr_new_empty(c->pool);
    def->node = v;
    def->dest_size = SIZE_32;
    swizzle_fill_unused(&def->dest_lanes);
    def->dest_lanes.lanes[0] = 0;
    def->dest_lanes.lanes[1] = 1;
    gpu_instr_list *l = (gpu_instr_list *)pool_alloc(c->pool, sizeof(gpu_instr_list));
    l->next = nullptr;
    l->instr = def;
    node_instr_entry_get(c->pool, &map, v)->instrs = l;

    ASSERT_EQ(1, sreg_assign_use(&banks, v));
    ASSERT_EQ(1, sreg_assign_use(&banks, v)) << "a second read keeps the entry";
    EXPECT_EQ(1u, banks.bank[SREG_BANK_B].count);
    EXPECT_EQ(1, sreg_any_held(&banks));
    uint32_t lanes = 0;
    EXPECT_GE(sreg_register_of(&banks, def, &lanes), 32);
    EXPECT_EQ(3u, lanes);

    ASSERT_EQ(1, sreg_def_placed(&banks, def));
    EXPECT_EQ(0u, banks.bank[SREG_BANK_B].count);
    EXPECT_EQ(0, sreg_any_held(&banks));
    node_annot *a = node_annot_of(v);
    ASSERT_TRUE(a->flags & ANNOT_FIXED_REGISTER);
    uint32_t reg = (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
    // Either register of bank B will do: the choice between two empty ones is not under test.
    EXPECT_TRUE(reg == 32 || reg == 33) << reg;
    EXPECT_NE(255, a->lane_map[0]);
    EXPECT_NE(255, a->lane_map[1]);
}

TEST_F(Banks, EvictionRotatesAndStopsWhenNothingIsLeftToGive)
{
    use_hw(hw_where(no_f3_no_f10));
    // Two full registers of bank B.
    ir_node *a = value(2, 4, 0xF, 1, 2);
    ir_node *b2 = value(2, 4, 0xF, 1, 2);
    ASSERT_EQ(1, sreg_assign_use(&banks, a));
    ASSERT_EQ(1, sreg_assign_use(&banks, b2));
    ir_node *third = value(2, 1, 1, 1, 2);
    gpu_instr *reader = gpu_instr_new_empty(c->pool);
    reader->operands[0].used = 1;
    reader->operands[0].value = third;
    int32_t bank = -1;
    EXPECT_EQ(1, sreg_conflict(&banks, reader, &bank));
    EXPECT_EQ(SREG_BANK_B, bank);
    ASSERT_EQ(1, sreg_evict(&banks, reader));
    ASSERT_EQ(1u, evicted.size()) << "one register given up is enough";
    EXPECT_EQ(0, sreg_fits(&banks, reader, &bank));
    EXPECT_EQ(1, sreg_conflict(&banks, reader, &bank)) << "held until the copy's definition";

    // A value needing more than both registers: every entry is given up
    // and the eviction fails instead of rotating for ever.
    ir_node *wide = value(3, 4, 0xF, 1, 2);
    // Size class 3 with four lanes takes 8 components and each of the other three operands takes
    // 4, against 2 * 4 = 8 in the bank.
    gpu_instr *wide_reader = gpu_instr_new_empty(c->pool);
    wide_reader->operands[0].used = 1;
    wide_reader->operands[0].value = wide;
    wide_reader->operands[1].used = 1;
    wide_reader->operands[1].value = value(2, 4, 0xF, 1, 2);
    wide_reader->operands[2].used = 1;
    wide_reader->operands[2].value = value(2, 4, 0xF, 1, 2);
    wide_reader->operands[3].used = 1;
    wide_reader->operands[3].value = value(2, 4, 0xF, 1, 2);
    EXPECT_EQ(0, sreg_evict(&banks, wide_reader));
    // The count includes the value given up earlier in this test. Just one more is added, so an
    // entry already given up is not offered again.
    EXPECT_EQ(2u, evicted.size());
}

TEST_F(Banks, EvictionTellsABankWithNothingLeftFromAFailedAction)
{
    use_hw(hw_where(no_f3_no_f10));
    // Four full bank-B values read by one instruction, one of them held:
    // the other three alone need more than both registers, so after the held
    // one is given up nothing is left and bank B is named.
    ir_node *held = value(2, 4, 0xF, 1, 2);
    ASSERT_EQ(1, sreg_assign_use(&banks, held));
    gpu_instr *reader = gpu_instr_new_empty(c->pool);
    for (uint32_t i = 0; i < 4; ++i) {
        reader->operands[i].used = 1;
        reader->operands[i].value = i == 1 ? held : value(2, 4, 0xF, 1, 2);
    }
    int32_t exhausted = 7;
    EXPECT_EQ(0, sreg_evict(&banks, reader, &exhausted));
    EXPECT_EQ(SREG_BANK_B, exhausted);
    ASSERT_EQ(1u, evicted.size());
    EXPECT_EQ(held, evicted[0]);

    // An action that fails is not a bank with nothing left.
    sreg_banks_init(&banks, target, &map, this, [](void *, ir_node *, const uint8_t *) { return 0; },
                    [](void *, ir_node *, const uint8_t *) { return 0; });
    ir_node *a = value(2, 4, 0xF, 1, 2);
    ir_node *b2 = value(2, 4, 0xF, 1, 2);
    ASSERT_EQ(1, sreg_assign_use(&banks, a));
    ASSERT_EQ(1, sreg_assign_use(&banks, b2));
    gpu_instr *one = gpu_instr_new_empty(c->pool);
    one->operands[0].used = 1;
    one->operands[0].value = value(2, 1, 1, 1, 2);
    exhausted = 7;
    // The return value is 0 here as in the case above, so a caller must read the third argument to
    // tell them apart: a bank when nothing is left, -1 when the action failed.
    EXPECT_EQ(0, sreg_evict(&banks, one, &exhausted));
    EXPECT_EQ(-1, exhausted);

    // A successful eviction names no bank.
    use_hw(hw_where(no_f3_no_f10));
    // The same nodes can be assigned again because use_hw has just emptied the banks. It also put
    // back the callback that succeeds.
    ASSERT_EQ(1, sreg_assign_use(&banks, a));
    ASSERT_EQ(1, sreg_assign_use(&banks, b2));
    exhausted = 7;
    EXPECT_EQ(1, sreg_evict(&banks, one, &exhausted));
    EXPECT_EQ(-1, exhausted);
}

// Fixture for filling the units of one arithmetic word. The word has position 3 and instruction
// positions count four per word, so they start at 12 here.
struct Slots : vornoc_test::IrFixture {
    instruction_word *w = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        w = instruction_word_create(c->pool, WORD_KIND_ARITH, 3, nullptr);
    }

    // Operands 0 and 1 are marked used, so a test that wants an instruction without inputs must
    // clear both flags.
    gpu_instr *instr(int32_t opcode, uint32_t size, uint32_t units)
    {
        gpu_instr *i = gpu_instr_new_empty(c->pool);
        i->opcode = opcode;
        i->op_size = size;
        i->units = units;
        i->word_kind = WORD_KIND_ARITH;
        i->operands[0].used = 1;
        i->operands[1].used = 1;
        return i;
    }
};

TEST_F(Slots, PutRecordsPositionUnitAndMask)
{
    gpu_instr *i = instr(16, SIZE_32, UNIT_V0 | UNIT_V1);
    EXPECT_EQ(1, word_put_instr(w, i, UNIT_V0, 1, 1));
    EXPECT_EQ(i, w->slot_v0);
    // Placement narrows units from the allowed set to the one taken. The position below is 3 * 4 +
    // 1 = 13, the 1 being the stage within the word.
    EXPECT_EQ((uint32_t)UNIT_V0, i->units);
    EXPECT_EQ(13, i->sched_pos);
    EXPECT_EQ((uint32_t)UNIT_V0, w->slot_mask);
    gpu_instr *j = instr(16, SIZE_32, UNIT_V1);
    EXPECT_EQ(12, word_put_instr(w, j, UNIT_V1, 0, 0)) << "without packing the position comes back";
    // The placed units are taken now.
    EXPECT_EQ(0, instr_fits_unit_in_word(nullptr, w, instr(16, SIZE_32, UNIT_V1), UNIT_V1, nullptr));
    EXPECT_EQ(0, instr_fits_unit_in_word(nullptr, w, instr(16, SIZE_32, UNIT_V1), UNIT_S1, nullptr))
        << "a unit the instruction does not allow";
}

TEST_F(Slots, ScalarSixteenBitOperationsWidenOnlyInScalarUnits)
{
    // Find an opcode whose 16-bit row is format 11 with destination caps 11.
    int32_t opcode = -1;
    // Takes the first match in the format table, so the test does not depend on a fixed opcode.
    // With no match, opcode stays -1 and the ASSERT stops the test before it is used.
    for (int32_t op = 0; op < 1024 && opcode < 0; ++op) {
        op_format f = op_format_of(op, SIZE_16);
        if (op_format_listed(op) && f.format == 11 && f.dest_caps == 11)
            opcode = op;
    }
    ASSERT_GE(opcode, 0) << "no opcode has a 16-bit row of format 11 with destination caps 11";
    gpu_instr *v = instr(opcode, SIZE_16, UNIT_V0 | UNIT_S0);
    word_put_instr(w, v, UNIT_V0, 1, 0);
    EXPECT_EQ((uint32_t)SIZE_16, v->op_size);
    gpu_instr *s = instr(opcode, SIZE_16, UNIT_V0 | UNIT_S0);
    word_put_instr(w, s, UNIT_S0, 1, 0);
    // In S0 the operation becomes a 32-bit one, so its 16-bit inputs need a modifier. Both 12 and
    // 13 are accepted, but the two used operands must agree.
    EXPECT_EQ((uint32_t)SIZE_32, s->op_size);
    EXPECT_EQ(14u, s->dest_mods);
    uint32_t mod = s->operands[0].modifier;
    EXPECT_TRUE(mod == 12 || mod == 13) << mod;
    EXPECT_EQ(mod, s->operands[1].modifier);
    EXPECT_EQ(0u, s->operands[2].modifier) << "unused operands stay";
}

TEST_F(Slots, PartnersAndSubOperationsGoWithTheirInstruction)
{
    gpu_instr *dual = instr(193, SIZE_32, UNIT_S1);
    gpu_instr *partner = instr(16, SIZE_32, UNIT_S0);
    dual->operands[2].used = 1;
    dual->operands[2].sub_instr = partner;
    // Placing the dual instruction also places the partner hung on its operand 2. The entry puts
    // S1 at stage 0, position 12, so the partner in S0 gets 12 + 1 = 13.
    word_place_instr(w, dual, {UNIT_S1, 0}, 0, 1);
    EXPECT_EQ(partner, w->slot_s0);
    EXPECT_EQ(13, partner->sched_pos) << "one stage above";
    EXPECT_EQ(0, instr_may_leave_slot(w, partner, 0)) << "the partner of the instruction in S1 stays";

    instruction_word *w2 = instruction_word_create(c->pool, WORD_KIND_ARITH, 1, nullptr);
    gpu_instr *branch = instr(770, SIZE_32, UNIT_BRANCH);
    gpu_instr *subs[4];
    for (uint32_t k = 0; k < 4; ++k) {
        subs[k] = instr(16, SIZE_32, 0x78);
        branch->operands[k].used = 1;
        branch->operands[k].sub_instr = subs[k];
    }
    word_place_instr(w2, branch, *arith_slot_entry_for_unit(UNIT_BRANCH), 0, 1);
    EXPECT_EQ(subs[0], w2->slot_s1);
    EXPECT_EQ(subs[1], w2->slot_s0);
    EXPECT_EQ(subs[2], w2->slot_v0);
    EXPECT_EQ(subs[3], w2->slot_v1);
    // This word has position 1, so its positions start at 1 * 4 = 4, and S0 is one stage up at 5.
    EXPECT_EQ(5, subs[1]->sched_pos);
    EXPECT_EQ(4, subs[3]->sched_pos);
    // sub_kind decides whether a sub-operation is tied to its branch: with 2 it must stay, with 0
    // it may leave the unit.
    branch->sub_kind = 2;
    EXPECT_EQ(0, instr_may_leave_slot(w2, subs[3], 0));
    branch->sub_kind = 0;
    EXPECT_EQ(1, instr_may_leave_slot(w2, subs[3], 0));
    EXPECT_EQ(nullptr, arith_slot_entry_for_unit(UNIT_TEX));
}

// A kill that keeps lanes reads them from V1 whenever that unit is filled:
// with no input of its own there, V1 stays empty.
TEST_F(Slots, SampleKillWithoutLanesKeepsV1Empty)
{
    compiler_options *o = compiler_options_create(c->pool);
    compiler_options_set_hw_id(o, hw_known_cores[0].hw_id);
    ir_target *target = ir_target_create(c->pool, IR_STAGE_FRAGMENT, o);
    // The first two cases differ only in kill_args[0], all ones against 0, and that alone decides
    // whether V1 is kept empty.
    struct {
        const char *what;
        int32_t opcode;
        uint16_t truth;
        uint32_t args[2];
        bool v1_free;
    } cases[] = {
        {"sample kill, lanes folded to a constant", 772, 0xFFFF, {0xFFFFFFFFu, 0}, false},
        {"discard, always", 772, 0xFFFF, {0, 0}, true},
        {"discard on S1's condition", 772, 0xAAAA, {0, 0}, true},
        {"jump", 770, 0xFFFF, {0, 0}, true},
    };
    for (const auto &k : cases) {
        instruction_word *word = instruction_word_create(c->pool, WORD_KIND_ARITH, 2, nullptr);
        gpu_instr *branch = instr(k.opcode, SIZE_32, UNIT_BRANCH);
        branch->operands[0].used = branch->operands[1].used = 0;
        branch->branch_truth = k.truth;
        branch->kill_args[0] = k.args[0];
        branch->kill_args[1] = k.args[1];
        word_place_instr(word, branch, *arith_slot_entry_for_unit(UNIT_BRANCH), 0, 1);
        gpu_instr *v = instr(16, SIZE_32, UNIT_V0 | UNIT_V1);
        // Both queries must agree, or a move could fill the unit that placement keeps empty.
        EXPECT_EQ(k.v1_free, instr_fits_unit_in_word(nullptr, word, v, UNIT_V1, target) != 0) << k.what;
        EXPECT_EQ(k.v1_free, instr_may_move_to_unit(word, v, UNIT_V1, target) != 0) << k.what;
        EXPECT_EQ(1, instr_fits_unit_in_word(nullptr, word, v, UNIT_V0, target)) << k.what << ": other units stay open";
    }
    // With its lanes in V1 the kill fills the unit itself.
    instruction_word *word = instruction_word_create(c->pool, WORD_KIND_ARITH, 2, nullptr);
    gpu_instr *kill = instr(772, SIZE_32, UNIT_BRANCH);
    gpu_instr *lanes = instr(48, SIZE_16, UNIT_V1);
    kill->operands[0].used = kill->operands[1].used = 0;
    // Operand 3 is the one that goes to V1, as with the branch in the previous test. The unit is
    // then filled, so there is no empty V1 left to reserve.
    kill->operands[3].used = 1;
    kill->operands[3].sub_instr = lanes;
    kill->branch_truth = 0xFFFF;
    kill->kill_args[0] = 0xFFFFFFFFu;
    word_place_instr(word, kill, *arith_slot_entry_for_unit(UNIT_BRANCH), 0, 1);
    EXPECT_EQ(lanes, word->slot_v1);
    EXPECT_EQ(0, word_v1_reserved(word));
}

} // namespace
