// Combining like users of a value: one-operand operations on lanes of one
// value become one vector operation on a gathered swizzle, and additions
// or products of its lanes with constants become packed vector operations
// with a constant vector; each old user reads its lanes of the result.
#include <cstring>

#include "support/hash_table.h"
#include "support/swizzle.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "simplify/simplify.h"

namespace {

struct succ_item {
    ir_node *user;
    ir_node *source;
    swizzle_mask gather;
    swizzle_mask result;
    uint32_t size_class;
    int32_t priority;
    uint32_t order;
};

struct succ_state {
    ir_context *c;
    mem_pool *pool;
    ir_function *f;
    uint8_t counts[IR_OPCODE_COUNT];
    int32_t queued, candidate;
    ir_node **queue;
    uint32_t head, tail, capacity;
    succ_item **items;
    uint32_t item_count, item_capacity, serial;
};

int32_t enqueue(succ_state *s, ir_node *n)
{
    if (graph_is_marked(&n->vertex, s->queued))
        return 1;
    graph_set_mark(&n->vertex, s->queued);
    if (s->tail == s->capacity) {
        uint32_t capacity = s->capacity ? s->capacity * 2 : 64;
        ir_node **bigger = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * capacity);
        if (!bigger)
            return 0;
        if (s->tail)
            memcpy(bigger, s->queue, sizeof(ir_node *) * s->tail);
        s->queue = bigger;
        s->capacity = capacity;
    }
    s->queue[s->tail++] = n;
    return 1;
}

int32_t enqueue_users(succ_state *s, ir_node *n)
{
    for (ir_edge *e = n->users; e; e = e->next_out)
        if (!enqueue(s, ir_edge_target_node(e)))
            return 0;
    return 1;
}

uint32_t size_class_of(const ir_node *n) { return ir_type_size_class(n->type); }

int32_t swizzle_empty(const ir_node *n)
{
    for (uint32_t i = 0; i < 16; ++i)
        if (n->payload.lanes[i] != SWIZZLE_UNUSED)
            return 0;
    return 1;
}

swizzle_mask mask_of(const ir_node *n)
{
    swizzle_mask m;
    memcpy(m.lanes, n->payload.lanes, 16);
    return m;
}

} // namespace

int32_t succ_is_unary_candidate(const ir_node *n)
{
    if (ir_node_operand_count(n) != 1 || n->opcode == IR_OP_PHI || ir_type_kind(n->type) == IR_KIND_POINTER ||
        ir_op_reads_memory(n))
        return 0;
    switch (n->opcode) {
    case IR_OP_ALL: case IR_OP_ANY: case IR_OP_RET: case IR_OP_CALL: case IR_OP_VECTOR_COMBINE:
    case IR_OP_LENGTH_FAST: case IR_OP_CUBEMAP: case IR_OP_MOVDY: case IR_OP_MOVDZ: case IR_OP_MOVDW:
    case IR_OP_TEX_DELTA: case IR_OP_FSINCOS_IT1: case IR_OP_FSQRT_IT1: case IR_OP_FSQRT_IT2: case IR_OP_REDUCE4:
    case IR_OP_GRAPH_BOUNDARY:
        return 0;
    default:
        return 1;
    }
}

namespace {

void count_opcode(succ_state *s, uint32_t op)
{
    if (op < IR_OPCODE_COUNT && s->counts[op] < 2)
        s->counts[op] += 1;
}

int32_t constant_rule(const ir_node *x, const ir_node *u)
{
    if (ir_type_kind(u->type) == IR_KIND_POINTER || x->opcode == IR_OP_CONSTANT)
        return 0;
    if (u->opcode != IR_OP_ADD && u->opcode != IR_OP_FADD && u->opcode != IR_OP_FMUL && u->opcode != IR_OP_MUL)
        return 0;
    ir_node *k = ir_node_operand(u, 1);
    if (ir_node_operand_count(u) != 2 || ir_node_operand(u, 0) != x || !k || k->opcode != IR_OP_CONSTANT)
        return 0;
    for (ir_edge *e = u->users; e; e = e->next_out) {
        ir_node *w = ir_edge_target_node(e);
        if (ir_type_kind(w->type) == IR_KIND_POINTER || ir_op_reads_memory(w) || ir_op_writes_memory(w))
            return 0;
    }
    return 1;
}

int32_t succ_mark_candidates(succ_state *s, ir_node *x, int32_t nested)
{
    uint32_t size = size_class_of(x);
    if (size == IR_SIZE_8 || (size == IR_SIZE_16 && ir_type_lanes(x->type) > 4))
        return 0;
    int32_t any = 0;
    for (ir_edge *e = x->users; e; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e);
        if (ir_edge_is_phi_input(e))
            continue;
        if (constant_rule(x, u)) {
            graph_set_mark(&u->vertex, s->candidate);
            count_opcode(s, u->opcode);
            any = 1;
        } else if (succ_is_unary_candidate(u)) {
            if (u->opcode == IR_OP_SWIZZLE && !swizzle_empty(u)) {
                if (!nested && succ_mark_candidates(s, u, 1)) {
                    graph_set_mark(&u->vertex, s->candidate);
                    any = 1;
                }
            } else {
                graph_set_mark(&u->vertex, s->candidate);
                count_opcode(s, u->opcode);
                any = 1;
            }
        }
    }
    return any;
}

