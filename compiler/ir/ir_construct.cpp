// Node constructors, lane maps and constant readers.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"
#include "simplify/gpu_float.h"

namespace {

// The rounding argument handed to f64_to_f16 and f64_to_f32 when a double constant is narrowed.
enum { ROUND_NEAREST_EVEN = 3 };

// Attaches the operands in order and gives the node back. A null node passes straight through,
// which lets callers nest the allocation without a check. It stops at the first operand that
// cannot be set and returns null; the node stays allocated with the operands set so far.
ir_node *with_operands(ir_node *n, uint32_t count, ir_node *const *operands)
{
    if (!n)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        if (!ir_node_set_operand(n, i, operands[i]))
            return nullptr;
    return n;
}

// The common path for plain nodes: allocate, attach operands, finish. Callers must return what
// ir_node_finish returns and not hold on to the allocated node. Nodes with a payload cannot use
// this path, because their payload has to be written before the finish.
ir_node *build(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *operands)
{
    return ir_node_finish(c, with_operands(ir_node_alloc(b, op, t), count, operands));
}

// Unpacks the two words into the 16 lane bytes. It copies memory just as ir_swizzle_pack does, so
// a packed map comes back unchanged on a host of either byte order.
void store_lanes(ir_node *n, uint64_t lo, uint64_t hi)
{
    memcpy(n->payload.lanes, &lo, 8);
    memcpy(n->payload.lanes + 8, &hi, 8);
}

// Copies the values into pool memory and keeps the pointer in the payload. Readers take the width
// and the lane count from the type, so width must be the byte size of its size class and count
// must cover its lanes. Four values of width 2 take 8 bytes. Constants are returned without going
// through ir_node_finish.
ir_node *constant_of(ir_context *c, ir_block *b, ir_type t, uint32_t count, const void *values, uint32_t width)
{
    ir_node *n = ir_node_alloc(b, IR_OP_CONSTANT, t);
    if (!n)
        return nullptr;
    // A count of 0 still gets room for one element, so the payload never holds a pointer to an
    // empty allocation. The cast makes the product 64 bits wide.
    void *elements = pool_alloc(c->pool, (uint64_t)width * (count ? count : 1));
    if (!elements)
        return nullptr;
    // With no values the source may be null, and memcpy must not be given a null pointer.
    if (count)
        memcpy(elements, values, (uint64_t)width * count);
    n->payload.words[0] = (uint64_t)(uintptr_t)elements;
    return n;
}

// A splat of one raw element pattern over the lanes of the class.
ir_node *splat_bits(ir_context *c, ir_block *b, uint32_t kind, uint32_t size_class, uint32_t lanes, uint64_t bits)
{
    // These limits guard the buffer below, which holds 16 lanes of at most 8 bytes. A lane count
    // of 0 is refused as well, so a type without lanes needs another count, as ir_new_zero
    // supplies.
    if (size_class > 3 || lanes == 0 || lanes > 16)
        return nullptr;
    uint8_t buffer[16 * 8];
    uint32_t width = ir_size_class_bytes(size_class);
    for (uint32_t i = 0; i < lanes; ++i)
        memcpy(buffer + i * width, &bits, width);
    return constant_of(c, b, ir_type_make(kind, size_class, lanes), lanes, buffer, width);
}

// Returns the raw pattern of lane i, zero-extended to 64 bits; callers that need a sign or a float
// value convert it themselves. The node must be a constant and i must be within its lanes, as
// neither is checked. The copies through memcpy avoid unaligned or wrongly typed reads.
uint64_t element_bits(const ir_node *n, uint32_t i)
{
    const uint8_t *elements = (const uint8_t *)(uintptr_t)n->payload.words[0];
    switch (ir_type_size_class(n->type)) {
    case 0: return elements[i];
    case 1: { uint16_t v; memcpy(&v, elements + 2 * i, 2); return v; }
    case 2: { uint32_t v; memcpy(&v, elements + 4 * i, 4); return v; }
    default: { uint64_t v; memcpy(&v, elements + 8 * i, 8); return v; }
    }
}

// Caps the count at 16, the size of the lane maps and of the fixed arrays indexed by lane, such as
// the one in ir_constant_dedupe_lanes.
uint32_t lanes_of(const ir_node *n)
{
    uint32_t lanes = ir_type_lanes(n->type);
    return lanes > 16 ? 16 : lanes;
}

} // namespace

// ---- shapes ----

ir_node *ir_new_nullary(ir_context *c, ir_block *b, uint32_t op, ir_type t)
{
    // After late expansion an undef value is made as zero instead. A void undef has no value to
    // replace and keeps its opcode.
    if (op == IR_OP_UNDEF && t != IR_TYPE_VOID && ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND))
        return ir_node_finish(c, ir_new_zero(c, b, t));
    return build(c, b, op, t, 0, nullptr);
}

ir_node *ir_new_opn(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *operands)
{
    return build(c, b, op, t, count, operands);
}

ir_node *ir_new_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0)
{
    ir_node *ops[] = {a0};
    return build(c, b, op, t, 1, ops);
}

