#include "codegen/const_pack.h"

#include <cstdlib>
#include <cstring>

#include "codegen/cg_lanes.h"
#include "codegen/op_props.h"
#include "simplify/gpu_float.h"

int32_t fits_small_float(uint64_t d, uint32_t e, uint32_t m, uint32_t *out)
{
    uint32_t sign = (uint32_t)(d >> 63) << (e + m);
    uint32_t exponent = (uint32_t)(d >> 52) & 0x7FF;
    uint64_t mantissa = d & ((1ull << 52) - 1);
    if (exponent == 0 && mantissa == 0) {
        *out = sign;
        return 1;
    }
    if (exponent == 0x7FF) {
        if (mantissa)
            return 0;
        *out = sign | (((1u << e) - 1) << m);
        return 1;
    }
    if (exponent == 0)
        return 0;
    int32_t unbiased = (int32_t)exponent - 1023;
    int32_t bias = (1 << (e - 1)) - 1;
    if (unbiased < -(bias - 1) || unbiased > bias)
        return 0;
    if (mantissa & ((1ull << (52 - m)) - 1))
        return 0;
    *out = sign | ((uint32_t)(unbiased + bias) << m) | (uint32_t)(mantissa >> (52 - m));
    return 1;
}

namespace {

struct gathered {
    uint16_t halves[8];
    uint32_t needed;
};

uint32_t halves_per_element(uint32_t size)
{
    return size == SIZE_16 ? 1 : size == SIZE_32 ? 2 : 4;
}

gathered gather(const cg_constant *c, swizzle_mask swizzle)
{
    gathered g = {};
    if (c->size == SIZE_8) {
        for (uint8_t b : swizzle.lanes) {
            if (!lane_used(b) || b >= 16)
                continue;
            uint32_t k = b / 2;
            uint64_t value = b < c->count ? c->elements[b] & 0xFF : 0;
            g.halves[k] = (uint16_t)(g.halves[k] | (value << (8 * (b & 1))));
            g.needed |= 1u << k;
        }
        return g;
    }
    uint32_t w = halves_per_element(c->size);
    for (uint8_t e : swizzle.lanes) {
        if (!lane_used(e) || w * e >= 8)
            continue;
        uint64_t value = e < c->count ? c->elements[e] : 0;
        for (uint32_t i = 0; i < w; ++i) {
            g.halves[w * e + i] = (uint16_t)(value >> (16 * i));
            g.needed |= 1u << (w * e + i);
        }
    }
    return g;
}

int32_t pack_address(const_block *block, const cg_constant *c, int32_t *out_reg, swizzle_mask *out_lanes)
{
    if (block->reloc_count >= 2)
        return 0;
    uint32_t size = c->size;
    uint32_t needed = size == SIZE_16 ? 1 : size == SIZE_32 ? 3 : 15;
    uint32_t step = size == SIZE_16 ? 1 : size == SIZE_32 ? 2 : 4;
    for (uint32_t h = 0; h < 8; h += step) {
        uint32_t m = (needed << h) & 0xFF;
        if ((needed << h) > 0xFF || (block->used_mask & m))
            continue;
        for (uint32_t i = 0; i < 8; ++i)
            if (m & (1u << i))
                block->halves[i] = 0;
        block->used_mask |= m;
        word_reloc &r = block->relocs[block->reloc_count++];
        r.symbol = c->address_symbol;
        r.size_code = (uint16_t)size;
        r.byte_position = (uint16_t)(2 * h);
        swizzle_fill_unused(out_lanes);
        out_lanes->lanes[0] = (uint8_t)(h / step);
        *out_reg = REG_CONST_BLOCK;
        return 1;
    }
    return 0;
}

uint64_t half_to_double(uint16_t h)
{
    return f32_to_f64(f16_to_f32(h));
}

// The value the inline test compares of element bits `v`: a float as a
// double, an integer as it is.
uint64_t inline_compared(uint64_t v, uint32_t size, int32_t is_float)
{
    if (is_float && size == SIZE_16)
        return half_to_double((uint16_t)v);
    if (is_float && size == SIZE_32)
        return f32_to_f64((uint32_t)v);
    return v;
}

// Whether the common value of all elements, once found equal, fits the
// inline field.
int32_t inline_fits(uint64_t value, uint32_t size, int32_t is_float, uint32_t *out)
{
    if (is_float)
        return fits_small_float(value, 5, 10, out);
    int64_t s;
    switch (size) {
    case SIZE_8:
    case SIZE_16:
        s = (int16_t)value;
        break;
    case SIZE_32:
        s = (int32_t)value;
        break;
    default:
        s = (int64_t)value;
        break;
    }
    if (s < -32768 || s > 32767)
        return 0;
    *out = (uint32_t)s & 0xFFFF;
    return 1;
}

int32_t try_inline(const gathered &g, uint32_t size, int32_t is_float, uint32_t *out)
{
    if (!g.needed)
        return 0;
    uint32_t w = size == SIZE_8 ? 1 : halves_per_element(size);
    if (is_float && size == SIZE_8)
        return 0;
    bool have = false;
    uint64_t value = 0;
    for (uint32_t e = 0; e < 8; e += w) {
        uint32_t mask = ((1u << w) - 1) << e;
        if (!(g.needed & mask))
            continue;
        uint64_t v = 0;
        for (uint32_t i = 0; i < w; ++i)
            v |= (uint64_t)g.halves[e + i] << (16 * i);
        v = inline_compared(v, size, is_float);
        if (have && v != value)
            return 0;
        have = true;
        value = v;
    }
    return inline_fits(value, size, is_float, out);
}

// The element the early refusal looks at: the first one read, when it
// cannot go inline. False when there is none such.
bool block_element(const cg_constant *c, swizzle_mask swizzle, int32_t is_float, int32_t inline_allowed,
                   uint32_t *out_halves, uint64_t *out_value)
{
    if (c->size != SIZE_16 && c->size != SIZE_32 && c->size != SIZE_64)
        return false;
    uint32_t w = halves_per_element(c->size);
    uint32_t e = 16;
    for (uint8_t lane : swizzle.lanes)
        if (lane_used(lane) && w * lane < 8) {
            e = lane;
            break;
        }
    if (e == 16)
        return false;
    uint64_t value = e < c->count ? c->elements[e] : 0;
    if (w < 4)
        value &= (1ull << (16 * w)) - 1;
    // A 32-bit float with any of its low 13 mantissa bits set is no half:
    // widened it keeps them (subnormals widen exactly and fall below the
    // half's range), so the conversion is skipped.
    bool may_inline = inline_allowed && !(is_float && c->size == SIZE_32 && (value & 0x1FFF));
    uint32_t bits;
    if (may_inline && inline_fits(inline_compared(value, c->size, is_float), c->size, is_float, &bits))
        return false;
    *out_halves = w;
    *out_value = value;
    return true;
}

// A refusal found from one element without gathering the constant: an
// element whose bits fit neither the inline field nor any place of the
// block, taking only halfwords that are free or hold its very halfwords.
// Every packing of the whole constant places that element somewhere the
// block allowed before the packing began (halfwords it writes itself were
// free), so no packing can succeed. 8-bit constants and address constants
// are left to the full test. False means "not known".
bool cannot_pack(const const_block *block, const cg_constant *c, swizzle_mask swizzle, int32_t is_float,
                 int32_t inline_allowed)
{
    uint32_t w = 0;
    uint64_t value = 0;
    if (!block_element(c, swizzle, is_float, inline_allowed, &w, &value))
        return false;
    // A place takes the element when each of its halfwords is free, or
    // shareable and equal to the element's. 16-bit halfwords may go
    // anywhere (the searches of both groups cover the block), wider
    // elements only to aligned places, which never straddle the quads.
    static const uint64_t HELD[16] = {
        0x0000000000000000ull, 0x000000000000FFFFull, 0x00000000FFFF0000ull, 0x00000000FFFFFFFFull,
        0x0000FFFF00000000ull, 0x0000FFFF0000FFFFull, 0x0000FFFFFFFF0000ull, 0x0000FFFFFFFFFFFFull,
        0xFFFF000000000000ull, 0xFFFF00000000FFFFull, 0xFFFF0000FFFF0000ull, 0xFFFF0000FFFFFFFFull,
        0xFFFFFFFF00000000ull, 0xFFFFFFFF0000FFFFull, 0xFFFFFFFFFFFF0000ull, 0xFFFFFFFFFFFFFFFFull,
    };
    uint64_t quads[2];
    std::memcpy(quads, block->halves, sizeof quads);
    const uint64_t held[2] = {HELD[block->used_mask & 0xF], HELD[(block->used_mask >> 4) & 0xF]};
    uint32_t room = ~block->used_mask | block->exact_mask;
    uint32_t group = (1u << w) - 1;
    uint64_t mask = w == 4 ? ~0ull : (1ull << (16 * w)) - 1;
    for (uint32_t h = 0; h < 8; h += w) {
        if ((room & (group << h)) != group << h)
            continue;
        uint32_t shift = 16 * (h % 4);
        if (!((((quads[h / 4] ^ (value << shift)) & held[h / 4]) >> shift) & mask))
            return false;
    }
    return true;
}

int32_t pack_groups(const_block *block, const gathered &g, uint32_t d, swizzle_mask *out_lanes)
{
    const_block trial = *block;
    swizzle_fill_unused(out_lanes);
    for (uint32_t e = 0; e * d < 8; ++e) {
        uint32_t mask = (((1u << d) - 1) << (e * d)) & g.needed;
        if (!mask)
            continue;
        bool placed = false;
        for (uint32_t h = 0; h < 8 && !placed; h += d) {
            bool ok = true;
            for (uint32_t i = 0; i < d && ok; ++i) {
                if (!(mask & (1u << (e * d + i))))
                    continue;
                uint32_t at = h + i;
                if (trial.used_mask & (1u << at))
                    ok = (trial.exact_mask & (1u << at)) && trial.halves[at] == g.halves[e * d + i];
            }
            if (!ok)
                continue;
            for (uint32_t i = 0; i < d; ++i) {
                if (!(mask & (1u << (e * d + i))))
                    continue;
                uint32_t at = h + i;
                trial.halves[at] = g.halves[e * d + i];
                trial.used_mask |= 1u << at;
                trial.exact_mask |= 1u << at;
            }
            out_lanes->lanes[e] = (uint8_t)(h / d);
            placed = true;
        }
        if (!placed)
            return 0;
    }
    *block = trial;
    return 1;
}

} // namespace

