// PHI joining and word insertion in register allocation. The strongest
// check simulates the final words along every path through the function
// (loops taken at most twice), each register byte holding the IR value
// and byte last written to it, and asserts that every operand reads its
// value's bytes. Accesses are recorded after the joining renamed the
// joined inputs to their PHI, so a PHI and its inputs are one value.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <map>
#include <set>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_events.h"
#include "codegen/ra_occupancy.h"
#include "codegen/ra_phi.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"
#include "core_list.h"
#include "lane_helpers.h"

namespace {

struct PhiAlloc : vornoc_test::CoreFixture, testing::WithParamInterface<uint32_t> {
    ir_block *entry = nullptr;
    uint32_t copies_made = 0;
    std::map<ir_block *, uint32_t> copies_in;

    struct access {
        const ir_node *value;
        swizzle_mask lanes;
        const gpu_operand *operand;
    };
    struct record {
        access def;
        std::vector<access> uses;
    };
    std::map<const gpu_instr *, record> recorded;

    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(GetParam());
        entry = b;
    }

    void jump(ir_block *from, ir_block *to)
    {
        ASSERT_TRUE(ir_block_set_terminator(c, from, IR_OP_BR, nullptr, to, nullptr));
    }

    void branch(ir_block *from, ir_node *flag, ir_block *taken, ir_block *other)
    {
        ASSERT_TRUE(ir_block_set_terminator(c, from, IR_OP_BR, flag, taken, other));
    }

