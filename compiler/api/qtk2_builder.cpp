#include "api/qtk2_builder.h"

#include <cstring>

#include "api/mem_pool.h"
#include "api/message_log.h"
#include "api/word_stream.h"
#include "codegen/emit.h"
#include "frontend/message_kinds.h"
#include "ir/ir_target.h"

int32_t qtk2_core_of_hw_id(uint32_t hw_id, uint32_t *core)
{
    static const struct {
        uint32_t hw_core, container_core;
    } cores[] = {{2, 1}, {4, 2}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}, {11, 10}};
    uint32_t byte = (hw_id >> 16) & 0xFF;
    for (auto &c : cores)
        if (c.hw_core == byte) {
            *core = c.container_core;
            return 1;
        }
    return 0;
}

void qtk2_revision_of_hw_id(uint32_t hw_id, int32_t *major, int32_t *minor)
{
    *major = 0;
    *minor = 0;
    if (hw_id == 0x2FFFF) {
        *minor = -1;
    } else if (hw_id == 0x6FFFE) {
        *minor = -2;
    } else if (hw_id_is_known(hw_id)) {
        *major = (int32_t)((hw_id >> 8) & 0xFF);
        *minor = (int32_t)(hw_id & 0xFF);
    }
}

uint32_t qtk2_language_of_desc(const char *desc)
{
    if (!desc || std::strcmp(desc, "VERSION_100") == 0)
        return 1;
    if (std::strcmp(desc, "VERSION_300_ES") == 0)
        return 2;
    return 4;
}

uint32_t qtk2_render_target(uint32_t mrtt, uint32_t mrt_index, uint32_t mrt_mask)
{
    if (mrtt == 1)
        return mrt_index == 5 ? 0xFFFFFFFFu : mrt_index;
    if (mrtt == 2 || mrtt == 3)
        return mrt_mask;
    return 0;
}

void qtk2_ubuf_table_init(qtk2_ubuf_table *table, int32_t blend_stage)
{
    std::memset(table, 0, sizeof *table);
    table->max_size = 0x10000;
    table->max_count = blend_stage ? 26 : 24;
}

void qtk2_mark_buffer_usage(qtk2_buffer_entry *entry, int32_t cpu_usage, int32_t cpu_usage_only)
{
    if (cpu_usage)
        entry->flags |= 1;
    if (!cpu_usage_only)
        entry->flags |= 2;
}

namespace {

int32_t refuse(message_log *log, const char *text)
{
    if (log)
        message_log_error(log, MSG_L0005, 0, "%s", text);
    return 0;
}

} // namespace

int32_t qtk2_ubuf_add_symbol(qtk2_ubuf_table *table, message_log *log, const qtk2_uniform_use *use,
                             int32_t direct3d_kind)
{
    uint64_t s = use->size < 2 ? 2 : use->size;
    uint64_t b = use->address / 0x10000;
    if (use->block_array) {
        if (s > 0x10000)
            return refuse(log, "Uniform buffer element too large\n");
        if (b + use->array_size - 1 >= table->max_count)
            return refuse(log, "Too many uniform buffers\n");
        for (uint64_t i = b; i < b + use->array_size; ++i) {
            table->buffers[i].size = (uint32_t)s;
            qtk2_mark_buffer_usage(&table->buffers[i], use->cpu_usage, use->cpu_usage_only);
        }
        return 1;
    }
    uint64_t last = use->address + s - 1;
    if (last / 0x10000 != b && !direct3d_kind)
        return refuse(log, "Uniform buffer too large\n");
    if (last / 0x10000 >= table->max_count)
        return refuse(log, "Too many uniform buffers\n");
    qtk2_buffer_entry &e = table->buffers[b];
    uint32_t end = (uint32_t)(last % 0x10000);
    if (end > e.size)
        e.size = end;
    qtk2_mark_buffer_usage(&e, use->cpu_usage, use->cpu_usage_only);
    return 1;
}

int32_t qtk2_build_ubuf(mem_pool *pool, const qtk2_ubuf_table *table, qtk2_ubuf *out)
{
    out->count = 0;
    out->buffers = nullptr;
    if (!table)
        return 1;
    uint32_t count = 0;
    for (uint32_t i = 0; i < table->max_count; ++i)
        if (table->buffers[i].size)
            count = i + 1;
    if (!count)
        return 1;
    qtk2_uboi **list = (qtk2_uboi **)pool_alloc(pool, sizeof(qtk2_uboi *) * count);
    qtk2_uboi *records = (qtk2_uboi *)pool_alloc(pool, sizeof(qtk2_uboi) * count);
    if (!list || !records)
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const qtk2_buffer_entry &e = table->buffers[i];
        records[i].size = (e.size + 3) & ~3u;
        records[i].flags = ((e.flags & 1) << 1) | ((e.flags >> 1) & 1);
        list[i] = &records[i];
    }
    out->count = count;
    out->buffers = list;
    return 1;
}

