// A square root in a short counted loop whose argument depends only on the
// counter and on constant data indexed by it is computed for every counter
// value at compile time; the loop then reads the result from a table.
#include <cstdio>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"
#include "passes/loop_nest.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum : int64_t { MAX_LIMIT = 127 };
enum : uint32_t { EQUAL_LIMIT = 64, LOAD_ACCESS = 4, MAX_OPERANDS = 16 };

struct sqrt_loop {
    ir_context *c;
    mem_pool *pool;
    ir_node *counter;
    int64_t start, limit;
    ptr_set *derived;
    ir_node *offset;  // the table offset: the first counter-derived address's offset
};

bool is_ext(const ir_node *n) { return n && (n->opcode == IR_OP_SEXT || n->opcode == IR_OP_ZEXT); }

ir_node *through_ext(ir_node *n, uint32_t times)
{
    for (uint32_t i = 0; i < times && is_ext(n); ++i)
        n = ir_node_operand(n, 0);
    return n;
}

// The node an address offset is indexed by, and its stride.
ir_node *indexed_by(ir_node *o, uint64_t *stride)
{
    ir_node *mul = o->opcode == IR_OP_MUL ? o : is_ext(o) && ir_node_operand(o, 0)->opcode == IR_OP_MUL
                                                    ? ir_node_operand(o, 0)
                                                    : nullptr;
    if (!mul)
        return through_ext(o, 2);
    ir_node *k = ir_node_operand_count(mul) == 2 ? ir_node_operand(mul, 1) : nullptr;
    if (!k || k->opcode != IR_OP_CONSTANT)
        return mul;
    *stride = ir_constant_element(k, 0);
    return through_ext(ir_node_operand(mul, 0), 1);
}

// The copy of x for counter value i, in the initialisation block.
ir_node *copy_for(sqrt_loop *s, ptr_map *copies, ir_node *x, int64_t i)
{
    void *found = nullptr;
    if (ptr_map_find(copies, x, &found))
        return (ir_node *)found;
    ir_context *c = s->c;
    ir_node *r;
    if (x == s->counter) {
        r = ir_new_int_splat(c, c->init_block, (uint64_t)i, ir_type_lanes(x->type), ir_type_size_class(x->type));
    } else {
        uint32_t count = ir_node_operand_count(x);
        if (count > MAX_OPERANDS)
            return nullptr;
        ir_node *ops[MAX_OPERANDS];
        for (uint32_t k = 0; k < count; ++k)
            if (!(ops[k] = copy_for(s, copies, ir_node_operand(x, k), i)))
                return nullptr;
        ir_node *n = ir_node_alloc(c->init_block, x->opcode, x->type);
        if (!n)
            return nullptr;
        n->payload = x->payload;
        for (uint32_t k = 0; k < count; ++k)
            if (!ir_node_set_operand(n, k, ops[k]))
                return nullptr;
        if (ir_node_has_side_effects(n))
            ir_node_pin(n, c->init_block);
        r = simplify_node(c, n);
    }
    if (r && !ptr_map_insert(copies, x, r))
        return nullptr;
    return r;
}

// 1 replaced, 0 out of memory, -1 left alone.
int32_t tabulate(sqrt_loop *s, ir_node *q)
{
    ir_context *c = s->c;
    uint32_t count = (uint32_t)s->limit;
    ir_node **entries = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * (count ? count : 1));
    if (!entries)
        return 0;
    uint64_t size = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Counter values below the start never read the table.
        if ((int64_t)i < s->start) {
            entries[i] = ir_new_zero(c, c->init_block, q->type);
        } else {
            ptr_map copies;
            ptr_map_init(&copies, s->pool, ptr_map_pool_alloc, nullptr);
            entries[i] = copy_for(s, &copies, q, i);
        }
        if (!entries[i])
            return 0;
        // A value that does not fold cannot stand in a table.
        if (entries[i]->opcode != IR_OP_CONSTANT)
            return -1;
        size += ir_type_byte_size(entries[i]->type);
    }
    char name[32];
    snprintf(name, sizeof(name), "lookup_%u", ir_node_id(q));
    ir_symbol *table = ir_symbol_create_initialised(c, name, IR_SPACE_CONSTANT, size, 1, count, entries);
    if (!table)
        return 0;
    ir_block *b = q->block;
    ir_node *offset = s->offset;
    if (ir_type_size_class(offset->type) <= IR_SIZE_32)
        offset = ir_new_op1(c, b, IR_OP_ZEXT, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1), offset);
    ir_type pointer = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_CONSTANT);
    ir_node *base = offset ? ir_new_addr_of(c, b, pointer, table) : nullptr;
    ir_node *at = base ? ir_new_op2(c, b, IR_OP_ADD, pointer, base, offset) : nullptr;
    ir_node *load = at ? ir_new_mem_op1(c, b, IR_OP_LOAD, q->type, LOAD_ACCESS, at) : nullptr;
    if (!load)
        return 0;
    ir_node_replace_uses(q, load);
    return 1;
}

