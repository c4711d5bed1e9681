#include "codegen/data_layout.h"

#include "support/word_stream.h"
#include "codegen/emit.h"

uint64_t stream_read_bits(const word_stream *s, uint64_t word, uint32_t bit, uint32_t count)
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t b = bit + i;
        uint64_t w = word + b / 32;
        value |= (uint64_t)((s->words[w] >> (b % 32)) & 1u) << i;
    }
    return value;
}

void stream_write_bits(word_stream *s, uint64_t word, uint32_t bit, uint32_t count, uint64_t value)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t b = bit + i;
        uint64_t w = word + b / 32;
        uint32_t m = 1u << (b % 32);
        if ((value >> i) & 1)
            s->words[w] |= m;
        else
            s->words[w] &= ~m;
    }
}

namespace {

struct reloc_field {
    uint32_t position;
    uint32_t width;
};

bool field_of(int32_t kind, reloc_field *f)
{
    static const reloc_field fields[21] = {
        {0, 0}, {0, 8}, {0, 16}, {0, 32}, {0, 64}, {59, 9}, {119, 9}, {52, 16}, {112, 16}, {33, 8}, {93, 8},
        {50, 18}, {110, 18}, {0, 16}, {32, 4}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {50, 18}, {110, 18},
    };
    if (kind < 1 || kind > 20 || fields[kind].width == 0)
        return false;
    *f = fields[kind];
    return true;
}

} // namespace

int32_t reloc_patch(const code_reloc *r, uint64_t address, int32_t uniform_aligned)
{
    reloc_field f;
    if (!field_of(r->kind, &f) || r->byte_offset < 0)
        return 0;
    uint64_t w = (uint64_t)r->byte_offset / 4;
    uint32_t b = f.position + 8 * ((uint32_t)r->byte_offset % 4);
    w += b / 32;
    b %= 32;
    word_stream *s = r->stream;
    // The whole field must lie in the words already written.
    if (w + (b + f.width - 1) / 32 >= word_stream_word_count(s))
        return 0;
    uint64_t value;
    switch (r->kind) {
    case 2:
    case 3:
    case 4:
        value = uniform_aligned ? address >> 16 : address;
        break;
    case 7:
    case 8:
    case 13:
        value = address & 0xFFFF;
        break;
    case 9:
    case 10:
        value = address >> 16;
        break;
    case 14:
        value = address & 0xF;
        break;
    case 19:
    case 20: {
        uint64_t tag_word = (uint64_t)r->byte_offset / 4;
        value = address - ((s->words[tag_word] >> 4) & 0xF) - (uint64_t)(int64_t)r->addend;
        break;
    }
    default:
        value = address;
        break;
    }
    uint64_t m = stream_read_bits(s, w, b, f.width);
    stream_write_bits(s, w, b, f.width, value + m);
    return 1;
}

data_sizes layout_data_sizes(uint32_t data_size, uint32_t stack_bytes, int32_t mrt_area)
{
    uint32_t d = data_size;
    if (stack_bytes)
        d = (d + stack_bytes + 15) & ~15u;
    data_sizes out = {d, mrt_area ? d + 240 : d};
    return out;
}
