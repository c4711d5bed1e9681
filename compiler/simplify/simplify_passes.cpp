#include "simplify/simplify_passes.h"

#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"

namespace {

bool is_bool_width_change(const ir_node *n) { return n->opcode == IR_OP_BEXT || n->opcode == IR_OP_BTRUNC; }

bool is_undef_operand(const ir_node *n, uint32_t i)
{
    return i < ir_node_operand_count(n) && ir_node_operand(n, i)->opcode == IR_OP_UNDEF;
}

// A write whose payload is undefined: a WRITEOUT of undefined operands 1-3
// to a render target up to 3, or a format store of an undefined value.
bool writes_undefined(const ir_node *n)
{
    if (n->opcode == IR_OP_WRITEOUT) {
        if (ir_node_operand_count(n) < 6 || !is_undef_operand(n, 1) || !is_undef_operand(n, 2) ||
            !is_undef_operand(n, 3))
            return false;
        const ir_node *target = ir_node_operand(n, 5);
        return target->opcode == IR_OP_CONSTANT && ir_constant_element(target, 0) <= 3;
    }
    return ir_op_writes_memory(n->opcode) &&
           (n->opcode == IR_OP_FSTORE || n->opcode == IR_OP_SSTORE || n->opcode == IR_OP_USTORE) &&
           is_undef_operand(n, 1);
}

} // namespace

int32_t simplify_nodes(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_state_flag_set(c, IR_STATE_AFTER_LATE_EXPAND, 0);
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_node *cond = ir_block_condition(b);
        if (b->kind == IR_TERM_JUMP && cond && is_bool_width_change(cond)) {
            ir_node *v = cond;
            while (is_bool_width_change(v) && ir_node_operand_count(v) > 0)
                v = ir_node_operand(v, 0);
            if (!ir_block_set_condition(b, v))
                return 0;
        }
        ir_node_iter nodes;
        if (!ir_node_iter_init(pass->pool, b, &nodes))
            return 0;
        for (ir_node *n = ir_node_iter_next(&nodes); n; n = ir_node_iter_next(&nodes))
            if (!simplify_node(c, n))
                return 0;
        if (!ir_function_sweep_dead(f))
            return 0;
    }
    if (c->late_expansion)
        ir_state_flag_set(c, IR_STATE_AFTER_LATE_EXPAND, 1);
    return 1;
}

int32_t remove_undefs(pass_context *pass)
{
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, pass->function, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_node_iter nodes;
        if (!ir_node_iter_init(pass->pool, b, &nodes))
            return 0;
        for (ir_node *n = ir_node_iter_next(&nodes); n; n = ir_node_iter_next(&nodes)) {
            if (!writes_undefined(n))
                continue;
            if (!ir_node_bypass(n))
                return 0;
            ir_node_delete(n);
        }
    }
    return 1;
}

int32_t upper_lir_begins(pass_context *pass)
{
    ir_state_flag_set(pass->context, IR_STATE_AFTER_EXPAND, 1);
    return 1;
}

int32_t upper_lir_ends(pass_context *pass)
{
    pass->context->late_expansion = 1;
    return 1;
}
