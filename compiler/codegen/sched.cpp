// The list scheduler: every block is filled bottom-up, from its last word
// to its first. An instruction becomes ready once every reader of its value
// is placed, and each free unit slot takes the best ready instruction that
// fits it.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/const_pack.h"
#include "codegen/op_props.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum {
    OP_BRANCH = 770,
    OP_NEW_WORD_ONLY = 772,
    OP_WRITEOUT = 775,
    FEATURE_SMALL_SCALAR = 2,
    FEATURE_DUAL_ISSUE = 20,
    USE_UNPLACED = -999,
    MAX_USER_NONE = -999999,
    MIN_USER_NONE = 999999,
    PRIORITY_FLOOR = -2000000000,
    // Each step places one instruction; evictions add a few copies. A run
    // past this many steps is a fault, not a big shader.
    MAX_STEPS = 1 << 22,
};

const word_unit_slot ARITH_LIST[] = {{UNIT_BRANCH, 0}, {UNIT_LUT, 0}, {UNIT_S1, 0}, {UNIT_V1, 0},
                                     {UNIT_S0, 1},     {UNIT_V0, 1},  {0, 0}};
const word_unit_slot LS_LIST[] = {{UNIT_LS1, 0}, {0, 0}};
const word_unit_slot TEX_LIST[] = {{UNIT_TEX, 0}, {0, 0}};
const word_unit_slot EMPTY_LIST[] = {{0, 0}};
const word_unit_slot SUB_SLOTS[4] = {{UNIT_S1, 0}, {UNIT_S0, 1}, {UNIT_V0, 1}, {UNIT_V1, 0}};

uint32_t hw_of(const sched_state *s)
{
    return s->hw_id;
}

bool current_block_instr(const sched_state *s, const gpu_instr *i)
{
    return !i->node || i->node->block == s->block;
}

uint32_t stage_of(uint32_t unit)
{
    return unit == UNIT_V0 || unit == UNIT_S0 ? 1 : 0;
}

uint32_t branch_operand_for(uint32_t unit)
{
    switch (unit) {
    case UNIT_S1:
        return 0;
    case UNIT_S0:
        return 1;
    case UNIT_V0:
        return 2;
    case UNIT_V1:
        return 3;
    default:
        return 4;
    }
}

bool is_store(const ir_node *n)
{
    return n->opcode == IR_OP_STORE || n->opcode == IR_OP_VOLATILE_STORE;
}

uint32_t element_bytes(uint32_t size_class)
{
    return 1u << (size_class > 3 ? 3 : size_class);
}

bool reaches_high_lanes(const gpu_instr *i)
{
    return (swizzle_lane_bits(i->dest_lanes) & 0xF000) != 0;
}

// The entry cached in the value's annotation, else the map's.
inline node_instr_entry *entry_of(const sched_state *s, const ir_node *value)
{
    const node_annot *a = node_annot_of(value);
    if (a && a->sched_run == s->run_id && a->sched_node == value)
        return (node_instr_entry *)a->sched_entry;
    return sched_entry(s, value);
}

void ready_remove(sched_state *s, gpu_instr *instr)
{
    ready_rank_left(&s->rank, instr);
    if (ready_set_remove(&s->ready, instr))
        s->ready_bytes -= instr->ready_bytes;
}

int32_t note_use(sched_state *s, ir_node *value, int32_t pos, int32_t order);
int32_t set_placed_reads(sched_state *s, const ir_node *value, node_instr_entry *e, int32_t n);

// What a member of the live set adds to the live-byte count: its bytes
// while some placed instruction reads it or depends on it.
uint32_t live_share(const ir_node *v, const node_instr_entry *e)
{
    return e && (e->scheduled_users || e->scheduled_order_users) && !is_store(v) ? node_value_bytes(v) : 0;
}

// The placed reads or dependants of a value changed from `before`'s share:
// the live members' total follows.
void live_share_changed(sched_state *s, const ir_node *v, const node_instr_entry *e, uint32_t before)
{
    uint32_t after = live_share(v, e);
    if (after != before && ptr_set_contains(&s->live, v))
        s->live_sum += after - before;
}

int32_t check_ready(sched_state *s, ir_node *value, int32_t add_live)
{
    if (value->opcode == IR_OP_PHI || value->opcode == IR_OP_PREALLOCATED_DEF)
        return 1;
    node_instr_entry *e = entry_of(s, value);
    if (!e)
        return 1;
    if (e->pending_users + e->pending_order_users == 0 && value->block == s->block) {
        if (ptr_set_remove(&s->live, value))
            s->live_sum -= live_share(value, e);
        if (e->instrs)
            return sched_make_ready(s, value);
        return 1;
    }
    if (add_live && value->block == s->block && !ptr_set_contains(&s->live, value)) {
        s->live_sum += live_share(value, e);
        return ptr_set_insert(&s->live, value);
    }
    return 1;
}

int32_t note_use(sched_state *s, ir_node *value, int32_t pos, int32_t order)
{
    node_instr_entry *e = entry_of(s, value);
    if (!e)
        return 0;
    if (pos != -1) {
        if (pos > e->max_user_pos)
            e->max_user_pos = pos;
        if (pos < e->min_user_pos)
            e->min_user_pos = pos;
    }
    if (!order) {
        if (!set_placed_reads(s, value, e, e->scheduled_users + 1))
            return 0;
        e->pending_users -= 1;
        if (!sreg_assign_use(&s->banks, value))
            return 0;
    } else {
        uint32_t before = live_share(value, e);
        e->scheduled_order_users += 1;
        live_share_changed(s, value, e, before);
        e->pending_order_users -= 1;
    }
    return check_ready(s, value, !order);
}

uint32_t live_bytes(sched_state *s)
{
    if (s->live_epoch == s->priority_epoch && s->live_epoch)
        return s->live_total;
    // The live members' share is kept as it changes: members without a
    // placed read or dependant add nothing and leave when they get ready.
    uint32_t total = s->live_sum;
#ifdef VORNOC_SCHED_CHECK
    uint32_t recount = 0;
    ptr_set_iter li;
    ptr_set_iter_init(&li, &s->live);
    for (const void *p = ptr_set_iter_next(&li); p; p = ptr_set_iter_next(&li))
        recount += live_share((const ir_node *)p, entry_of(s, (const ir_node *)p));
    if (recount != total)
        abort();
#endif
#ifdef VORNOC_SCHED_CHECK
    uint32_t ready_total = 0;
    ready_iter it = ready_iter_of(&s->ready.all);
    for (const gpu_instr *p = ready_iter_next(&it); p; p = ready_iter_next(&it))
        ready_total += instr_result_bytes(p);
    if (ready_total != s->ready_bytes)
        abort();
#endif
    total += s->ready_bytes;
    s->live_epoch = s->priority_epoch;
    s->live_total = total;
    return total;
}

// The instruction whose operands a priority reads: the innermost of a
// chain of sub-instructions, at most eight deep.
const gpu_instr *innermost(const gpu_instr *instr)
{
    const gpu_instr *inner = instr;
    for (uint32_t guard = 0; guard < 8; ++guard) {
        const gpu_instr *next = nullptr;
        for (const gpu_operand &op : inner->operands)
            if (op.sub_instr) {
                next = op.sub_instr;
                break;
            }
        if (!next)
            break;
        inner = next;
    }
    return inner;
}

// A value read by two operands counts once.
bool repeats_earlier_operand(const gpu_instr *inner, uint32_t k)
{
    for (uint32_t j = 0; j < k; ++j)
        if (inner->operands[j].value == inner->operands[k].value)
            return true;
    return false;
}

#ifdef VORNOC_SCHED_CHECK
// The priority recounted from scratch, which the check build compares the
// cached form with.
int32_t compute_priority(const sched_state *s, const gpu_instr *instr, uint32_t live)
{
    const gpu_instr *inner = innermost(instr);
    int32_t d = -(int32_t)instr_result_bytes(inner);
    for (uint32_t k = 0; k < 6; ++k) {
        const ir_node *v = inner->operands[k].value;
        if (!v)
            continue;
        if (repeats_earlier_operand(inner, k))
            continue;
        node_instr_entry *e = entry_of(s, v);
        if (e && e->scheduled_users == 0 && !is_store(v))
            d += (int32_t)node_value_bytes(v);
    }
    const node_annot *a = instr->node ? node_annot_of(instr->node) : nullptr;
    int32_t h = a ? (a->height > 128 ? 128 : a->height) : 0;
    int32_t factor;
    if (live < 20)
        factor = 4 * d;
    else if (live < 28)
        factor = 0;
    else if (live < 64)
        factor = -10 * d;
    else
        factor = -30 * d;
    return factor + h + instr->sched_bias;
}
#endif