ir_node *ir_new_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1)
{
    ir_node *ops[] = {a0, a1};
    return build(c, b, op, t, 2, ops);
}

ir_node *ir_new_op2_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1)
{
    return ir_new_op2(c, b, op, t, a0, a1);
}

ir_node *ir_new_op3(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2)
{
    ir_node *ops[] = {a0, a1, a2};
    return build(c, b, op, t, 3, ops);
}

ir_node *ir_new_op3_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2)
{
    return ir_new_op3(c, b, op, t, a0, a1, a2);
}

ir_node *ir_new_op4(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3)
{
    ir_node *ops[] = {a0, a1, a2, a3};
    return build(c, b, op, t, 4, ops);
}

ir_node *ir_new_op5(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4)
{
    ir_node *ops[] = {a0, a1, a2, a3, a4};
    return build(c, b, op, t, 5, ops);
}

ir_node *ir_new_op6(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5)
{
    ir_node *ops[] = {a0, a1, a2, a3, a4, a5};
    return build(c, b, op, t, 6, ops);
}

ir_node *ir_new_op7(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6)
{
    ir_node *ops[] = {a0, a1, a2, a3, a4, a5, a6};
    return build(c, b, op, t, 7, ops);
}

ir_node *ir_new_op9(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6, ir_node *a7, ir_node *a8)
{
    ir_node *ops[] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};
    return build(c, b, op, t, 9, ops);
}

// Writes mod into the payload before the finish, so that ir_node_finish sees the complete node.
// Memory nodes reuse this with their access word as mod.
ir_node *ir_new_op1_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0)
{
    ir_node *n = ir_node_alloc(b, op, t);
    if (!n)
        return nullptr;
    n->payload.u32[0] = mod;
    return ir_node_finish(c, with_operands(n, 1, &a0));
}

ir_node *ir_new_op2_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0,
                        ir_node *a1)
{
    ir_node *n = ir_node_alloc(b, op, t);
    if (!n)
        return nullptr;
    n->payload.u32[0] = mod;
    ir_node *ops[] = {a0, a1};
    return ir_node_finish(c, with_operands(n, 2, ops));
}

ir_node *ir_new_mem_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address)
{
    return ir_new_op1_mod(c, b, op, t, access, address);
}

ir_node *ir_new_mem_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address,
                        ir_node *value)
{
    return ir_new_op2_mod(c, b, op, t, access, address, value);
}

ir_node *ir_new_memcpy(ir_context *c, ir_block *b, uint32_t access, ir_node *a0, ir_node *a1, ir_node *a2,
                       ir_node *a3, ir_node *a4)
{
    ir_node *n = ir_node_alloc(b, IR_OP_MEMCPY, IR_TYPE_VOID);
    if (!n)
        return nullptr;
    n->payload.u32[0] = access;
    ir_node *ops[] = {a0, a1, a2, a3, a4};
    return ir_node_finish(c, with_operands(n, 5, ops));
}

ir_node *ir_new_swizzle(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, ir_node *operand)
{
    ir_node *n = ir_node_alloc(b, IR_OP_SWIZZLE, t);
    if (!n)
        return nullptr;
    store_lanes(n, lo, hi);
    return ir_node_finish(c, with_operands(n, 1, &operand));
}

// Builds the lane map from lo and hi, but leaves no gap within the lanes of t. An unused odd lane
// repeats the lane before it and an unused even lane becomes 0. For four lanes, {3, 255, 255, 255}
// turns into {3, 3, 0, 0}.
ir_node *ir_new_vector_combine(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, uint32_t count,
                               ir_node *const *operands)
{
    ir_node *n = ir_node_alloc(b, IR_OP_VECTOR_COMBINE, t);
    if (!n)
        return nullptr;
    uint8_t map[16];
    memcpy(map, &lo, 8);
    memcpy(map + 8, &hi, 8);
    uint32_t lanes = ir_type_lanes(t);
    // Lanes beyond those of t stay at 255, whatever the caller's map said there.
    memset(n->payload.lanes, 255, 16);
    for (uint32_t i = 0; i < lanes && i < 16; ++i) {
        if (map[i] != 255)
            n->payload.lanes[i] = map[i];
        else
            n->payload.lanes[i] = (i & 1) ? n->payload.lanes[i - 1] : 0;
    }
    return ir_node_finish(c, with_operands(n, count, operands));
}

// Changes the lane count with an identity swizzle placed in the block of the value. Going from 4
// lanes to 2 uses the map {0, 1, 255, ...} and keeps the low two. If the count already fits, the
// value itself comes back and no node is made.
ir_node *ir_new_resize(ir_context *c, ir_node *value, uint32_t lanes)
{
    if (ir_type_lanes(value->type) == lanes)
        return value;
    uint8_t map[16];
    ir_swizzle_identity(map, lanes);
    uint64_t lo, hi;
    ir_swizzle_pack(map, &lo, &hi);
    return ir_new_swizzle(c, value->block, ir_type_with_lanes(value->type, lanes), lo, hi, value);
}

