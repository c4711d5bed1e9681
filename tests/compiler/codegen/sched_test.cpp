// The scheduler on selected IR: every instruction lands once in a word of
// its kind, definitions lie above their reads, and blocks get their words
// and numbers.
#include <map>
#include <set>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/reg_class.h"
#include "codegen/ra_events.h"
#include "codegen/sched.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

namespace {

// Tests build IR into the entry block b and any blocks they add, call schedule(), then
// check_schedule() for the general rules before looking at their own details.
struct Sched : vornoc_test::IrFixture {
    ir_target *target = nullptr;
    compiler_options *options = nullptr;
    ir_function *f = nullptr;
    ir_block *b = nullptr;
    ir_symbol *global = nullptr;
    codegen_context ctx = {};

    void SetUp() override
    {
        IrFixture::SetUp();
        use(IR_STAGE_VERTEX);
    }

    // Can be called again for another stage or hardware id: options, target and module fields are
    // replaced, while the global, the function and its entry block are kept. A hw_id of 0 leaves
    // the default in the options, which must be complete before the target is made from them.
    void use(uint32_t stage, uint32_t hw_id = 0)
    {
        options = compiler_options_create(c->pool);
        if (hw_id)
            compiler_options_set_hw_id(options, hw_id);
        target = ir_target_create(c->pool, stage, options);
        c->target = target;
        c->module->target = target;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        if (!global)
            global = ir_symbol_create(c, "g", IR_SPACE_GLOBAL, 256, 16);
        if (!f) {
            f = function("main");
            f->entry_point = 1;
            b = ir_build_block(c, f);
        }
    }

    // Offset 0 gives the bare base with no addition, so both address forms reach selection.
    ir_node *address(ir_block *at, uint32_t offset)
    {
        ir_type p = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL);
        ir_node *base = ir_new_addr_of(c, at, p, global);
        return offset ? ir_new_op2(c, at, IR_OP_ADD, p, base, ir_new_int_splat(c, at, offset, 1, IR_SIZE_64)) : base;
    }

    // The address is built in the block of the access, so a load or store placed in another block
    // doesn't itself make an address cross into it.
    ir_node *load(ir_type t, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_load(c, at, IR_OP_LOAD, t, 0, address(at, offset));
    }

    ir_node *store(ir_node *value, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_store(c, at, IR_OP_STORE, IR_TYPE_VOID, 0, address(at, offset), value);
    }