int32_t qtk2_build_relocs(mem_pool *pool, const code_reloc *list, word_stream *const *entries, uint32_t entry_count,
                          qtk2_grel *out)
{
    uint32_t n = 0;
    for (const code_reloc *r = list; r; r = r->next)
        ++n;
    out->count = n;
    out->relos = nullptr;
    if (!n)
        return 1;
    qtk2_relo **ptrs = (qtk2_relo **)pool_alloc(pool, sizeof(qtk2_relo *) * n);
    qtk2_relo *records = (qtk2_relo *)pool_alloc(pool, sizeof(qtk2_relo) * n);
    if (!ptrs || !records)
        return 0;
    uint32_t i = 0;
    for (const code_reloc *r = list; r; r = r->next, ++i) {
        uint32_t number = 0;
        for (uint32_t e = 0; e < entry_count; ++e)
            if (entries[e] == r->stream)
                number = e + 1;
        records[i].kind = r->kind >= 3 && r->kind <= 12 ? (uint32_t)r->kind : 2;
        records[i].offset = (uint32_t)r->byte_offset;
        records[i].entry_index = (uint8_t)(number - 1);
        ptrs[i] = &records[i];
    }
    out->relos = ptrs;
    return 1;
}

uint32_t qtk2_fsha_flags(const qtk2_fsha_inputs *in)
{
    uint32_t f = 0;
    for (uint32_t i = 0; i < 9; ++i)
        if (in->buffer_usage[i])
            f |= 1u << i;
    auto set = [&f](uint32_t bit, bool on) {
        if (on)
            f |= 1u << bit;
    };
    uint32_t em = in->emission_flags;
    set(9, in->geometry_count);
    set(10, in->per_sample_shading);
    set(12, in->is_instanced_pilot);
    set(13, in->no_sampler_transform);
    set(16, em & 1);
    set(17, em & 2);
    set(18, (em & 16) || in->is_pilot || in->read_helper_invocation);
    set(19, in->has_printf);
    set(20, in->early_fragment_tests);
    set(21, em & 4);
    set(22, em & 8);
    set(23, in->mrtt == 2 || in->mrtt == 3);
    set(24, in->vertex_stage && in->is_epta);
    set(25, in->is_pilot);
    set(26, in->fragment_stage && in->is_no_lod);
    set(27, in->mrtt == 3);
    set(28, in->raw_format);
    set(29, in->noblendshader);
    return f;
}

void qtk2_build_mtse(uint32_t primitive_mode, uint32_t vertex_spacing, uint32_t ordering, uint32_t point_mode,
                     uint32_t input_patch_vertices, qtk2_mtse *out)
{
    out->primitive_mode = primitive_mode == 2 ? 3 : primitive_mode == 3 ? 1 : primitive_mode == 1 ? 2 : 0;
    out->vertex_spacing = vertex_spacing >= 1 && vertex_spacing <= 3 ? vertex_spacing : 4;
    out->ordering = ordering == 1 ? 2 : 1;
    out->point_mode = point_mode;
    out->input_patch_vertices = (uint8_t)input_patch_vertices;
}

uint32_t qtk2_geometry_input_mode(uint32_t mode)
{
    switch (mode) {
    case 1:
    case 2:
    case 6:
        return mode;
    case 3:
        return 4;
    case 4:
        return 3;
    default:
        return 7;
    }
}

uint32_t qtk2_geometry_output_mode(uint32_t mode)
{
    return mode == 1 || mode == 2 ? mode : 3;
}

uint32_t qtk2_output_fields(const char *text, char names[4][64])
{
    for (uint32_t i = 0; i < 4; ++i)
        names[i][0] = 0;
    if (!text)
        return 0;
    if (*text == '$')
        ++text;
    uint32_t n = 0;
    while (n < 4 && *text) {
        const char *end = std::strchr(text, '$');
        size_t len = end ? (size_t)(end - text) : std::strlen(text);
        if (!(len == 1 && text[0] == '.') && len < 64) {
            std::memcpy(names[n], text, len);
            names[n][len] = 0;
        }
        ++n;
        if (!end)
            break;
        text = end + 1;
    }
    return n;
}

uint32_t qtk2_first_objc_word(const uint8_t *bytes, uint32_t size)
{
    uint32_t objc = qtk2_tag("OBJC");
    uint32_t words = size / 4;
    auto word_at = [bytes](uint32_t i) {
        return (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
               (uint32_t)bytes[4 * i + 3] << 24;
    };
    if (size < 4 || word_at(0) == objc)
        return 2;
    for (uint32_t i = 1; i < words; ++i)
        if (word_at(i) == objc)
            return i + 2;
    return words + 2;
}

uint32_t qtk2_hand_over(word_stream *output, const qtk2_stream *stream)
{
    output->words = (uint32_t *)(void *)stream->buffer;
    output->word_count = stream->size / 4;
    output->capacity = stream->capacity / 4;
    output->bit_offset = 0;
    return qtk2_first_objc_word(stream->buffer, stream->size);
}