int32_t pack_halves(const_block *block, uint32_t upper, uint32_t operand_size, const uint16_t source[8],
                    int32_t sharing, uint32_t needed, swizzle_mask *out_lanes)
{
    const_block trial = *block;
    uint32_t g = upper ? 4 : 0;
    int32_t place[8];
    bool fresh[8] = {};
    for (int32_t &p : place)
        p = -1;
    for (uint32_t n = 0; n < 8; ++n) {
        uint32_t p = (g + n) % 8;
        if (!(needed & (1u << p)))
            continue;
        uint32_t start = p < 4 ? g : (g + 4) % 8;
        bool done = false;
        for (uint32_t k = 0; k < 4 && !done; ++k) {
            uint32_t j = (start + k) % 8;
            int32_t partner = place[p ^ 4];
            if (partner >= 0 && (uint32_t)partner != (j + 4) % 8)
                continue;
            uint32_t bit = 1u << j;
            if (!(trial.used_mask & bit)) {
                trial.halves[j] = source[p];
                trial.used_mask |= bit;
                trial.exact_mask |= bit;
                place[p] = (int32_t)j;
                fresh[p] = true;
                done = true;
            } else if (sharing && (trial.exact_mask & bit) && trial.halves[j] == source[p]) {
                place[p] = (int32_t)j;
                done = true;
            }
        }
        if (!done)
            return 0;
    }
    // Fold lanes i + 4 onto lanes i when they hold the same values.
    bool fold = true;
    for (uint32_t i = g; i < g + 4 && fold; ++i) {
        uint32_t a = i % 8, b = (i + 4) % 8;
        bool na = needed & (1u << a), nb = needed & (1u << b);
        if (na != nb || (na && source[a] != source[b]))
            fold = false;
    }
    if (fold)
        for (uint32_t i = g; i < g + 4; ++i) {
            uint32_t a = i % 8, b = (i + 4) % 8;
            if (!(needed & (1u << b)) || place[b] == place[a])
                continue;
            int32_t old = place[b];
            place[b] = place[a];
            // Free the halfword only when this call wrote it and no other
            // lane of the operand still reads it.
            bool still_read = false;
            for (uint32_t q = 0; q < 8; ++q)
                if (place[q] == old)
                    still_read = true;
            if (fresh[b] && !still_read) {
                trial.used_mask &= ~(1u << old);
                trial.exact_mask &= ~(1u << old);
            }
        }
    swizzle_fill_unused(out_lanes);
    for (uint32_t p = 0; p < 8; ++p) {
        if (place[p] < 0)
            continue;
        if (operand_size == SIZE_8) {
            out_lanes->lanes[2 * p] = (uint8_t)(2 * place[p]);
            out_lanes->lanes[2 * p + 1] = (uint8_t)(2 * place[p] + 1);
        } else {
            out_lanes->lanes[p] = (uint8_t)place[p];
        }
    }
    *block = trial;
    return 1;
}