uint32_t band_of(uint32_t live)
{
    return live < 20 ? 0 : live < 28 ? 1 : live < 64 ? 2 : 3;
}

struct reader_link {
    gpu_instr *instr;
    uint64_t stamp;
    reader_link *next;
};

// The parts of compute_priority that stay while the instruction is ready;
// each operand value's entry learns that the instruction reads it.
int32_t build_shape(sched_state *s, gpu_instr *instr)
{
    const gpu_instr *inner = innermost(instr);
    instr->shape_base = -(int32_t)instr_result_bytes(inner);
    instr->shape_count = 0;
    for (uint32_t k = 0; k < 6; ++k) {
        const ir_node *v = inner->operands[k].value;
        if (!v)
            continue;
        if (repeats_earlier_operand(inner, k))
            continue;
        node_instr_entry *e = entry_of(s, v);
        if (!e || is_store(v))
            continue;
        instr->shape_entries[instr->shape_count] = e;
        instr->shape_value_bytes[instr->shape_count] = node_value_bytes(v);
        ++instr->shape_count;
        reader_link *l = (reader_link *)pool_alloc_uninit(s->pool, sizeof(reader_link));
        if (!l)
            return 0;
        reader_link *head = e->readers_run == s->run_id ? (reader_link *)e->readers : nullptr;
        *l = {instr, instr->ready_stamp, head};
        e->readers_run = s->run_id;
        e->readers = l;
    }
    const node_annot *a = instr->node ? node_annot_of(instr->node) : nullptr;
    instr->shape_height = a ? (a->height > 128 ? 128 : a->height) : 0;
    instr->shape_node = instr->node;
    instr->shape_owner = instr;
    return 1;
}

// compute_priority in every band over the cached shape, given to the
// ordered ready set.
int32_t rank_instr(sched_state *s, gpu_instr *instr)
{
    int32_t d = instr->shape_base;
    for (uint32_t k = 0; k < instr->shape_count; ++k)
        if (instr->shape_entries[k]->scheduled_users == 0)
            d += (int32_t)instr->shape_value_bytes[k];
    int32_t rest = instr->shape_height + instr->sched_bias;
    const int32_t keys[RANK_BANDS] = {4 * d + rest, rest, -10 * d + rest, -30 * d + rest};
    return ready_rank_put(&s->rank, instr, keys);
}

bool still_reads(const reader_link *l)
{
    const gpu_instr *in = l->instr;
    return in->ready_self == in && in->ready_stamp == l->stamp && in->shape_owner == in;
}

// A value's placed reads went from none to some or back: the priority of
// every ready instruction that reads it changes.
int32_t set_placed_reads(sched_state *s, const ir_node *value, node_instr_entry *e, int32_t n)
{
    bool was = e->scheduled_users == 0;
    uint32_t before = live_share(value, e);
    e->scheduled_users = n;
    live_share_changed(s, value, e, before);
    if (was == (n == 0))
        return 1;
    if (e->readers_run != s->run_id)
        return 1;
    reader_link *kept = nullptr;
    for (reader_link *l = (reader_link *)e->readers, *next; l; l = next) {
        next = l->next;
        if (!still_reads(l))
            continue;
        if (!rank_instr(s, l->instr))
            return 0;
        l->next = kept;
        kept = l;
    }
    e->readers = kept;
    return 1;
}

// The instruction's priority in the band of `live`, kept up to date.
int32_t priority(const sched_state *s, const gpu_instr *instr, uint32_t live)
{
    (void)s;
    int32_t p = instr->rank_keys[band_of(live)];
#ifdef VORNOC_SCHED_CHECK
    if (instr->rank_self != instr || instr->rank_stamp != instr->ready_stamp || instr->shape_node != instr->node ||
        p != compute_priority(s, instr, live))
        abort();
#endif
    return p;
}

uint32_t operand_reads_of(const instruction_word *w, const ir_node *value)
{
    uint32_t n = 0;
    for (const gpu_instr *i : {w->slot_s1, w->slot_v1, w->slot_lut})
        if (i)
            for (const gpu_operand &op : i->operands)
                n += op.used && op.value == value ? 1 : 0;
    return n;
}

uint32_t uniform_port_addition(const sched_state *s, const instruction_word *w, const gpu_instr *instr)
{
    if (!s->rmu)
        return 0;
    uint32_t add = 0;
    uint32_t seen = 0;
    for (const gpu_operand &op : instr->operands) {
        void *found = nullptr;
        if (!op.used || !ptr_map_find(&s->rmu->operand_ranges, &op, &found))
            continue;
        const uniform_range *r = (const uniform_range *)found;
        if (r->slot < 0 || r->slot >= 32)
            continue;
        uint32_t bit = 1u << r->slot;
        if ((w->uniform_entry_mask | seen) & bit)
            continue;
        seen |= bit;
        add += 2 * r->halves;
    }
    return add;
}

uint32_t word_value_limit(const sched_state *s)
{
    const cg_function_fields *ff = (const cg_function_fields *)s->function->codegen;
    return ff ? ff->word_value_limit : 99;
}

bool branch_is_unconditional(const instruction_word *w)
{
    const gpu_instr *b = w->slot_branch;
    return !b || (b->opcode == OP_BRANCH && b->branch_truth == 0xFFFF);
}

// sreg_conflict, kept per instruction while the banks and what the test
// reads of the entries stay as they were: most placed instructions leave
// them alone, and slots ask the same candidates again.
int32_t bank_conflict(sched_state *s, gpu_instr *c, int32_t *out_bank)
{
    if (c->conflict_self == c && c->conflict_generation == s->banks.generation) {
#ifdef VORNOC_SCHED_CHECK
        int32_t bank = -1;
        if (sreg_conflict(&s->banks, c, &bank) != c->conflict_result || bank != c->conflict_bank)
            abort();
#endif
        *out_bank = c->conflict_bank;
        return c->conflict_result;
    }
    int32_t bank = -1;
    int32_t r = sreg_conflict(&s->banks, c, &bank);
    c->conflict_self = c;
    c->conflict_generation = s->banks.generation;
    c->conflict_result = r;
    c->conflict_bank = bank;
    *out_bank = bank;
    return r;
}

// The slot's quick refusals: the wrong kind of word, or a reader placed in
// this very word or above it.
bool skip_candidate_quick(sched_state *s, const gpu_instr *c, const node_instr_entry *e, int32_t position)
{
    return c->opcode == OP_NEW_WORD_ONLY || c->word_kind != s->word_top->kind || (e && e->max_user_pos >= position);
}

// The rest of the slot's refusals, dearer to ask.
bool skip_candidate(sched_state *s, gpu_instr *c, uint32_t u)
{
    instruction_word *w = s->word_top;
    if (!instr_fits_unit_in_word(&s->alt_forms, w, c, u, s->target))
        return true;
    bool f20 = s->dual_issue != 0;
    uint32_t lanes = swizzle_lane_bits(c->dest_lanes);
    if (f20 && instr_is_move(c) && u == UNIT_LUT && !((lanes & 0xFF) && (lanes & 0xFF00)))
        return true;
    int32_t bank = -1;
    if (bank_conflict(s, c, &bank))
        return true;
    if (w->uniform_port_count != 0 && w->uniform_port_count + (int32_t)uniform_port_addition(s, w, c) > 32)
        return true;
    if (f20 && w->kind == WORD_KIND_ARITH && branch_is_unconditional(w)) {
        uint32_t written = 0;
        int32_t reg = sreg_register_of(&s->banks, c, &written);
        if (reg >= REG_TEMP_FIRST && reg <= REG_TEMP_LAST && (!(lanes & 0xFF00) || !(lanes & 0xFF))) {
            uint32_t pair = reg == 32 || reg == 34 ? 0 : 1;
            if (s->bank_lanes_written[pair])
                return true;
        }
    }
    if (!instr_uses_forwarding(c) && word_value_count(w) + instr_value_count(c) > word_value_limit(s))
        return true;
    return false;
}

