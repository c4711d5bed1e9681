// The load/store word: tag 5, the next tag, and two 60-bit slots.
#include <initializer_list>

#include "support/word_stream.h"
#include "codegen/cg_lanes.h"
#include "codegen/emit.h"

namespace {

const int32_t BAD_CODE = -1;

struct ls_ctx {
    emit_state *st;
    word_stream *s;
    uint64_t word_byte;         // reference point of the slot's relocations
    uint32_t slot;
};

int32_t put(ls_ctx &c, uint32_t width, uint32_t value)
{
    return word_stream_put_bits(c.s, width, value);
}

int32_t dest_code(int32_t reg)
{
    if (reg >= 0 && reg <= 23)
        return reg;
    if (reg >= REG_TEMP_FIRST && reg <= REG_TEMP_LAST)
        return reg - REG_TEMP_FIRST + 26;
    if (reg == 48 || reg == 49)
        return 31;
    if (reg == REG_FORWARD)
        return 0;
    return BAD_CODE;
}

int32_t address_register_code(int32_t reg)
{
    switch (reg) {
    case REG_NONE:
        return 7;
    case 32:
        return 0;
    case 33:
        return 1;
    case 40:
        return 4;
    case 41:
        return 5;
    case 42:
        return 6;
    case 43:
        return 7;
    case 48:
    case 49:
        return 2;
    case 50:
    case 51:
        return 3;
    default:
        return BAD_CODE;
    }
}

int32_t put_address_register(ls_ctx &c, int32_t reg)
{
    int32_t code = address_register_code(reg);
    if (code == BAD_CODE)
        return emit_bad_field(c.st, "address register", reg);
    return put(c, 3, (uint32_t)code);
}

int32_t put_address_operand(ls_ctx &c, const gpu_operand &op, bool doubled)
{
    if (!op.used)
        return put(c, 5, 30);
    int32_t code = address_register_code(op.reg);
    if (code == BAD_CODE)
        return emit_bad_field(c.st, "address register", op.reg);
    int32_t lane = lanes_first_used(op.swizzle);
    uint32_t l = lane < 0 ? 0 : (uint32_t)lane;
    if (doubled)
        l *= 2;
    return put(c, 5, (l & 3) | ((uint32_t)code << 2));
}

uint32_t scale_code(int32_t scale)
{
    if (scale <= 0 || scale > 0x8000 || (scale & (scale - 1)))
        return 0;
    return (uint32_t)__builtin_ctz((uint32_t)scale);
}

bool is64(const gpu_operand &op)
{
    return op.size == SIZE_64;
}

uint32_t swizzle8_of(uint32_t size, swizzle_mask lanes)
{
    return swizzle8(lanes_widen_to(size, lanes));
}

uint64_t element0(ls_ctx &c, const gpu_operand &op)
{
    return op.const_node ? c.st->ir->constant_element(op.const_node, 0) : 0;
}

int32_t put_prefix(ls_ctx &c, const gpu_instr *in, uint32_t opcode_byte)
{
    int32_t d = dest_code(in->dest_reg);
    if (d == BAD_CODE)
        return emit_bad_field(c.st, "load/store destination register", in->dest_reg);
    return put(c, 8, opcode_byte & 0xFF) && put(c, 5, (uint32_t)d) && put(c, 4, lane_mask4(in->op_size, in->dest_lanes));
}

int32_t put_dest_swizzle(ls_ctx &c, const gpu_instr *in)
{
    return put(c, 8, swizzle8_of(in->op_size, in->dest_lanes));
}

int32_t reloc(ls_ctx &c, int32_t slot0_kind, ir_symbol *symbol, int32_t addend = 0)
{
    return reloc_add(c.st, slot0_kind + (int32_t)c.slot, c.word_byte, addend, symbol);
}

int32_t body_b1(ls_ctx &c, const gpu_instr *in)
{
    const gpu_operand &a = in->operands[0], &b = in->operands[1];
    uint32_t v = (uint32_t)in->opcode;
    return put_address_operand(c, b, is64(b)) && put(c, 1, (v >> 13) & 1) && put(c, 1, (v >> 14) & 1) &&
           put(c, 1, (v >> 12) & 1) && put_address_operand(c, a, is64(a)) && put(c, 4, scale_code(a.index_scale)) &&
           put(c, 9, (uint32_t)b.const_offset & 0x1FF) && put(c, 9, (uint32_t)a.const_offset & 0x1FF) &&
           reloc(c, 5, a.base_symbol);
}

int32_t body_b2(ls_ctx &c, const gpu_instr *in)
{
    const gpu_operand &a = in->operands[0], &b = in->operands[1];
    return put_address_operand(c, b, is64(b)) && put(c, 1, is64(b)) && put(c, 1, 0) &&
           put(c, 1, ((uint32_t)in->opcode >> 12) & 1) && put_address_operand(c, a, false) &&
           put(c, 4, scale_code(a.index_scale)) && put(c, 9, 0) && put(c, 9, (uint32_t)a.const_offset & 0x1FF) &&
           reloc(c, 5, a.base_symbol);
}

int32_t body_b3(ls_ctx &c, const gpu_instr *in)
{
    const gpu_operand &a = in->operands[0], &b = in->operands[1];
    uint32_t ext = is64(b) ? 1 : b.index_ext == 2 ? 2 : 3;
    if (!put_address_operand(c, a, is64(a)) || !put(c, 1, is64(a)) || !put(c, 2, ext) ||
        !put_address_operand(c, b, is64(b)) || !put(c, 4, scale_code(a.index_scale)) ||
        !put(c, 18, (uint32_t)a.const_offset & 0x7FFFF))
        return 0;
    ir_symbol *sym = a.base_symbol;
    if (sym && c.st->ir->symbol_address_space(sym) == ADDRESS_SPACE_CONSTANT) {
        ir_symbol *copy = c.st->ir->symbol_copy ? c.st->ir->symbol_copy(c.st->ir->user, sym) : nullptr;
        return reloc(c, 19, copy ? copy : sym, (int32_t)c.word_byte + 16);
    }
    return reloc(c, 11, sym);
}

int32_t body_b4(ls_ctx &c, const gpu_instr *in, uint32_t x_index)
{
    const gpu_operand &x = in->operands[x_index];
    const gpu_operand &w = in->operands[x_index - 1];
    const gpu_operand &v = in->operands[x_index - 2];
    if (w.const_node) {
        if (!put(c, 4, (uint32_t)element0(c, w) & 0xF) || !put(c, 1, 0))
            return 0;
    } else if (!put_address_operand(c, w, is64(w))) {
        return 0;
    }
    if (!put(c, 1, x.used ? 1 : 0) || !put(c, 1, x.used && !x.const_node) || !put(c, 1, 0) ||
        !put(c, 5, (uint32_t)element0(c, v) & 0x1F) || !put(c, 4, 0) || !put(c, 1, !w.const_node))
        return 0;
    if (x.used && x.const_node) {
        uint64_t k = element0(c, x);
        return put(c, 4, (uint32_t)k & 0xF) && put(c, 4, (uint32_t)(k >> 16) & 0xF);
    }
    if (x.used)
        return put_address_operand(c, x, is64(x)) && put(c, 3, 0);
    return put(c, 8, 0);
}

uint32_t store_mask(const gpu_instr *in, uint32_t opcode_byte)
{
    int32_t x = (int32_t)(opcode_byte & ~3u) - 192;
    if (x == 0 || x == 4 || x == 8)
        return lanes_byte_mask_packed(in->op_size, in->dest_lanes) & 0xF;
    if (x == 12)
        return lane_mask8(in->op_size, in->dest_lanes) & 0xF;
    if (x == 16)
        return lane_mask4(in->op_size, in->dest_lanes);
    if (x > 0 && x <= 28)
        return ((opcode_byte & 3) == 1 ? lane_mask8(in->op_size, in->dest_lanes) : lane_mask4(in->op_size, in->dest_lanes)) & 0xF;
    return 0;
}

bool one_of(int32_t v, std::initializer_list<int32_t> set)
{
    for (int32_t s : set)
        if (v == s)
            return true;
    return false;
}

int32_t set_tilebuffer_read(ls_ctx &c)
{
    return c.st->ir->set_module_flag(c.st->ir->user, "buffer_usage.tilebuffer_read");
}

} // namespace

