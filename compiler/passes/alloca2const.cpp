// Stack arrays that are filled with constants before any read become
// read-only data in the constant address space: the stores go and the
// loads read the initialised symbol.
#include <cstdio>
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

struct a2c_record {
    ir_node *alloca_node;
    ptr_set stores, loads, store_blocks, load_blocks;
    int32_t give_up;
};

struct a2c_item {
    ir_node *node;
    uint32_t index;  // operand index by which node uses the address
};

// Work list growth on the scratch pool; the old array is simply left.
int32_t push(mem_pool *pool, a2c_item **items, uint32_t *count, uint32_t *capacity, a2c_item item)
{
    if (*count == *capacity) {
        uint32_t bigger = *capacity ? *capacity * 2 : 16;
        a2c_item *grown = (a2c_item *)pool_alloc(pool, sizeof(a2c_item) * bigger);
        if (!grown)
            return 0;
        if (*count)
            memcpy(grown, *items, sizeof(a2c_item) * *count);
        *items = grown;
        *capacity = bigger;
    }
    (*items)[(*count)++] = item;
    return 1;
}

} // namespace

// Classifies the users of `node`, reached from the ALLOCA through address
// arithmetic; a work list keeps long ADD chains off the call stack.
int32_t alloca2const_collect(mem_pool *pool, a2c_record *r, ir_node *node)
{
    a2c_item *items = nullptr;
    uint32_t count = 0, capacity = 0;
    for (ir_edge *e = node->users; e; e = e->next_out)
        if (!push(pool, &items, &count, &capacity, {ir_edge_target_node(e), (uint32_t)e->word}))
            return 0;
    while (count && !r->give_up) {
        a2c_item item = items[--count];
        ir_node *u = item.node;
        if (u->opcode == IR_OP_LOAD) {
            if (!ptr_set_insert(&r->loads, u) || !ptr_set_insert(&r->load_blocks, u->block))
                return 0;
        } else if (u->opcode == IR_OP_STORE && item.index == 0) {
            if (!ptr_set_insert(&r->stores, u) || !ptr_set_insert(&r->store_blocks, u->block))
                return 0;
        } else if (u->opcode == IR_OP_ADD) {
            for (ir_edge *e = u->users; e; e = e->next_out)
                if (!push(pool, &items, &count, &capacity, {ir_edge_target_node(e), (uint32_t)e->word}))
                    return 0;
        } else {
            r->give_up = 1;
        }
    }
    return 1;
}

// Gives the address chain from `root` the new pointer type; an index of
// 32 bits or less added to it is widened to 64 bits.
int32_t alloca2const_retype(ir_context *c, mem_pool *pool, ir_node *root, ir_type pointer)
{
    a2c_item *items = nullptr;
    uint32_t count = 0, capacity = 0;
    if (!push(pool, &items, &count, &capacity, {root, 0}))
        return 0;
    ptr_set seen;
    ptr_set_init(&seen, pool);
    while (count) {
        a2c_item item = items[--count];
        ir_node *n = item.node;
        if (n->opcode != IR_OP_ADD && n->opcode != IR_OP_ADDR_OF)
            continue;
        if (ptr_set_contains(&seen, n))
            continue;
        if (!ptr_set_insert(&seen, n))
            return 0;
        n->type = pointer;
        if (n->opcode == IR_OP_ADD && ir_node_operand_count(n) == 2) {
            uint32_t other = item.index == 1 ? 0 : 1;
            ir_node *index = ir_node_operand(n, other);
            if (ir_type_kind(index->type) != IR_KIND_POINTER && ir_type_size_class(index->type) <= IR_SIZE_32) {
                ir_type wide = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
                ir_node *z = ir_new_op1(c, n->block, IR_OP_ZEXT, wide, index);
                if (!z)
                    return 0;
                ir_node_replace_operand(n, other, z);
            }
        }
        for (ir_edge *e = n->users; e; e = e->next_out)
            if (!push(pool, &items, &count, &capacity, {ir_edge_target_node(e), (uint32_t)e->word}))
                return 0;
    }
    return 1;
}

namespace {

// The byte offset a store writes at, or -1 when its address is not the
// ALLOCA or the ALLOCA plus a constant.
int64_t store_offset(const ir_node *a, const ir_node *store)
{
    ir_node *address = ir_node_operand(store, 0);
    if (address == a)
        return 0;
    if (address->opcode != IR_OP_ADD || ir_node_operand_count(address) != 2)
        return -1;
    ir_node *x = ir_node_operand(address, 0), *y = ir_node_operand(address, 1);
    if (x == a && y->opcode == IR_OP_CONSTANT)
        return (int64_t)(uint32_t)ir_constant_element(y, 0);
    if (y == a && x->opcode == IR_OP_CONSTANT)
        return (int64_t)(uint32_t)ir_constant_element(x, 0);
    return -1;
}

int32_t check_order(pass_context *pass, a2c_record *r)
{
    ptr_set_iter si;
    ptr_set_iter_init(&si, &r->store_blocks);
    for (const void *s = ptr_set_iter_next(&si); s && !r->give_up; s = ptr_set_iter_next(&si)) {
        ptr_set_iter li;
        ptr_set_iter_init(&li, &r->load_blocks);
        for (const void *l = ptr_set_iter_next(&li); l && !r->give_up; l = ptr_set_iter_next(&li)) {
            if (s != l) {
                if (!ir_block_dominates((const ir_block *)s, (const ir_block *)l))
                    r->give_up = 1;
                continue;
            }
            int32_t loaded = 0;
            for (ir_node *n = ((const ir_block *)s)->first; n; n = n->next) {
                if (ptr_set_contains(&r->loads, n))
                    loaded = 1;
                else if (loaded && ptr_set_contains(&r->stores, n))
                    r->give_up = 1;
            }
        }
    }
    (void)pass;
    return 1;
}

} // namespace