#ifdef VORNOC_SCHED_CHECK
// The best of the candidates in `from` for unit `u` of the top word, by a
// walk of them all.
gpu_instr *slot_best(sched_state *s, const ready_array *from, uint32_t u, int32_t position, uint32_t live,
                     bool pressure_ok)
{
    instruction_word *w = s->word_top;
    gpu_instr *best = nullptr;
    int32_t best_p = 0;
    uint32_t m = 0;
    ready_iter it = ready_iter_of(from);
    for (gpu_instr *c = ready_iter_next(&it); c; c = ready_iter_next(&it)) {
        // The slot refuses a candidate without its unit whatever else
        // holds: most of a big ready set, on every slot of every word.
        if (c->opcode == OP_NEW_WORD_ONLY || c->word_kind != w->kind || !(c->units & u))
            continue;
        node_instr_entry *e = c->node ? entry_of(s, c->node) : nullptr;
        if (skip_candidate_quick(s, c, e, position))
            continue;
        uint32_t n = bit_count(c->units & ~s->units_considered);
        // Under no pressure a candidate with more units left than the
        // best cannot win, whatever its priority.
        if (best && pressure_ok && n > m)
            continue;
        int32_t pr = priority(s, c, live);
        if (s->work_regs > 4 && (u == UNIT_V0 || u == UNIT_S0) && e &&
            (int32_t)operand_reads_of(w, c->node) == e->scheduled_users && e->scheduled_order_users == 0)
            pr += 64;
        bool wins;
        if (!best)
            wins = true;
        else if (pressure_ok && m > n)
            wins = true;
        else if (pr > best_p)
            wins = !pressure_ok || n == m;
        else
            wins = false;
        // Whether the slot takes the candidate at all is the dearer
        // question: asked only of one that would beat the best so far.
        if (wins && !skip_candidate(s, c, u)) {
            best = c;
            best_p = pr;
            m = n;
        }
    }
    return best;
}
#endif

#ifdef VORNOC_SCHED_CHECK
// A group the block refuses by its need: every member whose bits the block
// does not hold fails the constant test in either format, and the sharers
// are exactly the members whose bits it holds.
void check_refused_group(sched_state *s, uint32_t g, const uint64_t *values, uint32_t count)
{
    ready_rank *rank = &s->rank;
    const rank_group &group = rank->groups[g];
    rank_cursor cur = rank_cursor_open(rank, g, rank->band);
    if (!cur.heap)
        return;
    uint32_t held = 0;
    for (const rank_item *it = rank_cursor_next(&cur); it; it = rank_cursor_next(&cur)) {
        const gpu_instr *c = it->instr;
        const_need n;
        if (c->ready_need != group.need || !const_need_of(c, cg_read_constant, &n) || n.halves != c->ready_need ||
            n.value != c->ready_need_value || c->word_kind != WORD_KIND_ARITH)
            abort();
        bool shared = false;
        for (uint32_t k = 0; k < count; ++k)
            shared = shared || values[k] == c->ready_need_value;
        if (shared) {
            ++held;
            continue;
        }
        for (uint32_t f = 0; f < 2; ++f) {
            const_block copy = s->word_top->consts;
            if (constants_fit(&copy, c, f, cg_read_constant))
                abort();
        }
    }
    uint32_t found = 0;
    for (uint32_t k = 0; k < count; ++k)
        for (const rank_sharer *l = ready_rank_sharers(rank, group.need, values[k]); l; l = l->next)
            found += l->instr->rank_group == g ? 1 : 0;
    if (found != held)
        abort();
}
#endif

// The banks changed since the slots parked what they refused: every
// parked member is asked again.
bool unpark_all(sched_state *s)
{
    for (uint32_t i = 0; i < s->parked_count; ++i) {
        const ready_entry &p = s->parked[i];
        if (ready_entry_live(p) && !ready_rank_park(&s->rank, p.instr, 0))
            return false;
    }
    s->parked_count = 0;
    s->parked_generation = s->banks.generation;
    return true;
}

// A candidate the banks refuse while their generation lasts is refused
// by every slot until then: it is parked once the slot's walk is over.
bool note_parked(sched_state *s, gpu_instr *c)
{
    if (s->parked_count == s->parked_capacity) {
        uint32_t grown = s->parked_capacity ? 2 * s->parked_capacity : 64;
        ready_entry *items = (ready_entry *)pool_alloc_uninit(s->pool, sizeof(ready_entry) * (uint64_t)grown);
        if (!items)
            return false;
        if (s->parked_count)
            memcpy(items, s->parked, sizeof(ready_entry) * s->parked_count);
        s->parked = items;
        s->parked_capacity = grown;
    }
    s->parked[s->parked_count++] = {c, c->ready_stamp};
    return true;
}

bool refused_by_banks(const sched_state *s, const gpu_instr *c)
{
    return c->conflict_self == c && c->conflict_generation == s->banks.generation && c->conflict_result;
}

// What slot_best finds, from the ordered ready set: the unit masks that
// leave fewer units of the word unoffered come first under no pressure,
// and each mask's candidates are met best first, so the walk ends where
// no later one could win. A group whose constant need the word's block
// refuses is not walked: only its members sharing what the block holds
// are asked. The parked groups are not walked either, and a candidate the
// banks refuse is noted for parking.
gpu_instr *slot_walk(sched_state *s, uint32_t u, int32_t position, uint32_t live, bool pressure_ok, bool *failed)
{
    instruction_word *w = s->word_top;
    ready_rank *rank = &s->rank;
    uint32_t band = band_of(live);
    // Only a candidate met after the best can still win by the bonus.
    int32_t room = s->work_regs > 4 && (u == UNIT_V0 || u == UNIT_S0) ? 64 : 0;
    uint32_t groups[4u << READY_UNIT_BITS];
    uint32_t level[4u << READY_UNIT_BITS];
    uint32_t count = 0;
    for (uint32_t g = 0; g < rank->group_count; ++g)
        if ((rank->groups[g].units & u) && rank->groups[g].live && !rank->groups[g].parked) {
            uint32_t n = pressure_ok ? bit_count(rank->groups[g].units & ~s->units_considered) : 0;
            uint32_t i = count++;
            for (; i > 0 && level[i - 1] > n; --i) {
                groups[i] = groups[i - 1];
                level[i] = level[i - 1];
            }
            groups[i] = g;
            level[i] = n;
        }
    // The block's room for each width of need, asked once a slot:
    // -1 not yet asked, 1 some place free, 0 only `shared` fit.
    int32_t roomy[5] = {-1, -1, -1, -1, -1};
    uint64_t shared[5][8];
    uint32_t shared_count[5] = {};
    gpu_instr *best = nullptr;
    int32_t best_p = 0;
    uint64_t best_stamp = 0;
    auto consider = [&](gpu_instr *c, int32_t key, uint64_t stamp) {
        if (c->opcode == OP_NEW_WORD_ONLY || c->word_kind != w->kind || !(c->units & u))
            return;
        node_instr_entry *e = c->node ? entry_of(s, c->node) : nullptr;
        if (skip_candidate_quick(s, c, e, position))
            return;
        int32_t pr = key;
        if (room && e && (int32_t)operand_reads_of(w, c->node) == e->scheduled_users && e->scheduled_order_users == 0)
            pr += 64;
        bool wins = !best || pr > best_p || (pr == best_p && stamp < best_stamp);
        if (!wins)
            return;
        if (!skip_candidate(s, c, u)) {
            best = c;
            best_p = pr;
            best_stamp = stamp;
        } else if (refused_by_banks(s, c) && !note_parked(s, c)) {
            *failed = true;
        }
    };
    for (uint32_t first = 0; first < count;) {
        best = nullptr;
        best_p = 0;
        best_stamp = 0;
        uint32_t end = first;
        for (; end < count && level[end] == level[first]; ++end) {
            uint32_t g = groups[end];
            uint32_t need = rank->groups[g].need;
            if (need) {
                // Members with a need are arithmetic: another word takes none.
                if (w->kind != WORD_KIND_ARITH)
                    continue;
                if (roomy[need] < 0)
                    roomy[need] = const_block_room(&w->consts, need, shared[need], &shared_count[need]);
                if (!roomy[need]) {
#ifdef VORNOC_SCHED_CHECK
                    check_refused_group(s, g, shared[need], shared_count[need]);
#endif
                    for (uint32_t k = 0; k < shared_count[need]; ++k)
                        for (const rank_sharer *l = ready_rank_sharers(rank, need, shared[need][k]); l; l = l->next) {
                            gpu_instr *c = l->instr;
                            if (c->rank_group != g)
                                continue;
                            int32_t key = c->rank_keys[band];
                            if (best && (key + room < best_p || (key + room == best_p && l->stamp > best_stamp)))
                                continue;
                            consider(c, key, l->stamp);
                        }
                    continue;
                }
            }
            rank_cursor cur = rank_cursor_open(rank, g, band);
            if (!cur.heap) {
                *failed = true;
                return nullptr;
            }
            for (const rank_item *it = rank_cursor_next(&cur); it; it = rank_cursor_next(&cur)) {
                if (best && (it->key + room < best_p || (it->key + room == best_p && it->stamp > best_stamp)))
                    break;
                consider(it->instr, it->key, it->stamp);
            }
        }
        if (best)
            return best;
        first = end;
    }
    return nullptr;
}

