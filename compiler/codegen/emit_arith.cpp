// The arithmetic word: header, one register word per filled unit, the unit
// fields of V0, S0, V1, S1 and LUT, the branch field, and the embedded
// constants right-aligned in the last quad.
#include "support/word_stream.h"
#include "codegen/cg_lanes.h"
#include "codegen/emit.h"
#include "codegen/op_props.h"
#include "ir/ir_type.h"

namespace {

const int32_t BAD_CODE = -1;

struct field_pos {
    uint64_t word;
    uint32_t bit;
};

void write_at(word_stream *s, field_pos p, uint32_t offset, uint32_t width, uint32_t value)
{
    uint32_t bit = p.bit + offset;
    word_stream_write_bits_at(s, p.word + bit / 32, bit % 32, width, value);
}

int32_t source_code(int32_t reg)
{
    if (reg >= 0 && reg <= 27)
        return reg;
    switch (reg) {
    case 38:
        return 28;
    case 39:
        return 29;
    case 48:
        return 31;
    case REG_NONE:
        return 24;
    default:
        return BAD_CODE;
    }
}

int32_t dest_code(int32_t reg, bool vector)
{
    if (reg >= 0 && reg <= 25)
        return reg;
    if (reg >= REG_TEMP_FIRST && reg <= REG_TEMP_LAST)
        return reg - REG_TEMP_FIRST + 26;
    if (reg == REG_FORWARD)
        return 31;
    if (reg == REG_NONE && !vector)
        return 31;
    return BAD_CODE;
}

struct arith_ctx {
    emit_state *st;
    word_stream *s;
    uint64_t header;
};

int32_t put(arith_ctx &c, uint32_t width, uint32_t value)
{
    return word_stream_put_bits(c.s, width, value);
}

void set_unit_code(arith_ctx &c, uint32_t unit_index, uint32_t code)
{
    word_stream_write_bits_at(c.s, c.header, 16 + 2 * (unit_index - 4), 2, code);
}

uint32_t lane_count(uint32_t size)
{
    return ir_size_class_max_lanes(size);
}

swizzle_mask xor_positions(swizzle_mask lanes, uint32_t n)
{
    swizzle_mask out;
    swizzle_fill_unused(&out);
    for (uint32_t i = 0; i < 16; ++i)
        if ((i ^ n) < 16)
            out.lanes[i ^ n] = lanes.lanes[i];
    return out;
}

bool lane_fill_opcode(int32_t opcode)
{
    uint32_t low = (uint32_t)opcode & 0xFF;
    return low == 32 || (low >= 89 && low <= 91);
}

} // namespace

// One 13-bit vector source field; 0 when the operand's size cannot be read
// by the operation.
static int32_t encode_vector_source(arith_ctx &c, uint32_t op_size, const gpu_operand &op, bool upper_half,
                                    bool lane_fill, const op_format &fmt)
{
    if (!op.used)
        return put(c, 13, 0);
    swizzle_mask lanes = op.swizzle;
    uint32_t mode = 0;
    uint32_t size = (uint32_t)op.size;
    if (size + 1 == op_size) {
        uint32_t code;
        if (!narrow_half(lanes, size, &code))
            return emit_bad_field(c.st, "vector source lanes of size", op.size);
        if (code == 5)
            for (uint8_t &l : lanes.lanes)
                if (lane_used(l))
                    l = (uint8_t)(l ^ lane_count(op_size));
        mode = code;
    } else if (size != op_size) {
        if (size != SIZE_64)
            return emit_bad_field(c.st, "vector source of size", op.size);
        lanes = lanes_narrow(lanes);
    }
    if (upper_half)
        lanes = xor_positions(lanes, lane_count(op_size));
    if (op_size == SIZE_64) {
        lanes = lanes_narrow(lanes);
        if (lane_fill)
            for (uint32_t i = 0; i < 4; ++i)
                if (!lane_used(lanes.lanes[i]))
                    lanes.lanes[i] = lanes.lanes[i ^ 2];
    } else if (op_size == SIZE_8 || op_size == SIZE_16) {
        if (op_size == SIZE_8)
            lanes = lanes_widen(lanes);
        uint32_t h[2];
        swizzle_mask positions;
        if (!half_split(lanes, 0, h, &positions))
            return emit_bad_field(c.st, "vector source halves of size", op.size);
        swizzle_fill_unused(&lanes);
        for (uint32_t i = 0; i < 4; ++i)
            lanes.lanes[i] = positions.lanes[i];
        if (mode == 4 || mode == 5) {
            if (h[0] == 1 || (h[0] == 2 && h[1] != 1))
                mode += 2;
        } else if (!lane_fill) {
            mode = 2 * (h[0] == 1) + (h[1] == 0);
        } else if (h[0] == 1) {
            mode = 2 + (h[1] == 0);
        } else if (h[0] == 2) {
            mode = h[1] == 1 ? 2 : (h[1] == 0);
        } else {
            mode = (h[1] == 0 || h[1] == 2) ? 1 : 0;
        }
        if (lane_fill && mode != 1 && mode != 2)
            for (uint32_t i = 0; i < 4; ++i)
                if (!lane_used(lanes.lanes[i]))
                    lanes.lanes[i] = lanes.lanes[i ^ 2];
    }
    uint32_t modifier = op.modifier & 3;
    if (fmt.format == 11 && mode == 0)
        modifier = 2;
    return put(c, 2, modifier) && put(c, 3, mode) && put(c, 8, swizzle8(lanes));
}