// Repeats one lane of the value over all lanes of t: lane 2 with a four-lane t gives {2, 2, 2, 2,
// 255, ...}. The lane number is not checked against the lanes of the value.
ir_node *ir_new_lane_splat(ir_context *c, ir_node *value, ir_type t, uint32_t lane)
{
    uint8_t map[16];
    ir_swizzle_fill_unused(map);
    for (uint32_t i = 0; i < ir_type_lanes(t) && i < 16; ++i)
        map[i] = (uint8_t)lane;
    uint64_t lo, hi;
    ir_swizzle_pack(map, &lo, &hi);
    return ir_new_swizzle(c, value->block, t, lo, hi, value);
}

// Stores the seven parameters in payload slots 0 to 6 and attaches the operands. Slots 0 to 2 are
// barrier, format and dimension and slot 3 is the clamp for every caller in this file, but the
// meaning of slots 4 to 6 depends on the opcode, so a reader must check that first.
ir_node *ir_new_texture(ir_context *c, ir_block *b, uint32_t op, ir_type t, const uint32_t params[7],
                        uint32_t count, ir_node *const *operands)
{
    ir_node *n = ir_node_alloc(b, op, t);
    if (!n)
        return nullptr;
    for (uint32_t i = 0; i < 7; ++i)
        n->payload.u32[i] = params[i];
    n = with_operands(n, count, operands);
    // The tex_mov_tex node is handed back as built, without ir_node_finish.
    return op == IR_OP_TEX_MOV_TEX ? n : ir_node_finish(c, n);
}

ir_node *ir_new_tex_delta(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                          uint32_t dimension, uint32_t clamp, uint32_t axis, uint32_t fine, ir_node *a0)
{
    // Slot 4 carries the axis here, while the tex_tex forms keep their mode in it.
    const uint32_t params[7] = {barrier, format, dimension, clamp, axis, fine, 0};
    return ir_new_texture(c, b, IR_OP_TEX_DELTA, t, params, 1, &a0);
}

ir_node *ir_new_tex_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                        uint32_t dimension, uint32_t clamp, uint32_t mode, ir_node *const operands[5])
{
    const uint32_t params[7] = {barrier, format, dimension, clamp, mode, 0, 0};
    return ir_new_texture(c, b, IR_OP_TEX_TEX, t, params, 5, operands);
}

ir_node *ir_new_tex_tex_index(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                              uint32_t dimension, uint32_t clamp, uint32_t mode, ir_node *const operands[5])
{
    const uint32_t params[7] = {barrier, format, dimension, clamp, mode, 0, 0};
    return ir_new_texture(c, b, IR_OP_TEX_TEX_INDEX, t, params, 5, operands);
}

ir_node *ir_new_tex_tex_grd(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t clamp, uint32_t mode, uint32_t bias, uint32_t lod_clamp,
                            ir_node *const operands[5])
{
    const uint32_t params[7] = {barrier, format, dimension, clamp, mode, bias, lod_clamp};
    return ir_new_texture(c, b, IR_OP_TEX_TEX_GRD, t, params, 5, operands);
}

ir_node *ir_new_tex_grdesc(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                           uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[4])
{
    // Here slot 4 is the bias and slot 5 the lod clamp; in the tex_tex_grd form the mode comes
    // first and moves each of them up by one.
    const uint32_t params[7] = {barrier, format, dimension, 0, bias, lod_clamp, 0};
    return ir_new_texture(c, b, IR_OP_TEX_GRDESC, t, params, 4, operands);
}

ir_node *ir_new_tex_grdesc_der(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                               uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[5])
{
    const uint32_t params[7] = {barrier, format, dimension, 0, bias, lod_clamp, 0};
    return ir_new_texture(c, b, IR_OP_TEX_GRDESC_DER, t, params, 5, operands);
}

ir_node *ir_new_tex_mov_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t mode, ir_node *const operands[6])
{
    const uint32_t params[7] = {barrier, format, dimension, 0, mode, 0, 0};
    return ir_new_texture(c, b, IR_OP_TEX_MOV_TEX, t, params, 6, operands);
}

// Keeps the size and the alignment in the payload and registers the node in the function's alloca
// set.
ir_node *ir_new_alloca(ir_context *, ir_block *b, ir_type t, uint64_t size, uint32_t alignment)
{
    ir_node *n = ir_node_alloc(b, IR_OP_ALLOCA, t);
    if (!n)
        return nullptr;
    n->payload.words[0] = size;
    // Slot 2 is the first 32-bit slot clear of the 64-bit size in words[0].
    n->payload.u32[2] = alignment;
    ir_function *f = b->function;
    // A function may have no such set, and then the node is simply returned. If the set exists but
    // cannot take the node, the call fails, so a returned alloca is never absent from it.
    if (f->allocas && !ptr_set_insert(f->allocas, n))
        return nullptr;
    return n;
}

// Shared by the three symbol nodes, which differ only in opcode. The payload holds the symbol's
// address, not a copy of the symbol.
static ir_node *symbol_node(ir_block *b, uint32_t op, ir_type t, ir_symbol *symbol)
{
    ir_node *n = ir_node_alloc(b, op, t);
    if (n)
        n->payload.words[0] = (uint64_t)(uintptr_t)symbol;
    return n;
}

