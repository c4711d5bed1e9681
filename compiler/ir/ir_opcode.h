// The IR opcodes, their names and their classes. The numbering is fixed:
// the text and binary forms, every pass and the code generator switch on
// these numbers. The class tests here take an opcode; the forms that take a
// node, and the tests that need a node's operands, are in ir.h.
#pragma once

#include <cstdint>

enum ir_opcode : uint32_t {
#define IR_OPCODE(name, classes) IR_OP_##name,
#include "ir/ir_opcodes.def"
#undef IR_OPCODE
    IR_OPCODE_COUNT = 314
};

// Class bits of the opcode property table.
enum : uint32_t {
    IR_OPC_ARITH = 1u << 0,     // basic arithmetic
    IR_OPC_CMP = 1u << 1,       // comparisons (not CL_ALL/CL_ANY)
    IR_OPC_CONV = 1u << 2,      // conversions, BITCAST excluded
    IR_OPC_FCONV = 1u << 3,     // conversions from or to float
    IR_OPC_KCONV = 1u << 4,     // conversions that change the kind
    IR_OPC_TEX = 1u << 5,
    IR_OPC_MEM = 1u << 6,       // memory accesses (not ALLOCA, LEA, LEA_TEX)
    IR_OPC_PLOAD = 1u << 7,     // plain loads
    IR_OPC_MLOAD = 1u << 8,     // memory loads
    IR_OPC_LOAD = 1u << 9,      // memory loads and VOLATILE_LOAD
    IR_OPC_READS = 1u << 10,
    IR_OPC_WRITES = 1u << 11,
    IR_OPC_STORE = 1u << 12,
    IR_OPC_STOREANY = 1u << 13,
    IR_OPC_ATOMIC = 1u << 14,
    IR_OPC_VOLATOM = 1u << 15,
    IR_OPC_TBLOAD = 1u << 16,
    IR_OPC_TBSTORE = 1u << 17,
    IR_OPC_PINNED = 1u << 18,   // never moved
    IR_OPC_EFFECT = 1u << 19,   // a side effect whatever the operands
    IR_OPC_DROPORD = 1u << 20   // removable without users even when ordered
};

struct ir_opcode_info {
    const char *name;
    uint32_t classes;
};

extern const ir_opcode_info ir_opcode_table[IR_OPCODE_COUNT];

// The opcode's name, or null for a number out of range.
const char *ir_opcode_name(uint32_t opcode);
// The opcode's class bits, 0 for a number out of range. Inline, with the
// class tests: every rule asks them of the nodes it looks at.
inline uint32_t ir_opcode_classes(uint32_t opcode)
{
    return opcode < IR_OPCODE_COUNT ? ir_opcode_table[opcode].classes : 0;
}
inline int32_t ir_op_is_conversion(uint32_t opcode) { return (ir_opcode_classes(opcode) & IR_OPC_CONV) != 0; }
inline int32_t ir_op_is_texture(uint32_t opcode) { return (ir_opcode_classes(opcode) & IR_OPC_TEX) != 0; }
inline int32_t ir_op_is_memory_access(uint32_t opcode) { return (ir_opcode_classes(opcode) & IR_OPC_MEM) != 0; }

int32_t ir_op_is_basic_arith(uint32_t opcode);
int32_t ir_op_is_comparison(uint32_t opcode);
int32_t ir_op_is_float_conversion(uint32_t opcode);
int32_t ir_op_is_kind_conversion(uint32_t opcode);
int32_t ir_op_is_plain_load(uint32_t opcode);
int32_t ir_op_is_memory_load(uint32_t opcode);
int32_t ir_op_is_load(uint32_t opcode);
int32_t ir_op_reads_memory(uint32_t opcode);
int32_t ir_op_writes_memory(uint32_t opcode);
int32_t ir_op_is_store(uint32_t opcode);
int32_t ir_op_is_store_any(uint32_t opcode);
int32_t ir_op_is_atomic(uint32_t opcode);
int32_t ir_op_is_volatile_or_atomic(uint32_t opcode);
int32_t ir_op_is_tilebuffer_load(uint32_t opcode);
int32_t ir_op_is_tilebuffer_store(uint32_t opcode);
int32_t ir_op_is_movable(uint32_t opcode);

// Comparison condition codes, in the order of their text tokens.
enum {
    IR_COND_EQ = 0, IR_COND_NE, IR_COND_SGE, IR_COND_SGT, IR_COND_SLE, IR_COND_SLT,
    IR_COND_UGE, IR_COND_UGT, IR_COND_ULE, IR_COND_ULT,
    IR_COND_OEQ, IR_COND_UNE, IR_COND_OGE, IR_COND_OGT, IR_COND_OLE, IR_COND_OLT, IR_COND_ORD,
    IR_COND_COUNT
};

// Rounding modes of conversions built with a modifier.
enum {
    IR_ROUND_RTP = 0,
    IR_ROUND_RTN = 1,
    IR_ROUND_RTZ = 2,
    IR_ROUND_RTE = 3
};