// slot_walk with the parked members brought back whenever the banks have
// changed since they were parked.
gpu_instr *slot_best_ranked(sched_state *s, uint32_t u, int32_t position, uint32_t live, bool pressure_ok,
                            bool *failed)
{
    if (s->parked_generation != s->banks.generation && !unpark_all(s)) {
        *failed = true;
        return nullptr;
    }
#ifdef VORNOC_SCHED_CHECK
    ready_iter all = ready_iter_of(&s->ready.all);
    for (gpu_instr *c = ready_iter_next(&all); c; c = ready_iter_next(&all)) {
        int32_t bank = -1;
        if (c->rank_parked && (!refused_by_banks(s, c) || !sreg_conflict(&s->banks, c, &bank) ||
                               !s->rank.groups[c->rank_group].parked))
            abort();
    }
#endif
    // Parked only once the walk is over: no heap changes under a cursor.
    uint32_t first = s->parked_count;
    gpu_instr *best = slot_walk(s, u, position, live, pressure_ok, failed);
    for (uint32_t i = first; i < s->parked_count && !*failed; ++i)
        if (!ready_rank_park(&s->rank, s->parked[i].instr, 1))
            *failed = true;
    return *failed ? nullptr : best;
}

// D: the best ready instruction for the next free slot of the top word.
gpu_instr *pick_for_slot(sched_state *s, word_unit_slot *out_slot)
{
    instruction_word *w = s->word_top;
    if (!w)
        return nullptr;
    // Nothing is placed while the slots are tried: one count serves them all.
    bool live_known = false;
    uint32_t live = 0;
    for (; s->cursor && s->cursor->unit; ++s->cursor) {
        word_unit_slot slot = *s->cursor;
        uint32_t u = slot.unit;
        if (w->slot_mask & u) {
            s->units_considered |= u;
            continue;
        }
        int32_t position = (int32_t)(4 * w->index + slot.stage);
        if (!live_known) {
            live = live_bytes(s);
            live_known = true;
        }
        bool pressure_ok = true;
        if (s->target->stage == IR_STAGE_COMPUTE || s->pressure_mode)
            pressure_ok = (int64_t)live < ((int64_t)s->work_regs - 2) * 16;
        // Only instructions that had the unit when they entered can take
        // it (their units stay while they are ready): the check build
        // walks the whole set too and compares.
        bool failed = false;
        gpu_instr *best = slot_best_ranked(s, u, position, live, pressure_ok, &failed);
        if (failed) {
            s->out_of_memory = 1;
            return nullptr;
        }
#ifdef VORNOC_SCHED_CHECK
        if (best != slot_best(s, &s->ready.all, u, position, live, pressure_ok) ||
            best != slot_best(s, ready_set_unit(&s->ready, u), u, position, live, pressure_ok))
            abort();
#endif
        s->units_considered |= u;
        if (best) {
            ++s->cursor;
            *out_slot = slot;
            return best;
        }
    }
    return nullptr;
}

void mark_branch_feeders(uint32_t flag, instruction_word *w)
{
    if (!flag || !w || !w->slot_branch)
        return;
    gpu_instr *b = w->slot_branch;
    uint32_t n = b->opcode == OP_WRITEOUT ? 6 : 4;
    for (uint32_t i = 0; i < n; ++i) {
        gpu_instr *sub = b->operands[i].sub_instr;
        if (!b->operands[i].used || !sub)
            continue;
        if (sub == w->slot_v0 || sub == w->slot_s0 || sub == w->slot_v1 || sub == w->slot_s1 || sub == w->slot_lut)
            sub->feeds_branch = 1;
    }
}

int32_t open_word(sched_state *s, uint32_t kind)
{
    mark_branch_feeders(s->mark_branch_feeders, s->word_top);
    const word_unit_slot *list = kind == WORD_KIND_ARITH ? ARITH_LIST
                                 : kind == WORD_KIND_LS  ? LS_LIST
                                 : kind == WORD_KIND_TEX ? TEX_LIST
                                                         : nullptr;
    if (!list) {
        s->cursor = EMPTY_LIST;
        return 0;
    }
    instruction_word *w = instruction_word_create(s->pool, kind, s->next_word_index++, nullptr);
    if (!w)
        return 0;
    const sreg_bank &b = s->banks.bank[SREG_BANK_B];
    w->held_temps[0] = b.held[0];
    w->held_temps[1] = b.held[1];
    w->held_temps_initial = (uint32_t)b.held[0] | ((uint32_t)b.held[1] << 16);
    w->index_copy = w->index;
    w->next = s->word_top;
    if (s->word_top)
        s->word_top->prev = w;
    s->word_top = w;
    if (!s->word_bottom)
        s->word_bottom = w;
    s->bank_lanes_written[0] = s->bank_lanes_written[1] = 0;
    s->units_considered = 0;
    s->cursor = list;
    return 1;
}

node_instr_entry *entry_or_null(const sched_state *s, const ir_node *v)
{
    return v ? entry_of(s, v) : nullptr;
}

int32_t note_operands(sched_state *s, gpu_instr *instr, uint32_t depth)
{
    if (depth > 8)
        return 0;
    struct item {
        ir_node *value;
        gpu_instr *sub;
        uint32_t size;
    } items[6];
    uint32_t n = 0;
    for (gpu_operand &op : instr->operands) {
        if (!op.used)
            continue;
        item it = {nullptr, nullptr, 0};
        if (op.value) {
            node_instr_entry *e = entry_of(s, op.value);
            if (e && e->split_node) {
                if (e->split_node == instr->node) {
                    e->split_node = nullptr;
                    sreg_banks_changed(&s->banks);
                }
                else if (instr->node != e->split_owner)
                    op.value = e->split_node;
            }
            it.value = op.value;
            it.size = ir_type_lanes(op.value->type) * element_bytes(ir_type_size_class(op.value->type));
        } else if (op.sub_instr) {
            it.sub = op.sub_instr;
            it.size = swizzle_used_count(op.sub_instr->dest_lanes) * element_bytes(op.sub_instr->dest_size);
        }
        items[n++] = it;
    }
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = i + 1; j < n; ++j)
            if (items[i].size < items[j].size) {
                item t = items[i];
                items[i] = items[j];
                items[j] = t;
            }
    for (uint32_t i = 0; i < n; ++i) {
        if (items[i].sub) {
            if (!note_operands(s, items[i].sub, depth + 1))
                return 0;
        } else if (items[i].value) {
            if (!note_use(s, items[i].value, instr->sched_pos, 0))
                return 0;
        }
    }
    return 1;
}

int32_t note_operand_uses(sched_state *s, gpu_instr *instr)
{
    if (!note_operands(s, instr, 0))
        return 0;
    if (instr->node && ir_node_is_ordered(instr->node))
        for (ir_edge *e = instr->node->deps; e; e = e->next_in)
            if (!note_use(s, (ir_node *)e->source, instr->sched_pos, 1))
                return 0;
    return 1;
}

void remove_ready_of(sched_state *s, ir_node *value)
{
    node_instr_entry *e = entry_of(s, value);
    for (gpu_instr_list *l = e ? e->instrs : nullptr; l; l = l->next)
        ready_remove(s, l->instr);
}