    // Selection, classes and scheduling, as one try of the driver runs them.
    int32_t schedule(uint32_t work_regs = 16)
    {
        // The used-lane marks the optimisation passes leave: every lane.
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node *n = bl->first; n; n = n->next)
                if (!((n->flags >> 1) & 0xFFFF))
                    n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
        if (!codegen_prepare_functions(c->pool, target, c->module))
            return -1;
        ctx.pool = c->pool;
        ctx.module = c->module;
        ctx.options = options;
        ctx.rmu = rmu_state_create(c->pool, c->module, 0);
        // Only the first number varies between tests; a small value makes the scheduler work under
        // a tight register budget.
        ctx.reg_config = {work_regs, 1, 0, 0, 0, 1};
        int32_t result = 0;
        // Register classes are resolved on the selected instructions, so that pass runs only after
        // selection succeeded.
        if (!cg_pass_iselect(&ctx, f, nullptr, &result) || !cg_pass_resolve_reg_class(&ctx, f, nullptr, &result))
            return -1;
        int32_t changed = 0;
        int32_t ok = cg_pass_scheduler(&ctx, f, nullptr, &changed);
        return ok && changed == 1 ? 1 : 0;
    }

    struct placed {
        gpu_instr *instr;
        instruction_word *word;
        ir_block *block;
        uint32_t unit;
    };

    // Every instruction in a slot, sub-instructions of branches included.
    std::vector<placed> all_placed()
    {
        std::vector<placed> out;
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                // Each slot is paired with the unit it stands for, so that check_schedule() can
                // compare the place an instruction got with the units it claims. An instruction
                // found in two slots is listed twice, which the check for duplicates relies on.
                const std::pair<gpu_instr *, uint32_t> slots[] = {
                    {w->slot_tex, UNIT_TEX}, {w->slot_ls0, UNIT_LS0}, {w->slot_ls1, UNIT_LS1},
                    {w->slot_v0, UNIT_V0},   {w->slot_s1, UNIT_S1},   {w->slot_v1, UNIT_V1},
                    {w->slot_s0, UNIT_S0},   {w->slot_lut, UNIT_LUT}, {w->slot_branch, UNIT_BRANCH}};
                for (auto &s : slots)
                    if (s.first)
                        out.push_back({s.first, w, bl, s.second});
            }
        return out;
    }

    // Null when the map has no entry for the node.
    node_instr_entry *entry(ir_node *n)
    {
        void *e = nullptr;
        return ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e) ? (node_instr_entry *)e : nullptr;
    }

    // The checks every schedule must pass.
    void check_schedule()
    {
        std::vector<placed> all = all_placed();
        std::set<gpu_instr *> seen;
        std::map<ir_node *, std::vector<const placed *>> defs;
        for (const placed &p : all) {
            EXPECT_TRUE(seen.insert(p.instr).second) << "an instruction placed twice";
            // Before scheduling, units may name several candidates; afterwards it must hold
            // exactly the unit of the slot.
            EXPECT_EQ(p.unit, p.instr->units) << "opcode " << p.instr->opcode;
            // Positions grow towards the start of the block, as word numbers do. In word 3 the V0
            // and S0 instructions are at 13 and the others at 12, so the first two count as
            // earlier within the word.
            EXPECT_EQ((int32_t)(4 * p.word->index + (p.unit == UNIT_V0 || p.unit == UNIT_S0 ? 1 : 0)),
                      p.instr->sched_pos);
            // The branch slot is exempt, as its instruction may sit in a word of another kind.
            if (p.unit != UNIT_BRANCH)
                EXPECT_EQ(p.word->kind, p.instr->word_kind) << "opcode " << p.instr->opcode;
            // One node can become several instructions, so all of them are collected, and each
            // must lie above the reads.
            if (p.instr->node)
                defs[p.instr->node].push_back(&p);
        }
        for (const placed &p : all)
            for (const gpu_operand &op : p.instr->operands) {
                // Positions are compared only inside one block. Values from other blocks and phis
                // have no definition here that must lie above the read.
                if (!op.used || !op.value || op.value->block != p.block || op.value->opcode == IR_OP_PHI)
                    continue;
                auto d = defs.find(op.value);
                if (d == defs.end())
                    continue;
                // The comparison is strict. A read at 12 may use a result from 13 in the same
                // word, but two instructions at the same position can't feed each other.
                for (const placed *def : d->second)
                    EXPECT_GT(def->instr->sched_pos, p.instr->sched_pos)
                        << "opcode " << p.instr->opcode << " reads a value defined below it";
            }
        // Every selected value of the function has its instructions placed.
        ptr_map_iter it;
        ptr_map_iter_init(&it, cg_cfg_of(f->cfg)->node_instr_map);
        void *v = nullptr;
        for (const void *k = ptr_map_iter_next(&it, &v); k; k = ptr_map_iter_next(&it, &v)) {
            node_instr_entry *e = (node_instr_entry *)v;
            for (gpu_instr_list *l = e->instrs; l; l = l->next)
                if (e->pending_users == 0 && e->pending_order_users == 0)
                    EXPECT_TRUE(seen.count(l->instr)) << "opcode " << l->instr->opcode << " left unplaced";
            EXPECT_GE(e->pending_users, 0);
        }
    }
};

TEST_F(Sched, StraightLineBlockIsPackedBottomUp)
{
    ir_node *x = load(IR_TYPE_FLOAT32, 0);
    ir_node *y = load(IR_TYPE_FLOAT32, 32);
    ir_node *s = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, y);
    ir_node *p = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, s, s);
    store(p, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, schedule());
    check_schedule();

    cg_block_fields *bf = cg_block_of(b);
    ASSERT_NE(nullptr, bf->word_head);
    ASSERT_NE(nullptr, bf->word_tail);
    // The tail word holds the lowest number and the head word the highest. This function has one
    // block, so its numbers start at 1.
    EXPECT_EQ(1u, bf->first_index);
    EXPECT_EQ(bf->word_head->index, bf->last_index);
    EXPECT_EQ(nullptr, bf->word_tail->next);
    // Numbers grow towards the start of the block, one per word.
    uint32_t expect = bf->last_index;
    uint32_t kinds = 0;
    for (instruction_word *w = bf->word_head; w; w = w->next) {
        EXPECT_EQ(expect--, w->index);
        EXPECT_EQ(w->index, w->index_copy);
        if (w->next)
            EXPECT_EQ(w, w->next->prev);
        kinds |= w->kind;
    }
    EXPECT_EQ(0u, expect);
    EXPECT_EQ(WORD_KIND_ARITH | WORD_KIND_LS, kinds & (WORD_KIND_ARITH | WORD_KIND_LS));
    EXPECT_EQ(0, entry(s)->pending_users);
    // Reads are counted, not readers: one product with the sum in both operands makes 2.
    EXPECT_EQ(2, entry(s)->scheduled_users) << "the product reads the sum twice";
}