ir_node *ir_new_addr_of(ir_context *, ir_block *b, ir_type t, ir_symbol *s) { return symbol_node(b, IR_OP_ADDR_OF, t, s); }
ir_node *ir_new_offset_of(ir_context *, ir_block *b, ir_type t, ir_symbol *s) { return symbol_node(b, IR_OP_OFFSET_OF, t, s); }
ir_node *ir_new_buffer_of(ir_context *, ir_block *b, ir_type t, ir_symbol *s) { return symbol_node(b, IR_OP_BUFFER_OF, t, s); }

ir_node *ir_new_constant_u8(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint8_t *v)
{
    return constant_of(c, b, t, count, v, 1);
}
ir_node *ir_new_constant_u16(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint16_t *v)
{
    return constant_of(c, b, t, count, v, 2);
}
ir_node *ir_new_constant_u32(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint32_t *v)
{
    return constant_of(c, b, t, count, v, 4);
}
ir_node *ir_new_constant_u64(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint64_t *v)
{
    return constant_of(c, b, t, count, v, 8);
}

ir_node *ir_new_int_splat(ir_context *c, ir_block *b, uint64_t value, uint32_t lanes, uint32_t size_class)
{
    return splat_bits(c, b, IR_KIND_INT, size_class, lanes, value);
}

// A true lane has every bit set, not just the lowest: 0xff for size class 0 and 0xffffffff for
// class 2. Read back as a signed element it is -1.
ir_node *ir_new_bool_splat(ir_context *c, ir_block *b, uint32_t flag, uint32_t lanes, uint32_t size_class)
{
    return splat_bits(c, b, IR_KIND_BOOL, size_class, lanes, flag ? ~0ull : 0);
}

// Encodes value for the float size classes: 1 is half, 2 is single and 3 is double. Class 0 has no
// float format, so it returns 0 and leaves bits unset; the result must be tested before bits is
// used.
static int32_t float_bits(uint32_t size_class, double value, uint64_t *bits)
{
    switch (size_class) {
    case 1: *bits = ir_double_to_half_bits(value); return 1;
    case 2: *bits = ir_double_to_float_bits(value); return 1;
    case 3: *bits = ir_double_bits(value); return 1;
    default: return 0;
    }
}

ir_node *ir_new_float_splat(ir_context *c, ir_block *b, uint32_t lanes, uint32_t size_class, double value)
{
    uint64_t bits;
    if (!float_bits(size_class, value, &bits))
        return nullptr;
    return splat_bits(c, b, IR_KIND_FLOAT, size_class, lanes, bits);
}

// Gives a zero of any type. Bool, int and float are splatted directly; any other kind, such as a
// pointer, is built as an integer of the same size class and then given its real type.
ir_node *ir_new_zero(ir_context *c, ir_block *b, ir_type t)
{
    uint32_t kind = ir_type_kind(t);
    uint32_t size = ir_type_size_class(t);
    uint32_t lanes = ir_type_lanes(t);
    ir_node *n;
    if (kind == IR_KIND_BOOL || kind == IR_KIND_INT || kind == IR_KIND_FLOAT) {
        n = splat_bits(c, b, kind, size, lanes, 0);
    } else {
        // A type that reports no lanes still gets one element, as splat_bits refuses a count of 0.
        n = splat_bits(c, b, IR_KIND_INT, size, lanes ? lanes : 1, 0);
        if (n)
            n->type = t;
    }
    return n;
}

ir_node *ir_new_zero_like(ir_context *c, ir_block *b, const ir_node *node)
{
    return ir_new_zero(c, b, node->type);
}

// Positive infinity only. The table is indexed by size class, and its entry 0 is just a filler
// that the range check keeps out of reach.
ir_node *ir_new_float_infinity(ir_context *c, ir_block *b, uint32_t lanes, uint32_t size_class)
{
    static const uint64_t kInfinity[4] = {0, 0x7c00, 0x7f800000, 0x7ff0000000000000ull};
    if (size_class == 0 || size_class > 3)
        return nullptr;
    return splat_bits(c, b, IR_KIND_FLOAT, size_class, lanes, kInfinity[size_class]);
}

// Packs the two flags into one word: bit 0 for read and bit 1 for write, so both together give 3.
// Any nonzero argument counts as set.
ir_node *ir_new_fence(ir_block *b, uint32_t op, uint32_t mask, uint32_t read, uint32_t write)
{
    ir_node *n = ir_node_alloc(b, op, IR_TYPE_VOID);
    if (!n)
        return nullptr;
    n->payload.u32[0] = mask;
    n->payload.u32[1] = (read ? 1u : 0u) | (write ? 2u : 0u);
    return n;
}

// Keeps the callee's address in the payload, so the operands are the arguments alone. The callee's
// call_count goes up by one for each call node made.
ir_node *ir_new_call(ir_context *, ir_block *b, ir_function *callee, uint32_t count, ir_node *const *arguments)
{
    ir_node *n = ir_node_alloc(b, IR_OP_CALL, IR_TYPE_VOID);
    if (!n)
        return nullptr;
    n->payload.words[0] = (uint64_t)(uintptr_t)callee;
    callee->call_count += 1;
    return with_operands(n, count, arguments);
}

