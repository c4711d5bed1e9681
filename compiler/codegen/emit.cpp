#include "codegen/emit.h"

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "support/word_stream.h"

uint32_t constant_halfword_count(uint32_t mask)
{
    mask &= 0xFF;
    if (!mask)
        return 0;
    return 8 - (uint32_t)__builtin_ctz(mask);
}

uint32_t word_size_quads(const instruction_word *word)
{
    if (word->kind == WORD_KIND_LS || word->kind == WORD_KIND_TEX)
        return 1;
    if (word->kind != WORD_KIND_ARITH)
        return 0;
    uint32_t bytes = 4;
    bytes += 8 * (!!word->slot_v0 + !!word->slot_v1 + !!word->slot_lut);
    bytes += 6 * (!!word->slot_s0 + !!word->slot_s1 + !!word->slot_branch);
    bytes += 2 * constant_halfword_count(word->consts.used_mask);
    return (bytes + 15) / 16;
}

void assign_word_positions(emit_state *st, emit_blocks blocks)
{
    for (uint32_t b = 0; b < blocks.count; ++b)
        for (instruction_word *w = blocks.heads[b]; w; w = w->next) {
            w->quad_position = st->next_quad;
            st->next_quad += word_size_quads(w);
        }
}

void write_tag_field(const emit_state *st, const gpu_instr *branch_slot, uint64_t word_index, uint32_t bit,
                     uint32_t tag)
{
    if (emit_has_feature(st, HW_FEATURE_WRITEOUT_TAG) && branch_slot &&
        (branch_slot->opcode == 774 || branch_slot->opcode == 775))
        tag |= 4;
    word_stream_write_bits_at(st->stream, word_index + bit / 32, bit % 32, 4, tag);
}

int32_t stream_align(word_stream *stream, uint32_t n)
{
    while (word_stream_size_bytes(stream) % n)
        if (!word_stream_put_bits(stream, 8, 0))
            return 0;
    return 1;
}

int32_t reloc_add(emit_state *st, int32_t kind, uint64_t byte_offset, int32_t addend, ir_symbol *symbol)
{
    if (!symbol)
        return 1;
    code_reloc *r = (code_reloc *)pool_alloc(st->pool, sizeof(code_reloc));
    if (!r)
        return 0;
    r->kind = kind;
    r->stream = st->stream;
    r->byte_offset = (int32_t)byte_offset;
    r->addend = addend;
    r->owner = symbol;
    code_reloc **list = st->ir->symbol_use_list(symbol);
    r->next = *list;
    *list = r;
    return 1;
}

int32_t reloc_add_to_function(emit_state *st, int32_t kind, uint64_t byte_offset)
{
    code_reloc *r = (code_reloc *)pool_alloc(st->pool, sizeof(code_reloc));
    if (!r)
        return 0;
    r->kind = kind;
    r->stream = st->stream;
    r->byte_offset = (int32_t)byte_offset;
    r->owner = st->function_relocs;
    r->next = *st->function_relocs;
    *st->function_relocs = r;
    return 1;
}

int32_t record_var_load(emit_state *st)
{
    var_load_position *p = (var_load_position *)pool_alloc(st->pool, sizeof(var_load_position));
    if (!p)
        return 0;
    p->byte_offset = word_stream_size_bytes(st->stream);
    var_load_position **link = st->var_loads;
    while (*link)
        link = &(*link)->next;
    *link = p;
    return 1;
}

int32_t emit_bad_field(emit_state *st, const char *what, int32_t value)
{
    if (st->log)
        message_log_error(st->log, MSG_KIND_INTERNAL_ERROR, 0, "Cannot encode %s %d\n", what, value);
    return 0;
}