int32_t push_item(succ_state *s, succ_item *item)
{
    if (s->item_count == s->item_capacity) {
        uint32_t capacity = s->item_capacity ? s->item_capacity * 2 : 16;
        succ_item **bigger = (succ_item **)pool_alloc(s->pool, sizeof(succ_item *) * capacity);
        if (!bigger)
            return 0;
        if (s->item_count)
            memcpy(bigger, s->items, sizeof(succ_item *) * s->item_count);
        s->items = bigger;
        s->item_capacity = capacity;
    }
    s->items[s->item_count++] = item;
    return 1;
}

int32_t succ_collect_item(succ_state *s, ir_node *u, ir_node *x, swizzle_mask gather, uint32_t size_class,
                          uint32_t depth)
{
    if (!graph_is_marked(&u->vertex, s->candidate) || depth > 1)
        return enqueue(s, u);
    if (u->opcode == IR_OP_SWIZZLE) {
        swizzle_mask through = swizzle_compose(gather, mask_of(u));
        for (ir_edge *e = u->users; e; e = e->next_out)
            if (!succ_collect_item(s, ir_edge_target_node(e), x, through, size_class_of(u), depth + 1))
                return 0;
        return 1;
    }
    if (u->opcode >= IR_OPCODE_COUNT || s->counts[u->opcode] < 2)
        return enqueue(s, u);
    succ_item *item = (succ_item *)pool_alloc(s->pool, sizeof(succ_item));
    if (!item)
        return 0;
    item->user = u;
    item->source = x;
    item->gather = gather;
    swizzle_fill_unused(&item->result);
    item->size_class = size_class;
    if (ir_op_is_conversion(u))
        item->priority = (int32_t)(0x7fffffffu - 1256u * u->opcode - 4u * u->payload.u32[0] - size_class_of(u));
    else
        item->priority = (int32_t)(0x7ffffffbu - 1256u * u->opcode - size_class_of(u));
    item->order = s->serial++;
    return push_item(s, item);
}

int32_t succ_group_join(succ_item **group, uint32_t count, const succ_item *item)
{
    if (!count)
        return 1;
    const ir_node *first = group[0]->user, *u = item->user;
    if (u->opcode != first->opcode || size_class_of(u) != size_class_of(first))
        return 0;
    if (succ_is_unary_candidate(u)) {
        if (ir_type_kind(u->type) != ir_type_kind(first->type))
            return 0;
        if (ir_op_is_conversion(u) && u->payload.u32[0] != first->payload.u32[0])
            return 0;
    }
    return 1;
}

ir_node *swizzle_of(succ_state *s, ir_node *value, ir_type t, swizzle_mask m)
{
    uint64_t lo, hi;
    pass_pack_lane_map(t, m.lanes, &lo, &hi);
    return ir_new_swizzle(s->c, value->block, t, lo, hi, value);
}

// The new node replaces the user; the lane reads folded into their own
// swizzle users where they can be.
int32_t replace_user(succ_state *s, ir_node *user, ir_node *replacement)
{
    ir_node_replace_uses(user, replacement);
    ir_node_order_before_users(replacement);
    ir_edge *next;
    for (ir_edge *e = replacement->users; e; e = next) {
        next = e->next_out;
        ir_node *w = ir_edge_target_node(e);
        if (w->opcode != IR_OP_SWIZZLE)
            continue;
        ir_node *folded = fold_swizzle(s->c, w);
        if (!folded)
            return 0;
        if (folded != w) {
            ir_node_replace_uses(w, folded);
            ir_node_order_before_users(folded);
        }
    }
    return 1;
}

