// Memory copy expansion: every MEMCPY becomes a loop of 16-byte (or 1-byte)
// load/store pairs and a straight run of single bytes for the remainder.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

uint32_t lowest_bit(uint64_t x) { return x ? (uint32_t)(x & (~x + 1)) : 0; }

struct copy_ops {
    uint32_t load, store;
    uint32_t uniform_source;
};

ir_node *offset_address(ir_context *c, ir_block *b, ir_node *address, ir_node *offset)
{
    return ir_new_op2(c, b, IR_OP_ADD, address->type, address, offset);
}

int32_t copy_pair(ir_context *c, ir_block *b, const copy_ops &ops, ir_node *dst, ir_node *src, ir_node *offset,
                  ir_type t, uint32_t access)
{
    ir_node *from = offset_address(c, b, src, offset);
    ir_node *to = from ? offset_address(c, b, dst, offset) : nullptr;
    ir_node *ld = to ? ir_new_mem_op1(c, b, ops.load, t, ops.uniform_source ? 1 : access, from) : nullptr;
    if (!ld)
        return 0;
    if (ir_node_has_side_effects(ld))
        ir_node_pin(ld, b);
    ir_node *st = ir_new_mem_op2(c, b, ops.store, t, access, to, ld);
    if (!st)
        return 0;
    if (ir_node_has_side_effects(st))
        ir_node_pin(st, b);
    return 1;
}

// Returns the block that holds the nodes after the copy, or none when
// memory ran out; *done says whether M was expanded at all.
ir_block *expand(ir_context *c, ir_function *f, ir_node *m)
{
    ir_node *dst = ir_node_operand(m, 0), *src = ir_node_operand(m, 1), *count = ir_node_operand(m, 2);
    copy_ops ops;
    ops.store = ir_constant_element(ir_node_operand(m, 3), 0) ? IR_OP_VOLATILE_STORE : IR_OP_STORE;
    ops.load = ir_constant_element(ir_node_operand(m, 4), 0) ? IR_OP_VOLATILE_LOAD : IR_OP_LOAD;
    ops.uniform_source = ir_type_address_space(src->type) == IR_SPACE_UNIFORM;
    uint64_t align = m->payload.u32[0];
    ir_block *b = m->block;
    bool constant = count->opcode == IR_OP_CONSTANT;
    uint64_t bytes = constant ? ir_constant_element(count, 0) : 0;
    ir_block *cont = ir_block_split(b, m, 1);
    if (!cont)
        return nullptr;
    while (b->succs)
        ir_cfg_remove_edge(b->succs);
    uint32_t size_class = ir_type_size_class(count->type);
    ir_type k_type = count->type;
    uint64_t step = constant ? 16 : 1;
    uint64_t end = constant ? bytes - bytes % 16 : 0;
    uint64_t tail = constant ? bytes % 16 : 0;
    if (constant && bytes < 16) {
        end = 0;
        tail = bytes;
    }
    bool loop = !constant || end > 0;
    ir_block *t = nullptr;
    if (tail) {
        if (!(t = ir_block_create(f)))
            return nullptr;
        ir_type byte = ir_type_make(IR_KIND_INT, IR_SIZE_8, 1);
        for (uint64_t d = end; d < end + tail; ++d) {
            ir_node *offset = ir_new_int_splat(c, t, d, 1, size_class);
            if (!offset || !copy_pair(c, t, ops, dst, src, offset, byte, lowest_bit(align | d)))
                return nullptr;
        }
        if (!ir_block_set_terminator(c, t, IR_OP_BR, nullptr, cont, nullptr))
            return nullptr;
    }
    ir_block *after_loop = t ? t : cont;
    if (!loop) {
        if (!ir_block_set_terminator(c, b, IR_OP_BR, nullptr, after_loop, nullptr))
            return nullptr;
        ir_node_delete(m);
        return cont;
    }
    ir_block *l = ir_block_create(f);
    ir_node *zero = l ? ir_new_int_splat(c, b, 0, 1, size_class) : nullptr;
    if (!zero)
        return nullptr;
    ir_node *limit;
    if (constant) {
        if (!(limit = ir_new_int_splat(c, b, end, 1, size_class)) ||
            !ir_block_set_terminator(c, b, IR_OP_BR, nullptr, l, nullptr))
            return nullptr;
    } else {
        limit = count;
        ir_node *empty =
            ir_new_op2_mod(c, b, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, size_class, 1), IR_COND_EQ, count, zero);
        if (!empty || !ir_block_set_terminator(c, b, IR_OP_BR, empty, cont, l))
            return nullptr;
    }
    ir_node *i = ir_new_phi(c, l, k_type);
    if (!i)
        return nullptr;
    ir_type e = ir_type_make(IR_KIND_INT, IR_SIZE_8, (uint32_t)step);
    uint32_t access = step == 1 ? 1 : (uint32_t)(align < 16 ? align : 16);
    if (!copy_pair(c, l, ops, dst, src, i, e, access))
        return nullptr;
    ir_node *k = ir_new_int_splat(c, l, step, 1, size_class);
    ir_node *next = k ? ir_new_op2(c, l, IR_OP_ADD, k_type, i, k) : nullptr;
    ir_node *more = next ? ir_new_op2_mod(c, l, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, size_class, 1),
                                          IR_COND_SLT, next, limit)
                         : nullptr;
    if (!more || !ir_block_set_terminator(c, l, IR_OP_BR, more, l, after_loop))
        return nullptr;
    if (!ir_phi_add_incoming(c, l, i, next, l) || !ir_phi_add_incoming(c, l, i, zero, b))
        return nullptr;
    ir_node_delete(m);
    return cont;
}

} // namespace

int32_t expand_memcpy(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_block_iter blocks;
    if (!f->cfg->entry || !ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return f->cfg->entry ? 0 : 1;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_block *current = b;
        while (current) {
            ir_node_iter it;
            if (!ir_node_iter_init(pass->pool, current, &it))
                return 0;
            ir_block *resume = nullptr;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
                if (n->opcode != IR_OP_MEMCPY || ir_node_operand_count(n) < 5)
                    continue;
                ir_node *count = ir_node_operand(n, 2);
                if (count->opcode == IR_OP_CONSTANT && ir_constant_element(count, 0) == 0) {
                    ir_node_delete(n);
                    continue;
                }
                if (!(resume = expand(c, f, n)))
                    return 0;
                break;
            }
            current = resume;
        }
    }
    return 1;
}
