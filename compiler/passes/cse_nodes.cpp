// Common subexpression elimination: nodes of one block that compute the
// same value are merged class by class; after late expansion the id reads
// and varying loads are first hoisted into the entry block and merged, and
// equal users of the merged values are merged across dominating blocks.
#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"

namespace {

enum {
    CLASS_COUNT = 29,
    CLASS_LIMIT = 100,
    HASH_DEPTH = 4,
    EQUAL_DEPTH = 12,
    MERGE_DEPTH = 6
};

struct cse_cell {
    cse_cell *next;
    ir_node *node;
    uint32_t hash;
};

struct cse_state {
    mem_pool *pool;
    ir_context *context;
    ir_function *function;
    cse_cell *lists[CLASS_COUNT];
    uint32_t counts[CLASS_COUNT];
    uint32_t enabled;  // bit per class
    int32_t mark;
    ptr_map duplicates;
    int32_t any_duplicate;
};

uint32_t address_space(const ir_node *n)
{
    ir_node *a = ir_node_operand(n, 0);
    return a ? ir_type_address_space(a->type) : 0xff;
}

int32_t cse_class_add(cse_state *s, uint32_t k, ir_node *n)
{
    if (!(s->enabled & (1u << k)) || s->counts[k] > CLASS_LIMIT)
        return 1;
    cse_cell *c = (cse_cell *)pool_alloc(s->pool, sizeof(cse_cell));
    if (!c)
        return 0;
    c->node = n;
    c->hash = 0;
    // The first member stays at the head; later ones go right behind it.
    if (!s->lists[k]) {
        c->next = nullptr;
        s->lists[k] = c;
    } else {
        c->next = s->lists[k]->next;
        s->lists[k]->next = c;
    }
    s->counts[k] += 1;
    return 1;
}

int32_t cse_collect_address(cse_state *s, ir_node *address, ir_block *b)
{
    // Operands before the node itself, kept on an explicit stack.
    struct frame {
        ir_node *node;
        ir_edge *edge;
    };
    if (!address || address->block != b || graph_is_marked(&address->vertex, s->mark))
        return 1;
    uint32_t capacity = 32, top = 0;
    frame *stack = (frame *)pool_alloc(s->pool, sizeof(frame) * capacity);
    if (!stack)
        return 0;
    graph_set_mark(&address->vertex, s->mark);
    stack[top++] = {address, address->operands};
    while (top) {
        frame *f = &stack[top - 1];
        if (!f->edge) {
            --top;
            if (!cse_class_add(s, 0, f->node))
                return 0;
            continue;
        }
        ir_node *v = ir_edge_source_node(f->edge);
        f->edge = f->edge->next_in;
        if (v->block != b || graph_is_marked(&v->vertex, s->mark) || v->opcode == IR_OP_PHI)
            continue;
        graph_set_mark(&v->vertex, s->mark);
        if (top == capacity) {
            frame *bigger = (frame *)pool_alloc(s->pool, sizeof(frame) * capacity * 2);
            if (!bigger)
                return 0;
            for (uint32_t i = 0; i < top; ++i)
                bigger[i] = stack[i];
            stack = bigger;
            capacity *= 2;
        }
        stack[top++] = {v, v->operands};
    }
    return 1;
}

int32_t fixed_class(uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_FADD: return 1;
    case IR_OP_OSTRAFEN_GET_LOCAL_ID: case IR_OP_OSTRAFEN_GET_GROUP_ID: case IR_OP_OSTRAFEN_GET_GLOBAL_ID: return 2;
    case IR_OP_COSPI: case IR_OP_SINPI: return 3;
    case IR_OP_CUBEMAP: return 4;
    case IR_OP_ALOAD_EI: case IR_OP_FLOAD_EI: case IR_OP_SLOAD_EI: case IR_OP_ULOAD_EI: return 6;
    case IR_OP_LOAD: return 7;
    case IR_OP_FLD_VAR: case IR_OP_SLD_VAR: case IR_OP_ULD_VAR: return 9;
    case IR_OP_FMUL: case IR_OP_MUL: return 10;
    case IR_OP_TEX_TEX: case IR_OP_TEX_TEX_GRD: case IR_OP_TEX_MOV_TEX: return 11;
    default: return -1;
    }
}