int32_t succ_combine_unary(succ_state *s, succ_item **group, uint32_t count)
{
    ir_node *x = group[0]->source, *u = group[0]->user;
    if (size_class_of(u) == IR_SIZE_16 && count > 4) {
        for (uint32_t i = 0; i < count; ++i)
            if (!enqueue(s, group[i]->user))
                return 0;
        return 1;
    }
    swizzle_mask gather;
    swizzle_fill_unused(&gather);
    uint32_t j = 0;
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < SWIZZLE_LANES; ++k) {
            uint8_t lane = group[i]->gather.lanes[k];
            if (lane == SWIZZLE_UNUSED || k >= ir_type_lanes(ir_node_operand(group[i]->user, 0)->type))
                continue;
            uint32_t index = 0;
            while (index < j && gather.lanes[index] != lane)
                ++index;
            if (index == j) {
                if (j == SWIZZLE_LANES)
                    return 1;
                gather.lanes[j++] = lane;
            }
            group[i]->result.lanes[k] = (uint8_t)index;
        }
    if (!j)
        return 1;
    uint32_t combined = j;
    if (u->opcode == IR_OP_BITCAST) {
        int32_t d = (int32_t)size_class_of(x) - (int32_t)size_class_of(u);
        if (d < 0) {
            for (uint32_t i = 0; i < count; ++i)
                if (!enqueue(s, group[i]->user))
                    return 0;
            return 1;
        }
        if (d > 0) {
            uint32_t f = 1u << d;
            combined = j * f > SWIZZLE_LANES ? SWIZZLE_LANES : j * f;
            for (uint32_t i = 0; i < count; ++i) {
                swizzle_mask wide;
                swizzle_fill_unused(&wide);
                uint32_t out = 0;
                for (uint32_t k = 0; k < SWIZZLE_LANES && out < SWIZZLE_LANES; ++k)
                    for (uint32_t r = 0; r < f && out < SWIZZLE_LANES; ++r, ++out) {
                        uint8_t v = group[i]->result.lanes[k];
                        wide.lanes[out] = v == SWIZZLE_UNUSED ? (uint8_t)SWIZZLE_UNUSED : (uint8_t)(v * f + r);
                    }
                group[i]->result = wide;
            }
        }
    }
    // The gathered lanes of the source, then the operation on them.
    ir_type gt = ir_type_make(ir_type_kind(x->type), size_class_of(x), j);
    ir_node *g = swizzle_of(s, x, gt, gather);
    if (!g)
        return 0;
    ir_type ct = ir_type_make(ir_type_kind(u->type), size_class_of(u), combined);
    ir_node *op = ir_op_is_float_conversion(u->opcode)
                      ? ir_new_op1_mod(s->c, x->block, u->opcode, ct, u->payload.u32[0], g)
                      : ir_new_op1(s->c, x->block, u->opcode, ct, g);
    if (!op)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *r = swizzle_of(s, op, group[i]->user->type, group[i]->result);
        if (!r || !replace_user(s, group[i]->user, r))
            return 0;
    }
    return enqueue(s, op);
}

struct pair_record {
    succ_item *item;
    uint32_t pairs;
    uint8_t source[SWIZZLE_LANES];
    uint64_t value[SWIZZLE_LANES];
    uint32_t source_mask;
    pair_record *leader;
    ir_node *slot;
    uint32_t start;
};

int32_t records_equal(const pair_record *a, const pair_record *b)
{
    if (a->pairs != b->pairs || a->source_mask != b->source_mask)
        return 0;
    for (uint32_t i = 0; i < a->pairs; ++i)
        if (a->source[i] != b->source[i] || a->value[i] != b->value[i])
            return 0;
    return 1;
}

