// Load and store merging: accesses of one block to neighbouring bytes of
// one base become one access of up to 16 bytes, the old loads served from
// it through lane views and the old stores' values combined into it.
#include <cstdlib>
#include <cstring>

#include "api/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

struct ls_access {
    ls_access *next;
    ir_node *node;
    ir_node *base;
    ir_node *index;
    uint64_t offset;
    int32_t position;  // chain nodes after it
    int32_t order;     // program order in the chain
};

struct ls_plan {
    ir_type l, v;
    uint64_t b, c;
    uint32_t e;
    ir_node *address;
    int32_t typed;
};

struct ls_state {
    ir_context *c;
    mem_pool *pool;
    ir_block *block;
    ir_node **chain;
    uint32_t chain_count;
};

int64_t index_key(const ls_access *a)
{
    return a->index ? (int64_t)ir_node_id(a->index) : -1;
}

uint32_t access_bytes(const ir_node *n)
{
    if (n->opcode == IR_OP_STORE) {
        ir_node *v = ir_node_operand(n, 1);
        return v ? ir_type_byte_size(v->type) : 0;
    }
    return ir_type_byte_size(n->type);
}

ir_type access_type(const ir_node *n)
{
    if (n->opcode == IR_OP_STORE) {
        ir_node *v = ir_node_operand(n, 1);
        return v ? v->type : IR_TYPE_VOID;
    }
    return n->type;
}

} // namespace

int32_t ls_merge_decompose(ir_node *n, ir_node **base, ir_node **index, uint64_t *offset)
{
    *base = *index = nullptr;
    *offset = 0;
    if (n->opcode == IR_OP_LD_UNIFORM) {
        ir_node *k = ir_node_operand(n, 1);
        if (!k || k->opcode != IR_OP_CONSTANT)
            return 0;
        *base = ir_node_operand(n, 0);
        *offset = ir_constant_element(k, 0);
        return 1;
    }
    if (n->opcode != IR_OP_LOAD && n->opcode != IR_OP_STORE)
        return 1;
    ir_node *a = ir_node_operand(n, 0);
    if (!a || a->opcode != IR_OP_ADD) {
        *base = a;
        return 1;
    }
    ir_node *x = ir_node_operand(a, 0), *y = ir_node_operand(a, 1);
    if (y && y->opcode == IR_OP_ZEXT)
        y = ir_node_operand(y, 0);
    if (y && y->opcode == IR_OP_CONSTANT) {
        *base = x;
        *offset = ir_constant_element(y, 0);
        return 1;
    }
    if (x && x->opcode == IR_OP_CONSTANT) {
        *base = y;
        *offset = ir_constant_element(x, 0);
        return 1;
    }
    *base = x;
    ir_node *k = y && y->opcode == IR_OP_ADD ? ir_node_operand(y, 1) : nullptr;
    if (k && k->opcode == IR_OP_CONSTANT) {
        *index = ir_node_operand(y, 0);
        *offset = ir_constant_element(k, 0);
        return 1;
    }
    *index = y;
    return 1;
}

namespace {

int32_t ls_merge_plan(ls_access **group, uint32_t count, ls_plan *plan)
{
    uint64_t b = UINT64_MAX, c = 0;
    ls_access *at_b = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t end = group[i]->offset + access_bytes(group[i]->node);
        if (end < group[i]->offset)
            return 0;
        if (group[i]->offset < b) {
            b = group[i]->offset;
            at_b = group[i];
        }
        if (end > c)
            c = end;
    }
    ir_node *first = group[0]->node;
    plan->b = b;
    plan->c = c;
    plan->address = ir_node_operand(at_b->node, 0);
    uint32_t word = at_b->node->opcode == IR_OP_LD_UNIFORM ? 0 : at_b->node->payload.u32[0];
    plan->e = word ? word : access_bytes(at_b->node);
    uint64_t s = c - b;
    ir_type t = access_type(first);
    plan->typed = 0;
    if (ir_type_kind(t) != IR_KIND_POINTER && plan->e) {
        int32_t same = 1;
        for (uint32_t i = 0; i < count && same; ++i)
            same = access_type(group[i]->node) == t && (group[i]->offset - b) % plan->e == 0;
        uint32_t m = ir_type_size_class(t), bytes = ir_size_class_bytes(m);
        if (same && s % bytes == 0) {
            int32_t typed = m >= IR_SIZE_32 || (m == IR_SIZE_16 && s / 2 != 5 && s / 2 != 7) ||
                            (m == IR_SIZE_8 && (s == 1 || s == 2 || s == 3 || s == 4 || s == 8 || s == 16));
            uint64_t lanes = s / bytes;
            if (typed && lanes >= 1 && lanes <= ir_size_class_max_lanes(m)) {
                plan->typed = 1;
                plan->l = plan->v = ir_type_with_lanes(t, (uint32_t)lanes);
                return 1;
            }
        }
    }
    if (s < 1 || s > 16)
        return 0;
    if (s == 1 || s == 2 || s == 3 || s == 4 || s == 8 || s == 16) {
        plan->l = plan->v = ir_type_make(IR_KIND_INT, IR_SIZE_8, (uint32_t)s);
        return 1;
    }
    if (s == 6 || s == 12) {
        plan->l = ir_type_make(IR_KIND_INT, IR_SIZE_16, (uint32_t)s / 2);
        plan->v = ir_type_make(IR_KIND_INT, IR_SIZE_8, (uint32_t)s);
        return 1;
    }
    return 0;
}

