// The texture word: one quad holding the tag, the next tag and the fields
// of one texture-pipe instruction.
#include <cstring>
#include <initializer_list>

#include "support/word_stream.h"
#include "codegen/cg_lanes.h"
#include "codegen/emit.h"
#include "simplify/gpu_float.h"

namespace {

// encode_sampling switches on the distance from this value and mode2 singles out the first three,
// so the six opcodes have to stay consecutive and in this order.
const uint32_t TEX_FIRST = 212852737;  // the six sampling operations
const uint32_t TEX_LAST = 212852742;

struct tex_ctx {
    emit_state *st;
    word_stream *s;
    const gpu_instr *in;
};

// A zero result means failure. Callers chain these calls with &&, which fixes the bit order of the
// word and stops at the first field that cannot be written.
int32_t put(tex_ctx &c, uint32_t width, uint32_t value)
{
    return word_stream_put_bits(c.s, width, value);
}

// Accepts just registers 32 to 35 and keeps the low bit: 33 and 35 give 1, 32 and 34 give 0.
// Another number is reported through emit_bad_field rather than cut down to a plausible bit.
int32_t put_register_select(tex_ctx &c, int32_t reg)
{
    if (reg == 33 || reg == 35)
        return put(c, 1, 1);
    if (reg == 32 || reg == 34)
        return put(c, 1, 0);
    return emit_bad_field(c.st, "texture register", reg);
}

// An instruction without aux reads as zeros, so callers can test payload words without checking
// for it first.
uint32_t payload(tex_ctx &c, uint32_t index)
{
    return c.in->aux ? c.st->ir->tex_payload(c.in->aux, index) : 0;
}

uint64_t element(tex_ctx &c, const gpu_operand &op, uint32_t index)
{
    return op.const_node ? c.st->ir->constant_element(op.const_node, index) : 0;
}

// An operand with no used lane counts as lane 0, which keeps the negative result out of the
// callers' lane arithmetic.
uint32_t first_lane(const gpu_operand &op)
{
    int32_t l = lanes_first_used(op.swizzle);
    return l < 0 ? 0 : (uint32_t)l;
}

uint32_t mode2(tex_ctx &c)
{
    const gpu_instr *in = c.in;
    if (in->sub_kind == 1) {
        // The issue touches opcode 522 and the first three sampling operations: for them sub_kind
        // 1 gives 3 instead of 1.
        bool early = in->opcode == 522 || ((uint32_t)in->opcode >= TEX_FIRST && (uint32_t)in->opcode <= TEX_FIRST + 2);
        return early && emit_has_issue(c.st, HW_ISSUE_TEX_MODE) ? 3 : 1;
    }
    return in->sub_kind == 2 ? 2 : 3;
}

uint32_t kind_code(tex_ctx &c)
{
    static const uint32_t codes[9] = {1, 4, 5, 6, 8, 9, 10, 11, 12};
    uint32_t k = payload(c, 4);
    return k < 9 ? codes[k] : 13;
}

uint32_t sampler_code(tex_ctx &c)
{
    uint32_t k = payload(c, 2);
    return k <= 2 ? k : 3;
}

// Writes 13 bits: size, register, upper half, an 8-bit swizzle and two modifier bits. Opcode 522
// lays out the same 13 bits by hand, so a change of width here has to be made there too.
int32_t coord_field(tex_ctx &c, const gpu_operand &op)
{
    swizzle_mask lanes = op.swizzle;
    uint32_t upper = 0;
    if (op.size == SIZE_16) {
        uint32_t h[2];
        swizzle_mask positions;
        if (!half_split(lanes, 0, h, &positions))
            return emit_bad_field(c.st, "texture coordinate halves of size", op.size);
        upper = h[0] == 1 || (h[0] == 2 && h[1] == 0);
        lanes = positions;
    }
    return put(c, 1, op.size == SIZE_32) && put_register_select(c, op.reg) && put(c, 1, upper) &&
           put(c, 8, swizzle8(lanes)) && put(c, 1, op.modifier & 1) && put(c, 1, (op.modifier >> 1) & 1);
}

// Writes 19 bits. The mask and the swizzle describe four lanes at most, so each destination size
// is first reduced to that form.
int32_t dest_field(tex_ctx &c)
{
    const gpu_instr *in = c.in;
    static const uint32_t result_codes[3] = {1, 3, 2};
    uint32_t r = payload(c, 1);
    uint32_t result = r < 3 ? result_codes[r] : 0;
    int32_t reg = emit_has_feature(c.st, HW_FEATURE_TEX_DEST_DIRECT) ? in->dest_reg : in->dest_reg - 38;
    swizzle_mask lanes = in->dest_lanes;
    uint32_t upper = 0, mask;
    swizzle_mask sw;
    // Lanes that no branch below assigns keep this filler, as lanes 0 and 1 do when the mask is
    // 12.
    swizzle_fill_unused(&sw);
    if (in->dest_size == SIZE_16) {
        for (uint32_t i = 4; i < 8; ++i)
            upper |= lane_used(lanes.lanes[i]);
        // The mask has four lanes, so a 16-bit result in the upper half is moved down: lanes 4 and
        // 5 become lanes 0 and 1 with upper = 1. The swap is repeated for lanes 8 to 15.
        if (upper)
            for (uint32_t i = 0; i < 16; ++i)
                if ((i & 4) == 0) {
                    uint8_t t = lanes.lanes[i];
                    lanes.lanes[i] = lanes.lanes[i + 4];
                    lanes.lanes[i + 4] = t;
                }
        mask = lane_mask8(SIZE_16, lanes) & 0xF;
        std::memcpy(sw.lanes, lanes.lanes, 4);
    } else if (in->dest_size == SIZE_32) {
        mask = lane_mask4(SIZE_32, lanes);
        std::memcpy(sw.lanes, lanes.lanes, 4);
    } else if (emit_has_issue(c.st, HW_ISSUE_TEX_LOD_SHIFT)) {
        // Under this issue a destination that is neither 16 nor 32 bits wide writes all four lanes
        // in sequence, whatever lanes it names.
        mask = 15;
        swizzle_sequence(&sw, 0, 4);
    } else if (!lane_used(lanes.lanes[0])) {
        // An unused lane 0 selects the second pair of mask lanes, 2 and 3, which take swizzle
        // entries 0 and 1. Otherwise the first pair is written with mask 3.
        mask = 12;
        sw.lanes[2] = 0;
        sw.lanes[3] = 1;
    } else {
        mask = 3;
        sw.lanes[0] = 0;
        sw.lanes[1] = lanes.lanes[1];
        sw.lanes[2] = lanes.lanes[2];
        sw.lanes[3] = lanes.lanes[3];
    }
    return put(c, 1, in->dest_size != SIZE_16) && put(c, 2, result) && put(c, 1, (uint32_t)reg & 1) &&
           put(c, 1, upper) && put(c, 4, mask) && put(c, 2, in->dest_mods & 3) && put(c, 8, swizzle8(sw));
}

// Writes 16 bits, the same width as the constant forms in lod_field and index_field. The lane is
// split by size: 16-bit lane 6 gives bit 1 and component 2, 32-bit lane 2 gives bit 0 and
// component 2, and other sizes keep the lane's low bit and component 0.
int32_t reg_field(tex_ctx &c, const gpu_operand &op)
{
    uint32_t l = first_lane(op);
    uint32_t bit = op.size == SIZE_32 ? 0 : op.size == SIZE_16 ? ((l & 4) ? 1 : 0) : (l & 1);
    uint32_t component = op.size == SIZE_32 ? l : op.size == SIZE_16 ? (l & 3) : 0;
    return put(c, 1, op.size == SIZE_32) && put_register_select(c, op.reg) && put(c, 1, bit) &&
           put(c, 2, component & 3) && put(c, 6, 0) && put(c, 1, op.modifier & 1) &&
           put(c, 1, (op.modifier >> 1) & 1) && put(c, 3, 0);
}

int32_t lanes012(tex_ctx &c, const gpu_operand &op)
{
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t l = op.swizzle.lanes[i];
        if (!put(c, 2, lane_used(l) ? l & 3u : 0u))
            return 0;
    }
    return 1;
}