uint32_t ls_hw_opcode(int32_t opcode, uint32_t op_size, swizzle_mask dest_lanes)
{
    uint32_t v = (uint32_t)opcode;
    uint32_t s = op_size;
    int32_t top_value = -1;
    for (uint8_t l : dest_lanes.lanes)
        if (lane_used(l) && l > top_value)
            top_value = l;
    uint32_t span = (uint32_t)(top_value + 1) << s;
    uint32_t cover = (uint32_t)(lanes_highest_used(dest_lanes) + 1) << s;
    uint32_t plain = v & ~0x1000u;
    if ((plain >= 0x180 && plain <= 0x181) || (plain >= 0x184 && plain <= 0x187))
        return v & 0xFF;
    uint32_t t = 0;
    uint32_t r = v;
    bool t_set = (v >> 1) & 1;
    auto by_span = [&](uint32_t zero_clear, uint32_t zero_set, uint32_t two_clear, uint32_t two_set, uint32_t base) {
        if (span == 0)
            return t_set ? zero_set : zero_clear;
        if (span <= 2)
            return t_set ? two_set : two_clear;
        if (span <= 4)
            return base;
        if (span <= 8)
            return base + 4;
        return base + 8;
    };
    if ((v & 0xFFC) == 0x188) {
        r = by_span(0x181, 0x183, 0x185, 0x187, 0x188);
        t = t_set;
    } else if ((v & 0xFFC) == 0x1C0) {
        r = cover <= 1 ? 0x1C0 : cover == 2 ? 0x1C4 : cover <= 4 ? 0x1C8 : cover <= 8 ? 0x1CC : 0x1D0;
        t = t_set;
    } else if ((v & ~3u) == 0x1A8) {
        r = by_span(0x1A1, 0x1A3, 0x1A5, 0x1A7, 0x1A8);
        t = t_set;
    }
    bool listed = (r & ~8u) == 0x1D4 || r == 0x3194 || (r & ~0x1000u) == 0x21D4 || (r & ~4u) == 0x198 ||
                  (r & ~0x40u) == 0x1194 || (r & ~0x1000u) == 0x1D8 || r == 0x108 || r == 0x1198 || r == 0x1E8 ||
                  r == 0x10B8 || r == 0x104;
    if (listed) {
        if (s == SIZE_16)
            r += 1 + t;
    } else if (t) {
        r += s;
    }
    return r & 0xFF;
}

