// Memory to register promotion: every distinct byte range of an ALLOCA that
// is only loaded and stored at constant offsets becomes an SSA value, with
// PHIs on the iterated dominance frontier of its stores.
#include "api/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/dom_tree.h"
#include "passes/passes.h"

namespace {

struct value_cell {
    value_cell *next;
    ir_node *value;
};

struct mem2reg_slot {
    mem2reg_slot *next;  // in first-byte order within its ALLOCA
    ir_node *alloca_node;
    uint32_t first, last;
    ir_type type;
    ptr_set stores;
    ptr_set loads;
    ptr_set phi_blocks;
    value_cell *stack;
};

struct alloca_record {
    mem2reg_slot *slots;
    int32_t escaped;
};

struct mem2reg_state {
    ir_context *c;
    mem_pool *pool;
    ir_function *f;
    ptr_map allocas;  // ALLOCA -> alloca_record
    ptr_map owner;    // LOAD, STORE or PHI -> its slot
};

struct use_item {
    ir_node *address;
    uint64_t offset;
};

int32_t classify_access(mem2reg_state *s, alloca_record *rec, ir_node *alloca_node, ir_node *access,
                        uint64_t offset, int32_t is_store)
{
    if (rec->escaped)
        return 1;
    ir_type t = is_store ? ir_node_operand(access, 1)->type : access->type;
    uint64_t size = ir_type_byte_size(t);
    if (size == 0 || offset + size - 1 > 0xffffffffull) {
        rec->escaped = 1;
        return 1;
    }
    uint32_t first = (uint32_t)offset, last = (uint32_t)(offset + size - 1);
    mem2reg_slot **link = &rec->slots;
    for (; *link; link = &(*link)->next) {
        mem2reg_slot *slot = *link;
        if (slot->first == first && slot->last == last) {
            if (ir_type_kind(t) != IR_KIND_BOOL)
                slot->type = t;
            return ptr_set_insert(is_store ? &slot->stores : &slot->loads, access);
        }
        if (slot->first <= last && first <= slot->last) {
            rec->escaped = 1;
            return 1;
        }
        if (slot->first > last)
            break;
    }
    mem2reg_slot *slot = (mem2reg_slot *)pool_alloc(s->pool, sizeof(mem2reg_slot));
    if (!slot)
        return 0;
    slot->alloca_node = alloca_node;
    slot->first = first;
    slot->last = last;
    slot->type = t;
    ptr_set_init(&slot->stores, s->pool);
    ptr_set_init(&slot->loads, s->pool);
    ptr_set_init(&slot->phi_blocks, s->pool);
    slot->next = *link;
    *link = slot;
    return ptr_set_insert(is_store ? &slot->stores : &slot->loads, access);
}

// Walks every use of an ALLOCA's address through constant ADDs, with a
// work list instead of recursion.
int32_t classify_alloca(mem2reg_state *s, ir_node *alloca_node, alloca_record *rec)
{
    uint32_t capacity = 16, top = 0;
    use_item *work = (use_item *)pool_alloc(s->pool, sizeof(use_item) * capacity);
    if (!work)
        return 0;
    work[top++] = {alloca_node, 0};
    while (top && !rec->escaped) {
        use_item item = work[--top];
        for (ir_edge *e = item.address->users; e && !rec->escaped; e = e->next_out) {
            ir_node *user = ir_edge_target_node(e);
            uint32_t index = ir_edge_is_phi_input(e) ? 0xffffffffu : (uint32_t)e->word;
            if (user->opcode == IR_OP_ADD && ir_node_operand_count(user) == 2 && index < 2 &&
                ir_node_operand(user, 1 - index)->opcode == IR_OP_CONSTANT) {
                if (top == capacity) {
                    use_item *bigger = (use_item *)pool_alloc(s->pool, sizeof(use_item) * capacity * 2);
                    if (!bigger)
                        return 0;
                    for (uint32_t i = 0; i < top; ++i)
                        bigger[i] = work[i];
                    work = bigger;
                    capacity *= 2;
                }
                work[top++] = {user, item.offset + ir_constant_element(ir_node_operand(user, 1 - index), 0)};
            } else if (user->opcode == IR_OP_LOAD && index == 0) {
                if (!classify_access(s, rec, alloca_node, user, item.offset, 0))
                    return 0;
            } else if (user->opcode == IR_OP_STORE && index == 0 && ir_node_operand(user, 1) != item.address) {
                if (!classify_access(s, rec, alloca_node, user, item.offset, 1))
                    return 0;
            } else {
                rec->escaped = 1;
            }
        }
    }
    return 1;
}

int32_t push_value(mem2reg_state *s, mem2reg_slot *slot, ir_node *value)
{
    value_cell *cell = (value_cell *)pool_alloc(s->pool, sizeof(value_cell));
    if (!cell)
        return 0;
    cell->value = value;
    cell->next = slot->stack;
    slot->stack = cell;
    return 1;
}

int32_t pop_value(mem2reg_slot *slot)
{
    if (!slot->stack)
        return 0;
    slot->stack = slot->stack->next;
    return 1;
}

// The slot's current value as a node of the wanted type, built in block b.
ir_node *current_value(mem2reg_state *s, mem2reg_slot *slot, ir_type want, ir_block *b)
{
    if (!slot->stack)
        return ir_new_nullary(s->c, b, IR_OP_UNDEF, want);
    ir_node *v = slot->stack->value;
    if (v->type == want)
        return v;
    return ir_new_op1(s->c, b, IR_OP_BITCAST, want, v);
}

mem2reg_slot *owner_of(mem2reg_state *s, const ir_node *n)
{
    void *slot = nullptr;
    return ptr_map_find(&s->owner, n, &slot) ? (mem2reg_slot *)slot : nullptr;
}

int32_t place_phis(mem2reg_state *s, mem2reg_slot *slot)
{
    // Iterated dominance frontier of the stores' blocks, by a work list.
    ptr_set work;
    ptr_set_init(&work, s->pool);
    ptr_set_iter it;
    ptr_set_iter_init(&it, &slot->stores);
    for (const void *st = ptr_set_iter_next(&it); st; st = ptr_set_iter_next(&it))
        if (!ptr_set_insert(&work, ((const ir_node *)st)->block))
            return 0;
    ptr_set_iter_init(&it, &work);
    for (const void *b = ptr_set_iter_next(&it); b; b = ptr_set_iter_next(&it)) {
        ptr_set *frontier = dom_frontier((const ir_block *)b);
        if (!frontier)
            continue;
        ptr_set_iter fit;
        ptr_set_iter_init(&fit, frontier);
        for (const void *d = ptr_set_iter_next(&fit); d; d = ptr_set_iter_next(&fit)) {
            if (ptr_set_contains(&slot->phi_blocks, d))
                continue;
            ir_node *phi = ir_new_phi(s->c, (ir_block *)d, slot->type);
            if (!phi || !ptr_set_insert(&slot->phi_blocks, d) || !ptr_map_insert(&s->owner, phi, slot) ||
                !ptr_set_insert(&work, d))
                return 0;
        }
    }
    return 1;
}

struct rename_frame {
    ir_block *block;
    int32_t entered;
};

int32_t enter_block(mem2reg_state *s, ir_block *b)
{
    for (ir_node_list *p = b->phis; p; p = p->next) {
        mem2reg_slot *slot = owner_of(s, p->node);
        if (slot && !push_value(s, slot, p->node))
            return 0;
    }
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        if (n->opcode == IR_OP_PHI)
            continue;
        mem2reg_slot *slot = owner_of(s, n);
        if (!slot)
            continue;
        if (n->opcode == IR_OP_STORE) {
            if (!push_value(s, slot, ir_node_operand(n, 1)))
                return 0;
            continue;
        }
        ir_node *value = current_value(s, slot, n->type, b);
        if (!value)
            return 0;
        ir_node_replace_uses(n, value);
        if (!ir_node_bypass(n))
            return 0;
        ir_node_delete(n);
    }
    for (ir_edge *e = b->succs; e; e = e->next_out) {
        ir_block *succ = ir_edge_target_block(e);
        for (ir_node_list *p = succ->phis; p; p = p->next) {
            mem2reg_slot *slot = owner_of(s, p->node);
            if (!slot)
                continue;
            ir_node *value = current_value(s, slot, p->node->type, b);
            if (!value || !ir_phi_add_input(s->f, value, p->node, e))
                return 0;
        }
    }
    return 1;
}