int32_t succ_combine_constant_ops(succ_state *s, succ_item **group, uint32_t count)
{
    ir_node *x = group[0]->source;
    ir_node *first_user = group[0]->user;
    uint32_t user_size = size_class_of(first_user);
    uint32_t width = user_size == IR_SIZE_16 || user_size == IR_SIZE_32 ? 4 : 2;
    pair_record *records = (pair_record *)pool_alloc(s->pool, sizeof(pair_record) * count);
    pair_record **sorted = (pair_record **)pool_alloc(s->pool, sizeof(pair_record *) * count);
    if (!records || !sorted)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        pair_record *r = &records[i];
        memset(r, 0, sizeof(*r));
        r->item = group[i];
        ir_node *u = group[i]->user, *k = ir_node_operand(u, 1);
        uint32_t lanes = ir_type_lanes(u->type);
        for (uint32_t lane = 0; lane < lanes && lane < SWIZZLE_LANES; ++lane) {
            uint8_t c = group[i]->gather.lanes[lane];
            if (c == SWIZZLE_UNUSED)
                continue;
            uint64_t v = ir_constant_element(k, ir_type_lanes(k->type) == 1 ? 0 : lane);
            uint32_t index = 0;
            while (index < r->pairs && !(r->source[index] == c && r->value[index] == v))
                ++index;
            if (index == r->pairs) {
                r->source[index] = c;
                r->value[index] = v;
                r->source_mask |= 1u << (c & 31);
                r->pairs += 1;
            }
            group[i]->result.lanes[lane] = (uint8_t)index;
        }
        // Ascending pair count, arrival order kept among equals.
        uint32_t at = i;
        while (at > 0 && sorted[at - 1]->pairs > r->pairs) {
            sorted[at] = sorted[at - 1];
            --at;
        }
        sorted[at] = r;
    }
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < i && !sorted[i]->leader; ++k)
            if (!sorted[k]->leader && records_equal(sorted[k], sorted[i]))
                sorted[i]->leader = sorted[k];
    uint32_t from = 0;
    while (from < count) {
        // A record wider than a packed operation never fits: it stays.
        if (!sorted[from]->leader && sorted[from]->pairs > width) {
            if (!enqueue(s, sorted[from]->item->user))
                return 0;
            ++from;
            continue;
        }
        uint32_t total = 0, to = from;
        while (to < count && (sorted[to]->leader || total + sorted[to]->pairs <= width)) {
            if (!sorted[to]->leader) {
                sorted[to]->start = total;
                total += sorted[to]->pairs;
            }
            ++to;
        }
        if (!total) {
            from = to;
            continue;
        }
        swizzle_mask gather;
        swizzle_fill_unused(&gather);
        uint64_t values[SWIZZLE_LANES] = {};
        for (uint32_t i = from; i < to; ++i) {
            pair_record *r = sorted[i];
            if (r->leader)
                continue;
            for (uint32_t p = 0; p < r->pairs; ++p) {
                gather.lanes[r->start + p] = r->source[p];
                values[r->start + p] = r->value[p];
            }
        }
        ir_node *packed_user = nullptr;
        for (uint32_t i = from; i < to && !packed_user; ++i)
            if (!sorted[i]->leader)
                packed_user = sorted[i]->item->user;
        ir_type gt = ir_type_make(ir_type_kind(x->type), sorted[from]->item->size_class, total);
        ir_node *g = swizzle_of(s, x, gt, gather);
        ir_node *k_old = ir_node_operand(packed_user, 1);
        ir_type kt = ir_type_with_lanes(k_old->type, total);
        ir_node *k = nullptr;
        switch (ir_type_size_class(kt)) {
        case IR_SIZE_16: {
            uint16_t v16[SWIZZLE_LANES];
            for (uint32_t i = 0; i < total; ++i)
                v16[i] = (uint16_t)values[i];
            k = ir_new_constant_u16(s->c, x->block, kt, total, v16);
            break;
        }
        case IR_SIZE_32: {
            uint32_t v32[SWIZZLE_LANES];
            for (uint32_t i = 0; i < total; ++i)
                v32[i] = (uint32_t)values[i];
            k = ir_new_constant_u32(s->c, x->block, kt, total, v32);
            break;
        }
        default:
            k = ir_new_constant_u64(s->c, x->block, kt, total, values);
            break;
        }
        ir_type ct = ir_type_with_lanes(packed_user->type, total);
        ir_node *op = g && k ? ir_new_op2(s->c, x->block, packed_user->opcode, ct, g, k) : nullptr;
        if (!op || !enqueue(s, op))
            return 0;
        for (uint32_t i = from; i < to; ++i) {
            pair_record *r = sorted[i];
            pair_record *lead = r->leader ? r->leader : r;
            if (!lead->slot)
                lead->slot = op;
            swizzle_mask m;
            swizzle_fill_unused(&m);
            for (uint32_t lane = 0; lane < SWIZZLE_LANES; ++lane) {
                uint8_t index = r->item->result.lanes[lane];
                if (index == SWIZZLE_UNUSED)
                    continue;
                // The leader's lane that holds the same (source, constant) pair.
                uint32_t at = 0;
                while (at < lead->pairs &&
                       !(lead->source[at] == r->source[index] && lead->value[at] == r->value[index]))
                    ++at;
                m.lanes[lane] = (uint8_t)(lead->start + at);
            }
            ir_node *repl = swizzle_of(s, lead->slot, r->item->user->type, m);
            if (!repl || !replace_user(s, r->item->user, repl))
                return 0;
        }
        from = to;
    }
    return 1;
}