void set_branch_operand(gpu_instr *branch, uint32_t unit, gpu_instr *sub)
{
    gpu_operand &op = branch->operands[branch_operand_for(unit)];
    op.used = 1;
    op.sub_instr = sub;
}

// The value's instructions go straight into the writeout word when they
// can; otherwise a copy made for it does.
int32_t place_output_value(sched_state *s, gpu_instr *branch, ir_node *value, const uint8_t *lane_map,
                           const uint32_t *units, uint32_t count, uint32_t limit, int32_t partner)
{
    if (!value)
        return 1;
    instruction_word *w = s->word_top;
    node_instr_entry *e = entry_of(s, value);
    if (!e)
        return 0;
    bool direct = value->opcode != IR_OP_PHI && value->block == s->block && e->pending_users == 0 &&
                  (e->scheduled_users == 1 || s->target->stage != IR_STAGE_FRAGMENT);
    gpu_instr *instrs[8];
    uint32_t n = 0;
    uint32_t free = 0;
    for (uint32_t i = 0; i < count; ++i)
        free |= units[i] & ~w->slot_mask;
    for (gpu_instr_list *l = direct ? e->instrs : nullptr; l; l = l->next) {
        gpu_instr *in = l->instr;
        if (n >= limit || n >= 8) {
            direct = false;
            break;
        }
        if (instr_is_dual_unit(in)) {
            gpu_instr *p = in->operands[2].sub_instr;
            uint32_t pu = in->opcode == 193 || in->opcode == 197 ? UNIT_S0 : UNIT_V0;
            if (!partner || !p || p->dest_reg != REG_FORWARD || (w->slot_mask & pu)) {
                direct = false;
                break;
            }
            free &= ~pu;
        }
        instrs[n++] = in;
    }
    uint32_t chosen[8] = {0};
    if (direct && n) {
        for (uint32_t j = 0; j < n && direct; ++j) {
            uint32_t allowed = instrs[j]->units & free;
            if (reaches_high_lanes(instrs[j]))
                allowed &= ~UNIT_LUT;
            direct = allowed != 0;
        }
        // Depth-first choice of distinct units in list order.
        int32_t next_try[8] = {0};
        int32_t j = 0;
        uint32_t taken = 0;
        uint32_t steps = 0;
        while (direct && j < (int32_t)n && steps++ < 4096) {
            uint32_t allowed = instrs[j]->units & free & ~taken;
            if (reaches_high_lanes(instrs[j]))
                allowed &= ~UNIT_LUT;
            int32_t k = next_try[j];
            while (k < (int32_t)count && !(allowed & units[k]))
                ++k;
            if (k >= (int32_t)count) {
                next_try[j] = 0;
                if (--j < 0) {
                    direct = false;
                    break;
                }
                taken &= ~chosen[j];
                continue;
            }
            chosen[j] = units[k];
            taken |= units[k];
            next_try[j] = k + 1;
            ++j;
        }
        if (j < (int32_t)n)
            direct = false;
        const_block copy = w->consts;
        for (uint32_t i = 0; i < n && direct; ++i)
            direct = instr_fits_unit(&s->alt_forms, w, instrs[i], chosen[i], &copy, s->target) != 0;
    } else {
        direct = false;
    }
    if (direct) {
        for (uint32_t i = 0; i < n; ++i) {
            if (!sched_resolve_alt_form(s, instrs[i], chosen[i]))
                return 0;
            word_unit_slot slot = {chosen[i], stage_of(chosen[i])};
            if (!word_place_instr(w, instrs[i], slot, 1, 1))
                return 0;
            set_branch_operand(branch, chosen[i], instrs[i]);
            ready_remove(s, instrs[i]);
        }
        return 1;
    }
    swizzle_mask lanes;
    for (uint32_t i = 0; i < 16; ++i)
        lanes.lanes[i] = lane_map ? lane_map[i] : (uint8_t)(i < ir_type_lanes(value->type) ? i : 255);
    gpu_instr *move =
        gpu_instr_new_copy(s->pool, s->function, IR_OP_SCHEDULER_SPLIT, value, lanes, e->reg_class2, s->block);
    if (!move || !rmu_note_uniform_operand(s->rmu, move, 1))
        return 0;
    for (ir_output_binding *o = s->block->outputs; o; o = o->next)
        if (o->node == value)
            o->node = move->node;
    e->pending_users += 1;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t u = units[i];
        if (!(move->units & u) || (w->slot_mask & u) || (u == UNIT_LUT && reaches_high_lanes(move)))
            continue;
        if (!word_put_instr(w, move, u, stage_of(u), 1))
            return 0;
        set_branch_operand(branch, u, move);
        return 1;
    }
    // A copy nobody places would leave the value's read pending for ever.
    return 0;
}

int32_t place_writeout(sched_state *s, gpu_instr *branch, word_unit_slot slot)
{
    instruction_word *w = s->word_top;
    if (!word_put_instr(w, branch, slot.unit, slot.stage, 1))
        return 0;
    cg_block_fields *bf = cg_block_of(s->block);
    bool blend_saved = s->target->stage == IR_STAGE_BLEND && s->target->switch_words[0] && bf->ends_flow &&
                       hw_has_feature(hw_of(s), FEATURE_SMALL_SCALAR);
    if (blend_saved)
        return 1;
    for (uint32_t i = 0; i < 4; ++i)
        if (gpu_instr *sub = branch->operands[i].sub_instr)
            if (!word_put_instr(w, sub, SUB_SLOTS[i].unit, SUB_SLOTS[i].stage, 1))
                return 0;
    output_binding_pick colour, k1a, k1b, k1c;
    block_output_bindings_by_kind(s->block, &colour, &k1a, &k1b, &k1c);
    if (k1c.node) {
        node_instr_entry *e = entry_of(s, k1c.node);
        if (!e || !e->instrs)
            return 0;
        gpu_instr *first = e->instrs->instr;
        if (!word_put_instr(w, first, UNIT_V1, 0, 1))
            return 0;
        set_branch_operand(branch, UNIT_V1, first);
        ready_remove(s, first);
    }
    if (k1b.node) {
        ir_node *v = k1b.node;
        node_instr_entry *e = entry_of(s, v);
        if (v->opcode == IR_OP_CONSTANT && v->block == s->block && ir_constant_element(v, 0) == 0 && e &&
            e->instrs) {
            w->attached_instr = e->instrs->instr;
            ready_remove(s, e->instrs->instr);
        } else {
            const uint32_t units[] = {UNIT_S0, UNIT_S1};
            if (!place_output_value(s, branch, v, k1b.lanes, units, 2, 1, 0))
                return 0;
        }
    }
    if (k1a.node) {
        const uint32_t units[] = {UNIT_S1, UNIT_S0, UNIT_LUT};
        if (!place_output_value(s, branch, k1a.node, k1a.lanes, units, 3, 1, 0))
            return 0;
    }
    if (colour.node) {
        const uint32_t units[] = {UNIT_S1, UNIT_V1, UNIT_LUT, UNIT_S0, UNIT_V0};
        if (!place_output_value(s, branch, colour.node, colour.lanes, units, 5, 5, 1))
            return 0;
    }
    return 1;
}

// F: puts the current instruction into the slot and notes what it reads.
int32_t place(sched_state *s, gpu_instr *instr, word_unit_slot slot)
{
    instruction_word *w = s->word_top;
    if (!sched_resolve_alt_form(s, instr, slot.unit))
        return 0;
    if (instr->opcode == OP_WRITEOUT) {
        if (!place_writeout(s, instr, slot))
            return 0;
    } else if (!word_place_instr(w, instr, slot, 1, 1)) {
        // Constants that do not fit would be encoded wrongly.
        return 0;
    }
    cg_function_fields *ff = (cg_function_fields *)s->function->codegen;
    uint32_t values = word_value_count(w);
    if (ff && values > ff->word_value_peak)
        ff->word_value_peak = (uint8_t)(values > 255 ? 255 : values);
    if (s->rmu)
        for (const gpu_operand &op : instr->operands) {
            void *found = nullptr;
            if (!op.used || !ptr_map_find(&s->rmu->operand_ranges, &op, &found))
                continue;
            const uniform_range *r = (const uniform_range *)found;
            if (r->slot < 0 || r->slot >= 32 || (w->uniform_entry_mask & (1u << r->slot)))
                continue;
            w->uniform_entry_mask |= 1u << r->slot;
            w->uniform_port_count += 2 * (int32_t)r->halves;
        }
    if (!sreg_def_placed(&s->banks, instr))
        return 0;
    if (!note_operand_uses(s, instr))
        return 0;
    if (s->dual_issue && w->kind == WORD_KIND_ARITH) {
        uint32_t lanes = 0;
        int32_t reg = sreg_register_of(&s->banks, instr, &lanes);
        if (reg == 32 || reg == 34)
            s->bank_lanes_written[0] |= (uint16_t)lanes;
        else if (reg == 33 || reg == 35)
            s->bank_lanes_written[1] |= (uint16_t)lanes;
    }
    s->current = nullptr;
    if (op_has_no_result(instr->opcode))
        instr->node = nullptr;
    return 1;
}