TEST_F(Sched, EmptyBlocksGetOneWordAndLaterBlocksLowerNumbers)
{
    ir_block *second = ir_build_block(c, f);
    // The edge alone links the blocks. The second holds nothing but its return and must still get
    // a word, or it would have no number for positions to refer to.
    ASSERT_NE(nullptr, ir_cfg_add_edge(f->cfg, b, second, 0));
    ASSERT_TRUE(ir_block_set_return(c, second, 0, nullptr));
    store(load(IR_TYPE_FLOAT32, 0), 16);
    ASSERT_EQ(1, schedule());
    check_schedule();
    cg_block_fields *first = cg_block_of(b);
    cg_block_fields *last = cg_block_of(second);
    ASSERT_NE(nullptr, last->word_head);
    EXPECT_EQ(1u, last->first_index);
    // Numbering starts at the last block and goes on upwards, so the lowest number of the first
    // block is above the highest of the second.
    EXPECT_GT(first->first_index, last->last_index) << "earlier blocks have larger numbers";
    EXPECT_EQ(first->word_tail->index, first->first_index);
}

TEST_F(Sched, ProductsOfManyValuesStayOrderedUnderEveryBudget)
{
    // A tree of sums wide enough to fill several words and press the
    // budget checks of small configurations.
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    std::vector<ir_node *> leaves;
    for (uint32_t i = 0; i < 8; ++i)
        leaves.push_back(load(vec4, 16 * i));
    // Each round pairs the values up, 8 to 4 to 2 to 1, with sums and products taking turns. That
    // makes four sums and three products, and all eight loads feed the single store at the end.
    while (leaves.size() > 1) {
        std::vector<ir_node *> next;
        for (size_t i = 0; i + 1 < leaves.size(); i += 2)
            next.push_back(ir_new_op2(c, b, i % 4 ? IR_OP_FMUL : IR_OP_FADD, vec4, leaves[i],
                                      leaves[i + 1]));
        leaves = next;
    }
    store(leaves[0], 128);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    // Four work registers instead of the default 16, so the order has to hold when the budget, not
    // only the dependences, decides what is placed.
    ASSERT_EQ(1, schedule(4));
    check_schedule();
}

// ---- live ranges built from the schedule ----

struct ScheduledRanges : Sched {
    range_table *table = nullptr;

    // Must follow schedule(), since event positions are derived from the word numbers it hands
    // out.
    range_table *build()
    {
        table = ra_build_ranges(c->pool, c->pool, f, target);
        return table;
    }

    // Null before build() and for a value that has no range.
    live_range *range(ir_node *v)
    {
        void *r = nullptr;
        return table && ptr_map_find(&table->values, v, &r) ? (live_range *)r : nullptr;
    }

    // Each word spans ten positions, from index * 10 at its end to index * 10 + 9 at its start. A
    // block with words 3 to 5 covers 30 to 59.
    static bool inside(const ir_block *bl, int32_t position)
    {
        const cg_block_fields *bf = cg_block_of(bl);
        return position >= (int32_t)bf->first_index * 10 && position <= (int32_t)bf->last_index * 10 + 9;
    }

    // Lanes of the range live where the block ends: the live mask of its
    // first event at or below the block's end.
    static uint16_t live_at_end(const live_range *r, const ir_block *bl)
    {
        int32_t end = (int32_t)cg_block_of(bl)->first_index * 10;
        // Events come in falling position, so the first one at or below the end decides. With the
        // end at 30 and events at 57 and 30, the second is taken. A range with no event that low
        // is dead there.
        for (const live_event *e = r->events; e; e = e->next)
            if (e->position <= end)
                return e->live;
        return 0;
    }