int32_t classify(cse_state *s, ir_node *n, ir_block *b)
{
    uint32_t op = n->opcode;
    if (op == IR_OP_PHI)
        return 1;
    if (op == IR_OP_LOAD || op == IR_OP_STORE) {
        if (!cse_collect_address(s, ir_node_operand(n, 0), b))
            return 0;
        if (op == IR_OP_LOAD)
            return cse_class_add(s, 7, n);
    }
    if (op == IR_OP_FLOAD || op == IR_OP_SLOAD || op == IR_OP_ULOAD) {
        uint32_t space = address_space(n);
        if (space == IR_SPACE_ATTRIBUTE_PRIMARY || space == IR_SPACE_ATTRIBUTE_SECONDARY)
            return cse_class_add(s, 5, n);
        if (space == IR_SPACE_SPECIAL && !ir_special_access_has_effect(ir_node_operand(n, 0)))
            return cse_class_add(s, 8, n);
        return 1;
    }
    int32_t k = fixed_class(op);
    if (k >= 0)
        return cse_class_add(s, (uint32_t)k, n);
    if (ir_node_is_ordered(n))
        return 1;
    uint32_t count = ir_node_operand_count(n);
    if ((count == 1 || count == 2 || op == IR_OP_VECTOR_COMBINE) && count >= 1 && count <= 16)
        return cse_class_add(s, 12 + count, n);
    return 1;
}

// Two members can only be found equal when their opcodes agree and, for
// lane maps, their first lanes do.
bool may_equal(const ir_node *a, const ir_node *b)
{
    if (a->opcode != b->opcode)
        return false;
    if (a->opcode != IR_OP_SWIZZLE && a->opcode != IR_OP_VECTOR_COMBINE)
        return true;
    return ir_type_lanes(a->type) == 0 || ir_type_lanes(b->type) == 0 || a->payload.lanes[0] == b->payload.lanes[0];
}

int32_t compare_class(cse_state *s, uint32_t k)
{
    // A member that may equal no other member needs no hash; hash 0 leaves
    // it out of every comparison.
    for (cse_cell *c = s->lists[k]; c; c = c->next) {
        bool alone = true;
        for (cse_cell *o = s->lists[k]; o && alone; o = o->next)
            alone = o == c || !may_equal(c->node, o->node);
        c->hash = alone ? 0 : ir_node_hash(c->node, HASH_DEPTH);
    }
    for (cse_cell *a = s->lists[k]; a; a = a->next) {
        if (!a->hash)
            continue;
        cse_cell **link = &a->next;
        while (*link) {
            cse_cell *b = *link;
            if (b->hash == a->hash && a->node->block == b->node->block &&
                ir_nodes_equal(a->node, b->node, EQUAL_DEPTH, &s->duplicates)) {
                if (!ptr_map_insert(&s->duplicates, b->node, a->node))
                    return 0;
                s->any_duplicate = 1;
                b->hash = 0;
                *link = b->next;
            } else {
                link = &b->next;
            }
        }
    }
    return 1;
}

int32_t remove_ordered(ir_node *n)
{
    // The duplicate's place in the ordering passes to its neighbours.
    if (!ir_node_bypass(n))
        return 0;
    ir_node_delete(n);
    return 1;
}

// Whether `later` reaches `n` through operands or ordering edges inside
// their block. Ordering edges are not part of equality, so a representative
// that stands after its duplicate may sit behind a store of the duplicate's
// own user; moving the users over would then close a cycle. Nothing placed
// before `n` can reach it.
int32_t reaches(cse_state *s, ir_node *later, ir_node *n, int32_t *found)
{
    *found = 0;
    if (later->position < n->position)
        return 1;
    int32_t mark = graph_mark_begin(s->function->nodes);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    node_list work = {};
    int32_t ok = node_list_push(s->pool, &work, later);
    graph_set_mark(&later->vertex, mark);
    while (ok && work.count && !*found) {
        ir_node *v = work.items[--work.count];
        for (uint32_t kind = 0; ok && kind < 2 && !*found; ++kind) {
            for (ir_edge *e = kind ? v->deps : v->operands; ok && e; e = e->next_in) {
                ir_node *w = ir_edge_source_node(e);
                if (w == n) {
                    *found = 1;
                    break;
                }
                if (w->block != n->block || w->opcode == IR_OP_PHI || w->list_state == IR_LIST_HOLDER ||
                    w->position < n->position || graph_is_marked(&w->vertex, mark))
                    continue;
                graph_set_mark(&w->vertex, mark);
                ok = node_list_push(s->pool, &work, w);
            }
        }
    }
    graph_mark_end(s->function->nodes, mark);
    return ok;
}