namespace {

int32_t pack_gathered(const_block *block, const cg_constant *constant, swizzle_mask swizzle, int32_t is_float,
                      int32_t inline_allowed, int32_t *out_reg, swizzle_mask *out_lanes, uint32_t *out_inline)
{
    gathered g = gather(constant, swizzle);
    if (inline_allowed && try_inline(g, constant->size, is_float, out_inline))
        return 1;
    *out_inline = 0;
    *out_reg = REG_CONST_BLOCK;
    if (constant->size == SIZE_8 || constant->size == SIZE_16) {
        for (uint32_t upper = 0; upper < 2; ++upper)
            for (int32_t sharing = 1; sharing >= 0; --sharing)
                if (pack_halves(block, upper, constant->size, g.halves, sharing, g.needed, out_lanes))
                    return 1;
        *out_reg = REG_NONE;
        return 0;
    }
    if (pack_groups(block, g, halves_per_element(constant->size), out_lanes))
        return 1;
    *out_reg = REG_NONE;
    return 0;
}

} // namespace

int32_t pack_constant(const_block *block, const cg_constant *constant, swizzle_mask swizzle, int32_t is_float,
                      uint32_t operand_size, int32_t inline_allowed, int32_t *out_reg, swizzle_mask *out_lanes,
                      uint32_t *out_inline)
{
    *out_reg = REG_NONE;
    *out_inline = 0;
    if (operand_size > SIZE_64 || constant->size > SIZE_64)
        return 0;
    if (constant->address_symbol)
        return pack_address(block, constant, out_reg, out_lanes);
    // The scheduler asks this of most ready instructions for every word,
    // and once the block is full it refuses nearly all of them.
    bool refused = cannot_pack(block, constant, swizzle, is_float, inline_allowed);
#ifdef VORNOC_CONST_PACK_CHECK
    int32_t packed = pack_gathered(block, constant, swizzle, is_float, inline_allowed, out_reg, out_lanes, out_inline);
    if (refused && packed)
        abort();
    return packed;
#else
    if (refused)
        return 0;
    return pack_gathered(block, constant, swizzle, is_float, inline_allowed, out_reg, out_lanes, out_inline);
#endif
}