    ir_node *compare(ir_block *b, uint32_t cond, ir_node *x, ir_node *y)
    {
        return ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, cond, x, y);
    }

    // Selection and scheduling as the driver runs them.
    bool schedule()
    {
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl)) {
            for (ir_node *n = bl->first; n; n = n->next)
                n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
            for (ir_node_list *l = bl->phis; l; l = l->next)
                l->node->flags |= ((1u << ir_type_lanes(l->node->type)) - 1) << 1;
        }
        if (!open_codegen())
            return false;
        ctx.reg_config = {16, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        return cg_pass_iselect(&ctx, f, nullptr, &changed) && cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed) &&
               cg_pass_scheduler(&ctx, f, nullptr, &changed);
    }

    uint32_t instr_count(ir_block *only = nullptr)
    {
        uint32_t n = 0;
        each_word([&](instruction_word *w) {
            if (only && !in_block(w, only))
                return;
            gpu_instr **slots[9];
            uint32_t k = word_slots(w, slots);
            n += k;
        });
        return n;
    }

    // Joins the PHIs once on the scheduled words, so that the recorded
    // accesses name the joined values; allocation then finds nothing left
    // to join.
    bool join(const std::function<void(range_table *)> &look = nullptr)
    {
        mem_pool pool;
        if (!pool_init(&pool, 0, pool_root(c->pool)))
            return false;
        uint32_t before = instr_count();
        std::map<ir_block *, uint32_t> per_block;
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            per_block[bl] = instr_count(bl);
        range_table *t = ra_build_ranges(c->pool, &pool, f, target);
        bool ok = t && ra_join_phis(t, ctx.rmu);
        if (ok && look)
            look(t);
        if (t)
            for (live_range *r = t->ranges; r; r = r->next)
                if (node_annot *a = node_annot_of(r->value))
                    a->events = nullptr;
        pool_release(&pool);
        copies_made = instr_count() - before;
        for (auto &e : per_block)
            copies_in[e.first] = instr_count(e.first) - e.second;
        return ok;
    }

    static bool in_block(const instruction_word *w, ir_block *bl)
    {
        for (instruction_word *x = cg_block_of(bl)->word_head; x; x = x->next) {
            if (x == w)
                return true;
            if (x == cg_block_of(bl)->word_tail)
                break;
        }
        return false;
    }

    template <typename Fn> void each_word(Fn fn)
    {
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                fn(w);
                if (w == cg_block_of(bl)->word_tail)
                    break;
            }
    }

    template <typename Fn> static void in_order(instruction_word *w, Fn fn)
    {
        gpu_instr *early[] = {w->slot_ls0, w->slot_v0, w->slot_s0};
        gpu_instr *late[] = {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch};
        for (gpu_instr *const *group : {early, late}) {
            uint32_t n = group == early ? 3 : 6;
            for (uint32_t k = 0; k < n; ++k)
                if (group[k])
                    fn(group[k], true);
            for (uint32_t k = 0; k < n; ++k)
                if (group[k])
                    fn(group[k], false);
        }
    }

    void record_accesses()
    {
        recorded.clear();
        each_word([&](instruction_word *w) {
            in_order(w, [&](gpu_instr *i, bool reads) {
                if (!reads)
                    return;
                record &r = recorded[i];
                r.def = {i->node, i->dest_lanes, nullptr};
                for (const gpu_operand &op : i->operands)
                    if (op.used && op.value && op.reg == REG_NONE)
                        r.uses.push_back({op.value, op.swizzle, &op});
            });
        });
    }

    int32_t allocate(uint32_t budget, alloc_result *r)
    {
        ctx.reg_config = {budget, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        return cg_pass_register_allocation(&ctx, f, r, &changed);
    }

    static int32_t reg_of(const ir_node *v)
    {
        const node_annot *a = node_annot_of(v);
        return a ? (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT) : -1;
    }

    struct cell {
        const ir_node *value = nullptr;
        uint32_t byte = 0;
    };
    using regs_t = std::map<std::pair<int32_t, uint32_t>, cell>;

    uint32_t reads_checked = 0;

    void run_block(ir_block *bl, regs_t &regs)
    {
        for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
            in_order(w, [&](gpu_instr *i, bool reads) {
                auto it = recorded.find(i);
                if (it == recorded.end())
                    return;
                const record &r = it->second;
                if (reads) {
                    for (const access &u : r.uses) {
                        int32_t reg = reg_of(u.value);
                        if (reg < 0 || reg >= 24)
                            continue;
                        EXPECT_EQ(reg, u.operand->reg) << "operand rewritten to its value's register";
                        uint32_t wd = 1u << ir_type_size_class(u.value->type);
                        const node_annot *a = node_annot_of(u.value);
                        for (uint32_t l = 0; l < 16; ++l) {
                            uint8_t comp = u.lanes.lanes[l];
                            if (comp >= 16 || a->lane_map[comp] >= 16)
                                continue;
                            for (uint32_t k = 0; k < wd; ++k) {
                                cell got = regs[{reg, a->lane_map[comp] * wd + k}];
                                EXPECT_EQ(u.value, got.value) << "register " << reg << " in block " << bl->layout_index;
                                EXPECT_EQ(comp * wd + k, got.byte);
                                ++reads_checked;
                            }
                        }
                    }
                    return;
                }
                const access &d = r.def;
                int32_t reg = d.value ? reg_of(d.value) : -1;
                if (reg < 0 || reg >= 24)
                    return;
                uint32_t wd = 1u << ir_type_size_class(d.value->type);
                const node_annot *a = node_annot_of(d.value);
                for (uint32_t l = 0; l < 16; ++l)
                    if (d.lanes.lanes[l] < 16 && a->lane_map[l] < 16)
                        for (uint32_t k = 0; k < wd; ++k)
                            regs[{reg, a->lane_map[l] * wd + k}] = {d.value, l * wd + k};
            });
            if (w == cg_block_of(bl)->word_tail)
                break;
        }
        // Values pinned at the block end sit in their register lanes.
        for (const ir_output_binding *o = bl->outputs; o; o = o->next) {
            uint32_t wd = 1u << ir_type_size_class(o->node->type);
            for (uint32_t l = 0; l < 16 / wd; ++l)
                if (o->lanes[l] < 16)
                    for (uint32_t k = 0; k < wd; ++k) {
                        cell got = regs[{(int32_t)o->location, o->lanes[l] * wd + k}];
                        EXPECT_EQ(o->node, got.value) << "pinned register " << o->location;
                        EXPECT_EQ(l * wd + k, got.byte);
                        ++reads_checked;
                    }
        }
    }

    // Every path from the entry, each edge taken at most twice.
    void check_value_flow()
    {
        uint32_t paths = each_path([&](ir_block *bl, regs_t &regs) { run_block(bl, regs); },
                                   [](ir_block *, ir_block *, regs_t &) {}, regs_t());
        EXPECT_GT(reads_checked, 0u);
        EXPECT_GT(paths, 0u);
    }

    // What every placed instruction read and wrote, and what each PHI took
    // from each predecessor, before the joining renamed anything.
    std::map<const gpu_operand *, const ir_node *> original_reads;
    std::map<const gpu_instr *, const ir_node *> original_defs;
    std::map<std::pair<const ir_node *, const ir_block *>, const ir_node *> original_inputs;

    void record_originals()
    {
        each_word([&](instruction_word *w) {
            in_order(w, [&](gpu_instr *i, bool reads) {
                if (!reads)
                    return;
                original_defs[i] = i->node;
                for (const gpu_operand &op : i->operands)
                    if (op.used && op.value)
                        original_reads[&op] = op.value;
            });
        });
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node_list *l = bl->phis; l; l = l->next)
                for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                    original_inputs[{l->node, p->block}] = p->value;
    }

    // Each joined range is one storage place named by the value the
    // joining left in the instructions; copies move whatever their source
    // holds. Every read must find the value it read before the joining,
    // and on every edge each PHI's place must hold the input it takes there.
    using places_t = std::map<const ir_node *, const ir_node *>;
    uint32_t places_checked = 0;

    void run_block_places(ir_block *bl, places_t &places)
    {
        std::map<const gpu_instr *, const ir_node *> moved;
        for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
            in_order(w, [&](gpu_instr *i, bool reads) {
                bool original = original_defs.count(i) != 0;
                if (reads) {
                    for (const gpu_operand &op : i->operands) {
                        if (!op.used || !op.value)
                            continue;
                        auto o = original_reads.find(&op);
                        if (o != original_reads.end()) {
                            EXPECT_EQ(o->second, places[op.value]) << "read in block " << bl->layout_index;
                            ++places_checked;
                        }
                    }
                    if (!original)
                        moved[i] = i->operands[1].value ? places[i->operands[1].value] : i->operands[1].const_node;
                    return;
                }
                if (i->node)
                    places[i->node] = original ? original_defs[i] : moved[i];
            });
            if (w == cg_block_of(bl)->word_tail)
                break;
        }
    }

    void cross_edge(ir_block *from, ir_block *to, places_t &places)
    {
        std::vector<const ir_node *> arrived;
        for (ir_node_list *l = to->phis; l; l = l->next) {
            const ir_node *input = original_inputs[{l->node, from}];
            if (input && input->opcode != IR_OP_UNDEF) {
                EXPECT_EQ(input, places[l->node]) << "PHI input on the edge into block " << to->layout_index;
                ++places_checked;
            }
            arrived.push_back(l->node);
        }
        for (const ir_node *phi : arrived)
            places[phi] = phi;
    }

    template <typename Run, typename Cross, typename State> uint32_t each_path(Run run, Cross cross, State start)
    {
        uint32_t count = 0;
        std::map<std::pair<const ir_block *, const ir_block *>, int> taken;
        std::function<void(ir_block *, State)> walk = [&](ir_block *bl, State state) {
            if (count > 256)
                return;
            run(bl, state);
            bool any = false;
            for (ir_edge *e = bl->succs; e; e = e->next_out) {
                ir_block *to = ir_edge_target_block(e);
                int &n = taken[{bl, to}];
                if (n >= 2)
                    continue;
                any = true;
                ++n;
                State next = state;
                cross(bl, to, next);
                walk(to, next);
                --n;
            }
            if (!any)
                ++count;
        };
        walk(ir_function_first_block(f), start);
        return count;
    }

    void check_joined_places()
    {
        uint32_t n = each_path([&](ir_block *bl, places_t &p) { run_block_places(bl, p); },
                               [&](ir_block *from, ir_block *to, places_t &p) { cross_edge(from, to, p); },
                               places_t());
        EXPECT_GT(n, 0u);
        EXPECT_GT(places_checked, 0u);
    }

    void allocate_and_check(const std::function<void(range_table *)> &look = nullptr)
    {
        record_originals();
        ASSERT_TRUE(join(look));
        check_joined_places();
        record_accesses();
        alloc_result r = {};
        ASSERT_EQ(1, allocate(16, &r));
        ASSERT_EQ(1u, r.done);
        check_value_flow();
        // Words are classed for the register ports only where the picker
        // weighs them.
        bool dual_issue = hw_has_feature(ir_target_hw_id(target), 20) != 0, classed = false;
        each_word([&](instruction_word *w) {
            classed |= w->port_class != 0;
            if (!dual_issue)
                EXPECT_EQ(0u, w->port_class);
        });
        EXPECT_EQ(dual_issue, classed);
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, PhiAlloc, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(PhiAlloc, ADiamondJoinsBothInputsWithoutCopies)
{
    ir_block *left = ir_build_block(c, f), *right = ir_build_block(c, f), *join_block = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0);
    branch(entry, compare(entry, IR_COND_EQ, x, load(entry, IR_TYPE_INT32, 16)), left, right);
    ir_node *a = ir_new_op2(c, left, IR_OP_ADD, IR_TYPE_INT32, x, x);
    jump(left, join_block);
    ir_node *m = ir_new_op2(c, right, IR_OP_MUL, IR_TYPE_INT32, x, x);
    jump(right, join_block);
    ir_node *phi = ir_new_phi(c, join_block, IR_TYPE_INT32);
    ir_phi_add_incoming(c, join_block, phi, a, left);
    ir_phi_add_incoming(c, join_block, phi, m, right);
    store(join_block, phi, 32);
    ASSERT_TRUE(ir_block_set_return(c, join_block, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
    EXPECT_EQ(0u, copies_made);
}

TEST_P(PhiAlloc, AnInputLiveBeyondItsPredecessorIsCopied)
{
    // x flows into the PHI from the entry and is read after the join too:
    // the PHI cannot live in x's register.
    ir_block *right = ir_build_block(c, f), *join_block = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0);
    branch(entry, compare(entry, IR_COND_EQ, x, load(entry, IR_TYPE_INT32, 16)), join_block, right);
    ir_node *m = ir_new_op2(c, right, IR_OP_MUL, IR_TYPE_INT32, x, x);
    jump(right, join_block);
    ir_node *phi = ir_new_phi(c, join_block, IR_TYPE_INT32);
    ir_phi_add_incoming(c, join_block, phi, x, entry);
    ir_phi_add_incoming(c, join_block, phi, m, right);
    store(join_block, ir_new_op2(c, join_block, IR_OP_ADD, IR_TYPE_INT32, phi, x), 32);
    ASSERT_TRUE(ir_block_set_return(c, join_block, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
    EXPECT_EQ(1u, copies_made);
}

TEST_P(PhiAlloc, AnInputDefinedAtTheEndOfAnotherPredecessorStaysApart)
{
    // y is made in the entry's last words and carried through `right`:
    // it is live across the entry's end, where a's copy must go, so it
    // cannot share the PHI's register with that copy.
    ir_block *right = ir_build_block(c, f), *join_block = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0);
    ir_node *a = ir_new_op2(c, entry, IR_OP_MUL, IR_TYPE_INT32, x, x);
    ir_node *y = ir_new_op2(c, entry, IR_OP_ADD, IR_TYPE_INT32, x, i32(entry, 1));
    branch(entry, compare(entry, IR_COND_EQ, x, load(entry, IR_TYPE_INT32, 16)), join_block, right);
    store(right, x, 48);
    jump(right, join_block);
    ir_node *phi = ir_new_phi(c, join_block, IR_TYPE_INT32);
    ir_phi_add_incoming(c, join_block, phi, a, entry);
    ir_phi_add_incoming(c, join_block, phi, y, right);
    store(join_block, ir_new_op2(c, join_block, IR_OP_ADD, IR_TYPE_INT32, phi, a), 32);
    ASSERT_TRUE(ir_block_set_return(c, join_block, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
}

TEST_P(PhiAlloc, ACountingLoopJoinsItsLatchInputAndCopiesTheConstant)
{
    ir_block *head = ir_build_block(c, f), *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
    ir_node *n = load(entry, IR_TYPE_INT32, 0);
    jump(entry, head);
    ir_node *i = ir_new_phi(c, head, IR_TYPE_INT32);
    ir_node *sum = ir_new_phi(c, head, IR_TYPE_INT32);
    branch(head, compare(head, IR_COND_SLT, i, n), body, exit);
    ir_node *next = ir_new_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, i32(body, 1));
    ir_node *more = ir_new_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, sum, ir_new_op2(c, body, IR_OP_MUL, IR_TYPE_INT32, i, n));
    jump(body, head);
    ir_phi_add_incoming(c, head, i, i32(entry, 0), entry);
    ir_phi_add_incoming(c, head, i, next, body);
    ir_phi_add_incoming(c, head, sum, i32(entry, 7), entry);
    ir_phi_add_incoming(c, head, sum, more, body);
    store(exit, sum, 32);
    ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
    EXPECT_EQ(0u, copies_in[body]) << "the latch inputs share their PHI's register";
    EXPECT_EQ(2u, copies_in[entry]) << "one constant move per PHI";
}

TEST_P(PhiAlloc, AConstantInputFillingTheConstantBlockGetsAWordBeforeTheBranch)
{
    // Four 32-bit lanes of different halves fill a word's embedded
    // constants; the one word of `mid`, where the copy goes, holds the
    // branch and the constant its condition reads.
    const ir_type ivec4 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 4);
    const uint32_t lanes[4] = {0x11223344, 0x55667788, 0x99aabbcc, 0xddeeff01};
    ir_block *mid = ir_build_block(c, f), *right = ir_build_block(c, f), *join_block = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0);
    ir_node *k = ir_new_constant_u32(c, entry, ivec4, 4, lanes);
    jump(entry, mid);
    branch(mid, compare(mid, IR_COND_EQ, x, i32(mid, 0x12345678)), join_block, right);
    ir_node *m = load(right, ivec4, 16);
    store(right, ir_new_op2(c, right, IR_OP_MUL, IR_TYPE_INT32, x, x), 48);
    jump(right, join_block);
    ir_node *phi = ir_new_phi(c, join_block, ivec4);
    ir_phi_add_incoming(c, join_block, phi, k, mid);
    ir_phi_add_incoming(c, join_block, phi, m, right);
    store(join_block, phi, 32);
    ASSERT_TRUE(ir_block_set_return(c, join_block, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
    EXPECT_EQ(1u, copies_in[mid]);
    EXPECT_NE(nullptr, cg_block_of(mid)->word_tail->slot_branch) << "the branch stays the block's last";
}

TEST_P(PhiAlloc, SwappedPhisGetCopiesThatReadBeforeTheyWrite)
{
    // a, b = b, a on every trip: each PHI is the other's latch input.
    ir_block *head = ir_build_block(c, f), *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
    ir_node *n = load(entry, IR_TYPE_INT32, 0);
    ir_node *a0 = load(entry, IR_TYPE_INT32, 16), *b0 = load(entry, IR_TYPE_INT32, 32);
    jump(entry, head);
    ir_node *i = ir_new_phi(c, head, IR_TYPE_INT32);
    ir_node *a = ir_new_phi(c, head, IR_TYPE_INT32);
    ir_node *b = ir_new_phi(c, head, IR_TYPE_INT32);
    branch(head, compare(head, IR_COND_SLT, i, n), body, exit);
    ir_node *next = ir_new_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, i32(body, 1));
    jump(body, head);
    ir_phi_add_incoming(c, head, i, i32(entry, 0), entry);
    ir_phi_add_incoming(c, head, i, next, body);
    ir_phi_add_incoming(c, head, a, a0, entry);
    ir_phi_add_incoming(c, head, a, b, body);
    ir_phi_add_incoming(c, head, b, b0, entry);
    ir_phi_add_incoming(c, head, b, a, body);
    store(exit, ir_new_op2(c, exit, IR_OP_SUB, IR_TYPE_INT32, a, b), 48);
    ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
    ASSERT_TRUE(schedule());
    allocate_and_check();
    EXPECT_GE(copies_made, 2u);
}

// Where a PHI shares its inputs' register nothing is written at its block
// start and nothing read at its predecessors' ends: no event names a PHI
// or an input there any more, and only markers keep the lanes live.
struct PhiMarkers : PhiAlloc {
    struct phi_events {
        std::vector<live_event> at_start;
        std::vector<live_event> at_ends;
        uint32_t named = 0;     // events still naming a PHI or an input field
    };

    phi_events look_at(range_table *t, ir_node *phi, ir_block *block)
    {
        phi_events out;
        std::set<const void *> fields;
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node_list *l = bl->phis; l; l = l->next) {
                fields.insert(&l->node);
                for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                    fields.insert(&p->value);
            }
        for (live_range *r = t->ranges; r; r = r->next)
            for (live_event *e = r->events; e; e = e->next)
                out.named += fields.count(e->reference) ? 1 : 0;
        void *found = nullptr;
        if (!ptr_map_find(&t->values, phi, &found))
            return out;
        int32_t start = (int32_t)cg_block_of(block)->last_index * 10 + 9;
        std::set<int32_t> ends;
        for (cg_phi_pair *p = cg_phi_pairs(phi); p; p = p->next)
            ends.insert((int32_t)cg_block_of(p->block)->first_index * 10);
        for (live_event *e = ((live_range *)found)->events; e; e = e->next) {
            if (e->position == start)
                out.at_start.push_back(*e);
            if (ends.count(e->position))
                out.at_ends.push_back(*e);
        }
        return out;
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, PhiMarkers, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(PhiMarkers, ALoopHeaderEnteredFromAboveKeepsNoEventAtItsStart)
{
    ir_block *head = ir_build_block(c, f), *body = ir_build_block(c, f), *exit = ir_build_block(c, f);
    ir_node *n = load(entry, IR_TYPE_INT32, 0);
    ir_node *start = load(entry, IR_TYPE_INT32, 16);
    jump(entry, head);
    ir_node *i = ir_new_phi(c, head, IR_TYPE_INT32);
    branch(head, compare(head, IR_COND_SLT, i, n), body, exit);
    ir_node *next = ir_new_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, i32(body, 3));
    jump(body, head);
    ir_phi_add_incoming(c, head, i, start, entry);
    ir_phi_add_incoming(c, head, i, next, body);
    store(exit, i, 32);
    ASSERT_TRUE(ir_block_set_return(c, exit, 0, nullptr));
    ASSERT_TRUE(schedule());
    phi_events seen;
    allocate_and_check([&](range_table *t) { seen = look_at(t, i, head); });
    EXPECT_EQ(0u, seen.named);
    EXPECT_TRUE(seen.at_start.empty()) << "the value comes down from the entry block";
    // At the entry's end the header's reads keep the lanes live anyway;
    // at the back edge's end only a marker does.
    ASSERT_EQ(1u, seen.at_ends.size());
    const live_event &e = seen.at_ends[0];
    EXPECT_EQ((int32_t)cg_block_of(body)->first_index * 10, e.position);
    EXPECT_EQ((uint32_t)LIVE_THROUGH, e.kind);
    EXPECT_EQ(0xFu, e.mask);
    EXPECT_EQ(nullptr, e.reference);
}

TEST_P(PhiMarkers, AJoinNotEnteredFromAboveRestartsItsPhi)
{
    // Laid out entry, left, right, join: right returns, so the join block
    // is entered only by jumps.
    ir_block *left = ir_build_block(c, f), *right = ir_build_block(c, f), *join_block = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0), *y = load(entry, IR_TYPE_INT32, 16);
    branch(entry, compare(entry, IR_COND_EQ, x, y), left, join_block);
    ir_node *m = ir_new_op2(c, left, IR_OP_MUL, IR_TYPE_INT32, x, y);
    branch(left, compare(left, IR_COND_SLT, m, x), right, join_block);
    store(right, m, 48);
    ASSERT_TRUE(ir_block_set_return(c, right, 0, nullptr));
    ir_node *phi = ir_new_phi(c, join_block, IR_TYPE_INT32);
    ir_phi_add_incoming(c, join_block, phi, ir_new_op2(c, entry, IR_OP_SUB, IR_TYPE_INT32, x, y), entry);
    ir_phi_add_incoming(c, join_block, phi, m, left);
    store(join_block, phi, 32);
    ASSERT_TRUE(ir_block_set_return(c, join_block, 0, nullptr));
    ASSERT_TRUE(schedule());
    phi_events seen;
    allocate_and_check([&](range_table *t) { seen = look_at(t, phi, join_block); });
    EXPECT_EQ(0u, seen.named);
    ASSERT_EQ(1u, seen.at_start.size());
    EXPECT_EQ((uint32_t)LIVE_RESTART, seen.at_start[0].kind);
    EXPECT_EQ(0xFu, seen.at_start[0].mask);
    EXPECT_EQ(0u, seen.at_start[0].live) << "nothing inherited from the block above";
}

} // namespace