int32_t apply_duplicates(cse_state *s)
{
    ir_function *f = s->function;
    ir_node **doomed = nullptr;
    uint32_t count = 0, capacity = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(s->pool, b, &it))
            return 0;
        for (ir_node *e = ir_node_iter_next(&it); e; e = ir_node_iter_next(&it)) {
            void *found;
            if (!ptr_map_find(&s->duplicates, e, &found))
                continue;
            ir_node *r = (ir_node *)found;
            int32_t cycle;
            if (!reaches(s, r, e, &cycle))
                return 0;
            if (cycle)
                continue;
            ir_node_replace_uses(e, r);
            if (!ir_node_is_ordered(r))
                continue;
            if (count == capacity) {
                capacity = capacity ? capacity * 2 : 16;
                ir_node **bigger = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * capacity);
                if (!bigger)
                    return 0;
                for (uint32_t i = 0; i < count; ++i)
                    bigger[i] = doomed[i];
                doomed = bigger;
            }
            doomed[count++] = e;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
        if (!doomed[i]->users && !remove_ordered(doomed[i]))
            return 0;
    return 1;
}

void merge_phis(ir_function *f)
{
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node_list *e = b->phis; e; e = e->next)
            for (ir_node_list *first = b->phis; first != e; first = first->next)
                if (first->node->type == e->node->type && ir_phi_inputs_equal(first->node, e->node)) {
                    ir_node_replace_uses(e->node, first->node);
                    break;
                }
}

int32_t main_phase(cse_state *s)
{
    ir_function *f = s->function;
    s->mark = graph_mark_begin(f->nodes);
    if (s->mark == GRAPH_MARK_NONE)
        return 0;
    int32_t ok = 1;
    for (ir_block *b = ir_function_first_block(f); ok && b; b = ir_block_next(b)) {
        for (uint32_t k = 0; k < CLASS_COUNT; ++k) {
            s->lists[k] = nullptr;
            s->counts[k] = 0;
        }
        for (ir_node *n = b->first; ok && n; n = n->next)
            ok = classify(s, n, b);
        for (uint32_t k = 0; ok && k < CLASS_COUNT; ++k)
            if ((s->enabled & (1u << k)) && s->lists[k])
                ok = compare_class(s, k);
    }
    graph_mark_end(f->nodes, s->mark);
    if (!ok)
        return 0;
    if (s->any_duplicate && !apply_duplicates(s))
        return 0;
    merge_phis(f);
    return 1;
}

// ---- the late phase ----

struct load_record {
    load_record *next;
    const ir_symbol *symbol;
    int64_t index;
    ir_node *most_lanes;
    ir_node *widest;
    ir_node *merged;
};

const ir_symbol *symbol_of(const ir_node *address)
{
    return (const ir_symbol *)(uintptr_t)address->payload.words[0];
}

int32_t is_id_read(uint32_t op)
{
    return op == IR_OP_OSTRAFEN_GET_LOCAL_ID || op == IR_OP_OSTRAFEN_GET_GROUP_ID ||
           op == IR_OP_OSTRAFEN_GET_GLOBAL_ID;
}

// The varying index of a collected load, or none when it is not one.
int32_t varying_key(const ir_node *n, int64_t *index)
{
    ir_node *a = ir_node_operand(n, 0);
    if (!a || a->opcode != IR_OP_ADDR_OF)
        return 0;
    uint32_t space = ir_type_address_space(a->type);
    if (n->opcode == IR_OP_FLD_VAR) {
        ir_node *k = ir_node_operand(n, 1);
        if (space != IR_SPACE_ATTRIBUTE_SECONDARY || !k || k->opcode != IR_OP_CONSTANT)
            return 0;
        *index = (int32_t)(uint32_t)ir_constant_element(k, 0);
        return 1;
    }
    if (n->opcode == IR_OP_FLOAD && space == IR_SPACE_ATTRIBUTE_PRIMARY) {
        *index = -1;
        return 1;
    }
    return 0;
}

load_record *find_record(load_record *records, const ir_symbol *symbol, int64_t index)
{
    for (load_record *r = records; r; r = r->next)
        if (r->symbol == symbol && r->index == index)
            return r;
    return nullptr;
}