namespace {

int32_t pack_operands(const_block *block, gpu_instr *instr, uint32_t format_index, cg_constant_reader read,
                      bool apply)
{
    for (uint32_t i = 0; i < 6; ++i) {
        gpu_operand &op = instr->operands[i];
        if (!op.const_node)
            continue;
        cg_constant c;
        std::memset(&c, 0, sizeof c);
        if (!read(op.const_node, &c))
            return 0;
        bool plain = (op.modifier & ~8u) == 0;
        bool same_size = (uint32_t)op.size == instr->op_size;
        int32_t inline_allowed;
        if (apply) {
            inline_allowed = i == 1 && (same_size || plain || op.modifier == 12);
        } else {
            inline_allowed = i == 1 && plain && same_size;
            if (format_index == 0 && instr->op_size != SIZE_32 && op_is_unsigned_opcode(instr->opcode))
                inline_allowed = 0;
        }
        int32_t reg;
        swizzle_mask lanes;
        uint32_t bits;
        if (!pack_constant(block, &c, op.swizzle, (op.modifier & 8) == 0, (uint32_t)op.size, inline_allowed, &reg,
                           &lanes, &bits))
            return 0;
        if (!apply)
            continue;
        op.reg = reg;
        if (reg == REG_NONE)
            instr->inline_constant = bits;
        else
            // The lanes map each element read to its place in the block.
            op.swizzle = swizzle_compose(lanes, op.swizzle);
    }
    return 1;
}

} // namespace

