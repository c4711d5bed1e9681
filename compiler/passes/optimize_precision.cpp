// Loads and samples whose 32-bit result is only ever narrowed produce the
// narrow elements themselves, so the conversion goes away.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

int32_t narrow_load(ir_context *c, ir_node *r)
{
    if ((r->opcode != IR_OP_TEX_TEX && r->opcode != IR_OP_FLOAD) || ir_type_size_class(r->type) != IR_SIZE_32)
        return 1;
    // A stage input's fetch gives the width the input is stored at, which
    // its load names nowhere in the code: such a load keeps that width.
    if (r->opcode == IR_OP_FLOAD &&
        ir_type_address_space(ir_node_operand(r, 0)->type) == IR_SPACE_ATTRIBUTE_PRIMARY)
        return 1;
    ir_node *u = pass_single_user(r), *swizzle = nullptr;
    if (u && u->opcode == IR_OP_SWIZZLE && pass_single_user(u)) {
        swizzle = u;
        u = pass_single_user(u);
    }
    if (!u || (u->opcode != IR_OP_FPTRUNC && u->opcode != IR_OP_ITRUNC))
        return 1;
    uint32_t size = ir_type_size_class(u->type);
    ir_node *narrow = pass_rebuild_same(c, r->block, r, ir_type_with_size(r->type, size));
    if (!narrow)
        return 0;
    ir_node *value = narrow;
    if (swizzle) {
        value = pass_swizzle(c, r->block, ir_type_with_size(swizzle->type, size), swizzle->payload.lanes, narrow);
        if (!value)
            return 0;
    }
    ir_node_replace_uses(u, value);
    if (ir_node_is_ordered(r)) {
        ir_node_pin(narrow, r->block);
        if (!ir_node_copy_dependents(r, narrow) || !ir_node_copy_dependencies(r, narrow))
            return 0;
    }
    ir_node_delete(r);
    return 1;
}

} // namespace

int32_t optimize_precision(pass_context *p)
{
    for (ir_block *b = ir_function_first_block(p->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it))
            if (!narrow_load(p->context, n))
                return 0;
    }
    return 1;
}