namespace {

TEST_P(PhiAlloc, AWordAfterTheBranchWordTakesTheBranchAndMovesEverythingAbove)
{
    ir_block *left = ir_build_block(c, f), *right = ir_build_block(c, f);
    ir_node *x = load(entry, IR_TYPE_INT32, 0);
    ir_node *y = load(entry, IR_TYPE_INT32, 16);
    branch(entry, compare(entry, IR_COND_EQ, x, y), left, right);
    store(left, ir_new_op2(c, left, IR_OP_ADD, IR_TYPE_INT32, x, y), 32);
    ASSERT_TRUE(ir_block_set_return(c, left, 0, nullptr));
    store(right, x, 48);
    ASSERT_TRUE(ir_block_set_return(c, right, 0, nullptr));
    ASSERT_TRUE(schedule());
    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
    range_table *t = ra_build_ranges(c->pool, &pool, f, target);
    ASSERT_NE(nullptr, t);
    cg_block_fields *bf = cg_block_of(entry);
    instruction_word *w = bf->word_tail;
    gpu_instr *br = w->slot_branch;
    ASSERT_NE(nullptr, br);
    uint32_t at = w->index, top = bf->last_index, below = cg_block_of(left)->last_index;
    // Every event position, to compare after the shift.
    std::map<live_event *, int32_t> before;
    for (live_range *r = t->ranges; r; r = r->next)
        for (live_event *e = r->events; e; e = e->next)
            before[e] = e->position;

    instruction_word *n = ra_insert_word_after(t, WORD_KIND_ARITH, w, entry, 1);
    ASSERT_NE(nullptr, n);
    EXPECT_EQ(n, bf->word_tail);
    EXPECT_EQ(br, n->slot_branch);
    EXPECT_EQ(nullptr, w->slot_branch);
    EXPECT_EQ(at, n->index);
    EXPECT_EQ(at + 1, w->index);
    EXPECT_EQ(top + 1, bf->last_index);
    EXPECT_EQ(at, bf->first_index);
    EXPECT_EQ(below, cg_block_of(left)->last_index) << "blocks below keep their numbers";
    EXPECT_EQ(br->sched_pos / 4, (int32_t)n->index);
    bool branch_read = false;
    for (live_range *r = t->ranges; r; r = r->next)
        for (live_event *e = r->events; e; e = e->next) {
            int32_t old = before[e];
            // The branch and its condition inputs read in the new word.
            bool in_branch = false;
            for (const gpu_instr *i : {br, br->operands[0].sub_instr, br->operands[1].sub_instr,
                                       br->operands[2].sub_instr, br->operands[3].sub_instr})
                in_branch |= i && e->reference && (char *)e->reference >= (char *)i &&
                             (char *)e->reference < (char *)(i + 1);
            branch_read |= in_branch;
            if (in_branch || old < (int32_t)at * 10 + 1)
                EXPECT_EQ(old, e->position);
            else
                EXPECT_EQ(old + 10, e->position);
        }
    for (live_range *r = t->ranges; r; r = r->next)
        if (node_annot *a = node_annot_of(r->value))
            a->events = nullptr;
    pool_release(&pool);
    EXPECT_TRUE(branch_read) << "the condition reads x and y";
}

} // namespace