bool in_current_block(const sched_state *s, const gpu_instr *i)
{
    return current_block_instr(s, i);
}

bool is_order_dep_of(const gpu_instr *instr, const ir_node *v)
{
    if (!instr->node || !ir_node_is_ordered(instr->node))
        return false;
    for (ir_edge *e = instr->node->deps; e; e = e->next_in)
        if ((const ir_node *)e->source == v)
            return true;
    return false;
}

// True when every value in `bank` must be defined before `instr`, a
// word-of-its-own side effect: evicting one only reads it again below it.
bool bank_held_by_order_deps(const sched_state *s, const gpu_instr *instr, int32_t bank)
{
    if (instr->opcode != OP_NEW_WORD_ONLY)
        return false;
    const sreg_bank &b = s->banks.bank[bank];
    if (!b.count)
        return false;
    for (uint32_t i = 0; i < b.count; ++i)
        if (!is_order_dep_of(instr, b.entries[i].value))
            return false;
    return true;
}

// Splits every operand value of `instr` (and of its folded sub-instructions)
// that waits for `bank` and is not yet in it into a work-register copy that
// takes all its pending reads.
int32_t split_operand_values(sched_state *s, gpu_instr *instr, int32_t bank, uint32_t depth)
{
    if (depth > 8)
        return 0;
    for (gpu_operand &op : instr->operands) {
        if (!op.used)
            continue;
        if (op.sub_instr) {
            if (!split_operand_values(s, op.sub_instr, bank, depth + 1))
                return 0;
            continue;
        }
        ir_node *v = op.value;
        node_instr_entry *e = v ? entry_of(s, v) : nullptr;
        if (!e || e->split_node || e->scheduled_users || e->pending_users <= 0 ||
            sreg_bank_of(s->target, e) != bank || sreg_entry_index(&s->banks.bank[bank], v) >= 0)
            continue;
        swizzle_mask lanes;
        for (uint32_t i = 0; i < 16; ++i)
            lanes.lanes[i] = (uint8_t)(i < ir_type_lanes(v->type) ? i : 255);
        ir_node *c = nullptr;
        if (!sched_split_value(s, v, lanes, 1, 0, &c))
            return 0;
        entry_of(s, c)->pending_users = e->pending_users;
        e->pending_users = 1;
        e->split_node = c;
        e->split_owner = nullptr;
        sreg_banks_changed(&s->banks);
    }
    return 1;
}

// Whether a ready instruction of the block whose value goes to `bank`, of a
// priority above the floor, fits the banks as they are.
bool bank_has_candidate(sched_state *s, int32_t bank, uint32_t live)
{
    ready_iter it = ready_iter_of(&s->ready.all);
    for (gpu_instr *c = ready_iter_next(&it); c; c = ready_iter_next(&it)) {
        if (!in_current_block(s, c) || sreg_bank_of(s->target, entry_or_null(s, c->node)) != bank)
            continue;
        int32_t conflict_bank = -1;
        if (priority(s, c, live) > PRIORITY_FLOOR && !bank_conflict(s, c, &conflict_bank))
            return true;
    }
    return false;
}

// The ready instruction of the current block with the highest priority
// (the first of equals). With `conflict_free`, only one the banks can take
// now, and a best that only opens a word gives way to any later one.
gpu_instr *best_ready_plain(sched_state *s, uint32_t live, bool conflict_free)
{
    gpu_instr *best = nullptr;
    int32_t best_p = 0;
    ready_iter it = ready_iter_of(&s->ready.all);
    for (gpu_instr *c = ready_iter_next(&it); c; c = ready_iter_next(&it)) {
        if (!in_current_block(s, c))
            continue;
        int32_t pr = priority(s, c, live);
        int32_t bank = -1;
        if ((!best || pr > best_p || (conflict_free && best->opcode == OP_NEW_WORD_ONLY)) &&
            !(conflict_free && bank_conflict(s, c, &bank))) {
            best = c;
            best_p = pr;
        }
    }
    return best;
}

// The ready instruction of the current block with the highest priority
// above the floor, the first of equals, from the ordered ready set.
gpu_instr *ranked_best(sched_state *s, uint32_t live, bool *failed)
{
    ready_rank *rank = &s->rank;
    uint32_t band = band_of(live);
    gpu_instr *best = nullptr;
    int32_t best_p = PRIORITY_FLOOR;
    uint64_t best_stamp = 0;
    for (uint32_t g = 0; g < rank->group_count; ++g) {
        if (!rank->groups[g].live)
            continue;
        rank_cursor cur = rank_cursor_open(rank, g, band);
        if (!cur.heap) {
            *failed = true;
            return nullptr;
        }
        for (const rank_item *it = rank_cursor_next(&cur); it; it = rank_cursor_next(&cur)) {
            if (it->key < best_p || (it->key == best_p && (!best || it->stamp > best_stamp)))
                break;
            if (!in_current_block(s, it->instr))
                continue;
            best = it->instr;
            best_p = it->key;
            best_stamp = it->stamp;
            break;
        }
    }
    return best;
}

// best_ready_plain from the ordered ready set: the first candidate met
// that qualifies wins the plain walk too, unless it only opens a word;
// then the plain walk's later candidates decide, and that walk runs.
gpu_instr *best_ready(sched_state *s, uint32_t live, bool conflict_free)
{
    ready_rank *rank = &s->rank;
    uint32_t band = band_of(live);
    gpu_instr *best = nullptr;
    int32_t best_p = 0;
    uint64_t best_stamp = 0;
    for (uint32_t g = 0; g < rank->group_count; ++g) {
        if (!rank->groups[g].live)
            continue;
        rank_cursor cur = rank_cursor_open(rank, g, band);
        if (!cur.heap) {
            s->out_of_memory = 1;
            return nullptr;
        }
        for (const rank_item *it = rank_cursor_next(&cur); it; it = rank_cursor_next(&cur)) {
            if (best && (it->key < best_p || (it->key == best_p && it->stamp > best_stamp)))
                break;
            if (!in_current_block(s, it->instr))
                continue;
            int32_t bank = -1;
            if (conflict_free && bank_conflict(s, it->instr, &bank))
                continue;
            best = it->instr;
            best_p = it->key;
            best_stamp = it->stamp;
            break;
        }
    }
    if (best && conflict_free && best->opcode == OP_NEW_WORD_ONLY)
        return best_ready_plain(s, live, conflict_free);
#ifdef VORNOC_SCHED_CHECK
    if (best != best_ready_plain(s, live, conflict_free))
        abort();
#endif
    return best;
}