// Both forms fill 12 bits. Constant offsets keep their low four bits each, so -1 is written as
// 0xF; the register form spends 3 bits on size, register and half, 6 on lanes and 3 on zeros.
int32_t offset_field(tex_ctx &c, const gpu_operand &op)
{
    if (!op.used)
        return put(c, 4, (uint32_t)element(c, op, 0) & 0xF) && put(c, 4, (uint32_t)element(c, op, 1) & 0xF) &&
               put(c, 4, (uint32_t)element(c, op, 2) & 0xF);
    return put(c, 1, op.size == SIZE_32) && put_register_select(c, op.reg) &&
           put(c, 1, op.size == SIZE_16 && first_lane(op) > 3) && lanes012(c, op) && put(c, 3, 0);
}

uint32_t lod_of_constant(tex_ctx &c, const gpu_operand &op)
{
    double d = op.const_node ? c.st->ir->constant_element_double(op.const_node, 0) : 0.0;
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return lod_to_fixed(f64_to_f32(bits, gpu_round_nearest_even));
}

// Either form takes 16 bits, and the operand's bit from used_bits, written earlier in the word,
// records which one was chosen.
int32_t lod_field(tex_ctx &c, const gpu_operand &op)
{
    if (op.used)
        return reg_field(c, op);
    return put(c, 16, lod_of_constant(c, op));
}