namespace {

struct FixedAlloc : PhiAlloc {
    void bind(ir_block *b, ir_node *v, uint32_t reg, uint32_t first_lane)
    {
        ir_output_binding *o = ir_output_binding_create(c->pool, v, reg, nullptr, nullptr);
        ASSERT_NE(nullptr, o);
        o->size_class = ir_type_size_class(v->type);
        memset(o->lanes, 255, 16);
        o->lanes[0] = (uint8_t)first_lane;
        ir_output_binding **link = &b->outputs;
        while (*link)
            link = &(*link)->next;
        *link = o;
    }

    // a is pinned to register 0 at the end of `first`, b at the end of
    // `second`, and b is live across the first block's end.
    void build(uint32_t lane_of_b)
    {
        ir_block *first = ir_build_block(c, f), *second = ir_build_block(c, f);
        ir_node *a = load(entry, IR_TYPE_INT32, 0), *b = load(entry, IR_TYPE_INT32, 16);
        jump(entry, first);
        bind(first, ir_new_op2(c, first, IR_OP_ADD, IR_TYPE_INT32, a, a), 0, 0);
        jump(first, second);
        bind(second, b, 0, lane_of_b);
        store(second, b, 32);
        ASSERT_TRUE(ir_block_set_return(c, second, 0, nullptr));
    }