// C: one instruction placed, or 0.
int32_t selection_step(sched_state *s)
{
    ++s->priority_epoch;
    gpu_instr *own_word = nullptr;
    if (sreg_any_held(&s->banks)) {
        uint32_t live = live_bytes(s);
        bool failed = false;
        gpu_instr *best = ranked_best(s, live, &failed);
        if (failed)
            return 0;
#ifdef VORNOC_SCHED_CHECK
        gpu_instr *plain = nullptr;
        int32_t plain_p = PRIORITY_FLOOR;
        ready_iter it = ready_iter_of(&s->ready.all);
        for (gpu_instr *c = ready_iter_next(&it); c; c = ready_iter_next(&it)) {
            if (!in_current_block(s, c))
                continue;
            int32_t pr = priority(s, c, live);
            if (pr > plain_p) {
                plain_p = pr;
                plain = c;
            }
        }
        if (plain != best)
            abort();
#endif
        // Whether any candidate of the bank the best does not fit could go
        // without a conflict is asked only of that bank, and only when the
        // best does not fit: the walk above costs one priority a candidate.
        int32_t failing = -1;
        if (best && sreg_fits(&s->banks, best, &failing) && failing >= 0 &&
            !bank_has_candidate(s, failing, live)) {
            // Values whose definitions must stay above a side effect cannot
            // leave the bank before it is placed: the side effect reads its
            // own operands through copies instead.
            if (bank_held_by_order_deps(s, best, failing)) {
                if (!split_operand_values(s, best, failing, 0))
                    return 0;
            } else {
                // The best's own operand values can need more of the bank
                // than it has (a select of two texture results whose
                // condition reads a third, one of them already held): once
                // nothing is left to give up, the rest are read through
                // copies too.
                int32_t exhausted = -1;
                if (!sreg_evict(&s->banks, best, &exhausted) &&
                    (exhausted < 0 || !split_operand_values(s, best, exhausted, 0)))
                    return 0;
                // An instruction that needs a word of its own never gets a
                // slot of this one, but the copies just made would: read here,
                // the evicted values would take their components back and the
                // next step would evict again, for ever. It goes above now.
                int32_t still = -1;
                if (best->opcode == OP_NEW_WORD_ONLY && !sreg_conflict(&s->banks, best, &still))
                    own_word = best;
            }
            ++s->priority_epoch;
        }
    }
    word_unit_slot slot = {0, 0};
    gpu_instr *chosen = own_word;
    if (own_word) {
        if (!open_word(s, own_word->word_kind))
            return 0;
        slot = *s->cursor++;
        s->units_considered |= slot.unit;
    } else if (!(chosen = pick_for_slot(s, &slot))) {
        if (s->out_of_memory)
            return 0;
        uint32_t live = live_bytes(s);
        gpu_instr *best = best_ready(s, live, true);
        if (s->out_of_memory)
            return 0;
        if (!best) {
            // Every ready instruction conflicts with the banks, which can be
            // because one instruction's own operand values need more of a bank
            // than it has (a select of two texture results whose condition
            // reads a third): nothing held can be evicted then, so the best
            // one reads the values waiting for the bank through copies.
            gpu_instr *blocked = best_ready(s, live, false);
            int32_t bank = -1;
            if (!blocked || s->out_of_memory || !sreg_conflict(&s->banks, blocked, &bank) || bank < 0 ||
                !split_operand_values(s, blocked, bank, 0))
                return 0;
            ++s->priority_epoch;
            // The copies' values still wait for the bank: only a step that
            // then finds the instruction free goes on.
            return !sreg_conflict(&s->banks, blocked, &bank);
        }
        // Nothing can be placed at all: stop instead of opening words for ever.
        if (!open_word(s, best->word_kind))
            return 0;
        if (best->opcode == OP_NEW_WORD_ONLY) {
            slot = *s->cursor++;
            s->units_considered |= slot.unit;
            chosen = best;
        } else {
            chosen = pick_for_slot(s, &slot);
            if (!chosen || s->out_of_memory)
                return 0;
        }
    }
    ready_remove(s, chosen);
    s->current = chosen;
    return place(s, chosen, slot);
}

int32_t set_limits(sched_state *s, ir_node *value)
{
    node_instr_entry *e = entry_of(s, value);
    if (!e)
        return 0;
    e->max_user_pos = USE_UNPLACED;
    e->min_user_pos = USE_UNPLACED;
    return 1;
}

int32_t schedule_block(sched_state *s, ir_block *b)
{
    cg_block_fields *bf = cg_block_of(b);
    if (!bf)
        return 0;
    s->block = b;
    ptr_set_clear(&s->live);
    s->live_sum = 0;
    s->word_top = s->word_bottom = nullptr;
    s->cursor = EMPTY_LIST;
    s->units_considered = 0;
    uint32_t t = s->next_word_index;
    bf->first_index = t;
    for (ir_node *n = b->first; n; n = n->next)
        if (!check_ready(s, n, 0))
            return 0;
    for (ir_edge *e = b->succs; e; e = e->next_out)
        for (ir_node_list *l = ir_edge_target_block(e)->phis; l; l = l->next)
            for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                if (p->block == b && p->value && !note_use(s, p->value, USE_UNPLACED, 0))
                    return 0;
    ir_node *term_value = b->holder ? ir_node_operand(b->holder, 0) : nullptr;
    if (b->kind == IR_TERM_EXIT && term_value)
        if (!note_use(s, term_value, (int32_t)(4 * t), 0) || !set_limits(s, term_value))
            return 0;
    for (ir_output_binding *o = b->outputs; o; o = o->next)
        if (o->flags == 0 && o->node)
            if (!note_use(s, o->node, (int32_t)(4 * t), 0) || !set_limits(s, o->node))
                return 0;
    if (gpu_instr *term = bf->term_instr) {
        if (!open_word(s, term->word_kind))
            return 0;
        s->current = term;
        word_unit_slot slot = *s->cursor++;
        s->units_considered |= slot.unit;
        if (!place(s, term, slot))
            return 0;
    }
    for (uint32_t steps = 0; ready_set_size(&s->ready) != 0; ++steps)
        if (steps >= MAX_STEPS || !selection_step(s))
            return 0;
    if (!s->word_top && !open_word(s, WORD_KIND_ARITH))
        return 0;
    if (b->preallocated && b->preds && !open_word(s, WORD_KIND_TEX))
        return 0;
    if (bf->ends_flow)
        s->word_bottom->ends_block = 1;
    bf->word_head = s->word_top;
    bf->word_tail = s->word_bottom;
    bf->last_index = s->next_word_index - 1;
    mark_branch_feeders(s->mark_branch_feeders, s->word_top);
    return 1;
}

swizzle_mask lanes_of_pending(const uint8_t pending[16])
{
    swizzle_mask m;
    memcpy(m.lanes, pending, 16);
    return m;
}

int32_t evict_bank_a(void *user, ir_node *v, const uint8_t pending[16])
{
    sched_state *s = (sched_state *)user;
    sreg_banks_changed(&s->banks);
    node_instr_entry *ev = entry_of(s, v);
    ir_node *c = nullptr;
    if (!ev || !sched_split_value(s, v, lanes_of_pending(pending), ev->reg_class2, -10000, &c))
        return 0;
    node_instr_entry *ec = entry_of(s, c);
    if (!ec)
        return 0;
    int32_t placed = ev->scheduled_users;
    sched_redirect_uses(s->word_top, v, c, placed);
    if (!set_placed_reads(s, c, ec, ev->scheduled_users))
        return 0;
    ec->pending_users = ev->pending_users;
    ec->max_user_pos = ev->max_user_pos;
    ec->min_user_pos = ev->min_user_pos;
    ev->split_node = c;
    ev->split_owner = nullptr;
    if (!set_placed_reads(s, v, ev, 0))
        return 0;
    ev->pending_users = 1;
    ev->max_user_pos = MAX_USER_NONE;
    ev->min_user_pos = MIN_USER_NONE;
    if (placed > 0 && !sreg_release_value(&s->banks, v))
        return 0;
    remove_ready_of(s, v);
    return ec->pending_users == 0 ? sched_make_ready(s, c) : 1;
}

void reset_limits(node_instr_entry *e)
{
    e->max_user_pos = MAX_USER_NONE;
    e->min_user_pos = MIN_USER_NONE;
}