static int32_t encode_vector_unit(arith_ctx &c, const gpu_instr *in, field_pos reg_word, uint32_t unit_index)
{
    op_format fmt = op_format_of(in->opcode, in->op_size);
    set_unit_code(c, unit_index, 2);
    int32_t dcode = dest_code(in->dest_reg, true);
    if (dcode == BAD_CODE)
        return emit_bad_field(c.st, "destination register", in->dest_reg);
    uint32_t half_mask = lanes_byte_mask_packed(in->op_size ? in->op_size - 1 : 0, in->dest_lanes);
    uint32_t dest_mode;
    if (in->dest_size == in->op_size)
        dest_mode = 2;
    else
        dest_mode = (half_mask & 0xFF) == 0 ? 1 : 0;
    bool lane_fill = lane_fill_opcode(in->opcode);

    if (!put(c, 8, (uint32_t)in->opcode & 0xFF) || !put(c, 2, in->op_size))
        return 0;
    const gpu_operand &a = in->operands[0];
    int32_t acode = a.used ? source_code(a.reg) : 24;
    if (acode == BAD_CODE)
        return emit_bad_field(c.st, "source register", a.reg);
    if (!encode_vector_source(c, in->op_size, a, dest_mode == 1 && fmt.lane_pattern[0] == 0, lane_fill, fmt))
        return 0;
    write_at(c.s, reg_word, 0, 5, (uint32_t)acode);

    const gpu_operand &b = in->operands[1];
    if (!b.used || b.reg == REG_NONE) {
        uint32_t k = in->inline_constant;
        if (!put(c, 2, 0) || !put(c, 3, (k >> 8) & 7) || !put(c, 8, k & 0xFF))
            return 0;
        write_at(c.s, reg_word, 15, 1, 1);
        write_at(c.s, reg_word, 5, 5, (k >> 11) & 0x1F);
    } else {
        int32_t bcode = source_code(b.reg);
        if (bcode == BAD_CODE)
            return emit_bad_field(c.st, "source register", b.reg);
        if (!encode_vector_source(c, in->op_size, b, dest_mode == 1 && fmt.lane_pattern[1] == 0, lane_fill, fmt))
            return 0;
        write_at(c.s, reg_word, 5, 5, (uint32_t)bcode);
    }

    uint32_t out_mod = in->dest_mods & 3;
    if (fmt.dest_caps == 11 && (dest_mode == 2 || (in->dest_mods == 8 && in->dest_size != in->op_size)))
        out_mod = 2;
    uint32_t mask;
    if (in->dest_size == in->op_size)
        mask = lane_mask8(in->dest_size, in->dest_lanes);
    else
        mask = (half_mask & 0xFF) ? half_mask & 0xFF : (half_mask >> 8) & 0xFF;
    if (!put(c, 2, dest_mode) || !put(c, 2, out_mod) || !put(c, 8, mask))
        return 0;
    write_at(c.s, reg_word, 10, 5, (uint32_t)dcode);
    return 1;
}

