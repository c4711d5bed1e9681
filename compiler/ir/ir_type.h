// The IR type word: one 32-bit value per node, parameter and pointer.
// Byte 0 kind, byte 1 element size class, byte 2 lanes, byte 3 address
// space (pointers only). Types are plain values, never allocated.
#pragma once

#include <cstdint>

typedef uint32_t ir_type;

enum {
    IR_KIND_VOID = 0,
    IR_KIND_BOOL = 1,
    IR_KIND_INT = 2,
    IR_KIND_POINTER = 3,
    IR_KIND_FLOAT = 4,
    IR_KIND_VARARGS = 5
};

enum {
    IR_SIZE_8 = 0,
    IR_SIZE_16 = 1,
    IR_SIZE_32 = 2,
    IR_SIZE_64 = 3
};

enum : uint32_t {
    IR_TYPE_VOID = 0u,
    IR_TYPE_VARARGS = 5u
};

// The type words of the IR's fixed constants, spelled out for readability.
#define IR_TYPE_WORD(kind, size, lanes) ((uint32_t)(kind) | ((uint32_t)(size) << 8) | ((uint32_t)(lanes) << 16))
enum : uint32_t {
    IR_TYPE_BOOL32 = IR_TYPE_WORD(IR_KIND_BOOL, IR_SIZE_32, 1),
    IR_TYPE_INT32 = IR_TYPE_WORD(IR_KIND_INT, IR_SIZE_32, 1),
    IR_TYPE_INT32X4 = IR_TYPE_WORD(IR_KIND_INT, IR_SIZE_32, 4),
    IR_TYPE_FLOAT32 = IR_TYPE_WORD(IR_KIND_FLOAT, IR_SIZE_32, 1),
    IR_TYPE_FLOAT32X4 = IR_TYPE_WORD(IR_KIND_FLOAT, IR_SIZE_32, 4)
};

// The word accessors are inline: they sit in every rule's inner loops.
inline uint32_t ir_type_kind(ir_type type) { return type & 0xffu; }
inline uint32_t ir_type_size_class(ir_type type) { return (type >> 8) & 0xffu; }
inline uint32_t ir_type_lanes(ir_type type) { return (type >> 16) & 0xffu; }
inline uint32_t ir_type_address_space(ir_type type) { return type >> 24; }
inline ir_type ir_type_make(uint32_t kind, uint32_t size_class, uint32_t lanes)
{
    uint32_t word = (lanes & 0xffu) << 16;
    if (kind == IR_KIND_BOOL || kind == IR_KIND_INT || kind == IR_KIND_FLOAT)
        word |= kind;
    if (size_class <= IR_SIZE_64)
        word |= size_class << 8;
    return word;
}
inline ir_type ir_type_with_lanes(ir_type type, uint32_t lanes)
{
    return ir_type_make(ir_type_kind(type), ir_type_size_class(type), lanes);
}
inline uint32_t ir_size_class_max_lanes(uint32_t size_class) { return size_class <= 3 ? 16u >> size_class : 1u; }
inline int32_t ir_type_lanes_exceed(ir_type type, uint32_t count)
{
    return count > ir_size_class_max_lanes(ir_type_size_class(type));
}
inline int32_t ir_type_is_wide(ir_type type) { return ir_type_lanes_exceed(type, ir_type_lanes(type)); }
ir_type ir_type_with_size(ir_type type, uint32_t size_class);
ir_type ir_type_with_kind(ir_type type, uint32_t kind);
ir_type ir_type_make_pointer(uint32_t size_class, uint32_t address_space);

uint32_t ir_type_byte_size(ir_type type);
uint32_t ir_size_class_bytes(uint32_t size_class);
uint32_t ir_size_class_bytes_times(uint32_t size_class, uint32_t count);
int32_t ir_type_equal(ir_type a, ir_type b);
int32_t ir_type_same_element(ir_type a, ir_type b);
uint32_t ir_size_class_rank(uint32_t size_class);
ir_type ir_type_identity(ir_type type);

// The ready-made type words: float 64/32/16 then int and bool 64/32/16/8,
// each with 16 down to 1 lanes, then varargs and void.
enum { IR_TYPE_CONSTANT_COUNT = 3 * 16 + 2 * 4 * 16 + 2 };
extern const ir_type ir_type_constants[IR_TYPE_CONSTANT_COUNT];