    // Every range: in program order, nothing live before its first event,
    // uses only of live lanes, and the mask rule holds between neighbours.
    void check_ranges()
    {
        // A failed ASSERT leaves only this helper and not the test, which is why the tests assert
        // the result of build() themselves.
        ASSERT_NE(nullptr, table);
        for (live_range *r = table->ranges; r; r = r->next) {
            ASSERT_NE(nullptr, r->events);
            EXPECT_EQ(0, r->events->kind == LIVE_USE ? 1 : 0) << "a range starts with a read";
            for (live_event *e = r->events; e; e = e->next) {
                // Equal positions are allowed, because two units of one word can write the same
                // value.
                if (e->next)
                    EXPECT_GE(e->position, e->next->position);
                // The bytes read must be a subset of the live ones: reading 0x000C while 0x000F is
                // live passes, the reverse fails.
                if (e->kind == LIVE_USE)
                    EXPECT_EQ(e->mask, e->mask & e->live);
            }
        }
    }
};

TEST_F(ScheduledRanges, ValuesAcrossADiamondAndItsPhi)
{
    ir_block *left = ir_build_block(c, f), *right = ir_build_block(c, f), *join = ir_build_block(c, f);
    ir_node *x = load(IR_TYPE_INT32, 0);
    ir_node *flag = ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, x, load(IR_TYPE_INT32, 16));
    ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, flag, left, right));
    ir_node *a = ir_new_op2(c, left, IR_OP_ADD, IR_TYPE_INT32, x, x);
    ASSERT_TRUE(ir_block_set_terminator(c, left, IR_OP_BR, nullptr, join, nullptr));
    ir_node *m = ir_new_op2(c, right, IR_OP_MUL, IR_TYPE_INT32, x, x);
    ASSERT_TRUE(ir_block_set_terminator(c, right, IR_OP_BR, nullptr, join, nullptr));
    ir_node *phi = ir_new_phi(c, join, IR_TYPE_INT32);
    // Each input belongs to one arm, so a is read only on the way out of the left arm and m only
    // on the way out of the right.
    ir_phi_add_incoming(c, join, phi, a, left);
    ir_phi_add_incoming(c, join, phi, m, right);
    store(phi, 32, join);
    ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
    ASSERT_EQ(1, schedule());
    check_schedule();
    ASSERT_NE(nullptr, build());
    check_ranges();

    live_range *rx = range(x);
    ASSERT_NE(nullptr, rx);
    // One bit per byte: a 32-bit integer fills the low four.
    EXPECT_EQ(0xF, rx->ever_live);
    EXPECT_EQ(LIVE_DEF, rx->events->kind);
    EXPECT_TRUE(inside(b, rx->events->position));
    // Read in both arms: live at the end of the entry and of the arm above
    // the other one, dead after the last reader.
    EXPECT_EQ(0xF, live_at_end(rx, b));
    bool read_left = false, read_right = false;
    for (live_event *e = rx->events; e; e = e->next) {
        read_left = read_left || (e->kind == LIVE_USE && inside(left, e->position));
        read_right = read_right || (e->kind == LIVE_USE && inside(right, e->position));
    }
    EXPECT_TRUE(read_left && read_right);
    EXPECT_EQ(0, live_at_end(rx, join));

    live_range *rp = range(phi);
    ASSERT_NE(nullptr, rp);
    EXPECT_EQ(LIVE_DEF, rp->events->kind);
    // A phi has its value before any word of the block runs, so the definition takes the highest
    // position of the block: 29 if its words are 2 and 1.
    EXPECT_EQ((int32_t)cg_block_of(join)->last_index * 10 + 9, rp->events->position) << "defined at the join's start";
    // The inputs are read at the ends of their arms.
    for (ir_node *in : {a, m}) {
        live_range *ri = range(in);
        ASSERT_NE(nullptr, ri);
        const live_event *last = ri->events;
        while (last->next)
            last = last->next;
        EXPECT_EQ(LIVE_USE, last->kind);
        // The phi's read counts at the lowest position of the arm, not in the join. An arm with
        // words 6 to 4 has it at 40, and nothing may follow it in the input's range.
        EXPECT_EQ((int32_t)cg_block_of(in->block)->first_index * 10, last->position);
    }
}