static int32_t encode_scalar_unit(arith_ctx &c, const gpu_instr *in, field_pos reg_word, uint32_t unit_index)
{
    op_format fmt = op_format_of(in->opcode, in->op_size);
    set_unit_code(c, unit_index, 2);
    uint32_t mods = in->dest_mods;
    uint32_t conversion = 0;
    if (fmt.dest_caps == 11) {
        if (in->op_size == SIZE_16 && in->dest_size < SIZE_32) {
            int32_t op = in->opcode;
            if (op == 72 || op == 78 || (op >= 152 && op <= 155))
                mods = 12;
            else if (op == 73 || op == 79 || (op >= 156 && op <= 159))
                mods = 13;
            else
                mods = 14;
            conversion = op_is_unsigned_opcode(op);
        } else if (in->dest_size != in->op_size && in->dest_mods == 8) {
            mods = 14;
        }
    } else if (fmt.dest_caps == 2055 && in->op_size == SIZE_16 && in->dest_size == SIZE_16) {
        conversion = op_is_unsigned_opcode(in->opcode);
    }

    int32_t dcode;
    uint32_t component;
    if (in->dest_reg == REG_NONE || in->dest_reg == REG_FORWARD) {
        dcode = 31;
        component = 6;
    } else {
        dcode = dest_code(in->dest_reg, false);
        if (dcode == BAD_CODE)
            return emit_bad_field(c.st, "destination register", in->dest_reg);
        int32_t first = -1;
        for (uint32_t i = 0; i < 16 && first < 0; ++i)
            if (lane_used(in->dest_lanes.lanes[i]))
                first = (int32_t)i;
        component = first < 0 ? 0 : (uint32_t)first;
        if (in->dest_size == SIZE_32)
            component *= 2;
    }

    if (!put(c, 8, (uint32_t)in->opcode & 0xFF))
        return 0;
    uint32_t inline_low = 0;
    for (uint32_t k = 0; k < 2; ++k) {
        const gpu_operand &op = in->operands[k];
        if (!op.used) {
            if (!put(c, 6, 0))
                return 0;
            write_at(c.s, reg_word, 5 * k, 5, 24);
        } else if (op.reg == REG_NONE) {
            uint32_t v = in->inline_constant;
            uint32_t field = ((v >> 9) & 3) | (((v >> 8) & 1) << 2) | (((v >> 5) & 7) << 3);
            if (!put(c, 6, field))
                return 0;
            write_at(c.s, reg_word, 15, 1, 1);
            write_at(c.s, reg_word, 5, 5, (v >> 11) & 0x1F);
            inline_low = v & 0x1F;
        } else {
            int32_t code = source_code(op.reg);
            if (code == BAD_CODE)
                return emit_bad_field(c.st, "source register", op.reg);
            int32_t lane = lanes_first_used(op.swizzle);
            uint32_t l = lane < 0 ? 0 : (uint32_t)lane;
            if (op.size == SIZE_32)
                l *= 2;
            uint32_t field = ((op.modifier | conversion) & 3) | ((op.size == SIZE_32 ? 1u : 0u) << 2) | ((l & 7) << 3);
            if (!put(c, 6, field))
                return 0;
            write_at(c.s, reg_word, 5 * k, 5, (uint32_t)code);
        }
    }
    if (!put(c, 6, inline_low) || !put(c, 2, mods & 3) || !put(c, 1, in->dest_size == SIZE_32 ? 1 : 0) ||
        !put(c, 3, component & 7))
        return 0;
    write_at(c.s, reg_word, 10, 5, (uint32_t)dcode);
    return 1;
}

namespace {

bool truth_on_input0(uint16_t truth)
{
    return truth == (uint16_t)((truth & 3) * 0x5555);
}

bool repeated_nibble(uint32_t v)
{
    return v == (v & 0xF) * 0x11111111u;
}

bool repeated_byte(uint32_t v)
{
    return v == (v & 0xFF) * 0x01010101u;
}

} // namespace

static int32_t encode_branch_field(arith_ctx &c, instruction_word *word)
{
    const gpu_instr *b = word->slot_branch;
    uint32_t op = (uint32_t)b->opcode & 0xFF;
    if (b->opcode == 776)
        op = 2;
    else if (op == 2 && b->branch_truth == 0xFFFF)
        op = 1;
    bool is_kill = b->opcode == 772;
    bool compact = truth_on_input0(b->branch_truth);
    if (compact && is_kill)
        compact = repeated_nibble(b->kill_args[0]) && repeated_nibble(b->kill_args[1]);
    if (compact && c.st->ir->branch_target_word) {
        const instruction_word *t = c.st->ir->branch_target_word(b);
        if (t) {
            int64_t d = t->quad_position - word->quad_position - (int64_t)word_size_quads(word);
            compact = d >= -64 && d <= 63;
        }
    }
    if (compact)
        compact = b->opcode == 771 || is_kill || b->sub_kind == 1 || b->branch_truth == 0xFFFF;
    if (compact && b->opcode == 775)
        compact = b->sub_kind == 1;
    bool kill_node = is_kill && b->ordered_node && c.st->ir->node_is_kill(b->ordered_node);

    word->branch_field_word = (int64_t)(word_stream_current_word(c.s) - c.st->base_word);
    word->branch_field_bit = (int32_t)word_stream_bit_offset(c.s);
    uint32_t target_tag = b->opcode == 776 ? 1 : 0;
    uint32_t sub = (uint32_t)b->sub_kind & 3;
    uint32_t truth = b->branch_truth;
    if (compact) {
        word_stream_write_bits_at(c.s, c.header, 26, 2, 1);
        if (!put(c, 3, op & 7))
            return 0;
        if (is_kill)
            return put(c, 4, b->kill_args[0] & 0xF) && put(c, 2, kill_node ? 2 : 1) &&
                   put(c, 4, b->kill_args[1] & 0xF) && put(c, 1, 0) && put(c, 2, truth & 3);
        if (op == 1)
            return put(c, 4, target_tag) && put(c, 2, sub) && put(c, 7, 0);
        if (b->opcode == 771)
            return put(c, 4, target_tag) && put(c, 2, sub) && put(c, 5, 0) && put(c, 2, truth & 3);
        return put(c, 4, target_tag) && put(c, 7, 0) && put(c, 2, truth & 3);
    }
    word_stream_write_bits_at(c.s, c.header, 26, 2, 2);
    if (!put(c, 3, op & 7))
        return 0;
    if (is_kill) {
        uint32_t f = repeated_byte(b->kill_args[0]) ? (repeated_byte(b->kill_args[1]) ? 0 : 2) : 1;
        if (!put(c, 2, f) || !put(c, 2, 0) || !put(c, 2, kill_node ? 2 : 1))
            return 0;
        int32_t ok;
        if (f == 0)
            ok = put(c, 8, b->kill_args[0] & 0xFF) && put(c, 8, b->kill_args[1] & 0xFF) && put(c, 7, 0);
        else if (f == 1)
            ok = put(c, 16, b->kill_args[0] & 0xFFFF) && put(c, 7, 0);
        else
            ok = put(c, 16, b->kill_args[1] & 0xFFFF) && put(c, 7, 0);
        return ok && put(c, 16, truth);
    }
    return put(c, 4, target_tag) && put(c, 2, sub) && put(c, 23, 0) && put(c, 16, op == 1 ? 0 : truth);
}

