// The hardware opcode instruction selection gives an IR operation. The
// choice reads a few facts of the node: its opcode and type, its compare
// condition or rounding mode, the types of operands 0 and 2 and the fence
// bits; those facts are gathered once so the mapping stays a pure table.
#pragma once

#include <cstdint>

#include "ir/ir_type.h"

struct hw_select_facts {
    uint32_t opcode;            // IR opcode
    ir_type type;               // result type
    uint32_t condition;         // compare condition
    uint32_t rounding;          // rounding mode of a conversion
    ir_type operand0_type;      // the pointer of a memory access
    ir_type operand2_type;      // the selector of MUX
    uint32_t fence_bits;        // MEMORY_FENCE: bits of value 1 and 2
    uint32_t uniform_register;  // an LD_UNIFORM read from a uniform register
};

// -1 when the operation cannot be selected; *swap tells that the two
// operands are matched in reverse order.
int32_t hw_opcode_for_facts(const hw_select_facts *facts, int32_t *swap);
int32_t isel_move_opcode_for_type(ir_type type);

int32_t ir_op_is_folded_modifier(uint32_t opcode);
int32_t op_is_move_like(uint32_t opcode);
int32_t facts_are_move_like(const hw_select_facts *facts);

enum { HW_OP_TEX_FIRST = 212852737 };
