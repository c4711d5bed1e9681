// Workgroup-local accesses on cores with the shared-memory erratum: every
// address is moved by the invocation group's offset, which the core exposes
// at special address 128 in units of -4096 bytes.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

enum : uint32_t { GROUP_OFFSET_ADDRESS = 128, GROUP_OFFSET_UNIT = 0xfffff000u, ACCESS_WORD = 4 };

// The address moved by this group's offset; every access gets its own
// constants and load of the offset.
ir_node *shifted_address(ir_context *c, ir_block *b, ir_node *address)
{
    uint32_t unit = GROUP_OFFSET_UNIT, where = GROUP_OFFSET_ADDRESS;
    ir_node *k1 = ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &unit);
    ir_node *k2 = k1 ? ir_new_constant_u32(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), 1, &where)
                     : nullptr;
    ir_node *offset = k2 ? ir_new_mem_op1(c, b, IR_OP_ULOAD, IR_TYPE_INT32, ACCESS_WORD, k2) : nullptr;
    ir_node *scaled = offset ? ir_new_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, offset, k1) : nullptr;
    if (!scaled)
        return nullptr;
    ir_type i64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
    if (ir_type_size_class(address->type) == IR_SIZE_32) {
        // The sum is integer arithmetic: the address is first taken as the
        // integer it holds.
        ir_node *bits = ir_new_op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, address);
        ir_node *sum = bits ? ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, bits, scaled) : nullptr;
        ir_node *wide = sum ? ir_new_op1(c, b, IR_OP_SEXT, i64, sum) : nullptr;
        return wide ? ir_new_op1(c, b, IR_OP_BITCAST,
                                 ir_type_make_pointer(IR_SIZE_64, IR_SPACE_WORKGROUP_LOCAL), wide)
                    : nullptr;
    }
    ir_node *wide = ir_new_op1(c, b, IR_OP_SEXT, i64, scaled);
    return wide ? ir_new_op2(c, b, IR_OP_ADD, address->type, address, wide) : nullptr;
}

} // namespace

int32_t hw_issue_8250(pass_context *p)
{
    ir_context *c = p->context;
    for (ir_block *b = ir_function_first_block(p->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it)) {
            if (!ir_op_is_memory_access(n) || !ir_node_operand_count(n))
                continue;
            ir_node *address = ir_node_operand(n, 0);
            if (ir_type_kind(address->type) != IR_KIND_POINTER ||
                ir_type_address_space(address->type) != IR_SPACE_WORKGROUP_LOCAL)
                continue;
            ir_node *moved = shifted_address(c, b, address);
            if (!moved)
                return 0;
            ir_node_replace_operand(n, 0, moved);
        }
    }
    return 1;
}