    uint32_t resolve()
    {
        mem_pool pool;
        if (!pool_init(&pool, 0, pool_root(c->pool)))
            return 99;
        uint32_t before = instr_count();
        range_table *t = ra_build_ranges(c->pool, &pool, f, target);
        bool ok = t && ra_resolve_fixed_registers(c->pool, t, ra_place_copy, fixed_lanes_fit, 16, ctx.rmu);
        if (t)
            for (live_range *r = t->ranges; r; r = r->next)
                if (node_annot *a = node_annot_of(r->value))
                    a->events = nullptr;
        pool_release(&pool);
        return ok ? instr_count() - before : 99;
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, FixedAlloc, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(FixedAlloc, TwoValuesPinnedToOneRegisterAndLiveTogetherGetOneCopy)
{
    build(0);
    ASSERT_TRUE(schedule());
    EXPECT_EQ(1u, resolve());
    record_accesses();
    alloc_result r = {};
    ASSERT_EQ(1, allocate(16, &r));
    ASSERT_EQ(1u, r.done);
    check_value_flow();
}

TEST_P(FixedAlloc, PinnedValuesOnDisjointLanesNeedNoCopy)
{
    build(1);
    ASSERT_TRUE(schedule());
    EXPECT_EQ(0u, resolve());
}

// With the special-register feature a value that selection put in
// register 39 is bound to register 1 where it is written. Another value
// bound to register 1 at the block end, written while the first is still
// to be read, gets the register once a copy has taken the first over.
TEST_P(FixedAlloc, AValueFromRegister39HandsRegister1OnToAValueBoundThere)
{
    ir_node *v = load(entry, IR_TYPE_INT32, 0);
    ir_node *w = load(entry, IR_TYPE_INT32, 16);
    ir_node *x = ir_new_op2(c, entry, IR_OP_MUL, IR_TYPE_INT32, w, w);
    ir_node *y = ir_new_op2(c, entry, IR_OP_MUL, IR_TYPE_INT32, x, x);
    store(entry, ir_new_op2(c, entry, IR_OP_ADD, IR_TYPE_INT32, v, y), 48);
    bind(entry, w, 1, 0);
    ASSERT_TRUE(ir_block_set_return(c, entry, 0, nullptr));
    ASSERT_TRUE(schedule());
    node_annot *a = node_annot_of(v) ? node_annot_of(v) : node_annot_attach(c->pool, v);
    ASSERT_NE(nullptr, a);
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (39u << ANNOT_REGISTER_SHIFT));
    memset(a->lane_map, SWIZZLE_UNUSED, 16);
    a->lane_map[0] = 0;
    bool feature3 = hw_has_feature(GetParam(), 3) != 0;
    EXPECT_EQ(feature3 ? 1u : 0u, resolve());
}

// With the special-register feature the word that makes a value of
// register 38 or 39 writes it into register 0 or 1 itself (only the low
// bit is encoded), so allocation must keep it there where it is written.
TEST_P(FixedAlloc, ValuesFromRegisters38And39AreWrittenToRegisters0And1)
{
    if (!hw_has_feature(GetParam(), 3))
        GTEST_SKIP() << "no special-register feature";
    ir_node *v = load(entry, IR_TYPE_INT32, 0);
    ir_node *w = load(entry, IR_TYPE_INT32, 16);
    store(entry, ir_new_op2(c, entry, IR_OP_ADD, IR_TYPE_INT32, v, w), 48);
    ASSERT_TRUE(ir_block_set_return(c, entry, 0, nullptr));
    ASSERT_TRUE(schedule());
    const std::pair<ir_node *, uint32_t> pinned[] = {{v, 39}, {w, 38}};
    for (const auto &p : pinned) {
        node_annot *a = node_annot_of(p.first) ? node_annot_of(p.first) : node_annot_attach(c->pool, p.first);
        ASSERT_NE(nullptr, a);
        a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (p.second << ANNOT_REGISTER_SHIFT));
        memset(a->lane_map, SWIZZLE_UNUSED, 16);
        a->lane_map[0] = 0;
    }
    record_accesses();
    alloc_result r = {};
    ASSERT_EQ(1, allocate(16, &r));
    ASSERT_EQ(1u, r.done);
    std::map<const ir_node *, int32_t> written;
    for (const auto &i : recorded)
        if (i.second.def.value == v || i.second.def.value == w)
            written[i.second.def.value] = i.first->dest_reg;
    EXPECT_EQ(1, written.count(v) ? written[v] : -1);
    EXPECT_EQ(0, written.count(w) ? written[w] : -1);
    check_value_flow();
}

// That word writes every lane of the value, read or not: a value live
// across it may not sit in a lane of the register that nothing reads.
TEST_P(FixedAlloc, LanesOfAValueFromRegister38ThatNothingReadsStayTaken)
{
    if (!hw_has_feature(GetParam(), 3))
        GTEST_SKIP() << "no special-register feature";
    const ir_type ivec4 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 4);
    ir_node *w = load(entry, IR_TYPE_INT32, 16);
    ir_node *v = load(entry, ivec4, 0);
    ir_node *x = ir_new_swizzle(c, entry, IR_TYPE_INT32, 0xFFFFFFFFFFFFFF00ull, ~0ull, v);
    store(entry, ir_new_op2(c, entry, IR_OP_ADD, IR_TYPE_INT32, x, w), 48);
    ASSERT_TRUE(ir_block_set_return(c, entry, 0, nullptr));
    ASSERT_TRUE(schedule());
    node_annot *a = node_annot_of(v) ? node_annot_of(v) : node_annot_attach(c->pool, v);
    ASSERT_NE(nullptr, a);
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (38u << ANNOT_REGISTER_SHIFT));
    memset(a->lane_map, SWIZZLE_UNUSED, 16);
    for (uint8_t l = 0; l < 4; ++l)
        a->lane_map[l] = l;
    record_accesses();
    alloc_result r = {};
    ASSERT_EQ(1, allocate(2, &r));
    ASSERT_EQ(1u, r.done);
    check_value_flow();
}