int32_t encode_ls_slot(emit_state *st, const gpu_instr *in, uint64_t word_byte_offset, uint32_t slot)
{
    ls_ctx c = {st, st->stream, word_byte_offset, slot};
    if (!in)
        return put(c, 8, 3) && put(c, 32, 0) && put(c, 20, 0);
    int32_t v = in->opcode;
    const gpu_operand *op = in->operands;
    uint32_t byte = ls_hw_opcode(v, in->op_size, in->dest_lanes);
    if (one_of(v, {260, 262, 263, 264, 266, 267})) {
        if (!put_prefix(c, in, byte) || !put(c, 8, swizzle8_of((uint32_t)op[0].size, op[0].swizzle)) ||
            !put(c, 2, 0) || !put_address_register(c, op[0].reg) || !put(c, 3, 0) ||
            !put(c, 5, (uint32_t)element0(c, op[2]) & 0x1F))
            return 0;
        uint32_t k = (uint32_t)element0(c, op[1]);
        if (k > 95)
            return put(c, 22, k & 0x3FFFFF);
        return put(c, 3, 0) && put(c, 3, 1) && put(c, 3, 2) && put(c, 3, k == 89 ? 4 : 3) && put(c, 10, k & 0x3FF);
    }
    if (v == 268)
        return put_prefix(c, in, 12) && put_dest_swizzle(c, in) && body_b3(c, in);
    if (one_of(v, {269, 436, 438, 439, 4365, 4532, 4534, 4535}))
        return put_prefix(c, in, byte | (in->op_size == SIZE_16 ? 1u : 0u)) && put_dest_swizzle(c, in) &&
               body_b2(c, in);
    if (v == 270 || (v >= 272 && v <= 275))
        return put_prefix(c, in, (uint32_t)v & 0x7F) && put(c, 8, swizzle8_of(in->op_size, op[0].swizzle)) &&
               put(c, 2, 0) && put_address_register(c, op[0].reg) &&
               put(c, 1, v != 272 && in->op_size == SIZE_32) && put(c, 29, 0);
    if (v >= 320 && v <= 354 && v % 2 == 0)
        return put_prefix(c, in, (uint32_t)v + (in->op_size == SIZE_64 ? 1 : 0)) &&
               put_address_operand(c, op[2], in->op_size == SIZE_64) && put(c, 3, 0) && body_b3(c, in);
    if (v == 356 || v == 358)
        return put_prefix(c, in, (uint32_t)v + (in->op_size == SIZE_64 ? 1 : 0)) &&
               put_address_operand(c, op[2], in->op_size == SIZE_64) && put(c, 3, 0) &&
               put_address_operand(c, op[0], is64(op[0])) && put(c, 1, is64(op[0])) && put(c, 2, 0) &&
               put_address_operand(c, op[1], in->op_size == SIZE_64) && put(c, 4, 0) &&
               put(c, 18, (uint32_t)op[0].const_offset & 0x7FFFF) && reloc(c, 11, op[0].base_symbol);
    if (one_of(v, {384, 385, 388, 389, 390, 391, 392, 394, 4480, 4481, 4484, 4485, 4486, 4487, 4488}))
        return put_prefix(c, in, byte) && put_dest_swizzle(c, in) && body_b3(c, in);
    if (one_of(v, {404, 406, 407, 408, 410, 411, 4500, 4502, 4503, 4504, 4506, 4507, 8596, 8598, 8599, 12692,
                   12694, 12695, 16788, 16792, 20884, 20888, 24980, 29076}))
        return put_prefix(c, in, byte) && put_dest_swizzle(c, in) && body_b1(c, in);
    if (v == 412 || v == 414 || v == 415) {
        bool unused_address = !op[0].used;
        uint32_t offset = (uint32_t)op[0].const_offset & 0x1FF;
        if (!(unused_address && offset > 95) && !set_tilebuffer_read(c))
            return 0;
        return put_prefix(c, in, byte) && put_dest_swizzle(c, in) && put(c, 8, 0) &&
               put_address_operand(c, op[0], is64(op[0])) && put(c, 4, scale_code(op[0].index_scale)) &&
               put(c, 9, 0) && put(c, 9, offset) && reloc(c, 5, op[0].base_symbol);
    }
    if (v == 424 || v == 426) {
        if (!put_prefix(c, in, byte) || !put_dest_swizzle(c, in))
            return 0;
        if (op[0].used) {
            if (!put_address_operand(c, op[0], is64(op[0])) || !put(c, 3, 0))
                return 0;
        } else {
            if (!put(c, 8, (uint32_t)op[0].const_offset & 0xFF) || !reloc(c, 9, op[0].base_symbol))
                return 0;
            if (op[0].base_symbol && st->ir->symbol_is_layout0_block(op[0].base_symbol))
                st->flag_layout0_block = 1;
        }
        return put_address_operand(c, op[1], is64(op[1])) && put(c, 4, scale_code(op[1].index_scale)) &&
               put(c, 1, op[0].used ? 1 : 0) && put(c, 1, 0) && put(c, 16, (uint32_t)op[1].const_offset & 0xFFFF) &&
               reloc(c, 7, op[1].base_symbol);
    }
    if (v == 448 || v == 450 || v == 4544)
        return put(c, 8, byte) && put_address_register(c, op[2].reg) && put(c, 2, 0) &&
               put(c, 4, store_mask(in, byte)) && put(c, 8, swizzle8_of(in->op_size, op[2].swizzle)) && body_b3(c, in);
    if (one_of(v, {468, 470, 471, 4564, 4566, 4567, 8660, 8662, 8663, 12756, 12758, 12759, 16852, 20948, 25044,
                   29140}))
        return put(c, 8, byte) && put_address_register(c, op[2].reg) && put(c, 2, 0) && put(c, 4, 0) &&
               put(c, 8, swizzle8_of(in->op_size, op[2].swizzle)) && body_b1(c, in);
    if (one_of(v, {472, 474, 475, 4568, 4570, 4571}))
        return put(c, 8, byte | (in->op_size == SIZE_16 ? 1u : 0u)) && put_address_register(c, op[2].reg) &&
               put(c, 2, 0) && put(c, 4, 0) && put(c, 8, swizzle8_of(in->op_size, op[2].swizzle)) && body_b2(c, in);
    if (v == 488 || v == 490)
        return put(c, 8, byte) && put_address_register(c, op[4].reg) && put(c, 2, (uint32_t)element0(c, op[0]) & 3) &&
               put(c, 4, 0) && put(c, 8, swizzle8_of(in->op_size, op[4].swizzle)) && body_b4(c, in, 3) &&
               put(c, 9, 0);
    if (v == 4280 || v == 4282)
        return put_prefix(c, in, byte) && put_dest_swizzle(c, in) && body_b4(c, in, 2) && put(c, 9, 0) &&
               set_tilebuffer_read(c);
    return emit_bad_field(st, "load/store opcode", v);
}

namespace {

bool is_var_load(const gpu_instr *in)
{
    if (!in)
        return false;
    switch (in->opcode) {
    case 408: case 410: case 411: case 4504: case 4506: case 4507: case 16792: case 20888:
        return true;
    default:
        return false;
    }
}

} // namespace

int32_t encode_ls_word(emit_state *st, instruction_word *word)
{
    if (is_var_load(word->slot_ls0) && !record_var_load(st))
        return 0;
    if (is_var_load(word->slot_ls1) && !record_var_load(st))
        return 0;
    uint64_t byte_offset = word_stream_size_bytes(st->stream) - st->base_word * 4;
    return word_stream_put_bits(st->stream, 4, 5) && word_stream_put_bits(st->stream, 4, 0) &&
           encode_ls_slot(st, word->slot_ls0, byte_offset, 0) && encode_ls_slot(st, word->slot_ls1, byte_offset, 1);
}
