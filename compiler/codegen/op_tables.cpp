/*
 * Sorts nodes by a fixed opcode list: the listed ones cost nothing, and an opcode absent from the
 * list counts as one instruction.
 */
#include "codegen/op_tables.h"

#include "ir/ir.h"

int32_t op_costs_instruction(const ir_node *node)
{
    switch (node->opcode) {
    case IR_OP_FNEG: case IR_OP_FABS: case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF: case IR_OP_FCLAMP_M1_1:
    case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_OFFSET_OF: case IR_OP_PHI: case IR_OP_SWIZZLE:
    case IR_OP_UNDEF: case IR_OP_LD_UNIFORM: case IR_OP_PREALLOCATED_DEF:
        return 0;
    default:
        return 1;
    }
}