// A copy of a uniform that lives in components 2 and 3 of its register
// reads the copy's lanes 0 and 1 from there, straight from the register.
TEST_P(FixedAlloc, ACopyOfAUniformReadsTheComponentsItsLaneMapNames)
{
    const ir_type f2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    ir_node *uniform = ir_new_op2(c, entry, IR_OP_LD_UNIFORM, f2, ir_new_int_splat(c, entry, 0, 1, IR_SIZE_64),
                                  ir_new_int_splat(c, entry, 32, 1, IR_SIZE_32));
    ir_node *x = load(entry, f2, 0);
    store(entry, ir_new_op2(c, entry, IR_OP_FADD, f2, x, x), 16);
    ASSERT_TRUE(ir_block_set_return(c, entry, 0, nullptr));
    ASSERT_TRUE(schedule());
    // Nothing reads the uniform in the block: only the copy will.
    node_annot *a = node_annot_of(uniform) ? node_annot_of(uniform) : node_annot_attach(c->pool, uniform);
    ASSERT_NE(nullptr, a);
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | ANNOT_UNIFORM_REGISTER | (20u << ANNOT_REGISTER_SHIFT));
    memset(a->lane_map, SWIZZLE_UNUSED, 16);
    a->lane_map[0] = 2;
    a->lane_map[1] = 3;
    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, pool_root(c->pool)));
    range_table *t = ra_build_ranges(c->pool, &pool, f, target);
    ASSERT_NE(nullptr, t);
    ir_node *copy = ir_node_alloc(entry, IR_OP_IDENTITY, f2);
    ASSERT_TRUE(copy && ir_node_set_operand(copy, 0, uniform));
    int32_t read = 0, write = 0;
    ir_node **operand = nullptr, **result = nullptr;
    gpu_instr *m = ra_place_copy(t, uniform, copy, 1 << 20, 0, entry, &read, &write, &operand, &result);
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(20, m->operands[1].reg);
    EXPECT_EQ(nullptr, m->operands[1].value);
    EXPECT_EQ(2, m->operands[1].swizzle.lanes[0]);
    EXPECT_EQ(3, m->operands[1].swizzle.lanes[1]);
    for (live_range *r = t->ranges; r; r = r->next)
        if (node_annot *n = node_annot_of(r->value))
            n->events = nullptr;
    pool_release(&pool);
}

} // namespace

namespace {

// Rewriting registers and lanes into arithmetic instructions whose result
// was placed on other lanes of its register: what reads the operands by
// lanes follows, through sub-instructions linked into them too.
struct Rewrite : vornoc_test::OneBlockFixture {
    instruction_word *w = nullptr;

    void SetUp() override
    {
        OneBlockFixture::SetUp();
        w = sole_word(WORD_KIND_ARITH);
    }

    static constexpr uint32_t NO_REG = 255;