TEST_F(ScheduledRanges, ABlockNotEnteredFromAboveRestartsTheValue)
{
    // Layout: entry, skip, use. `skip` returns, so `use` is entered only
    // from the entry: x is dead in `skip` and restarts at `use`.
    ir_block *skip = ir_build_block(c, f), *use = ir_build_block(c, f);
    ir_node *x = load(IR_TYPE_INT32, 0);
    ir_node *flag = ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, x, load(IR_TYPE_INT32, 16));
    ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, flag, skip, use));
    store(load(IR_TYPE_INT32, 48, skip), 64, skip);
    ASSERT_TRUE(ir_block_set_return(c, skip, 0, nullptr));
    store(x, 32, use);
    ASSERT_TRUE(ir_block_set_return(c, use, 0, nullptr));
    ASSERT_EQ(1, schedule());
    check_schedule();
    // With the blocks laid out otherwise, skip would not lie between the definition and the read,
    // and the checks below would prove nothing.
    ASSERT_EQ(skip, f->cfg->layout[1]) << "the layout this test is about";
    ASSERT_NE(nullptr, build());
    check_ranges();
    live_range *rx = range(x);
    ASSERT_NE(nullptr, rx);
    bool restart = false, through = false;
    for (live_event *e = rx->events; e; e = e->next) {
        // An event inside skip is allowed as long as it shows the four bytes of x as dead.
        if (inside(skip, e->position))
            EXPECT_EQ(0, e->live & 0xF) << "dead in the block that does not lead to the read";
        // The restart belongs at the top of use, and the matching marker in the next line at the
        // very end of the entry block, so that x is held until control leaves it.
        restart = restart || (e->kind == LIVE_RESTART && e->position == (int32_t)cg_block_of(use)->last_index * 10 + 9);
        through = through || (e->kind == LIVE_THROUGH && e->position == (int32_t)cg_block_of(b)->first_index * 10);
    }
    EXPECT_TRUE(restart);
    EXPECT_TRUE(through);
}

TEST_F(ScheduledRanges, ALoopKeepsItsHeaderReadsLiveThroughTheBackEdgeBlock)
{
    ir_block *header = ir_build_block(c, f), *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
    ir_node *x = load(IR_TYPE_INT32, 0);
    ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, nullptr, header, nullptr));
    // The only reads of x are here. The body never names it, but the header may run again after
    // the body, so the value must survive there.
    store(ir_new_op2(c, header, IR_OP_ADD, IR_TYPE_INT32, x, x), 32, header);
    ir_node *flag = ir_new_op2_mod(c, header, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, load(IR_TYPE_INT32, 16, header),
                                   load(IR_TYPE_INT32, 48, header));
    ASSERT_TRUE(ir_block_set_terminator(c, header, IR_OP_BR, flag, body, exit));
    store(load(IR_TYPE_INT32, 64, body), 80, body);
    ASSERT_TRUE(ir_block_set_terminator(c, body, IR_OP_BR, nullptr, header, nullptr));
    ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
    ASSERT_EQ(1, schedule());
    check_schedule();
    // The body then has lower positions than the header's reads. A range that simply ended at its
    // lowest read would be dead in the body.
    ASSERT_GT(body->layout_index, header->layout_index) << "the back edge comes from a later block";
    ASSERT_NE(nullptr, build());
    check_ranges();
    live_range *rx = range(x);
    ASSERT_NE(nullptr, rx);
    EXPECT_EQ(0xF, live_at_end(rx, body));
    EXPECT_EQ(0xF, live_at_end(rx, b));
    for (live_event *e = rx->events; e; e = e->next)
        if (inside(body, e->position))
            EXPECT_EQ(0xF, e->live & 0xF) << "live through the whole back-edge block";
}

// These tests link events by hand and call the marker pass directly, with no schedule behind them.
// The fixture only supplies the pool for new events.
struct RangeMarkers : vornoc_test::IrFixture {};