ir_node *ir_new_getparam(ir_context *, ir_block *b, ir_type t, uint32_t index)
{
    ir_node *n = ir_node_alloc(b, IR_OP_GETPARAM, t);
    if (!n)
        return nullptr;
    n->payload.u32[0] = index;
    ir_function *f = b->function;
    // Records the node as the one standing for this parameter. An index past the parameters still
    // gives a node, but is kept out of the array, which it would overrun.
    if (index < f->param_count)
        f->param_nodes[index] = n;
    return n;
}

ir_node *ir_new_getresult(ir_context *, ir_block *b, ir_type t, ir_node *call, uint32_t index)
{
    ir_node *n = ir_node_alloc(b, IR_OP_GETRESULT, t);
    if (!n)
        return nullptr;
    n->payload.u32[0] = index;
    return with_operands(n, 1, &call);
}

ir_node *ir_new_phi(ir_context *c, ir_block *b, ir_type t)
{
    // The list entry is allocated before the node, so running out of memory here does not leave a
    // PHI in the block that its list does not know.
    ir_node_list *entry = (ir_node_list *)pool_alloc(c->pool, sizeof(ir_node_list));
    ir_node *n = entry ? ir_node_alloc(b, IR_OP_PHI, t) : nullptr;
    if (!n)
        return nullptr;
    entry->node = n;
    // New entries go to the front, so walking b->phis meets the newest PHI first.
    entry->next = b->phis;
    b->phis = entry;
    return n;
}

// A marker for later stages: outside the PHI list, the program order and
// the unused list, so that no walk over the block's nodes meets it.
ir_node *ir_block_new_phi(ir_block *b)
{
    ir_node *n = ir_node_alloc(b, IR_OP_PHI, IR_TYPE_VOID);
    if (n)
        ir_node_detach(n);
    return n;
}

// A null operand array means no operands, whatever count says.
ir_node *ir_new_builtin_constructor(ir_context *, ir_block *b, uint32_t count, ir_node *const *operands)
{
    return with_operands(ir_node_alloc(b, IR_OP_BUILTIN_CONSTRUCTOR, IR_TYPE_VOID), operands ? count : 0, operands);
}

ir_node *ir_new_struct_constructor(ir_context *, ir_block *b, uint32_t count, ir_node *const *operands)
{
    return with_operands(ir_node_alloc(b, IR_OP_STRUCT_CONSTRUCTOR, IR_TYPE_VOID), operands ? count : 0, operands);
}

// Makes both bounds in the block and with the shape of the value, then clamps with the operands in
// the order value, low, high. A value of size class 0 has no float splat, so the result is null.
ir_node *ir_new_fclamp_const(ir_context *c, ir_node *value, double low, double high)
{
    uint32_t size = ir_type_size_class(value->type), lanes = ir_type_lanes(value->type);
    ir_node *lo = ir_new_float_splat(c, value->block, lanes, size, low);
    ir_node *hi = lo ? ir_new_float_splat(c, value->block, lanes, size, high) : nullptr;
    if (!hi)
        return nullptr;
    return ir_new_op3(c, value->block, IR_OP_FCLAMP, value->type, value, lo, hi);
}

ir_node *ir_new_fmax_zero(ir_context *c, ir_node *value)
{
    ir_node *zero = ir_new_float_splat(c, value->block, ir_type_lanes(value->type), ir_type_size_class(value->type), 0.0);
    if (!zero)
        return nullptr;
    return ir_new_op2(c, value->block, IR_OP_FMAX, value->type, value, zero);
}

// Shrinks a constant with repeated lanes to its distinct elements plus a swizzle that restores the
// original shape. {5, 7, 5, 7} becomes the two-lane constant {5, 7} under the map {0, 1, 0, 1}.
// Elements are compared as bits, so 0.0 and -0.0 stay apart while identical NaN patterns merge.
// The constant itself is not changed, and it comes back as it is when nothing can be saved.
ir_node *ir_constant_dedupe_lanes(ir_context *c, ir_node *constant)
{
    uint32_t n = lanes_of(constant);
    uint64_t distinct[16];
    uint32_t count = 0;
    uint8_t map[16];
    ir_swizzle_fill_unused(map);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t v = element_bits(constant, i);
        uint32_t k = 0;
        // Ends with k at the earlier copy of v, or at count if there is none. In the second case v
        // is appended at index k, so k is the right map entry either way.
        while (k < count && distinct[k] != v)
            ++k;
        if (k == count)
            distinct[count++] = v;
        map[i] = (uint8_t)k;
    }
    // All lanes differ, or there are none, so a swizzle would only add a node.
    if (count == n)
        return constant;
    // Without the hardware's legality test at hand, a map after swizzle
    // legalisation is left alone rather than risking an illegal one.
    if (ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE))
        return constant;
    uint32_t size = ir_type_size_class(constant->type);
    uint32_t width = ir_size_class_bytes(size);
    uint8_t buffer[16 * 8];
    for (uint32_t k = 0; k < count; ++k)
        memcpy(buffer + k * width, &distinct[k], width);
    // The small constant keeps the kind and element size and changes only its lane count; the
    // swizzle below takes the full original type.
    ir_node *small = constant_of(c, constant->block, ir_type_with_lanes(constant->type, count), count, buffer, width);
    if (!small)
        return nullptr;
    uint64_t lo, hi;
    ir_swizzle_pack(map, &lo, &hi);
    return ir_new_swizzle(c, constant->block, constant->type, lo, hi, small);
}