    // A value of the given type held in `reg` (255: none), lane i in
    // register lane lanes[i].
    ir_node *typed_value(ir_type type, uint32_t reg, std::vector<uint8_t> lanes)
    {
        ir_node *v = ir_new_nullary(c, b, IR_OP_UNDEF, type);
        node_annot *a = node_annot_attach(c->pool, v);
        a->flags = (uint16_t)(ANNOT_INITIALISED | ANNOT_FIXED_REGISTER | (reg << ANNOT_REGISTER_SHIFT));
        memset(a->lane_map, 255, 16);
        for (uint32_t i = 0; i < lanes.size(); ++i)
            a->lane_map[i] = lanes[i];
        return v;
    }

    ir_node *value(uint32_t reg, std::vector<uint8_t> lanes)
    {
        return typed_value(ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 2), reg, lanes);
    }

    // A 16-bit two-lane operation writing lanes 4 and 5 of register 2 and
    // reading lanes 0 and 1 of register 3.
    swizzle_mask rewrite(int32_t opcode)
    {
        gpu_instr *i = gpu_instr_create(c->pool, UNIT_V0, opcode, 4);
        i->op_size = i->dest_size = SIZE_16;
        i->node = value(2, {4, 5});
        swizzle_fill_unused(&i->dest_lanes);
        i->dest_lanes.lanes[0] = 0;
        i->dest_lanes.lanes[1] = 1;
        gpu_operand &op = i->operands[1];
        op.used = 1;
        op.size = SIZE_16;
        op.value = value(3, {0, 1});
        op.swizzle = i->dest_lanes;
        w->slot_v0 = i;
        w->slot_mask = UNIT_V0;
        ra_rewrite_registers(f->cfg, 0);
        EXPECT_EQ(2, i->dest_reg);
        EXPECT_EQ(3, op.reg);
        return op.swizzle;
    }
};

// A narrow operation whose result sits in the upper half of its register:
// the operations that read their operands by halves get the operand lanes
// exchanged, the others do not.
TEST_F(Rewrite, NarrowHalfOperationsReadTheirOperandsWithHalvesExchanged)
{
    // Its operand is not lane-wise, so only the exchange brings the lanes
    // read to the half the result is written to.
    swizzle_mask halves = rewrite(60);
    EXPECT_EQ(0, halves.lanes[4]);
    EXPECT_EQ(1, halves.lanes[5]);
    EXPECT_EQ(SWIZZLE_UNUSED, halves.lanes[0]);
    EXPECT_EQ(SWIZZLE_UNUSED, halves.lanes[1]);
}

// A select placed on other lanes of its register: its selector is
// computed by a sub-instruction in V0 of the same word and forwarded lane
// by lane, so the sub-instruction must compute its lanes where the select
// now reads them, and its own lane-wise operands must follow.
TEST_F(Rewrite, LinkedSubInstructionFollowsTheLanesOfItsReader)
{
    const int U = -1;
    struct row {
        const char *what;
        uint32_t sub_size;
        std::vector<uint8_t> held;       // the select's value: its lane -> register lane
        std::vector<int> sub_lanes;      // before
        std::vector<int> sub_read;       // the selector's operand, before
        std::vector<int> sub_lanes_after;
        std::vector<int> sub_read_after;
        std::vector<int> read_after;     // the select's own lane-wise operand
    } rows[] = {
        {"same element size, lanes exchanged", SIZE_32, {3, 1}, {0, 1}, {1, 0}, {U, 1, U, 3}, {U, 2, U, 3},
         {U, 1, U, 0}},
        // Two 32-bit lanes of the select are four 16-bit lanes of its
        // selector.
        {"16-bit selector", SIZE_16, {2, 3}, {0, 1, 2, 3}, {3, 2, 1, 0}, {U, U, U, U, 4, 5, 6, 7},
         {U, U, U, U, 3, 2, 1, 0}, {U, U, 0, 1}},
    };
    const ir_type f2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const ir_type sub_type = ir_type_make(IR_KIND_FLOAT, r.sub_size, r.sub_size == SIZE_32 ? 2 : 4);
        gpu_instr *sel = gpu_instr_create(c->pool, UNIT_V1, 196, 4);
        sel->op_size = sel->dest_size = SIZE_32;
        sel->node = typed_value(f2, 2, r.held);
        sel->dest_lanes = cg_test::make_lanes({0, 1});
        for (uint32_t k = 0; k < 2; ++k) {
            gpu_operand &op = sel->operands[k];
            op.used = 1;
            op.size = SIZE_32;
            op.value = typed_value(f2, 3 + k, {0, 1});
            op.swizzle = sel->dest_lanes;
        }
        // The selector: a compare whose result reaches the select without a
        // register; its operand lies in the upper lanes of register 5.
        gpu_instr *sub = gpu_instr_create(c->pool, UNIT_V0, 130, 5);
        sub->op_size = sub->dest_size = r.sub_size;
        sub->dest_reg = REG_FORWARD;
        sub->dest_lanes = cg_test::make_lanes(r.sub_lanes);
        sub->node = typed_value(sub_type, NO_REG, {});
        std::vector<uint8_t> upper;
        for (uint32_t l = 0; l < r.sub_lanes.size(); ++l)
            upper.push_back((uint8_t)(r.sub_size == SIZE_32 ? l + 2 : l));
        for (uint32_t k = 0; k < 2; ++k) {
            gpu_operand &op = sub->operands[k];
            op.used = 1;
            op.size = (int32_t)r.sub_size;
            op.value = typed_value(sub_type, 5, upper);
            op.swizzle = cg_test::make_lanes(r.sub_read);
        }
        gpu_operand &link = sel->operands[2];
        link.used = 1;
        link.reg = REG_FORWARD;
        link.size = (int32_t)r.sub_size;
        link.sub_instr = sub;
        link.swizzle = sel->dest_lanes;
        w->slot_v0 = sub;
        w->slot_v1 = sel;
        w->slot_mask = UNIT_V0 | UNIT_V1;
        ra_rewrite_registers(f->cfg, 0);

        EXPECT_EQ(2, sel->dest_reg);
        EXPECT_EQ(REG_FORWARD, sub->dest_reg);
        EXPECT_EQ(5, sub->operands[0].reg);
        swizzle_mask placed;
        swizzle_fill_unused(&placed);
        for (uint8_t l : r.held)
            placed.lanes[l] = l;
        EXPECT_TRUE(swizzle_equal(placed, sel->dest_lanes));
        EXPECT_TRUE(swizzle_equal(cg_test::make_lanes(r.read_after), sel->operands[0].swizzle));
        EXPECT_TRUE(swizzle_equal(cg_test::make_lanes(r.sub_lanes_after), sub->dest_lanes));
        for (uint32_t k = 0; k < 2; ++k)
            EXPECT_TRUE(swizzle_equal(cg_test::make_lanes(r.sub_read_after), sub->operands[k].swizzle)) << k;
    }
}

} // namespace