ir_node *merged_load(cse_state *s, load_record *r, ir_node *n)
{
    if (r->merged)
        return r->merged;
    ir_context *c = s->context;
    ir_block *entry = s->function->cfg->entry;
    ir_node *old_address = ir_node_operand(n, 0);
    ir_node *address = ir_new_addr_of(c, entry, old_address->type, (ir_symbol *)symbol_of(old_address));
    if (!address)
        return nullptr;
    ir_type t = ir_type_make(IR_KIND_FLOAT, ir_type_size_class(r->widest->type), ir_type_lanes(r->most_lanes->type));
    ir_node *load;
    if (n->opcode == IR_OP_FLD_VAR) {
        uint32_t word = (uint32_t)r->index;
        ir_node *k = ir_new_constant_u32(c, entry, IR_TYPE_INT32, 1, &word);
        load = k ? ir_new_op2(c, entry, IR_OP_FLD_VAR, t, address, k) : nullptr;
    } else {
        load = ir_new_mem_op1(c, entry, IR_OP_FLOAD, t, n->payload.u32[0], address);
    }
    r->merged = load;
    return load;
}

// New entry-block nodes stand before their first user there: the value
// first, then its operands before it. The chains built here are at most
// four nodes deep.
void settle(ir_node *n, ir_block *entry, uint32_t depth)
{
    if (!n || n->block != entry || n->opcode == IR_OP_PHI || depth > 4)
        return;
    ir_node_order_before_users(n);
    for (ir_edge *e = n->operands; e; e = e->next_in)
        settle(ir_edge_source_node(e), entry, depth + 1);
}

// settle() right after ir_node_replace_uses(…, value): the replacement
// already put the value before its earliest user, and a second look over
// its users (thousands for a hoisted varying load) finds nothing to move.
void settle_replacement(ir_node *value, ir_block *entry)
{
    if (!value || value->block != entry || value->opcode == IR_OP_PHI)
        return;
    for (ir_edge *e = value->operands; e; e = e->next_in)
        settle(ir_edge_source_node(e), entry, 1);
}

struct replacement {
    ir_node *value;
    node_list users;
};

int32_t cse_append_users(mem_pool *pool, node_list *list, ir_node *n)
{
    for (ir_edge *e = n->users; e; e = e->next_out)
        if (!node_list_push(pool, list, ir_edge_target_node(e)))
            return 0;
    return 1;
}

int32_t cse_merge_users(cse_state *s, node_list *list, uint32_t depth, int32_t *done)
{
    if (depth >= MERGE_DEPTH) {
        *done = 1;
        return 1;
    }
    // Duplicates come only from other blocks: a list within one block, as in
    // any straight-line shader, has none, and the pairwise search below
    // would cost the square of the user count to find that out.
    uint32_t spread = 1;
    while (spread < list->count && list->items[spread]->block == list->items[0]->block)
        ++spread;
    if (spread >= list->count) {
        *done = 1;
        return 1;
    }
    ir_node *r = nullptr;
    node_list dups = {};
    for (uint32_t i = 0; i < list->count && !r; ++i) {
        ir_node *candidate = list->items[i];
        int32_t dominates_all = 1;
        dups.count = 0;
        for (uint32_t j = 0; j < list->count && dominates_all; ++j) {
            ir_node *other = list->items[j];
            if (other == candidate || other->block == candidate->block)
                continue;
            if (!ir_block_dominates(candidate->block, other->block)) {
                dominates_all = 0;
                break;
            }
            if (ir_nodes_equal(candidate, other, EQUAL_DEPTH, nullptr) && !node_list_push(s->pool, &dups, other))
                return 0;
        }
        if (dominates_all && dups.count)
            r = candidate;
    }
    if (!r || !r->users) {
        *done = 1;
        return 1;
    }
    node_list next = {};
    // Pushed at the front: the representative's users come first.
    for (uint32_t i = 0; i < dups.count; ++i)
        if (!cse_append_users(s->pool, &next, dups.items[i]))
            return 0;
    if (!cse_append_users(s->pool, &next, r))
        return 0;
    for (uint32_t i = 0, j = next.count; i < j / 2; ++i) {
        ir_node *t = next.items[i];
        next.items[i] = next.items[j - 1 - i];
        next.items[j - 1 - i] = t;
    }
    int32_t deeper = 0;
    if (!cse_merge_users(s, &next, depth + 1, &deeper))
        return 0;
    if (deeper) {
        for (uint32_t i = 0; i < dups.count; ++i)
            if (dups.items[i]->users)
                ir_node_replace_uses(dups.items[i], r);
        *done = 0;
    } else {
        *done = 0;
    }
    return 1;
}

