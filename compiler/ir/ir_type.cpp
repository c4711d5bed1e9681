/*
 * Builds changed copies of type words and answers size and equality questions about them, working
 * on the packed bytes alone. Nothing is allocated and no state is kept.
 */
#include "ir/ir_type.h"

// Rebuilding through ir_type_make keeps only bool, int and float kinds and clears the address
// space, so a pointer does not stay a pointer.
ir_type ir_type_with_size(ir_type type, uint32_t size_class)
{
    return ir_type_make(ir_type_kind(type), size_class, ir_type_lanes(type));
}

ir_type ir_type_with_kind(ir_type type, uint32_t kind)
{
    return ir_type_make(kind, ir_type_size_class(type), ir_type_lanes(type));
}

// A size class outside 1 to 3 becomes 0. Class 3 in space 2 gives 0x02010303, with one lane.
ir_type ir_type_make_pointer(uint32_t size_class, uint32_t address_space)
{
    uint32_t size = (size_class >= 1 && size_class <= 3) ? size_class : 0;
    return IR_KIND_POINTER | (size << 8) | (1u << 16) | ((address_space & 0xffu) << 24);
}


uint32_t ir_size_class_bytes(uint32_t size_class)
{
    // Classes 0, 1 and 2 give 1, 2 and 4 bytes; everything above gives 8.
    return size_class > 2 ? 8u : 1u << size_class;
}

uint32_t ir_size_class_bytes_times(uint32_t size_class, uint32_t count)
{
    return ir_size_class_bytes(size_class) * count;
}

// Four lanes of class 2 take 16 bytes; void has no lanes and takes 0.
uint32_t ir_type_byte_size(ir_type type)
{
    return ir_size_class_bytes_times(ir_type_size_class(type), ir_type_lanes(type));
}

int32_t ir_type_equal(ir_type a, ir_type b) { return a == b; }

int32_t ir_type_same_element(ir_type a, ir_type b)
{
    // The low half holds kind and size class, so lanes and address space are ignored.
    return (a & 0xffffu) == (b & 0xffffu);
}

uint32_t ir_size_class_rank(uint32_t size_class)
{
    return size_class == 0 ? 1u : size_class == 1 ? 2u : 3u;
}

ir_type ir_type_identity(ir_type type) { return type; }

#define IR_LANES_16_TO_1(kind, size)                                                                        \
    IR_TYPE_WORD(kind, size, 16), IR_TYPE_WORD(kind, size, 15), IR_TYPE_WORD(kind, size, 14),                \
        IR_TYPE_WORD(kind, size, 13), IR_TYPE_WORD(kind, size, 12), IR_TYPE_WORD(kind, size, 11),            \
        IR_TYPE_WORD(kind, size, 10), IR_TYPE_WORD(kind, size, 9), IR_TYPE_WORD(kind, size, 8),              \
        IR_TYPE_WORD(kind, size, 7), IR_TYPE_WORD(kind, size, 6), IR_TYPE_WORD(kind, size, 5),               \
        IR_TYPE_WORD(kind, size, 4), IR_TYPE_WORD(kind, size, 3), IR_TYPE_WORD(kind, size, 2),               \
        IR_TYPE_WORD(kind, size, 1)

// Each group holds 16 words with lanes descending, so a word sits at group * 16 + 16 - lanes:
// float32 with 4 lanes is at 28.
const ir_type ir_type_constants[IR_TYPE_CONSTANT_COUNT] = {
    IR_LANES_16_TO_1(IR_KIND_FLOAT, 3), IR_LANES_16_TO_1(IR_KIND_FLOAT, 2), IR_LANES_16_TO_1(IR_KIND_FLOAT, 1),
    IR_LANES_16_TO_1(IR_KIND_INT, 3),   IR_LANES_16_TO_1(IR_KIND_INT, 2),   IR_LANES_16_TO_1(IR_KIND_INT, 1),
    IR_LANES_16_TO_1(IR_KIND_INT, 0),   IR_LANES_16_TO_1(IR_KIND_BOOL, 3),  IR_LANES_16_TO_1(IR_KIND_BOOL, 2),
    IR_LANES_16_TO_1(IR_KIND_BOOL, 1),  IR_LANES_16_TO_1(IR_KIND_BOOL, 0),  IR_TYPE_VARARGS,
    IR_TYPE_VOID,
};
