/*
 * Turns the shared opcode list into a table indexed by opcode number and answers name and class
 * questions from it. The class tests funnel through one masked lookup on the header's inline
 * accessor, so a number past the table has no name and no classes.
 */
#include "ir/ir_opcode.h"

// The enum in the header expands the same list, so row n describes opcode n; both must keep taking
// their order from that one list.
const ir_opcode_info ir_opcode_table[IR_OPCODE_COUNT] = {
#define IR_OPCODE(name, classes) {#name, classes},
#include "ir/ir_opcodes.def"
#undef IR_OPCODE
};

const char *ir_opcode_name(uint32_t opcode)
{
    return opcode < IR_OPCODE_COUNT ? ir_opcode_table[opcode].name : nullptr;
}


// True when at least one of the given bits is set, not when all are.
static int32_t has_class(uint32_t opcode, uint32_t bits)
{
    return (ir_opcode_classes(opcode) & bits) != 0;
}

int32_t ir_op_is_basic_arith(uint32_t opcode) { return has_class(opcode, IR_OPC_ARITH); }
int32_t ir_op_is_comparison(uint32_t opcode) { return has_class(opcode, IR_OPC_CMP); }
int32_t ir_op_is_float_conversion(uint32_t opcode) { return has_class(opcode, IR_OPC_FCONV); }
int32_t ir_op_is_kind_conversion(uint32_t opcode) { return has_class(opcode, IR_OPC_KCONV); }
int32_t ir_op_is_plain_load(uint32_t opcode) { return has_class(opcode, IR_OPC_PLOAD); }
int32_t ir_op_is_memory_load(uint32_t opcode) { return has_class(opcode, IR_OPC_MLOAD); }
int32_t ir_op_is_load(uint32_t opcode) { return has_class(opcode, IR_OPC_LOAD); }
int32_t ir_op_reads_memory(uint32_t opcode) { return has_class(opcode, IR_OPC_READS); }
int32_t ir_op_writes_memory(uint32_t opcode) { return has_class(opcode, IR_OPC_WRITES); }
int32_t ir_op_is_store(uint32_t opcode) { return has_class(opcode, IR_OPC_STORE); }
int32_t ir_op_is_store_any(uint32_t opcode) { return has_class(opcode, IR_OPC_STOREANY); }
int32_t ir_op_is_atomic(uint32_t opcode) { return has_class(opcode, IR_OPC_ATOMIC); }
int32_t ir_op_is_volatile_or_atomic(uint32_t opcode) { return has_class(opcode, IR_OPC_VOLATOM); }
int32_t ir_op_is_tilebuffer_load(uint32_t opcode) { return has_class(opcode, IR_OPC_TBLOAD); }
int32_t ir_op_is_tilebuffer_store(uint32_t opcode) { return has_class(opcode, IR_OPC_TBSTORE); }
// The one inverted test: a number out of range has no class bits and so counts as movable.
int32_t ir_op_is_movable(uint32_t opcode) { return !has_class(opcode, IR_OPC_PINNED); }