int32_t index_field(tex_ctx &c, const gpu_operand &op)
{
    if (op.used)
        return reg_field(c, op);
    // The relocation needs the byte position of the field itself, so it is taken before the 16
    // bits are put. It is relative to base_word, which counts 4-byte units.
    uint64_t at = word_stream_size_bytes(c.s) - c.st->base_word * 4;
    return reloc_add(c.st, 2, at, 0, op.base_symbol) && put(c, 16, (uint32_t)op.const_offset & 0xFFFF);
}

// Operand 1 goes first. The two fields are the last 32 bits of the word, at its bytes 12 and 14,
// so both start on a byte boundary.
int32_t index_fields(tex_ctx &c)
{
    return index_field(c, c.in->operands[1]) && index_field(c, c.in->operands[0]);
}

int32_t used_bits(tex_ctx &c, std::initializer_list<uint32_t> which)
{
    for (uint32_t i : which)
        if (!put(c, 1, c.in->operands[i].used ? 1 : 0))
            return 0;
    return 1;
}

// Shared middle of the sampling operations: coordinates, destination and
// the follow count.
int32_t coord_dest_follow(tex_ctx &c, const gpu_operand &coord)
{
    return coord_field(c, coord) && dest_field(c) && put(c, 4, c.in->tex_follow_count & 0xF);
}