int32_t word_has_memory_write(const emit_state *st, instruction_word *word)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(word, slots);
    for (uint32_t i = 0; i < n; ++i) {
        const gpu_instr *instr = *slots[i];
        switch (instr->opcode) {
        case 320: case 324: case 328: case 332: case 336: case 340: case 344: case 348: case 352: case 356:
        case 472: case 474: case 475: case 4568: case 4570: case 4571:
            return 1;
        case 448:
        case 4544: {
            // The scheduler drops the IR node of an instruction that has no
            // result; the store's place in the ordered chain still names it.
            const ir_node *node = instr->node ? instr->node : instr->ordered_node;
            if (node && st->ir->node_is_shared_store(node))
                return 1;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}

int32_t encode_word(emit_state *st, instruction_word *word)
{
    word_stream *s = st->stream;
    uint64_t start = word_stream_current_word(s);
    word->stream_offset = (int64_t)(start - st->base_word);
    int32_t ok;
    switch (word->kind) {
    case WORD_KIND_LS:
        ok = encode_ls_word(st, word);
        break;
    case WORD_KIND_TEX:
        ok = encode_texture_word(st, word);
        break;
    case WORD_KIND_ARITH:
        ok = encode_arith_word(st, word);
        break;
    default:
        ok = emit_bad_field(st, "word kind", (int32_t)word->kind);
        break;
    }
    if (!ok)
        return 0;
    word->encoded_size = (int64_t)(word_stream_current_word(s) - st->base_word) - word->stream_offset;
    if (!st->flag_memory_write && word_has_memory_write(st, word))
        st->flag_memory_write = 1;
    // A word that wrote nothing has no tag field: it neither takes the
    // previous word's link nor becomes the next word's.
    if (word->encoded_size == 0)
        return 1;
    if (st->previous_word) {
        uint32_t tag = word_stream_read_bits_at(s, start, 0, 4);
        write_tag_field(st, word->slot_branch, (uint64_t)st->previous_word->stream_offset + st->base_word, 4, tag);
    }
    st->previous_word = word;
    if (word->ends_block) {
        word_stream_write_bits_at(s, start, 4, 4, 1);
        st->previous_word = nullptr;
    }
    return 1;
}

int32_t encode_function_words(emit_state *st, emit_blocks blocks)
{
    st->previous_word = nullptr;
    uint64_t begin = word_stream_current_word(st->stream);
    for (uint32_t b = 0; b < blocks.count; ++b)
        for (instruction_word *w = blocks.heads[b]; w; w = w->next)
            if (!encode_word(st, w))
                return 0;
    st->total_words += word_stream_current_word(st->stream) - begin;
    return 1;
}

namespace {

void write_bits_from(word_stream *s, uint64_t word, uint32_t bit, uint32_t width, uint32_t value)
{
    word += bit / 32;
    bit %= 32;
    word_stream_write_bits_at(s, word, bit, width, value);
}

uint32_t read_bits_from(const word_stream *s, uint64_t word, uint32_t bit, uint32_t width)
{
    word += bit / 32;
    bit %= 32;
    uint32_t low = s->words[word] >> bit;
    if (bit + width > 32)
        low |= s->words[word + 1] << (32 - bit);
    return width >= 32 ? low : low & ((1u << width) - 1u);
}

} // namespace

void patch_branch_offsets(emit_state *st, emit_blocks blocks)
{
    word_stream *s = st->stream;
    for (uint32_t b = 0; b < blocks.count; ++b)
        for (instruction_word *w = blocks.heads[b]; w; w = w->next) {
            if (!w->slot_branch || w->branch_field_word < 0)
                continue;
            instruction_word *target = st->ir->branch_target_word(w->slot_branch);
            if (!target)
                continue;
            int64_t offset = target->stream_offset / 4 - (w->stream_offset + w->encoded_size) / 4;
            uint64_t header = (uint64_t)w->stream_offset + st->base_word;
            uint32_t tag = read_bits_from(s, (uint64_t)target->stream_offset + st->base_word, 0, 4);
            uint32_t code = read_bits_from(s, header, 26, 2);
            uint64_t fw = (uint64_t)w->branch_field_word + st->base_word;
            uint32_t fb = (uint32_t)w->branch_field_bit;
            uint32_t op = read_bits_from(s, fw, fb, 3);
            write_tag_field(st, w->slot_branch, fw, fb + 3, tag);
            if (code == 2) {
                write_bits_from(s, fw, fb + 9, 23, (uint32_t)offset & 0x7FFFFF);
                if (op == 1)
                    write_bits_from(s, fw, fb + 32, 16, (uint32_t)(offset >> 25) & 0xFFFF);
            } else if (code == 1) {
                write_bits_from(s, fw, fb + (op == 1 ? 9 : 7), 7, (uint32_t)offset & 0x7F);
            }
        }
}

int32_t emit_constant_data(emit_state *st, uint32_t alignment, const const_data_item *items, uint32_t count,
                           uint64_t *address)
{
    word_stream *s = st->stream;
    if (alignment > 1 && !stream_align(s, alignment))
        return 0;
    *address = word_stream_size_bytes(s);
    for (uint32_t i = 0; i < count; ++i) {
        const const_data_item &item = items[i];
        if (item.symbol) {
            ir_symbol *sym = item.symbol;
            ir_symbol *copy = st->ir->symbol_copy ? st->ir->symbol_copy(st->ir->user, sym) : nullptr;
            if (copy)
                sym = copy;
            int32_t kind = item.size == SIZE_32 ? 3 : 4;
            uint64_t at = word_stream_size_bytes(s);
            if (!reloc_add(st, kind, at, 0, sym) || !reloc_add_to_function(st, kind, at))
                return 0;
            if (!word_stream_put_bits(s, 32, (uint32_t)item.addend))
                return 0;
            if (kind == 4 && !word_stream_put_bits(s, 32, (uint32_t)(item.addend >> 32)))
                return 0;
            continue;
        }
        for (uint32_t e = 0; e < item.count; ++e) {
            uint64_t v = item.elements[e];
            int32_t ok;
            switch (item.size) {
            case SIZE_8:
                ok = word_stream_put_bits(s, 8, (uint32_t)v & 0xFF);
                break;
            case SIZE_16:
                ok = word_stream_put_bits(s, 16, (uint32_t)v & 0xFFFF);
                break;
            case SIZE_32:
                ok = word_stream_put_bits(s, 32, (uint32_t)v);
                break;
            default:
                ok = word_stream_put_bits(s, 32, (uint32_t)v) && word_stream_put_bits(s, 32, (uint32_t)(v >> 32));
                break;
            }
            if (!ok)
                return 0;
        }
    }
    return 1;
}

int32_t emit_constant_trailer(emit_state *st)
{
    if (!stream_align(st->stream, 4))
        return 0;
    for (int i = 0; i < 4; ++i)
        if (!word_stream_put_bits(st->stream, 32, 0))
            return 0;
    return stream_align(st->stream, 4);
}