ir_node *lanes_of(ls_state *s, ir_node *value, ir_type t, uint32_t from)
{
    uint32_t n = ir_type_lanes(t);
    if (n == ir_type_lanes(value->type) && from == 0 && t == value->type)
        return value;
    uint8_t map[16];
    ir_swizzle_init(map);
    for (uint32_t k = 0; k < n && k < 16; ++k)
        map[k] = (uint8_t)(from + k);
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return ir_new_swizzle(s->c, s->block, t, lo, hi, value);
}

int32_t in_group(ls_access **group, uint32_t count, const ir_node *n)
{
    for (uint32_t i = 0; i < count; ++i)
        if (group[i]->node == n)
            return 1;
    return 0;
}

// The wide access takes over the group's ordering edges to the outside;
// edges among the members go with them.
int32_t take_edges(ls_access **group, uint32_t count, ir_node *wide)
{
    ir_function *f = wide->block->function;
    for (uint32_t i = 0; i < count; ++i)
        for (ir_edge *e = group[i]->node->deps; e; e = e->next_in) {
            ir_node *y = ir_edge_source_node(e);
            if (y != wide && !in_group(group, count, y) && !ir_node_add_dependency(f, y, wide))
                return 0;
        }
    for (uint32_t i = 0; i < count; ++i)
        for (ir_edge *e = group[i]->node->dependents; e; e = e->next_out) {
            ir_node *z = ir_edge_target_node(e);
            if (z != wide && !in_group(group, count, z) && !ir_node_add_dependency(f, wide, z))
                return 0;
        }
    return 1;
}

int32_t ls_merge_loads(ls_state *s, ls_access **group, uint32_t count)
{
    ls_plan plan;
    if (!ls_merge_plan(group, count, &plan))
        return 1;
    ir_node *first = group[0]->node;
    ir_context *c = s->c;
    ir_node *wide;
    if (first->opcode == IR_OP_LD_UNIFORM) {
        ir_node *base = group[0]->base;
        ir_node *k = ir_new_int_splat(c, s->block, plan.b, 1, ir_type_size_class(ir_node_operand(first, 1)->type));
        wide = k ? ir_new_op2(c, s->block, IR_OP_LD_UNIFORM, plan.l, base, k) : nullptr;
    } else {
        wide = ir_new_mem_op1(c, s->block, IR_OP_LOAD, plan.l, plan.e, plan.address);
    }
    if (!wide)
        return 0;
    if (ir_node_is_ordered(first))
        ir_node_pin(wide, s->block);
    if (!take_edges(group, count, wide))
        return 0;
    ir_node *view = plan.l == plan.v ? wide : ir_new_op1(c, s->block, IR_OP_BITCAST, plan.v, wide);
    if (!view)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = group[i]->node;
        uint32_t start = (uint32_t)(group[i]->offset - plan.b);
        ir_node *r;
        if (plan.typed) {
            r = lanes_of(s, view, x->type, start / ir_size_class_bytes(ir_type_size_class(plan.v)));
        } else {
            r = lanes_of(s, view, ir_type_make(IR_KIND_INT, IR_SIZE_8, access_bytes(x)), start);
            if (r && r->type != x->type)
                r = ir_new_op1(c, s->block, IR_OP_BITCAST, x->type, r);
        }
        if (!r)
            return 0;
        ir_node_replace_uses(x, r);
        // Before the first user: the view chain and the wide load follow.
        ir_node_order_before_users(r);
        ir_node_delete(x);
    }
    return 1;
}

int32_t ls_merge_has_hole(ls_access **group, uint32_t count, uint64_t b)
{
    // Covered bytes from b must be one run: at most 16 of them.
    uint32_t covered = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t from = group[i]->offset - b, bytes = access_bytes(group[i]->node);
        for (uint64_t k = from; k < from + bytes && k < 32; ++k)
            covered |= 1u << k;
    }
    return (covered & (covered + 1)) != 0;
}