// ---- lane maps ----

uint8_t *ir_swizzle_init(uint8_t map[16]) { memset(map, 255, 16); return map + 16; }
uint8_t *ir_swizzle_fill_unused(uint8_t map[16]) { memset(map, 255, 16); return map + 16; }
void ir_swizzle_reset(uint8_t map[16]) { memset(map, 255, 16); }
void ir_swizzle_clear(uint8_t map[16]) { memset(map, 255, 16); }

// A count of 16 or more fills the whole map; a count of 0 leaves every lane unused.
void ir_swizzle_identity(uint8_t map[16], uint32_t n)
{
    for (uint32_t i = 0; i < 16; ++i)
        map[i] = i < n ? (uint8_t)i : 255;
}

void ir_swizzle_pack(const uint8_t map[16], uint64_t *lo, uint64_t *hi)
{
    memcpy(lo, map, 8);
    memcpy(hi, map + 8, 8);
}

// A run of width set bits starting at offset: offset 4 and width 2 give 0x30.
static uint32_t bytes_bits(uint32_t offset, uint32_t width)
{
    return ((1u << width) - 1u) << offset;
}

// Tells which bytes of a 16-byte source the map reads, one bit per byte. With 4-byte elements the
// map {1, 3, 255, 255} reads bytes 4 to 7 and 12 to 15, which gives 0xf0f0. Normally only the 16 /
// width entries that fit are looked at; all_lanes examines all 16.
uint32_t ir_swizzle_lane_mask(uint32_t size_class, const uint8_t map[16], uint32_t all_lanes)
{
    uint32_t width = ir_size_class_bytes(size_class);
    uint32_t count = all_lanes ? 16 : 16 / width;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (map[i] != 255 && width * map[i] < 16)
            mask |= bytes_bits(width * map[i], width);
    return mask & 0xffffu;
}

