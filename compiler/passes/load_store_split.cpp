// Load and store splitting: memory accesses whose width is not a power of
// two bytes become power-of-two pieces, largest first.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"

namespace {

// Largest power of two not above x, so 13 gives 8. Zero would give 1, but split_node passes only
// the bytes still to be covered, which are at least 1.
uint32_t floor_pow2(uint32_t x)
{
    uint32_t p = 1;
    while (p * 2 <= x)
        p *= 2;
    return p;
}

// Decides whether an access is cut. It must be a load or store, in an address space not excluded
// here, and of a width that split_node can handle.
bool splits(const ir_context *c, const ir_node *n)
{
    if (n->opcode != IR_OP_LOAD && n->opcode != IR_OP_VOLATILE_LOAD && n->opcode != IR_OP_STORE &&
        n->opcode != IR_OP_VOLATILE_STORE)
        return false;
    if (ir_node_operand_count(n) < 1)
        return false;
    uint32_t space = ir_type_address_space(ir_node_operand(n, 0)->type);
    if (space == IR_SPACE_UNIFORM || space == IR_SPACE_CONSTANT || space == IR_SPACE_THREAD_LOCAL)
        return false;
    if (c->backend == IR_BACKEND_GLES && space == IR_SPACE_WORKGROUP_LOCAL)
        return false;
    bool store = n->opcode == IR_OP_STORE || n->opcode == IR_OP_VOLATILE_STORE;
    // A store is measured by the value it writes, operand 1. Its own type is used only if that
    // operand is absent.
    ir_type t = store ? (ir_node_operand_count(n) > 1 ? ir_node_operand(n, 1)->type : n->type) : n->type;
    // A power of two shares no bit with the number below it: 8 & 7 is 0, while 12 & 11 is 8, so 12
    // bytes are split.
    uint32_t bytes = ir_type_byte_size(t);
    // Byte vectors hold at most 16 lanes: a wider access cannot be cut
    // this way and is left to the wide-value splitting.
    return bytes > 0 && bytes <= 16 && (bytes & (bytes - 1)) != 0;
}

// The first piece reuses the address as it is. Later ones add a constant built in the size class
// of the address, so both sides of the addition have the same width.
ir_node *piece_address(ir_context *c, ir_block *b, ir_node *address, uint32_t offset)
{
    if (offset == 0)
        return address;
    ir_node *k = ir_new_int_splat(c, b, offset, 1, ir_type_size_class(address->type));
    return k ? ir_new_op2(c, b, IR_OP_ADD, address->type, address, k) : nullptr;
}

// Pins the piece to the block and gives it the ordering edges of the access it replaces, in both
// directions, so that other ordered operations keep their place around it.
int32_t take_order(ir_node *from, ir_node *piece, ir_block *b)
{
    ir_node_pin(piece, b);
    return ir_node_copy_dependencies(from, piece) && ir_node_copy_dependents(from, piece);
}

// Replaces n by its pieces and deletes it. Thirteen bytes become 8 at offset 0, 4 at offset 8 and
// 1 at offset 12. Stores cut the value up with swizzles; loads put the pieces back together with a
// combine.
int32_t split_node(ir_context *c, ir_node *n)
{
    ir_block *b = n->block;
    bool store = n->opcode == IR_OP_STORE || n->opcode == IR_OP_VOLATILE_STORE;
    if (store && ir_node_operand_count(n) < 2)
        return 0;
    ir_node *address = ir_node_operand(n, 0);
    ir_type t = store ? ir_node_operand(n, 1)->type : n->type;
    uint32_t bytes = ir_type_byte_size(t);
    ir_type v = ir_type_make(IR_KIND_INT, IR_SIZE_8, bytes);
    uint32_t access = n->payload.u32[0];
    ir_node *cast = nullptr;
    if (store && !(cast = ir_new_op1(c, b, IR_OP_BITCAST, v, ir_node_operand(n, 1))))
        return 0;
    ir_node *pieces[8];
    uint32_t offsets[8], count = 0;
    // cap is the size of the previous piece. Sizes are falling powers of two, so each later offset
    // is a multiple of cap: 8 of 8, then 12 of 4. With access 16 the pieces get 16, 8 and 4. At
    // most 15 bytes arrive here, so four pieces are the maximum.
    for (uint32_t offset = 0, cap = 16; offset < bytes && count < 8;) {
        uint32_t size = floor_pow2(bytes - offset);
        uint32_t word = access < cap ? access : cap;
        ir_type pt = ir_type_make(IR_KIND_INT, IR_SIZE_8, size);
        ir_node *a = piece_address(c, b, address, offset);
        if (!a)
            return 0;
        if (store) {
            uint8_t lanes[16];
            ir_swizzle_fill_unused(lanes);
            // Moves the bytes of this piece to the bottom of a short vector. The second piece of a
            // 12-byte store takes lanes 8 to 11 into 0 to 3.
            for (uint32_t j = 0; j < size; ++j)
                lanes[j] = (uint8_t)(offset + j);
            uint64_t lo, hi;
            ir_swizzle_pack(lanes, &lo, &hi);
            ir_node *part = ir_new_swizzle(c, b, pt, lo, hi, cast);
            ir_node *st = part ? ir_new_mem_op2(c, b, n->opcode, pt, word, a, part) : nullptr;
            if (!st || !take_order(n, st, b))
                return 0;
        } else {
            ir_node *ld = ir_new_mem_op1(c, b, n->opcode, pt, word, a);
            // A load copies ordering edges only if the original was ordered; the store branch does
            // so every time.
            if (!ld || (ir_node_is_ordered(n) && !take_order(n, ld, b)))
                return 0;
            uint8_t lanes[16];
            ir_swizzle_fill_unused(lanes);
            // The loaded bytes go straight to their final lanes in a full-width vector, because
            // the combine below picks an operand per lane and does not move lanes.
            for (uint32_t j = 0; j < size; ++j)
                lanes[offset + j] = (uint8_t)j;
            uint64_t lo, hi;
            ir_swizzle_pack(lanes, &lo, &hi);
            ir_node *placed = ir_new_swizzle(c, b, v, lo, hi, ld);
            if (!placed)
                return 0;
            pieces[count] = placed;
            offsets[count] = offset;
        }
        ++count;
        cap = size;
        offset += size;
    }
    if (!store) {
        uint8_t lanes[16];
        ir_swizzle_fill_unused(lanes);
        // Piece k owns the lanes from its offset up to the next one. For 13 bytes, lanes 0 to 7
        // select piece 0, lanes 8 to 11 piece 1 and lane 12 piece 2.
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t end = k + 1 < count ? offsets[k + 1] : bytes;
            for (uint32_t i = offsets[k]; i < end; ++i)
                lanes[i] = (uint8_t)k;
        }
        uint64_t lo, hi;
        ir_swizzle_pack(lanes, &lo, &hi);
        ir_node *whole = ir_new_vector_combine(c, b, v, lo, hi, count, pieces);
        ir_node *back = whole ? ir_new_op1(c, b, IR_OP_BITCAST, n->type, whole) : nullptr;
        if (!back)
            return 0;
        ir_node_replace_uses(n, back);
    }
    // Deletion comes last, after the pieces have copied the ordering edges and a load's users have
    // moved to the rebuilt value.
    ir_node_delete(n);
    return 1;
}

} // namespace

// Returns 0 as soon as a piece cannot be built, 1 otherwise. The pieces have power-of-two widths,
// so they never qualify for splitting themselves.
int32_t illegal_load_store_split(pass_context *pass)
{
    ir_context *c = pass->context;
    for (ir_block *b = ir_function_first_block(pass->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            if (splits(c, n) && !split_node(c, n))
                return 0;
    }
    return 1;
}