TEST_F(RangeMarkers, PartlyDeadWritesKeepTheirElement)
{
    range_table t = {};
    live_event use = {}, def = {};
    // A 32-bit element written whole (bytes 0-3), of which bytes 2-3 are
    // read later: bytes 0-1 stay live one step past the write.
    def.kind = LIVE_DEF;
    def.position = 41;
    def.mask = 0x000F;
    def.size_classes = 1u << SIZE_32;
    use.kind = LIVE_USE;
    use.position = 22;
    use.mask = 0x000C;
    use.live = 0x000C;
    def.next = &use;
    live_range r = {};
    r.events = &def;
    t.ranges = &r;
    t.pool = c->pool;
    ASSERT_EQ(1, ra_add_partial_write_events(&t));
    ASSERT_NE(&use, def.next);
    live_event *m = def.next;
    EXPECT_EQ(LIVE_THROUGH, (int)m->kind);
    EXPECT_EQ(40, m->position);
    // The marker keeps the written bytes that nobody reads later: 0x000F without 0x000C is 0x0003.
    // Its live mask adds the bytes still to be read, which gives 0x000F again.
    EXPECT_EQ(0x0003, m->mask);
    EXPECT_EQ(0x000F, m->live);
    EXPECT_EQ(&use, m->next);
    // The range started with an empty mask and the pass adds only the bytes it keeps, so the bytes
    // of the read don't appear here.
    EXPECT_EQ(0x0003, r.ever_live);

    // A 16-bit write of bytes 0-1 next to a read of bytes 2-3 shares no
    // element with it: nothing to keep.
    live_event use2 = use, def2 = def;
    def2.mask = 0x0003;
    def2.size_classes = 1u << SIZE_16;
    // def was copied after the first call, when its next already pointed to the new marker, so the
    // copy has to be linked to its own read.
    def2.next = &use2;
    use2.next = nullptr;
    live_range r2 = {};
    r2.events = &def2;
    t.ranges = &r2;
    ASSERT_EQ(1, ra_add_partial_write_events(&t));
    EXPECT_EQ(&use2, def2.next);
}

TEST_F(RangeMarkers, PartlyDeadWriteBesideAnotherUnitsWriteKeepsItsElement)
{
    // Two units of one word write one value at one position: bytes 0-3 (a
    // 32-bit element narrowed into two 16-bit lanes) and bytes 6-7; only
    // bytes 2-7 are read later. The second write's live mask holds the
    // first's bytes, yet bytes 0-1 are dead once the word is done and must
    // stay taken one step past it.
    range_table t = {};
    live_event first = {}, second = {}, use = {};
    first.kind = second.kind = LIVE_DEF;
    first.position = second.position = 101;
    // Together the writes cover 0x00CF, and 0x00FC is read later, which leaves 0x0003 to keep.
    // Bytes 4 and 5 are live across the word but written by neither.
    first.mask = 0x000F;
    second.mask = 0x00C0;
    first.size_classes = second.size_classes = (1u << SIZE_16) | (1u << SIZE_32);
    first.live = 0x0030;
    second.live = 0x003F;
    use.kind = LIVE_USE;
    use.position = 94;
    use.mask = 0x00FC;
    use.live = 0x00FC;
    first.next = &second;
    second.next = &use;
    live_range r = {};
    r.events = &first;
    t.ranges = &r;
    t.pool = c->pool;
    ASSERT_EQ(1, ra_add_partial_write_events(&t));
    // The marker belongs after the last write at position 101. Placed between the two it would put
    // 100 before 101 and break the falling order.
    EXPECT_EQ(&second, first.next);
    ASSERT_NE(&use, second.next);
    live_event *m = second.next;
    EXPECT_EQ(LIVE_THROUGH, (int)m->kind);
    EXPECT_EQ(100, m->position);
    EXPECT_EQ(0x0003, m->mask);
    // Kept bytes and bytes still to be read together: 0x0003 and 0x00FC make 0x00FF.
    EXPECT_EQ(0x00FF, m->live);
    EXPECT_EQ(&use, m->next);
    EXPECT_EQ(0x0003, r.ever_live);
}

TEST(SchedHelpers, ResultBytesAndNoResultOpcodes)
{
    gpu_instr i = {};
    // All lanes must be marked unused before the two are set, since a zeroed lane would otherwise
    // read as a use of lane 0.
    swizzle_fill_unused(&i.dest_lanes);
    i.dest_lanes.lanes[0] = 0;
    i.dest_lanes.lanes[2] = 2;
    i.dest_size = SIZE_32;
    i.opcode = 16;
    // Used lanes are counted, not the highest one: lanes 0 and 2 at four bytes each give 8, and at
    // two bytes each 4.
    EXPECT_EQ(8u, instr_result_bytes(&i));
    i.dest_size = SIZE_16;
    EXPECT_EQ(4u, instr_result_bytes(&i));
    // The destination lanes are still set here, so the 0 must come from the opcode alone.
    for (int32_t op : {448, 775, 772, 29140}) {
        i.opcode = op;
        EXPECT_EQ(0u, instr_result_bytes(&i)) << op;
    }
    // The direct neighbour of 448 does have a result, so the opcodes can't be tested as a range
    // that runs past it.
    EXPECT_FALSE(op_has_no_result(449));
}

} // namespace