namespace {

// Load/store words: the stack is read into whole 32-bit lanes, and the
// load/store unit's conversions write their lanes where they are.
struct RewriteLoadStore : vornoc_test::OneBlockFixture {
    instruction_word *w = nullptr;

    void SetUp() override
    {
        OneBlockFixture::SetUp();
        w = sole_word(WORD_KIND_LS);
    }

    // A value of `lanes` lanes held in register 2 at the given components.
    ir_node *value(uint32_t size, std::vector<uint8_t> held)
    {
        ir_node *v = ir_new_nullary(c, b, IR_OP_UNDEF, ir_type_make(IR_KIND_INT, size, (uint32_t)held.size()));
        node_annot *a = node_annot_attach(c->pool, v);
        a->flags = (uint16_t)(ANNOT_INITIALISED | ANNOT_FIXED_REGISTER | (2u << ANNOT_REGISTER_SHIFT));
        memset(a->lane_map, 255, 16);
        for (uint32_t i = 0; i < held.size(); ++i)
            a->lane_map[i] = held[i];
        return v;
    }

    // The destination lanes after rewriting; -2 marks an unused lane.
    std::vector<int> rewrite(int32_t opcode, uint32_t size, std::vector<uint8_t> held, int32_t base_reg)
    {
        gpu_instr *i = gpu_instr_create(c->pool, UNIT_LS1, opcode, 4);
        i->word_kind = WORD_KIND_LS;
        i->op_size = i->dest_size = size;
        swizzle_fill_unused(&i->dest_lanes);
        for (uint32_t l = 0; l < held.size(); ++l)
            i->dest_lanes.lanes[l] = (uint8_t)l;
        if (opcode == 448) {
            // A store writes memory: it has no value of its own.
            gpu_operand &data = i->operands[2];
            data.used = 1;
            data.reg = 32;
            data.size = (int32_t)size;
            data.swizzle = i->dest_lanes;
        } else {
            i->node = value(size, held);
        }
        gpu_operand &base = i->operands[0];
        base.used = 1;
        base.reg = base_reg;
        base.size = SIZE_64;
        w->slot_ls1 = i;
        w->slot_mask = UNIT_LS1;
        ra_rewrite_registers(f->cfg, 0);
        std::vector<int> out;
        uint32_t n = 16u >> size;
        for (uint32_t l = 0; l < n; ++l)
            out.push_back(i->dest_lanes.lanes[l] == SWIZZLE_UNUSED ? -2 : i->dest_lanes.lanes[l]);
        while (!out.empty() && out.back() == -2)
            out.pop_back();
        return out;
    }
};

TEST_F(RewriteLoadStore, NarrowReloadsCoverWhole32BitLanesAndConversionsWriteInPlace)
{
    const int U = -2;
    struct row {
        const char *what;
        int32_t opcode;
        uint32_t size;
        std::vector<uint8_t> held;
        int32_t base;
        std::vector<int> lanes;
    } rows[] = {
        // A reload is defined in whole 32-bit lanes, so its value starts a
        // 32-bit lane of its register.
        {"16-bit reload into the second 32-bit lane", 392, SIZE_16, {2}, 49, {U, U, 0, 1}},
        {"16-bit reload through the other stack base", 392, SIZE_16, {6}, 50, {U, U, U, U, U, U, 0, 1}},
        {"8-bit reload", 392, SIZE_8, {4}, 49, {U, U, U, U, 0, 1, 2, 3}},
        {"8-bit reload of two lanes", 392, SIZE_8, {8, 9}, 49, {U, U, U, U, U, U, U, U, 0, 1, 2, 3}},
        {"32-bit reload as it is", 392, SIZE_32, {1}, 49, {U, 0}},
        // A store writes only its own bytes: the next slot may start right
        // after a narrow value.
        {"16-bit store of one lane", 448, SIZE_16, {0}, 49, {0}},
        {"16-bit store of three lanes", 448, SIZE_16, {0, 1, 2}, 49, {0, 1, 2}},
        {"16-bit load from another base keeps its lanes", 392, SIZE_16, {3}, 48, {U, U, U, 0}},
        {"a decoding conversion writes in place", 262, SIZE_32, {2, 3}, 51, {U, U, 2, 3}},
        {"an encoding conversion writes in place", 266, SIZE_32, {3, 1}, 51, {U, 1, U, 3}},
        {"another load/store opcode keeps the lanes", 268, SIZE_32, {2, 3}, 51, {U, U, 0, 1}},
    };
    for (const row &r : rows)
        EXPECT_EQ(r.lanes, rewrite(r.opcode, r.size, r.held, r.base)) << r.what;
}

} // namespace

namespace {

// Random event lists, some interleaving, some one after the other, some
// with lanes live before their first event: whenever the spans say two
// ranges cannot be live together, the walk of both event lists agrees.
TEST(FixedRegisterPairs, SpansApartOnlyWhereTheEventWalkFindsNothingLiveTogether)
{
    std::mt19937 r(4242);
    std::vector<std::vector<live_event>> events(160);
    std::vector<live_range> ranges(events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        uint32_t count = 1 + r() % 5;
        int32_t position = 20 + (int32_t)(r() % 400);
        events[i].resize(count);
        for (uint32_t k = 0; k < count; ++k) {
            live_event &e = events[i][k];
            e = live_event{};
            e.position = position;
            // Steps of 0 put two events of a range, or events of two ranges, at one position.
            position -= (int32_t)(r() % 12);
            e.live = (uint16_t)(k == 0 && r() % 3 ? 0 : (r() % 4 ? r() & 0xFFFF : 0));
            e.next = k + 1 < count ? &events[i][k + 1] : nullptr;
        }
        ranges[i] = live_range{};
        ranges[i].events = &events[i][0];
    }
    uint32_t apart = 0, together = 0;
    for (size_t i = 0; i < ranges.size(); ++i)
        for (size_t j = 0; j < ranges.size(); ++j) {
            if (i == j)
                continue;
            bool walk = ra_live_together(&ranges[i], &ranges[j]);
            together += walk;
            if (ra_spans_apart(ra_span_of(&ranges[i]), ra_span_of(&ranges[j]))) {
                ++apart;
                ASSERT_FALSE(walk) << "ranges " << i << " and " << j;
            }
        }
    EXPECT_GT(apart, 1000u);
    EXPECT_GT(together, 1000u);
}

} // namespace