int32_t encode_arith_word(emit_state *st, instruction_word *word)
{
    arith_ctx c = {st, st->stream, word_stream_current_word(st->stream)};
    gpu_instr *const units[5] = {word->slot_v0, word->slot_s0, word->slot_v1, word->slot_s1, word->slot_lut};
    static const uint32_t unit_index[5] = {4, 5, 6, 7, 8};
    bool any = word->slot_branch != nullptr;
    for (gpu_instr *u : units)
        any = any || u;
    if (!st->previous_word && !any && !word->ends_block)
        return 1;
    if (!put(c, 32, 0))
        return 0;
    field_pos reg_words[5] = {};
    for (uint32_t i = 0; i < 5; ++i) {
        if (!units[i])
            continue;
        reg_words[i] = {word_stream_current_word(c.s), (uint32_t)word_stream_bit_offset(c.s)};
        if (!put(c, 16, 0))
            return 0;
    }
    for (uint32_t i = 0; i < 5; ++i) {
        if (!units[i])
            continue;
        bool vector = i == 0 || i == 2 || i == 4;
        int32_t ok = vector ? encode_vector_unit(c, units[i], reg_words[i], unit_index[i])
                            : encode_scalar_unit(c, units[i], reg_words[i], unit_index[i]);
        if (!ok)
            return 0;
    }
    if (word->slot_branch && !encode_branch_field(c, word))
        return 0;
    uint32_t n = constant_halfword_count(word->consts.used_mask);
    for (uint32_t i = 0; i < n; ++i)
        if (!put(c, 16, 0))
            return 0;
    while ((word_stream_current_word(c.s) - c.header) % 4 != 0 || word_stream_bit_offset(c.s) != 0)
        if (!put(c, 32 - (uint32_t)word_stream_bit_offset(c.s), 0))
            return 0;
    uint64_t last_quad = word_stream_current_word(c.s) - 4;
    for (uint32_t j = 8 - n; j < 8; ++j)
        word_stream_write_bits_at(c.s, last_quad + j / 2, (j & 1) ? 16 : 0, 16, word->consts.halves[j]);
    uint64_t quad_bytes = (last_quad - st->base_word) * 4;
    for (int32_t i = 0; i < word->consts.reloc_count && i < 2; ++i) {
        const word_reloc &r = word->consts.relocs[i];
        uint64_t at = quad_bytes + r.byte_position;
        int32_t kind = r.size_code <= 3 ? r.size_code + 1 : 3;
        ir_symbol *sym = r.symbol;
        if (!sym)
            continue;
        if (st->ir->symbol_is_layout0_block(sym))
            st->flag_layout0_block = 1;
        if (st->ir->symbol_address_space(sym) == ADDRESS_SPACE_CONSTANT) {
            ir_symbol *copy = st->ir->symbol_copy ? st->ir->symbol_copy(st->ir->user, sym) : nullptr;
            if (copy)
                sym = copy;
            if (!reloc_add(st, kind, at, 0, sym) || !reloc_add_to_function(st, kind, at))
                return 0;
        } else if (!reloc_add(st, kind, at, 0, sym)) {
            return 0;
        }
    }
    uint32_t q = (uint32_t)((word_stream_current_word(c.s) - c.header) / 4);
    if (q > 0)
        write_tag_field(st, word->slot_branch, c.header, 0, q + 7);
    return 1;
}