int32_t succ_flush_group(succ_state *s, succ_item **group, uint32_t count)
{
    if (count < 2)
        return count ? enqueue(s, group[0]->user) : 1;
    if (succ_is_unary_candidate(group[0]->user))
        return succ_combine_unary(s, group, count);
    return succ_combine_constant_ops(s, group, count);
}

int32_t drain(succ_state *s)
{
    // Priority order, larger first; equal priorities keep their arrival.
    for (uint32_t i = 1; i < s->item_count; ++i) {
        succ_item *it = s->items[i];
        uint32_t at = i;
        while (at > 0 && (s->items[at - 1]->priority < it->priority ||
                          (s->items[at - 1]->priority == it->priority && s->items[at - 1]->order > it->order))) {
            s->items[at] = s->items[at - 1];
            --at;
        }
        s->items[at] = it;
    }
    succ_item **group = (succ_item **)pool_alloc(s->pool, sizeof(succ_item *) * (s->item_count ? s->item_count : 1));
    if (!group)
        return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < s->item_count; ++i) {
        succ_item *item = s->items[i];
        if (!succ_group_join(group, count, item)) {
            if (!succ_flush_group(s, group, count))
                return 0;
            count = 0;
        }
        if (count == 0) {
            group[count++] = item;
        } else {
            memmove(group + 2, group + 1, sizeof(succ_item *) * (count - 1));
            group[1] = item;
            ++count;
        }
    }
    int32_t ok = succ_flush_group(s, group, count);
    s->item_count = 0;
    return ok;
}

int32_t run(succ_state *s)
{
    for (ir_block *b = ir_function_first_block(s->f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if ((ir_op_reads_memory(n) || n->opcode == IR_OP_GETPARAM || n->opcode == IR_OP_OSTRAFEN_GET_LOCAL_ID ||
                 n->opcode == IR_OP_OSTRAFEN_GET_GROUP_ID || n->opcode == IR_OP_OSTRAFEN_GET_GLOBAL_ID) &&
                !enqueue(s, n))
                return 0;
    while (s->head < s->tail) {
        ir_node *x = s->queue[s->head++];
        if (x->list_state == IR_LIST_HOLDER || x->opcode == IR_OP_UNDEF)
            continue;
        memset(s->counts, 0, sizeof(s->counts));
        if (ir_type_kind(x->type) == IR_KIND_POINTER || !succ_mark_candidates(s, x, 0)) {
            if (!enqueue_users(s, x))
                return 0;
            continue;
        }
        swizzle_mask identity;
        swizzle_identity_padded(&identity, ir_type_lanes(x->type), SWIZZLE_LANES);
        // A snapshot of the users: combining replaces them.
        uint32_t n = 0;
        for (ir_edge *e = x->users; e; e = e->next_out)
            ++n;
        ir_node **users = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * (n ? n : 1));
        if (!users)
            return 0;
        n = 0;
        for (ir_edge *e = x->users; e; e = e->next_out)
            users[n++] = ir_edge_target_node(e);
        for (uint32_t i = 0; i < n; ++i)
            if (!succ_collect_item(s, users[i], x, identity, size_class_of(x), 0))
                return 0;
        if (!drain(s))
            return 0;
    }
    return 1;
}

} // namespace

int32_t cse_succ_node(pass_context *pass)
{
    ir_function *f = pass->function;
    succ_state s = {};
    s.c = pass->context;
    s.pool = pass->pool;
    s.f = f;
    s.queued = graph_mark_begin(f->nodes);
    if (s.queued == GRAPH_MARK_NONE)
        return 0;
    s.candidate = graph_mark_begin(f->nodes);
    int32_t ok = s.candidate != GRAPH_MARK_NONE && run(&s);
    if (s.candidate != GRAPH_MARK_NONE)
        graph_mark_end(f->nodes, s.candidate);
    graph_mark_end(f->nodes, s.queued);
    return ok;
}