int32_t evict_bank_bc(void *user, ir_node *v, const uint8_t pending[16])
{
    sched_state *s = (sched_state *)user;
    sreg_banks_changed(&s->banks);
    node_instr_entry *ev = entry_of(s, v);
    if (!ev)
        return 0;
    uint32_t k = ev->reg_class2;
    swizzle_mask lanes = lanes_of_pending(pending);
    if (v->opcode == IR_OP_SCHEDULER_SPLIT) {
        ir_node *src = ir_node_operand(v, 0);
        node_instr_entry *es = src ? entry_of(s, src) : nullptr;
        if (!es)
            return 0;
        int32_t p = ev->pending_users;
        ev->pending_users = 0;
        es->split_node = nullptr;
        es->split_owner = nullptr;
        if (!sched_make_ready(s, v))
            return 0;
        if (p > 0) {
            ir_node *s2 = nullptr;
            if (!sched_split_value(s, src, lanes, k, 0, &s2))
                return 0;
            entry_of(s, s2)->pending_users = p;
            es->pending_users += 1;
            es->split_node = s2;
            es->split_owner = v;
        }
        if (es->scheduled_users == 0)
            reset_limits(es);
        remove_ready_of(s, src);
        es->reg_class2 = 1;
        return 1;
    }
    int32_t p = ev->pending_users;
    int32_t placed = ev->scheduled_users;
    ev->pending_users = 0;
    if (!set_placed_reads(s, v, ev, 0))
        return 0;
    ir_node *c = nullptr;
    if (placed > 0) {
        if (!sched_split_value(s, v, lanes, k, 0, &c))
            return 0;
        node_instr_entry *ec = entry_of(s, c);
        sched_redirect_uses(s->word_top, v, c, placed);
        ec->max_user_pos = ev->max_user_pos;
        ec->min_user_pos = ev->min_user_pos;
        if (!sched_make_ready(s, c))
            return 0;
        // Instructions writing lanes no longer pending were placed for the
        // copy's readers: they now define the copy.
        gpu_instr_list **link = &ev->instrs;
        while (*link) {
            gpu_instr_list *l = *link;
            uint8_t written[16];
            instr_dest_value_lanes(l->instr, written);
            bool moves = false;
            for (uint32_t i = 0; i < 16; ++i)
                moves = moves || (written[i] != 255 && pending[i] == 255);
            if (moves) {
                *link = l->next;
                l->instr->node = c;
                l->next = ec->instrs;
                ec->instrs = l;
                // A ready one's priority reads its node's height.
                if (ready_set_contains(&s->ready, l->instr) &&
                    (!build_shape(s, l->instr) || !rank_instr(s, l->instr)))
                    return 0;
            } else {
                link = &l->next;
            }
        }
        if (!set_placed_reads(s, c, ec, placed))
            return 0;
        sreg_rename_value(&s->banks, v, c);
        ev->pending_users += 1;
    }
    if (p > 0) {
        ir_node *s2 = nullptr;
        if (!sched_split_value(s, v, lanes, k, 0, &s2))
            return 0;
        entry_of(s, s2)->pending_users = p;
        ev->pending_users += 1;
        ev->split_node = s2;
        ev->split_owner = c;
    }
    reset_limits(ev);
    remove_ready_of(s, v);
    ev->reg_class2 = 1;
    return 1;
}

// The constant need a full block turns the instruction away by, kept while
// it is ready: only an arithmetic instruction that every unit tests in its
// own form has one.
void set_need(sched_state *s, gpu_instr *in)
{
    const_need n = {0, 0};
    void *found = nullptr;
    if (in->word_kind == WORD_KIND_ARITH && !ptr_map_find(&s->alt_forms, in, &found))
        const_need_of(in, cg_read_constant, &n);
    in->ready_need = n.halves;
    in->ready_need_value = n.value;
}

} // namespace

int32_t op_has_no_result(int32_t opcode)
{
    switch (opcode) {
    case 448: case 450: case 468: case 470: case 471: case 472: case 474: case 475: case 476: case 478: case 479:
    case 496: case 497: case 498: case 523: case 768: case 772: case 775: case 4544: case 4564: case 4566:
    case 4567: case 4568: case 4570: case 4571: case 8660: case 8662: case 8663: case 12756: case 12758:
    case 12759: case 16852: case 20948: case 25044: case 29140:
        return 1;
    default:
        return 0;
    }
}

uint32_t node_value_bytes(const ir_node *node)
{
    uint32_t lanes = bit_count((node->flags >> 1) & 0xFFFF);
    if (!lanes)
        lanes = ir_type_lanes(node->type);
    return lanes * element_bytes(ir_type_size_class(node->type));
}

uint32_t instr_result_bytes(const gpu_instr *instr)
{
    if (op_has_no_result(instr->opcode))
        return 0;
    return swizzle_used_count(instr->dest_lanes) * element_bytes(instr->dest_size);
}

node_instr_entry *sched_entry(const sched_state *s, const ir_node *value)
{
    // A value's entry, once made, stays for the map's life: the scheduler
    // adds entries only for its own new values.
    node_annot *a = node_annot_of(value);
    if (a && a->sched_run == s->run_id && a->sched_node == value)
        return (node_instr_entry *)a->sched_entry;
    void *e = nullptr;
    if (!s->node_map || !ptr_map_find(s->node_map, value, &e))
        return nullptr;
    if (a) {
        a->sched_run = s->run_id;
        a->sched_node = value;
        a->sched_entry = e;
    }
    return (node_instr_entry *)e;
}

int32_t sched_make_ready(sched_state *s, ir_node *value)
{
    node_instr_entry *e = entry_of(s, value);
    for (gpu_instr_list *l = e ? e->instrs : nullptr; l; l = l->next) {
        gpu_instr *in = l->instr;
        if (ready_set_contains(&s->ready, in))
            continue;
        if (!sched_try_alt_form(s, in) || !ready_set_insert(&s->ready, in))
            return 0;
        set_need(s, in);
        if (!build_shape(s, in) || !rank_instr(s, in))
            return 0;
        in->ready_bytes = instr_result_bytes(in);
        s->ready_bytes += in->ready_bytes;
    }
    return 1;
}

int32_t sched_split_value(sched_state *s, ir_node *value, swizzle_mask lanes, uint32_t reg_class, int32_t bias,
                          ir_node **out_copy)
{
    gpu_instr *move =
        gpu_instr_new_copy(s->pool, s->function, IR_OP_SCHEDULER_SPLIT, value, lanes, reg_class, value->block);
    if (!move || !rmu_note_uniform_operand(s->rmu, move, 1))
        return 0;
    move->sched_bias += bias;
    *out_copy = move->node;
    return 1;
}

int32_t sched_redirect_uses(instruction_word *word, ir_node *value, ir_node *copy, int32_t count)
{
    int32_t done = 0;
    for (instruction_word *w = word; w && done < count; w = w->next) {
        gpu_instr **slots[9];
        uint32_t n = word_slots(w, slots);
        for (uint32_t i = 0; i < n && done < count; ++i)
            for (gpu_operand &op : (*slots[i])->operands)
                if (done < count && op.used && op.value == value) {
                    op.value = copy;
                    ++done;
                }
    }
    return done;
}

int32_t cg_pass_scheduler(codegen_context *context, ir_function *function, void *unused, int32_t *changed)
{
    (void)unused;
    cg_cfg_fields *cf = cg_cfg_of(function->cfg);
    if (!cf || !cf->node_instr_map || !context->module || !context->module->target)
        return 0;
    sched_state *s = (sched_state *)pool_alloc(context->pool, sizeof(sched_state));
    if (!s)
        return 0;
    memset(s, 0, sizeof *s);
    s->pool = context->pool;
    s->cfg = function->cfg;
    s->function = function;
    s->rmu = context->rmu;
    s->module = context->module;
    s->target = context->module->target;
    s->hw_id = ir_target_hw_id(s->target);
    s->dual_issue = hw_has_feature(s->hw_id, FEATURE_DUAL_ISSUE) ? 1 : 0;
    s->node_map = cf->node_instr_map;
    s->run_id = cg_next_run_id();
    s->work_regs = context->reg_config.work_regs;
    s->pressure_mode =
        context->ladder_state == CG_LADDER_SMALL_OVERFLOW || context->ladder_state == CG_LADDER_SPILL ? 1 : 0;
    s->mark_branch_feeders = context->reg_config.mark_branch_feeders;
    s->blocks_left = function->cfg->layout_count;
    s->next_word_index = 1;
    s->cursor = EMPTY_LIST;
    ready_set_init(&s->ready, context->pool);
    ready_rank_init(&s->rank, context->pool);
    ptr_set_init(&s->live, context->pool);
    ptr_map_init(&s->alt_forms, context->pool, ptr_map_pool_alloc, nullptr);
    sreg_banks_init(&s->banks, s->target, s->node_map, s, evict_bank_bc, evict_bank_a);
    for (; s->blocks_left > 0; --s->blocks_left)
        if (!schedule_block(s, function->cfg->layout[s->blocks_left - 1]))
            return 0;
    if (!rmu_drop_constant_operands(s->rmu))
        return 0;
    if (changed)
        *changed = 1;
    return 1;
}