int32_t ls_merge_stores(ls_state *s, ls_access **group, uint32_t count)
{
    ls_plan plan;
    if (!ls_merge_plan(group, count, &plan) || ls_merge_has_hole(group, count, plan.b))
        return 1;
    ir_context *c = s->c;
    ir_node *parts[16];
    uint8_t map[16];
    ir_swizzle_init(map);
    uint32_t elem = ir_size_class_bytes(ir_type_size_class(plan.v));
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = group[i]->node, *v = ir_node_operand(x, 1);
        uint32_t k, start;
        if (plan.typed) {
            k = ir_type_lanes(v->type);
            start = (uint32_t)(group[i]->offset - plan.b) / elem;
        } else {
            k = access_bytes(x);
            start = (uint32_t)(group[i]->offset - plan.b);
            ir_type bytes = ir_type_make(IR_KIND_INT, IR_SIZE_8, k);
            if (v->type != bytes)
                v = ir_new_op1(c, s->block, IR_OP_BITCAST, bytes, v);
            if (!v)
                return 0;
        }
        uint8_t lanes[16];
        ir_swizzle_init(lanes);
        for (uint32_t j = 0; j < k && start + j < 16; ++j) {
            lanes[start + j] = (uint8_t)j;
            map[start + j] = (uint8_t)i;
        }
        uint64_t lo, hi;
        pass_pack_lane_map(plan.v, lanes, &lo, &hi);
        parts[i] = ir_new_swizzle(c, s->block, plan.v, lo, hi, v);
        if (!parts[i])
            return 0;
    }
    uint64_t lo, hi;
    pass_pack_lane_map(plan.v, map, &lo, &hi);
    ir_node *value = ir_new_vector_combine(c, s->block, plan.v, lo, hi, count, parts);
    if (value && plan.l != plan.v)
        value = ir_new_op1(c, s->block, IR_OP_BITCAST, plan.l, value);
    // A store's own type is void or the stored value's.
    ir_type own = group[0]->node->type == IR_TYPE_VOID ? IR_TYPE_VOID : plan.l;
    ir_node *wide = value ? ir_new_mem_op2(c, s->block, IR_OP_STORE, own, plan.e, plan.address, value) : nullptr;
    if (!wide)
        return 0;
    ir_node_pin(wide, s->block);
    if (!take_edges(group, count, wide))
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        ir_node_delete(group[i]->node);
    return 1;
}

int32_t is_chain_node(const ir_node *n)
{
    return ir_node_is_ordered(n) || n->opcode == IR_OP_LOAD || n->opcode == IR_OP_LD_UNIFORM;
}

int32_t stops_group(const ir_node *n, int32_t loads, const ir_node *member_op)
{
    if (n->opcode == member_op->opcode && n->opcode != IR_OP_STORE)
        return 0;  // other loads may stand between loads
    if (loads)
        return !(n->opcode == IR_OP_LOAD || n->opcode == IR_OP_LD_UNIFORM);
    return 1;
}

int32_t sort_by_order(const void *a, const void *b)
{
    const ls_access *x = *(ls_access *const *)a, *y = *(ls_access *const *)b;
    return x->order - y->order;
}

// The group around the window's head: members in program order with no
// chain node between the first and the last that could order against them.
uint32_t gather(ls_state *s, ls_access **window, uint32_t count, int32_t loads, ls_access **group)
{
    qsort(window, count, sizeof(ls_access *), sort_by_order);
    uint32_t n = 0;
    group[n++] = window[0];
    for (uint32_t i = 1; i < count; ++i) {
        int32_t clear = 1;
        for (int32_t at = group[n - 1]->order + 1; at < window[i]->order && clear; ++at) {
            ir_node *between = s->chain[at];
            int32_t member = 0;
            for (uint32_t k = i; k < count && !member; ++k)
                member = window[k]->node == between;
            clear = member || !stops_group(between, loads, window[0]->node);
        }
        if (!clear)
            break;
        group[n++] = window[i];
    }
    return n;
}