int32_t leave_block(mem2reg_state *s, ir_block *b)
{
    for (ir_node_list *p = b->phis; p; p = p->next) {
        mem2reg_slot *slot = owner_of(s, p->node);
        if (slot && !pop_value(slot))
            return 0;
    }
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
        mem2reg_slot *slot = n->opcode == IR_OP_STORE ? owner_of(s, n) : nullptr;
        if (!slot)
            continue;
        if (!pop_value(slot) || !ir_node_bypass(n))
            return 0;
        ir_node_delete(n);
    }
    return 1;
}

// The renaming walk over the dominator tree, with an explicit stack.
int32_t rename(mem2reg_state *s, uint32_t block_count)
{
    rename_frame *stack = (rename_frame *)pool_alloc(s->pool, sizeof(rename_frame) * (block_count + 1));
    if (!stack)
        return 0;
    uint32_t top = 0;
    stack[top++] = {s->f->cfg->entry, 0};
    while (top) {
        rename_frame &fr = stack[top - 1];
        if (fr.entered) {
            ir_block *b = fr.block;
            --top;
            if (!leave_block(s, b))
                return 0;
            continue;
        }
        fr.entered = 1;
        ir_block *b = fr.block;
        if (!enter_block(s, b))
            return 0;
        ptr_set_iter it;
        ptr_set_iter_init_reverse(&it, dom_children(b));
        for (const void *child = ptr_set_iter_prev(&it); child; child = ptr_set_iter_prev(&it)) {
            if (top > block_count)
                return 0;
            stack[top++] = {(ir_block *)child, 0};
        }
    }
    return 1;
}

} // namespace