// Each case adds 120 bits to the 8 tag bits already written: 16 of operation head, 36 from
// coord_dest_follow and 68 for the rest. A field that changes width must be balanced within its
// own case.
int32_t encode_sampling(tex_ctx &c)
{
    const gpu_instr *in = c.in;
    const gpu_operand *op = in->operands;
    uint32_t v = (uint32_t)in->opcode;
    switch (v - TEX_FIRST) {
    case 0:
        return put(c, 4, 13) && put(c, 1, payload(c, 4) == 1) && put(c, 1, payload(c, 5) == 1) && put(c, 2, 0) &&
               put(c, 2, mode2(c)) && put(c, 2, sampler_code(c)) && put(c, 4, 0) && coord_dest_follow(c, op[0]) &&
               put(c, 8, 0) && put(c, 12, 0) && put(c, 16, 0) && put(c, 16, 0) && put(c, 16, 0);
    case 1:
        return put(c, 4, 12) && put(c, 1, payload(c, 4) == 0) && put(c, 1, payload(c, 5) == 0) && put(c, 2, 0) &&
               put(c, 2, mode2(c)) && put(c, 2, sampler_code(c)) && used_bits(c, {0, 1, 3}) && put(c, 1, 0) &&
               coord_dest_follow(c, op[2]) && put(c, 8, 0) && put(c, 12, 0) && lod_field(c, op[3]) &&
               index_fields(c);
    case 2: {
        if (!(put(c, 4, 9) && put(c, 1, payload(c, 4) == 0) && put(c, 1, payload(c, 5) == 0) && put(c, 2, 0) &&
              put(c, 2, mode2(c)) && put(c, 2, sampler_code(c)) && used_bits(c, {0, 1, 4}) && put(c, 1, 0) &&
              coord_dest_follow(c, op[2]) && put(c, 8, 0)))
            return 0;
        // Without a gradient operand the field is written as zeros so that
        // the word keeps its 128 bits.
        const gpu_operand &g = op[3];
        int32_t ok = g.used ? put(c, 1, g.size == SIZE_32) && put_register_select(c, g.reg) &&
                                  put(c, 1, g.size == SIZE_16 && first_lane(g) > 3) && lanes012(c, g) && put(c, 3, 0)
                            : put(c, 12, 0);
        return ok && lod_field(c, op[4]) && index_fields(c);
    }
    case 3:
    case 4:
    case 5: {
        static const uint32_t op_codes[3] = {1, 2, 4};
        if (!(put(c, 4, op_codes[v - TEX_FIRST - 3]) && put(c, 4, kind_code(c)) && put(c, 2, mode2(c)) &&
              put(c, 2, sampler_code(c)) && used_bits(c, {0, 1, 3, 4}) && coord_dest_follow(c, op[2])))
            return 0;
        // Both branches write 8 bits, so the offset field that follows starts at the same place
        // for all three operations.
        if (v == TEX_FIRST + 4) {
            if (!(put(c, 1, payload(c, 5) == 0) && put(c, 1, payload(c, 6) == 0) && put(c, 6, 0)))
                return 0;
        } else if (!put(c, 8, 0)) {
            return 0;
        }
        if (!offset_field(c, op[4]))
            return 0;
        const gpu_operand &l = op[3];
        int32_t ok;
        if (v == TEX_FIRST + 3) {
            ok = lod_field(c, l);
        } else if (!l.used) {
            uint32_t k = v == TEX_FIRST + 4 ? lod_of_constant(c, l) : (uint32_t)element(c, l, 0);
            // The constant here is a plain integer. The shift turns 2 into 0x200, the value
            // lod_to_fixed gives for 2.0.
            if (v == TEX_FIRST + 5 && emit_has_issue(c.st, HW_ISSUE_TEX_LOD_SHIFT))
                k <<= 8;
            ok = put(c, 16, k & 0xFFFF);
        } else if (v == TEX_FIRST + 4) {
            uint32_t lane = first_lane(l);
            ok = put(c, 1, l.size == SIZE_32) && put_register_select(c, l.reg) && put(c, 1, l.size != SIZE_32 && lane == 1) &&
                 put(c, 2, l.size == SIZE_32 ? lane & 3 : 0) && put(c, 11, 0);
        } else {
            uint32_t lane = first_lane(l);
            ok = put(c, 1, l.size == SIZE_32) && put_register_select(c, l.reg) && put(c, 1, l.size == SIZE_16 && lane > 3) &&
                 put(c, 2, lane & 3) && put(c, 11, 0);
        }
        return ok && index_fields(c);
    }
    default:
        return emit_bad_field(c.st, "texture opcode", in->opcode);
    }
}

} // namespace