// Bit i set when map[i] names a lane (is not 255), eight bytes at a time:
// the code generator asks this for every operand it selects.
static uint32_t used_lane_bits(const uint8_t map[16])
{
    uint32_t bits = 0;
    for (uint32_t half = 0; half < 2; ++half) {
        uint64_t v;
        memcpy(&v, map + 8 * half, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        // Puts map[0] in the lowest byte on big-endian hosts too, as the bit numbering below
        // relies on that.
        v = __builtin_bswap64(v);
#endif
        const uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
        uint64_t x = ~v;  // a zero byte where the lane is unused
        // Sets the top bit of every byte of x that is not zero. Adding 0x7f carries into bit 7 if
        // any of the low seven bits is set, and or-ing x covers bit 7 itself. A byte sum is at
        // most 0xfe, so nothing spills into the next byte.
        uint64_t nonzero = (((x & low7) + low7) | x) & ~low7;
        // The multiplication gathers the eight flags, found at bits 0, 8, 16 and so on, into the
        // top byte. A half with only entries 0 and 2 in use gives 5; the second half lands in bits
        // 8 to 15.
        bits |= (uint32_t)(((nonzero >> 7) * 0x0102040810204080ull) >> 56) << (8 * half);
    }
    return bits;
}

// Marks the bytes that the map writes, by position i, where ir_swizzle_lane_mask marks those it
// reads, by map[i]. Entries that do not fit into 16 bytes at this width are ignored.
uint32_t ir_swizzle_lane_mask_packed(uint32_t size_class, const uint8_t map[16])
{
    uint32_t used = used_lane_bits(map);
    switch (ir_size_class_bytes(size_class)) {
    case 1:
        return used;
    case 2: {
        uint32_t s = used & 0xffu;
        // Spreads the eight flags apart so that flag i lands on bit 2 * i; the final
        // multiplication by 3 fills both bytes of each lane. Flags 0b101 spread to 0x11 and give
        // 0x33.
        s = (s | (s << 4)) & 0x0f0fu;
        s = (s | (s << 2)) & 0x3333u;
        s = (s | (s << 1)) & 0x5555u;
        return s * 3u;
    }
    case 4: {
        uint32_t s = used & 0xfu;
        // The same with four flags moved to bit 4 * i and widened by 0xf: 0b1010 spreads to 0x1010
        // and gives 0xf0f0.
        s = (s | (s << 6)) & 0x0303u;
        s = (s | (s << 3)) & 0x1111u;
        return s * 0xfu;
    }
    default:
        return (used & 1u ? 0x00ffu : 0u) | (used & 2u ? 0xff00u : 0u);
    }
}

// Like the packed mask, but for byte elements it works in units of two: if either byte of a pair
// is used, both bits are set. {255, 4, 255, ...} gives 3 and not 2. Wider elements already cover
// at least two bytes.
uint32_t ir_swizzle_lane_mask_pairs(uint32_t size_class, const uint8_t map[16])
{
    if (size_class != 0)
        return ir_swizzle_lane_mask_packed(size_class, map);
    uint32_t mask = 0;
    for (uint32_t i = 0; i < 16; i += 2)
        if (map[i] != 255 || map[i + 1] != 255)
            mask |= 3u << i;
    return mask;
}

// Returns 1 if every group of 1 << log2_group entries is either wholly unused or a run of
// consecutive lanes that starts at an even one. With log2_group 1, {4, 5, 255, 255, 0, 1, ...}
// passes, while {5, 6}, {4, 255} and {4, 6} fail.
int32_t ir_swizzle_is_aligned_groups(const uint8_t map[16], uint32_t log2_group)
{
    uint32_t group = 1u << log2_group;
    for (uint32_t start = 0; start < 16; start += group) {
        int32_t used = 0, unused = 0;
        for (uint32_t i = 0; i < group && start + i < 16; ++i)
            (map[start + i] == 255 ? unused : used) = 1;
        if (!used)
            continue;
        if (unused || (map[start] & 1))
            return 0;
        for (uint32_t i = 1; i < group && start + i < 16; ++i)
            if (map[start + i] != map[start] + i)
                return 0;
    }
    return 1;
}

// Rewrites the map for elements twice as wide, one entry for each pair: {4, 5, 0, 1, 255, ...}
// becomes {2, 0, 255, ...}. When only one entry of a pair is used, that one decides. Whether the
// pair really forms one wide lane is not checked here; ir_swizzle_is_aligned_groups with
// log2_group 1 answers that.
void ir_swizzle_widen(uint8_t map[16])
{
    uint8_t out[16];
    memset(out, 255, 16);
    for (uint32_t i = 0; i < 16; i += 2) {
        uint8_t lane = map[i] != 255 ? map[i] : map[i + 1];
        if (lane != 255)
            out[i / 2] = lane / 2;
    }
    memcpy(map, out, 16);
}

// Rewrites the map for elements half as wide, two entries for each old one: {1, 255, 0, 255, ...}
// becomes {2, 3, 255, 255, 0, 1, 255, ...}.
void ir_swizzle_narrow(uint8_t map[16])
{
    uint8_t out[16];
    memset(out, 255, 16);
    // Only eight entries can be expanded into 16. The upper eight are taken as soon as one of them
    // is used, and the lower eight otherwise.
    uint32_t base = 0;
    for (uint32_t i = 8; i < 16; ++i)
        if (map[i] != 255)
            base = 8;
    for (uint32_t k = 0; k < 8; ++k) {
        uint8_t a = map[base + k];
        if (a != 255) {
            out[2 * k] = (uint8_t)(2 * a);
            out[2 * k + 1] = (uint8_t)(2 * a + 1);
        }
    }
    memcpy(map, out, 16);
}

// Steps one size class at a time from one element size to another, leaving a plain copy if they
// are equal. From class 2 to class 0, lane 1 becomes {2, 3} and then {4, 5, 6, 7}, the bytes of
// that lane.
void ir_swizzle_convert(const uint8_t map[16], uint32_t from, uint32_t to, uint8_t out[16])
{
    memcpy(out, map, 16);
    for (; from > to; --from)
        ir_swizzle_narrow(out);
    for (; from < to; ++from)
        ir_swizzle_widen(out);
}

// The target is always class 0, so the result is a byte map. Size classes above 3 are treated as
// 3, the widest.
void ir_swizzle_narrow_to(uint32_t size_class, const uint8_t map[16], uint8_t out[16])
{
    ir_swizzle_convert(map, size_class > 3 ? 3 : size_class, 0, out);
}

// The target is always class 2. Classes 0 and 1 are widened to it, but class 3 is narrowed by one
// step.
void ir_swizzle_widen_to(uint32_t size_class, const uint8_t map[16], uint8_t out[16])
{
    ir_swizzle_convert(map, size_class > 3 ? 3 : size_class, 2, out);
}

// ---- constants ----

uint16_t ir_double_to_half_bits(double x) { return f64_to_f16(ir_double_bits(x), ROUND_NEAREST_EVEN); }
uint32_t ir_double_to_float_bits(double x) { return f64_to_f32(ir_double_bits(x), ROUND_NEAREST_EVEN); }
uint64_t ir_double_bits(double x) { uint64_t b; memcpy(&b, &x, 8); return b; }
double ir_bits_to_double(uint64_t bits) { double x; memcpy(&x, &bits, 8); return x; }
// Goes by way of single precision; both steps widen, so no value is rounded.
double ir_half_bits_to_double(uint16_t bits) { return ir_bits_to_double(f32_to_f64(f16_to_f32(bits))); }
double ir_float_bits_to_double(uint32_t bits) { return ir_bits_to_double(f32_to_f64(bits)); }

uint64_t ir_constant_element(const ir_node *n, uint32_t i)
{
    return element_bits(n, i);
}

// Extends the sign from the element's own width: 0xff in size class 0 gives -1, not 255.
int64_t ir_constant_element_signed(const ir_node *n, uint32_t i)
{
    uint64_t v = element_bits(n, i);
    switch (ir_type_size_class(n->type)) {
    case 0: return (int8_t)v;
    case 1: return (int16_t)v;
    case 2: return (int32_t)v;
    default: return (int64_t)v;
    }
}

// Goes by the size class alone and does not look at the kind. Class 0 has no float format and
// reads as 0.0.
double ir_constant_element_double(const ir_node *n, uint32_t i)
{
    uint64_t v = element_bits(n, i);
    switch (ir_type_size_class(n->type)) {
    case 1: return ir_half_bits_to_double((uint16_t)v);
    case 2: return ir_float_bits_to_double((uint32_t)v);
    case 3: return ir_bits_to_double(v);
    default: return 0.0;
    }
}

// Tests bits, so a float constant holding -0.0 does not count; ir_node_is_zero is the test that
// can accept it.
int32_t ir_constant_is_all_zero(const ir_node *n)
{
    return ir_constant_all_truth(n, 0);
}

// True when each lane is nonzero for a nonzero flag, or zero for a zero flag. Any nonzero pattern
// counts as true, not only all ones. A node that is not a constant gives 0 for either flag, so a 0
// does not prove the opposite.
int32_t ir_constant_all_truth(const ir_node *n, uint32_t flag)
{
    if (n->opcode != IR_OP_CONSTANT)
        return 0;
    for (uint32_t i = 0; i < lanes_of(n); ++i)
        if ((element_bits(n, i) != 0) != (flag != 0))
            return 0;
    return 1;
}

// Requires a constant, as the payload is read without looking at the opcode. Elements are
// sign-extended first, so an 8-bit 0xff matches -1 but not 255.
int32_t ir_constant_all_equal_int(const ir_node *n, int64_t v)
{
    for (uint32_t i = 0; i < lanes_of(n); ++i)
        if (ir_constant_element_signed(n, i) != v)
            return 0;
    return 1;
}

int32_t ir_node_is_int_splat_of(const ir_node *n, int64_t v)
{
    // The opcode test must come first: on other nodes the payload does not hold a pointer to
    // elements.
    return n->opcode == IR_OP_CONSTANT && ir_constant_all_equal_int(n, v);
}

int32_t ir_constant_all_equal_double(const ir_node *n, double x)
{
    for (uint32_t i = 0; i < lanes_of(n); ++i)
        if (!(ir_constant_element_double(n, i) == x))
            return 0;
    return 1;
}

int32_t ir_node_is_float_splat_of(const ir_node *n, double x)
{
    return n->opcode == IR_OP_CONSTANT && ir_constant_all_equal_double(n, x);
}

// Stores the common value only on success and leaves out alone otherwise. A constant without lanes
// is refused, because there is no lane 0 to read.
int32_t ir_node_get_int_splat(const ir_node *n, int64_t *out)
{
    if (n->opcode != IR_OP_CONSTANT || lanes_of(n) == 0)
        return 0;
    int64_t first = ir_constant_element_signed(n, 0);
    if (!ir_constant_all_equal_int(n, first))
        return 0;
    *out = first;
    return 1;
}

int32_t ir_node_get_float_splat(const ir_node *n, double *out)
{
    if (n->opcode != IR_OP_CONSTANT || lanes_of(n) == 0)
        return 0;
    double first = ir_constant_element_double(n, 0);
    // A splat of NaN is refused here, since its first element does not equal itself.
    if (!ir_constant_all_equal_double(n, first))
        return 0;
    *out = first;
    return 1;
}

// Decides by kind. Integers and bools must be all zero bits, floats may also be -0.0 if the
// context does not honour signed zeros, and other kinds, pointers included, give 0 even when their
// bits are zero.
int32_t ir_node_is_zero(const ir_context *context, const ir_node *n)
{
    if (n->opcode != IR_OP_CONSTANT)
        return 0;
    uint32_t kind = ir_type_kind(n->type);
    if (kind == IR_KIND_INT || kind == IR_KIND_BOOL)
        return ir_constant_is_all_zero(n);
    if (kind != IR_KIND_FLOAT)
        return 0;
    uint32_t size = ir_type_size_class(n->type);
    // The pattern of -0.0, which is the sign bit alone at the element's width.
    uint64_t sign = size == 1 ? 0x8000ull : size == 2 ? 0x80000000ull : 0x8000000000000000ull;
    for (uint32_t i = 0; i < lanes_of(n); ++i) {
        uint64_t v = element_bits(n, i);
        if (v != 0 && (context->signed_zeros || v != sign))
            return 0;
    }
    return 1;
}

// Compares the bits of the lanes of a, so b may have more lanes but not fewer, and swapping the
// arguments can change the answer. The kind is not compared: an integer 0 equals a float 0.0 of
// the same size, while 0.0 and -0.0 differ. Both nodes must be constants.
int32_t ir_constants_equal(const ir_node *a, const ir_node *b)
{
    if (lanes_of(b) < lanes_of(a) || ir_type_size_class(a->type) != ir_type_size_class(b->type))
        return 0;
    for (uint32_t i = 0; i < lanes_of(a); ++i)
        if (element_bits(a, i) != element_bits(b, i))
            return 0;
    return 1;
}