int32_t alloca2const_one(pass_context *pass, ir_node *a)
{
    ir_context *c = pass->context;
    mem_pool *pool = pass->pool;
    a2c_record *r = (a2c_record *)pool_alloc(pool, sizeof(a2c_record));
    if (!r)
        return 0;
    r->alloca_node = a;
    r->give_up = 0;
    ptr_set_init(&r->stores, pool);
    ptr_set_init(&r->loads, pool);
    ptr_set_init(&r->store_blocks, pool);
    ptr_set_init(&r->load_blocks, pool);
    if (!alloca2const_collect(pool, r, a))
        return 0;
    if (r->give_up || !check_order(pass, r) || r->give_up)
        return 1;
    uint64_t size = a->payload.words[0];
    ptr_set_iter it;
    ptr_set_iter_init(&it, &r->stores);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        const ir_node *st = (const ir_node *)p;
        ir_node *value = ir_node_operand(st, 1);
        int64_t offset = store_offset(a, st);
        // A store that would write past the array is left to the stack:
        // its bytes have no place in the constant data.
        if (value->opcode != IR_OP_CONSTANT || offset < 0 ||
            (uint64_t)offset + ir_type_byte_size(value->type) > size)
            return 1;
    }
    uint8_t *buffer = (uint8_t *)pool_alloc(pool, size ? size : 1);
    if (!buffer)
        return 0;
    memset(buffer, 0, size ? size : 1);
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pool, pass->function, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        if (!ptr_set_contains(&r->store_blocks, b))
            continue;
        ir_node_iter ni;
        if (!ir_node_iter_init(pool, b, &ni))
            return 0;
        for (ir_node *n = ir_node_iter_next(&ni); n; n = ir_node_iter_next(&ni)) {
            if (!ptr_set_contains(&r->stores, n))
                continue;
            ir_node *value = ir_node_operand(n, 1);
            uint64_t offset = (uint64_t)store_offset(a, n);
            uint32_t width = ir_size_class_bytes(ir_type_size_class(value->type));
            for (uint32_t lane = 0; lane < ir_type_lanes(value->type); ++lane) {
                uint64_t bits = ir_constant_element(value, lane);
                for (uint32_t k = 0; k < width; ++k)
                    buffer[offset + lane * width + k] = (uint8_t)(bits >> (8 * k));
            }
            if (!ir_node_bypass(n))
                return 0;
            ir_node_delete(n);
        }
    }
    uint32_t full = (uint32_t)(size / 16), rest = (uint32_t)(size % 16), count = full + (rest ? 1 : 0);
    ir_node **inits = (ir_node **)pool_alloc(pool, sizeof(ir_node *) * (count ? count : 1));
    if (!inits)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t lanes = i < full ? 16 : rest;
        inits[i] = ir_new_constant_u8(c, c->init_block, ir_type_make(IR_KIND_INT, IR_SIZE_8, lanes), lanes,
                                      buffer + (uint64_t)i * 16);
        if (!inits[i])
            return 0;
    }
    char name[32];
    snprintf(name, sizeof name, "cnst_alloca_%d", (int)ir_node_id(a));
    ir_symbol *s = ir_symbol_create_initialised(c, name, IR_SPACE_CONSTANT, size, 1, count, inits);
    if (!s)
        return 0;
    ir_type pointer = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_CONSTANT);
    ir_node *address = ir_new_addr_of(c, a->block, pointer, s);
    if (!address)
        return 0;
    ir_node_replace_uses(a, address);
    if (!alloca2const_retype(c, pool, address, pointer))
        return 0;
    ptr_set_iter_init(&it, &r->loads);
    for (const void *p = ptr_set_iter_next(&it); p; p = ptr_set_iter_next(&it)) {
        ir_node *old = (ir_node *)p;
        ir_node *load = ir_new_mem_op1(c, old->block, old->opcode, old->type, old->payload.u32[0],
                                       ir_node_operand(old, 0));
        if (!load)
            return 0;
        ir_node_replace_uses(old, load);
        if (!ir_node_bypass(old))
            return 0;
        ir_node_delete(old);
    }
    return 1;
}

int32_t alloca2const(pass_context *pass)
{
    ir_function *f = pass->function;
    if (!f->allocas)
        return 1;
    // The conversion adds no ALLOCA, but walk a copy all the same.
    uint32_t n = ptr_set_size(f->allocas), k = 0;
    ir_node **list = (ir_node **)pool_alloc(pass->pool, sizeof(ir_node *) * (n ? n : 1));
    if (!list)
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, f->allocas);
    for (const void *p = ptr_set_iter_next(&it); p && k < n; p = ptr_set_iter_next(&it))
        list[k++] = (ir_node *)p;
    for (uint32_t i = 0; i < k; ++i)
        if (list[i]->opcode == IR_OP_ALLOCA && !alloca2const_one(pass, list[i]))
            return 0;
    return 1;
}