int32_t late_phase(cse_state *s)
{
    ir_function *f = s->function;
    ir_context *c = s->context;
    ir_block *entry = f->cfg->entry;
    node_list collected = {};
    load_record *records = nullptr;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(s->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            if (n->block != b)
                continue;
            int64_t index;
            if (is_id_read(n->opcode)) {
                if (!node_list_push(s->pool, &collected, n))
                    return 0;
            } else if (varying_key(n, &index)) {
                if (!node_list_push(s->pool, &collected, n))
                    return 0;
                const ir_symbol *symbol = symbol_of(ir_node_operand(n, 0));
                load_record *r = find_record(records, symbol, index);
                if (!r) {
                    r = (load_record *)pool_alloc(s->pool, sizeof(load_record));
                    if (!r)
                        return 0;
                    *r = {records, symbol, index, n, n, nullptr};
                    records = r;
                }
                if (ir_type_lanes(n->type) > ir_type_lanes(r->most_lanes->type))
                    r->most_lanes = n;
                if (ir_type_size_class(n->type) > ir_type_size_class(r->widest->type))
                    r->widest = n;
            } else if (n->opcode == IR_OP_LOAD && address_space(n) == IR_SPACE_CONSTANT && b->idom) {
                for (ir_node *m = b->idom->first; m; m = m->next)
                    if (m != n && m->opcode == IR_OP_LOAD && address_space(m) == IR_SPACE_CONSTANT &&
                        ir_nodes_equal(n, m, EQUAL_DEPTH, nullptr)) {
                        ir_node_replace_uses(n, m);
                        break;
                    }
            }
        }
    }
    ir_node *first_id[3] = {nullptr, nullptr, nullptr};
    replacement *replacements = nullptr;
    uint32_t replacement_count = 0;
    if (collected.count) {
        replacements = (replacement *)pool_alloc(s->pool, sizeof(replacement) * collected.count);
        if (!replacements)
            return 0;
    }
    for (uint32_t i = 0; i < collected.count; ++i) {
        ir_node *n = collected.items[i];
        if (is_id_read(n->opcode)) {
            uint32_t kind = n->opcode - IR_OP_OSTRAFEN_GET_LOCAL_ID;
            if (!first_id[kind]) {
                first_id[kind] = n;
                // Placed before its first user when that is in the entry block.
                ir_node_move_to_block(n, entry);
            } else {
                ir_node_replace_uses(n, first_id[kind]);
            }
            continue;
        }
        int64_t index;
        varying_key(n, &index);
        load_record *r = find_record(records, symbol_of(ir_node_operand(n, 0)), index);
        if (!r)
            return 0;
        ir_node *load = merged_load(s, r, n);
        if (!load)
            return 0;
        ir_node *value = load;
        if (ir_type_size_class(n->type) < ir_type_size_class(load->type)) {
            value = ir_new_op1_mod(c, entry, IR_OP_FPTRUNC, ir_type_with_size(load->type, ir_type_size_class(n->type)),
                                   3, value);
            if (!value)
                return 0;
        }
        if (ir_type_lanes(n->type) < ir_type_lanes(value->type)) {
            uint8_t map[16];
            ir_swizzle_init(map);
            ir_swizzle_identity(map, ir_type_lanes(n->type));
            uint64_t lo, hi;
            pass_pack_lane_map(n->type, map, &lo, &hi);
            value = ir_new_swizzle(c, entry, n->type, lo, hi, value);
            if (!value)
                return 0;
        }
        if (value == n)
            continue;
        replacement *slot = nullptr;
        for (uint32_t k = 0; k < replacement_count; ++k)
            if (replacements[k].value == value)
                slot = &replacements[k];
        if (!slot) {
            slot = &replacements[replacement_count++];
            slot->value = value;
            slot->users = {};
        }
        if (!cse_append_users(s->pool, &slot->users, n))
            return 0;
        ir_node_replace_uses(n, value);
        settle_replacement(value, entry);
    }
    for (uint32_t k = 0; k < replacement_count; ++k) {
        int32_t done = 0;
        if (!cse_merge_users(s, &replacements[k].users, 0, &done))
            return 0;
    }
    return 1;
}

} // namespace

int32_t cse_nodes(pass_context *pass)
{
    cse_state s = {};
    s.pool = pass->pool;
    s.context = pass->context;
    s.function = pass->function;
    ptr_map_init(&s.duplicates, pass->pool, ptr_map_pool_alloc, nullptr);
    int32_t late = ir_state_has(pass->context, IR_STATE_AFTER_LATE_EXPAND);
    // Classes 0, 2, 3, 4 before late expansion only; 5, 6, 9 after it only.
    s.enabled = ((1u << CLASS_COUNT) - 1) & ~(late ? 0x1du : 0x260u);
    if (late && !late_phase(&s))
        return 0;
    return main_phase(&s);
}