int32_t mem2reg(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!f->cfg->entry || !f->allocas || !ptr_set_size(f->allocas))
        return 1;
    uint32_t block_count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++block_count;
    if (!dom_trees_build(pass->pool, f, 0))
        return 0;
    mem2reg_state s;
    s.c = pass->context;
    s.pool = pass->pool;
    s.f = f;
    for (;;) {
        ptr_map_init(&s.allocas, s.pool, ptr_map_pool_alloc, nullptr);
        ptr_map_init(&s.owner, s.pool, ptr_map_pool_alloc, nullptr);
        ptr_set_iter it;
        ptr_set_iter_init(&it, f->allocas);
        for (const void *a = ptr_set_iter_next(&it); a; a = ptr_set_iter_next(&it)) {
            ir_node *alloca_node = (ir_node *)a;
            if (alloca_node->opcode != IR_OP_ALLOCA || !alloca_node->block->domtree)
                continue;
            alloca_record *rec = (alloca_record *)pool_alloc(s.pool, sizeof(alloca_record));
            if (!rec || !ptr_map_insert(&s.allocas, alloca_node, rec) || !classify_alloca(&s, alloca_node, rec))
                return 0;
        }
        uint32_t variables = 0;
        ptr_map_iter mit;
        ptr_map_iter_init(&mit, &s.allocas);
        void *value = nullptr;
        for (const void *a = ptr_map_iter_next(&mit, &value); a; a = ptr_map_iter_next(&mit, &value)) {
            alloca_record *rec = (alloca_record *)value;
            if (rec->escaped)
                continue;
            for (mem2reg_slot *slot = rec->slots; slot; slot = slot->next) {
                ptr_set *sets[2] = {&slot->loads, &slot->stores};
                for (ptr_set *set : sets) {
                    ptr_set_iter sit;
                    ptr_set_iter_init(&sit, set);
                    for (const void *n = ptr_set_iter_next(&sit); n; n = ptr_set_iter_next(&sit))
                        if (!ptr_map_insert(&s.owner, n, slot))
                            return 0;
                }
                ++variables;
            }
        }
        if (!variables)
            return 1;
        ptr_map_iter_init(&mit, &s.allocas);
        for (const void *a = ptr_map_iter_next(&mit, &value); a; a = ptr_map_iter_next(&mit, &value)) {
            alloca_record *rec = (alloca_record *)value;
            if (!rec->escaped)
                for (mem2reg_slot *slot = rec->slots; slot; slot = slot->next)
                    if (!place_phis(&s, slot))
                        return 0;
        }
        if (!rename(&s, block_count))
            return 0;
    }
}