int32_t pack_instr_constants(const_block *block, gpu_instr *instr, uint32_t format_index, cg_constant_reader read)
{
    return pack_operands(block, instr, format_index, read, true);
}

int32_t constants_fit(const_block *block, const gpu_instr *instr, uint32_t format_index, cg_constant_reader read)
{
    // Without `apply` the operands are only read: no copy of the record,
    // which the scheduler asks this of for most ready instructions a slot.
    return pack_operands(block, const_cast<gpu_instr *>(instr), format_index, read, false);
}

int32_t const_need_of(const gpu_instr *instr, cg_constant_reader read, const_need *out)
{
    out->halves = 0;
    out->value = 0;
    // As constants_fit asks it: the first constant operand meets the block
    // as it is, and a refusal of it refuses the instruction.
    for (uint32_t i = 0; i < 6; ++i) {
        const gpu_operand &op = instr->operands[i];
        if (!op.const_node)
            continue;
        cg_constant c;
        std::memset(&c, 0, sizeof c);
        if (!read(op.const_node, &c) || (uint32_t)op.size > SIZE_64 || c.size > SIZE_64 || c.address_symbol)
            return 0;
        // The widest inline permission of any unit: the scalar units'
        // format can only take it away.
        bool plain = (op.modifier & ~8u) == 0;
        int32_t inline_allowed = i == 1 && plain && (uint32_t)op.size == instr->op_size;
        if (!block_element(&c, op.swizzle, (op.modifier & 8) == 0, inline_allowed, &out->halves, &out->value))
            return 0;
        return 1;
    }
    return 0;
}

int32_t const_block_room(const const_block *block, uint32_t halves, uint64_t out_values[8], uint32_t *out_count)
{
    *out_count = 0;
    if (halves != 1 && halves != 2 && halves != 4)
        return 1;
    uint32_t room = ~block->used_mask | block->exact_mask;
    uint32_t group = (1u << halves) - 1;
    for (uint32_t h = 0; h < 8; h += halves) {
        uint32_t m = group << h;
        if ((room & m) != m)
            continue;
        if ((block->used_mask & m) != m)
            return 1;
        uint64_t v = 0;
        for (uint32_t i = 0; i < halves; ++i)
            v |= (uint64_t)block->halves[h + i] << (16 * i);
        bool seen = false;
        for (uint32_t k = 0; k < *out_count; ++k)
            seen = seen || out_values[k] == v;
        if (!seen)
            out_values[(*out_count)++] = v;
    }
    return 0;
}