bool all_known(sqrt_loop *s, const ir_node *n)
{
    if (!n->operands)
        return false;
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *o = ir_edge_source_node(e);
        if (o->opcode != IR_OP_CONSTANT && !ptr_set_contains(s->derived, o))
            return false;
    }
    return true;
}

// 1 done with the loop (replaced or given up), 0 out of memory, -1 go on.
int32_t visit_block(sqrt_loop *s, ir_block *b)
{
    uint64_t stride = 0;
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    while (ir_node *n = ir_node_iter_next(&it)) {
        if (n->opcode == IR_OP_ADD && ir_type_kind(n->type) == IR_KIND_POINTER &&
            ir_type_address_space(n->type) == IR_SPACE_CONSTANT && ir_node_operand_count(n) == 2 &&
            ir_node_operand(n, 0)->opcode == IR_OP_ADDR_OF) {
            ir_node *o = ir_node_operand(n, 1);
            if (indexed_by(o, &stride) == s->counter) {
                if (!ptr_set_insert(s->derived, n))
                    return 0;
                if (!s->offset)
                    s->offset = o;
                else if (!ir_nodes_equal(o, s->offset, EQUAL_LIMIT, nullptr))
                    return 1;
            }
            continue;
        }
        if (n->opcode == IR_OP_PHI || !all_known(s, n))
            continue;
        if (n->opcode == IR_OP_SQRT_FAST && ir_type_byte_size(n->type) == stride && s->offset) {
            int32_t r = tabulate(s, n);
            return r < 0 ? 1 : r;
        }
        if (!ptr_set_insert(s->derived, n))
            return 0;
    }
    return -1;
}

int32_t visit_loop(pass_context *p, ir_loop *loop)
{
    ir_block *exiting = nullptr;
    sqrt_loop s = {};
    s.c = p->context;
    s.pool = p->pool;
    if (loop->kind != IR_LOOP_REDUCIBLE || !loop_find_single_exit(loop, &exiting) ||
        !loop_match_simple_count(loop, exiting, &s.counter, &s.start, &s.limit))
        return 1;
    if (s.start < 0 || s.limit > MAX_LIMIT || s.start > s.limit)
        return 1;
    s.derived = ptr_set_new(p->pool);
    if (!s.derived)
        return 0;
    int32_t r = visit_block(&s, loop->header);
    if (r >= 0)
        return r;
    ptr_set_iter it;
    ptr_set_iter_init(&it, loop->blocks);
    while (const void *item = ptr_set_iter_next(&it)) {
        r = visit_block(&s, (ir_block *)item);
        if (r >= 0)
            return r;
    }
    return 1;
}

} // namespace

int32_t precompute_sqrt(pass_context *p)
{
    ir_loop *root = loop_tree_build(p->context->pool, p->pool, p->function);
    ptr_set *innermost = root ? ptr_set_new(p->pool) : nullptr;
    if (!innermost || !loop_collect_innermost(root, innermost))
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, innermost);
    while (const void *item = ptr_set_iter_next(&it))
        if (!visit_loop(p, (ir_loop *)item))
            return 0;
    return 1;
}