uint32_t lod_to_fixed(uint32_t single)
{
    if (f32_is_nan(single))
        return 0;
    uint64_t scaled = f32_mul_to_f64(single, 0x43800000u, 0x7FF8000000000000ull);
    uint32_t s = f64_to_f32(scaled, gpu_round_nearest_even);
    // Clamping has to come before the 16-bit mask: 200.0 scales to 51200, which would be cut to a
    // negative pattern, and is held at 32767 instead.
    s = f32_max(s, 0xC7000000u);  // -32768.0
    s = f32_min(s, 0x46FFFE00u);  // 32767.0
    return f32_to_i32(s, gpu_round_nearest_even) & 0xFFFF;
}

int32_t encode_texture_word(emit_state *st, instruction_word *word)
{
    gpu_instr *in = word->slot_tex;
    if (!in)
        return emit_bad_field(st, "empty texture word", 0);
    // The count is stored in the instruction itself, before any encoder reads it, and replaces the
    // value already there. Without the feature or the callback the existing count is used.
    if (emit_has_feature(st, HW_FEATURE_TEX_FOLLOW) && st->ir->tex_follow_count)
        in->tex_follow_count = st->ir->tex_follow_count(st->ir->user, word) & 0xF;
    tex_ctx c = {st, st->stream, in};
    uint32_t v = (uint32_t)in->opcode;
    if (v >= TEX_FIRST && v <= TEX_LAST) {
        // A payload word 0 other than 0 or 1 has no tag; refusing it keeps
        // every later field of the stream in place.
        uint32_t p0 = payload(c, 0);
        if (p0 > 1)
            return emit_bad_field(st, "texture payload word 0", (int32_t)p0);
        if (p0 == 1)
            st->flag_tag3_texture = 1;
        if (v != TEX_FIRST)
            st->flag_texture_ops = 1;
        return put(c, 4, p0 == 1 ? 3 : 2) && put(c, 4, 0) && encode_sampling(c);
    }
    if (v == 522) {
        bool tag3 = in->aux && payload(c, 0) == 1;
        if (tag3)
            st->flag_tag3_texture = 1;
        int32_t reg = emit_has_feature(st, HW_FEATURE_TEX_DEST_DIRECT) ? in->dest_reg : in->dest_reg - 38;
        swizzle_mask wide = lanes_widen_to(in->dest_size, in->dest_lanes);
        // Has the field positions of a sampling word, with constants where coord_field and
        // dest_field would compute values. The destination is described by its lanes widened to 32
        // bits, whatever its own size.
        return put(c, 4, tag3 ? 3 : 2) && put(c, 4, 0) && put(c, 4, 10) && put(c, 4, 0) && put(c, 2, mode2(c)) &&
               put(c, 6, 0) && put(c, 1, 1) && put_register_select(c, in->operands[0].reg) && put(c, 1, 0) &&
               put(c, 8, 0xE4) && put(c, 2, 0) && put(c, 1, 1) && put(c, 2, 0) && put(c, 1, (uint32_t)reg & 1) &&
               put(c, 1, 0) && put(c, 4, lane_mask4(SIZE_32, wide)) && put(c, 2, 0) && put(c, 8, swizzle8(wide)) &&
               put(c, 4, in->tex_follow_count & 0xF) && put(c, 8, 0) && put(c, 12, 0) && put(c, 16, 0) &&
               put(c, 16, 0) && put(c, 16, 0);
    }
    if (v == 523) {
        st->flag_tag3_texture = 1;
        // Apart from the head and the follow count this word is zeros; the 13 and 19 zero bits
        // stand where the coordinate and destination fields would be, which keeps the count at bit
        // 56.
        return put(c, 4, 4) && put(c, 4, 0) && put(c, 4, 11) && put(c, 4, 0) && put(c, 2, 3) && put(c, 2, 0) &&
               put(c, 3, 0) && put(c, 1, 0) && put(c, 13, 0) && put(c, 19, 0) && put(c, 4, in->tex_follow_count & 0xF) &&
               put(c, 8, 0) && put(c, 32, 0) && put(c, 28, 0);
    }
    return emit_bad_field(st, "texture opcode", in->opcode);
}