int32_t merge_list(ls_state *s, ls_access *list, int32_t loads)
{
    ls_access *window[16], *group[16];
    while (list) {
        ls_access *n = list;
        uint32_t count = 0;
        for (ls_access *r = n; r && count < 16; r = r->next) {
            uint32_t bytes = access_bytes(r->node);
            if (index_key(r) != index_key(n) || r->offset < n->offset || bytes > 16 ||
                r->offset - n->offset > 16 - bytes)
                break;
            window[count++] = r;
        }
        if (count <= 1) {
            list = n->next;
            continue;
        }
        for (;;) {
            ls_access *last = window[count - 1];
            uint64_t span = last->offset + access_bytes(last->node) - n->offset;
            int32_t bad = span == 5 || span == 7 || span == 9 || span == 11 || span == 13 || span == 14 ||
                          span == 15;
            if (!loads && !bad)
                bad = ls_merge_has_hole(window, count, n->offset);
            if (!bad || count <= 1)
                break;
            --count;
        }
        ls_access *head = window[0];
        uint32_t size = count > 1 ? gather(s, window, count, loads, group) : 1;
        // Only a group that holds the head's own access is merged here.
        int32_t holds_head = 0;
        for (uint32_t i = 0; i < size; ++i)
            holds_head = holds_head || group[i] == head;
        if (size > 1 && holds_head) {
            // Plans that fail drop the group's first access and try again.
            uint32_t from = 0;
            while (size - from > 1) {
                ls_plan plan;
                if (ls_merge_plan(group + from, size - from, &plan) &&
                    (loads || !ls_merge_has_hole(group + from, size - from, plan.b)))
                    break;
                ++from;
            }
            if (size - from > 1 && !(loads ? ls_merge_loads(s, group + from, size - from)
                                           : ls_merge_stores(s, group + from, size - from)))
                return 0;
        }
        // Every record of the window is done with.
        ls_access *rest = list;
        while (rest) {
            int32_t taken = 0;
            for (uint32_t i = 0; i < count && !taken; ++i)
                taken = window[i] == rest;
            if (!taken)
                break;
            rest = rest->next;
        }
        list = rest == list ? list->next : rest;
    }
    return 1;
}

int32_t insert_sorted(mem_pool *pool, ptr_map *lists, ls_access *a)
{
    void *found = nullptr;
    ls_access *head = ptr_map_find(lists, a->base, &found) ? (ls_access *)found : nullptr;
    if (!head)
        return ptr_map_insert(lists, a->base, a);
    int64_t ka = index_key(a);
    if (index_key(head) == ka && head->offset == a->offset) {
        a->next = head->next;
        head->next = a;
        return 1;
    }
    ls_access **link = &head;
    while (*link && (index_key(*link) < ka || (index_key(*link) == ka && (*link)->offset < a->offset)))
        link = &(*link)->next;
    a->next = *link;
    *link = a;
    (void)pool;
    return ptr_map_insert(lists, a->base, head);
}

int32_t run_block(ls_state *s, int32_t split_uniform, int32_t guard_thread_local)
{
    ir_block *b = s->block;
    uint32_t count = 0;
    for (ir_node *n = b->first; n; n = n->next)
        count += is_chain_node(n);
    if (count < 2)
        return 1;
    s->chain = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * count);
    if (!s->chain)
        return 0;
    s->chain_count = 0;
    for (ir_node *n = b->first; n; n = n->next)
        if (is_chain_node(n))
            s->chain[s->chain_count++] = n;
    ptr_map loads, stores;
    ptr_map_init(&loads, s->pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&stores, s->pool, ptr_map_pool_alloc, nullptr);
    for (int32_t i = (int32_t)count - 1; i >= 0; --i) {
        ir_node *n = s->chain[i];
        int32_t is_load = n->opcode == IR_OP_LOAD || n->opcode == IR_OP_LD_UNIFORM;
        if (!is_load && n->opcode != IR_OP_STORE)
            continue;
        ir_node *a = ir_node_operand(n, 0);
        uint32_t space = a ? ir_type_address_space(a->type) : 0;
        if (!a || (guard_thread_local && space == IR_SPACE_THREAD_LOCAL) || (split_uniform && space == IR_SPACE_UNIFORM))
            continue;
        ls_access *r = (ls_access *)pool_alloc(s->pool, sizeof(ls_access));
        if (!r)
            return 0;
        memset(r, 0, sizeof(*r));
        r->node = n;
        r->position = (int32_t)count - 1 - i;
        r->order = i;
        if (!ls_merge_decompose(n, &r->base, &r->index, &r->offset) || !r->base)
            continue;
        if (!insert_sorted(s->pool, is_load ? &loads : &stores, r))
            return 0;
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        ptr_map *lists = pass == 0 ? &loads : &stores;
        ptr_map_iter it;
        ptr_map_iter_init(&it, lists);
        void *value;
        for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value))
            if (!merge_list(s, (ls_access *)value, pass == 0))
                return 0;
    }
    return 1;
}

} // namespace

int32_t ls_merge_run(ir_context *c, mem_pool *pool, ir_function *f)
{
    ls_state s = {};
    s.c = c;
    s.pool = pool;
    int32_t split_uniform = getenv("SPLIT_UNIFORM_LOADS") != nullptr;
    int32_t guard = c->backend != IR_BACKEND_CL && c->target && hw_has_issue(ir_target_hw_id(c->target), 1);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        s.block = b;
        if (!run_block(&s, split_uniform, guard))
            return 0;
    }
    return 1;
}

int32_t ls_merge(pass_context *pass)
{
    return ls_merge_run(pass->context, pass->pool, pass->function);
}
