/*
 * Turns a compiled module into the finished container and hands it over as the output word stream.
 * qtk2_build_output picks a build function by stage; that function fills a tree of pool-allocated
 * records, which is serialised in one go at the end. A build context carries the shared state: the
 * map of entry code streams, which must be complete before relocations are built, and the uniform
 * buffer table, which the uniform symbols fill before it is written. Optional records stay null
 * pointers. When a build function returns 0, nothing is handed over.
 */
#include "api/qtk2_builder.h"

#include <cstdio>
#include <cstring>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "support/word_stream.h"
#include "codegen/emit.h"
#include "frontend/message_kinds.h"
#include "codegen/cg_output.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"

// Looks up bits 16 to 23 of the id: 0x20000 holds 2 and gives container core 1, 0x60000 holds 6
// and gives 5. A byte that is not listed, such as 3, returns 0 with *core untouched, and
// qtk2_build_output then fails.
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
    // These two ids are tested before the general split, which would read 0xFF as their major
    // number. They give 0 and -1, or 0 and -2. An id that is not known keeps 0 and 0.
    if (hw_id == 0x2FFFF) {
        *minor = -1;
    } else if (hw_id == 0x6FFFE) {
        *minor = -2;
    } else if (hw_id_is_known(hw_id)) {
        *major = (int32_t)((hw_id >> 8) & 0xFF);
        *minor = (int32_t)(hw_id & 0xFF);
    }
}

// A null description counts as the first version. Unrecognised texts share the result 4 with later
// versions, and 3 does not come from here: build_ccom chooses it for compute.
uint32_t qtk2_language_of_desc(const char *desc)
{
    if (!desc || std::strcmp(desc, "VERSION_100") == 0)
        return 1;
    if (std::strcmp(desc, "VERSION_300_ES") == 0)
        return 2;
    return 4;
}

// With mrtt 1 the result is an index: 2 stays 2, while 5 becomes 0xFFFFFFFF. With 2 or 3 it is the
// module's mask, and other values give 0.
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
    // max_count is the bound that keeps later indexes inside buffers, so that array must hold at
    // least 26 entries.
    table->max_count = blend_stage ? 26 : 24;
}

// Flags accumulate over the symbols that share a buffer. Bit 0 is set once one of them has CPU
// usage, bit 1 once one of them is not CPU-only; neither is cleared again.
void qtk2_mark_buffer_usage(qtk2_buffer_entry *entry, int32_t cpu_usage, int32_t cpu_usage_only)
{
    if (cpu_usage)
        entry->flags |= 1;
    if (!cpu_usage_only)
        entry->flags |= 2;
}

namespace {

// Returns 0 so that callers can log and fail in one return statement. The text goes through "%s",
// so a percent sign in it is printed as it stands.
int32_t refuse(message_log *log, const char *text)
{
    if (log)
        message_log_error(log, MSG_L0005, 0, "%s", text);
    return 0;
}

} // namespace

// Splits the address into a buffer number and an offset by 0x10000: address 0x20010 with size 16
// lies in buffer 2 and ends at offset 0x1F. Blocks in an array instead take one whole buffer per
// element.
int32_t qtk2_ubuf_add_symbol(qtk2_ubuf_table *table, message_log *log, const qtk2_uniform_use *use,
                             int32_t direct3d_kind)
{
    // Sizes 0 and 1 are raised to 2. A single byte at offset 0 would otherwise end at offset 0,
    // leave the entry's size at 0, and qtk2_build_ubuf would take the buffer as unused.
    uint64_t s = use->size < 2 ? 2 : use->size;
    uint64_t b = use->address / 0x10000;
    if (use->block_array) {
        if (s > 0x10000)
            return refuse(log, "Uniform buffer element too large\n");
        // Checked before the loop writes anything: an array of 4 that starts at buffer 3 needs
        // buffers 3 to 6, so 6 must be below max_count.
        if (b + use->array_size - 1 >= table->max_count)
            return refuse(log, "Too many uniform buffers\n");
        for (uint64_t i = b; i < b + use->array_size; ++i) {
            table->buffers[i].size = (uint32_t)s;
            qtk2_mark_buffer_usage(&table->buffers[i], use->cpu_usage, use->cpu_usage_only);
        }
        return 1;
    }
    uint64_t last = use->address + s - 1;
    // Running past the end of the starting buffer is an error unless the back end is Direct3D; the
    // count limit below holds for both.
    if (last / 0x10000 != b && !direct3d_kind)
        return refuse(log, "Uniform buffer too large\n");
    if (last / 0x10000 >= table->max_count)
        return refuse(log, "Too many uniform buffers\n");
    qtk2_buffer_entry &e = table->buffers[b];
    // This is the offset of the last byte, not a length. A symbol of 16 bytes at offset 0 gives
    // 15, which qtk2_build_ubuf rounds up to 16. Symbols in the same buffer keep the largest end.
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
    // A null table means that the module has no uniform symbols; the result is an empty list, not
    // a failure.
    if (!table)
        return 1;
    uint32_t count = 0;
    // Finds the highest buffer in use. The position in the list is the buffer number, so gaps are
    // kept as records of size 0: buffers 0 and 3 in use give a count of 4.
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
        // The record has the two flags in the opposite order: table bit 0 moves to bit 1 and bit 1
        // to bit 0, so 1 becomes 2 and 3 stays 3.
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
    // An empty relocation list is a success with count 0 and a null list.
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
        // One-based position of the stream in the entry map, with 0 for a stream that is not in
        // it. After the subtraction and the cast below, such a stream is written as entry index
        // 255.
        uint32_t number = 0;
        for (uint32_t e = 0; e < entry_count; ++e)
            if (entries[e] == r->stream)
                number = e + 1;
        // Kinds 3 to 12 are written unchanged; anything outside that range becomes 2.
        records[i].kind = r->kind >= 3 && r->kind <= 12 ? (uint32_t)r->kind : 2;
        records[i].offset = (uint32_t)r->byte_offset;
        records[i].entry_index = (uint8_t)(number - 1);
        ptrs[i] = &records[i];
    }
    out->relos = ptrs;
    return 1;
}

// Packs the inputs into one word. Bits 0 to 8 follow the order of buffer_usage, and the rest have
// fixed positions; bits 11, 14 and 15 are left clear. The five emission flags are scattered:
// values 1, 2, 4, 8 and 16 go to bits 16, 17, 21, 22 and 18, so emission flags of 5 give 0x210000.
uint32_t qtk2_fsha_flags(const qtk2_fsha_inputs *in)
{
    uint32_t f = 0;
    for (uint32_t i = 0; i < 9; ++i)
        if (in->buffer_usage[i])
            f |= 1u << i;
    // The bool parameter reduces a non-zero input, such as em & 8, to a single bit.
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
    // Primitive modes are renumbered 1 to 2, 2 to 3 and 3 to 1, with 0 for others. Spacings
    // outside 1 to 3 become 4, and an ordering other than 1 becomes 1, while 1 itself becomes 2.
    out->primitive_mode = primitive_mode == 2 ? 3 : primitive_mode == 3 ? 1 : primitive_mode == 1 ? 2 : 0;
    out->vertex_spacing = vertex_spacing >= 1 && vertex_spacing <= 3 ? vertex_spacing : 4;
    out->ordering = ordering == 1 ? 2 : 1;
    out->point_mode = point_mode;
    out->input_patch_vertices = (uint8_t)input_patch_vertices;
}

uint32_t qtk2_geometry_input_mode(uint32_t mode)
{
    // Modes 3 and 4 trade places between the metadata and the container; 1, 2 and 6 are the same
    // in both, and the rest, 5 included, become 7.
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
    // Modes 1 and 2 are kept and anything else, 0 included, becomes 3.
    return mode == 1 || mode == 2 ? mode : 3;
}

// Splits a list separated by dollar signs into four slots whose positions are render targets. A
// single dot leaves its slot empty: "$a$.$b" gives "a", "" and "b" and returns 3. Fields after the
// fourth are ignored.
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
        // A field of 64 or more characters would not fit with its terminator, so its slot stays
        // empty. It is still counted, which keeps later names on their own render targets.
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

// Finds the first word equal to the OBJC tag and returns the index two words further on, past the
// tag and the word after it: a tag at word 10 gives 12. Without a tag the result is the word count
// plus 2, beyond the end of the data.
uint32_t qtk2_first_objc_word(const uint8_t *bytes, uint32_t size)
{
    uint32_t objc = qtk2_tag("OBJC");
    uint32_t words = size / 4;
    // The words are little-endian: on a little-endian host one load reads one.
    auto word_at = [bytes](uint32_t i) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        uint32_t w;
        // memcpy is used because the byte pointer need not be aligned for a 32-bit load.
        std::memcpy(&w, bytes + 4 * (size_t)i, 4);
        return w;
#else
        return (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
               (uint32_t)bytes[4 * i + 3] << 24;
#endif
    };
    // The size test has to come first, since word_at(0) reads four bytes.
    if (size < 4 || word_at(0) == objc)
        return 2;
    for (uint32_t i = 1; i < words; ++i)
        if (word_at(i) == objc)
            return i + 2;
    return words + 2;
}

// Nothing is copied: the output takes over the writer's buffer. That works because qtk2_pool_alloc
// draws from the output's own pool, so the bytes live as long as the words did before.
uint32_t qtk2_hand_over(word_stream *output, const qtk2_stream *stream)
{
    output->words = (uint32_t *)(void *)stream->buffer;
    output->word_count = stream->size / 4;
    output->capacity = stream->capacity / 4;
    output->bit_offset = 0;
    return qtk2_first_objc_word(stream->buffer, stream->size);
}

// ---- the whole container ----

namespace {

// Returns a raw pool block without running constructors. A count of 0 is raised to 1, so null
// means a failed allocation. Callers leave optional members unwritten, for example entry_name on
// the GLES back end, and so depend on the block being zeroed.
template <typename T> T *make(mem_pool *pool, uint32_t count = 1)
{
    return (T *)pool_alloc(pool, sizeof(T) * (count ? count : 1));
}

// Record arrays the writer takes as pointer lists.
template <typename T> T **pointers_to(mem_pool *pool, T *records, uint32_t count)
{
    // The list points into the record array, so records may still be filled in after this call.
    T **list = make<T *>(pool, count);
    if (list)
        for (uint32_t i = 0; i < count; ++i)
            list[i] = &records[i];
    return list;
}

int32_t set_string(mem_pool *pool, qtk2_string *out, const char *text)
{
    // Null text becomes an empty string, so symbols without a name still give a valid record.
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    char *copy = (char *)pool_alloc(pool, len + 1);
    if (!copy)
        return 0;
    // The terminator is copied as well, but length does not count it: "abc" takes 4 bytes and has
    // length 3.
    std::memcpy(copy, text, len + 1);
    out->length = (uint32_t)len;
    out->text = copy;
    return 1;
}

// Steps through nested arrays to the innermost element type; a null type comes back as null.
const qtk2_type *under_arrays(const qtk2_type *t)
{
    while (t && t->tpar)
        t = &t->tpar->element;
    return t;
}

// The block of a type that is an interface block or an array of them.
const qtk2_tpib *block_of(const qtk2_type *t)
{
    const qtk2_type *inner = under_arrays(t);
    return inner ? inner->tpib : nullptr;
}

ir_symbol *symbol_list(const ir_module *m, uint32_t space)
{
    int32_t i = ir_symbol_list_index(space);
    // A negative index marks a space without a list. Null is a valid empty list for the symbol
    // builders.
    return i < 0 ? nullptr : m->symbols[i];
}

// The metadata read for every symbol and entry of every compile, hashed
// once per process.
struct meta_keys {
    // Slot i becomes flag bit i in qtk2_fsha_flags, so the order of usage_keys below is part of
    // the output format.
    ir_meta_key usage[9];
    ir_meta_key geometry_count, per_sample_shading, is_instanced_pilot, no_sampler_transform, is_pilot,
        read_helper_invocation, has_printf, early_fragment_tests, mrtt, is_epta, is_no_lod, raw_format, noblendshader;
    ir_meta_key is_used, cpu_usage, cpu_usage_only, is_view_dependent, binding, location, is_invariant;
};

meta_keys make_meta_keys()
{
    static const char *const usage_keys[] = {
        "buffer_usage.color_read",   "buffer_usage.color_write",   "buffer_usage.depth_read",
        "buffer_usage.depth_write",  "buffer_usage.stencil_read",  "buffer_usage.stencil_write",
        "buffer_usage.tilebuffer_read", "buffer_usage.local_storage_read", "buffer_usage.local_storage_write",
    };
    meta_keys k;
    for (uint32_t i = 0; i < 9; ++i)
        k.usage[i] = ir_meta_key_of(usage_keys[i]);
    k.geometry_count = ir_meta_key_of("gles.geometry_count");
    k.per_sample_shading = ir_meta_key_of("gles.per_sample_shading");
    k.is_instanced_pilot = ir_meta_key_of("gles.is_instanced_pilot");
    k.no_sampler_transform = ir_meta_key_of("gles.no_sampler_transform");
    k.is_pilot = ir_meta_key_of("gles.is_pilot");
    k.read_helper_invocation = ir_meta_key_of("gles.read_helper_invocation");
    k.has_printf = ir_meta_key_of("has_printf");
    k.early_fragment_tests = ir_meta_key_of("gles.early_fragment_tests");
    k.mrtt = ir_meta_key_of("mrtt");
    k.is_epta = ir_meta_key_of("gles.is_epta");
    k.is_no_lod = ir_meta_key_of("gles.is_no_lod");
    k.raw_format = ir_meta_key_of("gles.raw_format");
    k.noblendshader = ir_meta_key_of("gles.noblendshader");
    k.is_used = ir_meta_key_of("gles.is_used");
    k.cpu_usage = ir_meta_key_of("cpu_usage");
    k.cpu_usage_only = ir_meta_key_of("cpu_usage_only");
    k.is_view_dependent = ir_meta_key_of("gles.is_view_dependent");
    k.binding = ir_meta_key_of("gles.binding");
    k.location = ir_meta_key_of("gles.location");
    k.is_invariant = ir_meta_key_of("gles.is_invariant");
    return k;
}

const meta_keys &keys()
{
    // A function-local static is initialised once, on first use, and the language makes that
    // initialisation thread-safe.
    static const meta_keys k = make_meta_keys();
    return k;
}

uint32_t fn_bool(const ir_function *f, const ir_meta_key &key)
{
    return ir_meta_get_bool_key(f->meta, key) ? 1 : 0;
}

// Reads the module's metadata, whereas fn_bool reads one function's. The two are separate tables,
// so build_fsha has to pick the right one for each flag.
uint32_t mod_bool(const ir_module *m, const ir_meta_key &key)
{
    return ir_meta_get_bool_key(m->meta, key) ? 1 : 0;
}

uint32_t fn_bool(const ir_function *f, const char *key)
{
    return ir_meta_get_bool(f->meta, key) ? 1 : 0;
}

uint32_t mod_bool(const ir_module *m, const char *key)
{
    return ir_meta_get_bool(m->meta, key) ? 1 : 0;
}

uint32_t mod_int(const ir_module *m, const char *key)
{
    return (uint32_t)ir_meta_get_int(m->meta, key);
}

// The format must contain exactly one %s, which receives the name.
int32_t refuse_symbol(message_log *log, const char *format, const char *name)
{
    if (log)
        message_log_error(log, MSG_F0003, 0, format, name);
    return 0;
}

uint32_t entry_number(const qtk2_build_context *ctx, const word_stream *code)
{
    for (uint32_t i = 0; i < ctx->entry_count; ++i)
        if (ctx->entries[i] == code)
            return i + 1;
    return 0;
}

// Decides whether a symbol enters the list of the given kind. qtk2_build_ssym asks twice for each
// symbol, once to count and once to fill, and sizes its arrays by the first answer, so the result
// must not depend on anything that filling changes.
int32_t symbol_kept(const qtk2_build_context *ctx, const ir_symbol *s, uint32_t kind)
{
    const qtk2_tpib *block = block_of(s->type);
    if (kind == QTK2_SSYM_STORAGE_BLOCKS)
        return block && block->kind == 1;
    if (kind == QTK2_SSYM_UNIFORMS && block) {
        // A uniform block with layout bit 0 clear is kept even if nothing uses it. With the bit
        // set, a block without a used member is dropped, and the others go on to the tests below.
        if (!(block->layout & 1))
            return 1;
        if (!qtk2_type_has_used_member(block->members, block->nof_members))
            return 0;
    }
    // An address, a relocation or a register mapping is reason enough to keep a symbol; -1 stands
    // for no address.
    if (s->address != -1 || s->uses || s->rmu_mappings)
        return 1;
    if (ctx->backend == IR_BACKEND_CL || (ctx->hw_id == 0x2FFFF && (s->semantics == 39 || s->semantics == 42)))
        return 1;
    // From here on the symbol has none of these. Special symbols then need both a semantics number
    // and the is_used mark.
    if (s->address_space == IR_SPACE_SPECIAL)
        return s->semantics != 0 && ir_meta_get_bool_key(s->meta, keys().is_used);
    if (kind != QTK2_SSYM_UNIFORMS)
        return 1;
    // An unreferenced uniform is still listed, unless its name starts with "gl_". A null name
    // compares as empty and is kept.
    return std::strncmp(s->name ? s->name : "", "gl_", 3) != 0;
}

// Relocations, bit 2 of the flag byte or CPU usage are each enough. The is_used mark alone counts
// just for special symbols and for types with a tpac record beneath their arrays. fill_symbol
// turns the answer into the written address and flag bit 2.
int32_t symbol_used(const ir_symbol *s)
{
    uint32_t is_used = ir_meta_get_bool_key(s->meta, keys().is_used);
    if (s->uses || (s->flag_byte & 4) || ir_meta_get_bool_key(s->meta, keys().cpu_usage))
        return 1;
    const qtk2_type *inner = under_arrays(s->type);
    if (inner && inner->tpac && is_used)
        return 1;
    return s->address_space == IR_SPACE_SPECIAL && is_used;
}

// The type written for a symbol; a named block gets its own copy that
// carries the instance name, so the IR's type stays as it was.
int32_t symbol_type(qtk2_build_context *ctx, const ir_symbol *s, qtk2_symb *out)
{
    // Copied by value, so removing the outer array of a view-dependent symbol does not reach the
    // IR's type. That removal has to precede the search for the block, which starts from the
    // stripped type.
    qtk2_type type = *s->type;
    if (ir_meta_get_bool_key(s->meta, keys().is_view_dependent) && type.tpar)
        type = type.tpar->element;
    const char *named = ir_meta_get_string(s->meta, "gles.is_named_name");
    // Looks through one array level, unlike block_of, so a named block inside nested arrays is
    // written without an instance name.
    qtk2_type *target = type.tpar ? &type.tpar->element : &type;
    if (named && target->tpib) {
        qtk2_tpib *block = make<qtk2_tpib>(ctx->pool);
        qtk2_string *instance = make<qtk2_string>(ctx->pool);
        // The names change places: the symbol's own name becomes the block's instance name, and
        // the name from the metadata becomes the symbol's name.
        if (!block || !instance || !set_string(ctx->pool, instance, s->name))
            return 0;
        *block = *target->tpib;
        block->instance_name = instance;
        if (type.tpar) {
            // The element sits inside the array record, which the IR's type shares, so the array
            // needs a copy too before its block pointer is changed.
            qtk2_tpar *array = make<qtk2_tpar>(ctx->pool);
            if (!array)
                return 0;
            *array = *type.tpar;
            array->element.tpib = block;
            type.tpar = array;
        } else {
            type.tpib = block;
        }
        if (!set_string(ctx->pool, &out->name, named))
            return 0;
    } else if (!set_string(ctx->pool, &out->name, s->name)) {
        return 0;
    }
    out->type = type;
    return 1;
}

int32_t symbol_rlocs(qtk2_build_context *ctx, const ir_symbol *s, qtk2_symb *out)
{
    uint32_t n = 0;
    for (const rmu_mapping *m = (const rmu_mapping *)s->rmu_mappings; m; m = m->next)
        ++n;
    // No register mapping is the normal case for many symbols and leaves the list unset without
    // failing.
    if (!n)
        return 1;
    qtk2_rloc *records = make<qtk2_rloc>(ctx->pool, n);
    if (!records || !(out->rlocs = pointers_to(ctx->pool, records, n)))
        return 0;
    uint32_t i = 0;
    for (const rmu_mapping *m = (const rmu_mapping *)s->rmu_mappings; m; m = m->next, ++i) {
        // With 4-byte components, register 3 and first component 2 give address 3 * 16 + 4 * 2 =
        // 56, and two lanes make a byte count of 8.
        uint32_t bytes = ir_size_class_bytes(m->size_class);
        records[i].symbol_offset = m->offset;
        // Byte address in the file of 24 registers of 16 bytes.
        records[i].register_address = (uint32_t)m->register_number * 16 + bytes * m->components[0];
        records[i].byte_count = m->lanes * bytes;
    }
    out->rloc_count = n;
    return 1;
}

int32_t symbol_sini(qtk2_build_context *ctx, const ir_symbol *s, qtk2_symb *out)
{
    const ir_node *init = s->initialisers ? s->initialisers[0] : nullptr;
    // Just the first initialiser counts, and it must be a constant. In other cases the symbol gets
    // no sini record, which is not an error.
    if (!init || init->opcode != IR_OP_CONSTANT)
        return 1;
    uint32_t lanes = ir_type_lanes(init->type);
    qtk2_sini *sini = make<qtk2_sini>(ctx->pool);
    uint32_t *values = make<uint32_t>(ctx->pool, lanes);
    if (!sini || !values)
        return 0;
    for (uint32_t i = 0; i < lanes; ++i)
        values[i] = (uint32_t)ir_constant_element(init, i);
    sini->count = lanes;
    sini->values = values;
    out->sini = sini;
    return 1;
}

// Must not be called for a symbol whose address is -1, because the cast below would turn it into
// an enormous buffer number. fill_symbol makes that test.
int32_t symbol_buffers(qtk2_build_context *ctx, const ir_symbol *s)
{
    if (!ctx->ubuf)
        return 1;
    qtk2_uniform_use use = {};
    use.address = (uint64_t)s->address;
    use.size = s->size;
    // An array whose elements are blocks is recorded per element, each in its own buffer; other
    // symbols, arrays of plain values included, are treated as one range.
    use.block_array = s->type && s->type->tpar && s->type->tpar->element.tpib;
    use.array_size = use.block_array ? s->type->tpar->array_size : 0;
    use.cpu_usage = ir_meta_get_bool_key(s->meta, keys().cpu_usage) ? 1 : 0;
    use.cpu_usage_only = ir_meta_get_bool_key(s->meta, keys().cpu_usage_only) ? 1 : 0;
    return qtk2_ubuf_add_symbol(ctx->ubuf, ctx->log, &use, ctx->backend == IR_BACKEND_D3D);
}

int32_t fill_symbol(qtk2_build_context *ctx, ir_symbol *s, uint32_t kind, qtk2_symb *out)
{
    if (!s->type)
        return 0;
    int32_t used = symbol_used(s);
    int32_t special_used = s->address_space == IR_SPACE_SPECIAL && ir_meta_get_bool_key(s->meta, keys().is_used);
    // An unused symbol is written with address 0xFFFFFFFF even when it has one, except on the CL
    // back end, which keeps it. An address of -1 becomes the same value through the cast.
    if (special_used || ctx->backend == IR_BACKEND_CL || used)
        out->address = (uint32_t)s->address;
    else
        out->address = 0xFFFFFFFFu;
    out->binding = (uint16_t)ir_meta_get_int_key(s->meta, keys().binding);
    out->location = (uint16_t)ir_meta_get_int_key(s->meta, keys().location);
    if (!symbol_type(ctx, s, out) || !symbol_rlocs(ctx, s, out))
        return 0;
    qtk2_grel relos;
    if (!qtk2_build_relocs(ctx->pool, (const code_reloc *)s->uses, ctx->entries, ctx->entry_count, &relos))
        return 0;
    out->relo_count = relos.count;
    out->relos = relos.relos;
    out->semantics = s->semantics;
    uint32_t view_dependent = ir_meta_get_bool_key(s->meta, keys().is_view_dependent) ? 1 : 0;
    // Bit 0 is invariance, bit 1 a location other than 0xFFFF, bit 2 use and bit 3 view
    // dependence. A used symbol at location 4 with no other mark gets 6.
    out->flags = (ir_meta_get_int_key(s->meta, keys().is_invariant) == 1 ? 1u : 0u) |
                 (ir_meta_get_int_key(s->meta, keys().location) != 0xFFFF ? 2u : 0u) | (used ? 4u : 0u) |
                 (view_dependent << 3);
    if (!symbol_sini(ctx, s, out))
        return 0;
    // Uniforms with an address also enlarge the shared buffer table, whether or not they were
    // found to be used. A refusal there fails the whole list.
    if (kind == QTK2_SSYM_UNIFORMS && s->address != -1)
        return symbol_buffers(ctx, s);
    return 1;
}

} // namespace

uint32_t qtk2_stage_language(const ir_module *module)
{
    return qtk2_language_of_desc(ir_meta_get_string(module->meta, "gles.lang_desc"));
}

// Searches nested structures depth first and stops at the first member with flag bit 2 set. An
// empty member list counts as unused.
int32_t qtk2_type_has_used_member(const qtk2_member *members, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        if (members[i].flags & 4)
            return 1;
        const qtk2_tpst *st = members[i].type.tpst;
        if (st && qtk2_type_has_used_member(st->members, st->nof_members))
            return 1;
    }
    return 0;
}

// Works in two passes, so that limits are checked and the arrays sized before the first record is
// filled. An empty result is a success with a null list.
int32_t qtk2_build_ssym(qtk2_build_context *ctx, ir_symbol *list, uint32_t kind, qtk2_ssym *out)
{
    out->count = 0;
    out->symbols = nullptr;
    uint32_t kept = 0;
    for (ir_symbol *s = list; s; s = s->next) {
        if (!symbol_kept(ctx, s, kind))
            continue;
        if (s->size > 0xFFFFFFFFull)
            return refuse_symbol(ctx->log, "Required size for symbol %s too large\n", s->name);
        // The written address has 32 bits, so 0x100000000 would turn into 0. The -1 test comes
        // first because -1 cast to 64 bits would exceed the limit.
        if (s->address != -1 && (uint64_t)s->address > 0xFFFFFFFFull)
            return refuse_symbol(ctx->log, "Required address for symbol %s too large\n", s->name);
        ++kept;
    }
    if (!kept)
        return 1;
    qtk2_symb *records = make<qtk2_symb>(ctx->pool, kept);
    qtk2_symb **list_out = make<qtk2_symb *>(ctx->pool, kept);
    if (!records || !list_out)
        return 0;
    uint32_t n = 0;
    for (ir_symbol *s = list; s; s = s->next) {
        // Symbols with flag bit 1 set were counted above but are not written, so n can end up
        // below kept. The count written is n, and the spare slots are harmless.
        if (!symbol_kept(ctx, s, kind) || (s->flag_byte & 2))
            continue;
        if (!fill_symbol(ctx, s, kind, &records[n]))
            return 0;
        list_out[n] = &records[n];
        ++n;
    }
    out->count = n;
    out->symbols = list_out;
    return 1;
}

int32_t qtk2_build_ssym_merged(qtk2_build_context *ctx, ir_symbol *a, ir_symbol *b, uint32_t kind, qtk2_ssym *out)
{
    if (!a)
        return qtk2_build_ssym(ctx, b, kind, out);
    ir_symbol *tail = a;
    while (tail->next)
        tail = tail->next;
    // Joins the lists for the duration of one call by hanging b on the tail of a. The two must not
    // share symbols, or the walk would not end.
    tail->next = b;
    int32_t ok = qtk2_build_ssym(ctx, a, kind, out);
    // Undone on failure as well, because other builders walk the same module lists later.
    tail->next = nullptr;
    return ok;
}

// Takes the list apart by rewriting the next pointers; both parts keep their relative order and
// end in null. The original sequence is lost unless the caller has saved it, as split does.
void qtk2_split_per_patch(ir_symbol *list, ir_symbol **per_patch, ir_symbol **other)
{
    ir_symbol **patch_tail = per_patch, **other_tail = other;
    *per_patch = *other = nullptr;
    for (ir_symbol *s = list, *next; s; s = next) {
        // Read before the line below cuts the link, otherwise the walk would stop after the first
        // symbol.
        next = s->next;
        s->next = nullptr;
        // Selecting the address of a tail pointer lets the same two lines append to either list.
        ir_symbol ***tail = ir_meta_get_bool(s->meta, "gles.per_patch") ? &patch_tail : &other_tail;
        **tail = s;
        *tail = &s->next;
    }
}

namespace {

int32_t build_fsha(qtk2_build_context *ctx, const ir_function *f, qtk2_fsha *out)
{
    const ir_module *m = ctx->module;
    const meta_keys &k = keys();
    // Starts at zero and then gathers the flags from two places: properties of the shader from the
    // module, those of one entry from its function. A module flag therefore shows up in the record
    // of each entry.
    qtk2_fsha_inputs in = {};
    for (uint32_t i = 0; i < 9; ++i)
        in.buffer_usage[i] = (int32_t)mod_bool(m, k.usage[i]);
    in.geometry_count = (int32_t)fn_bool(f, k.geometry_count);
    in.per_sample_shading = (int32_t)mod_bool(m, k.per_sample_shading);
    in.is_instanced_pilot = (int32_t)fn_bool(f, k.is_instanced_pilot);
    in.no_sampler_transform = (int32_t)fn_bool(f, k.no_sampler_transform);
    in.emission_flags = f->flag_byte & 0x1F;
    in.is_pilot = (int32_t)fn_bool(f, k.is_pilot);
    in.read_helper_invocation = (int32_t)mod_bool(m, k.read_helper_invocation);
    in.has_printf = (int32_t)fn_bool(f, k.has_printf);
    in.early_fragment_tests = (int32_t)mod_bool(m, k.early_fragment_tests);
    in.mrtt = (uint32_t)ir_meta_get_int_key(f->meta, k.mrtt);
    // The stage is passed along because is_epta counts just for vertex and is_no_lod just for
    // fragment entries.
    in.vertex_stage = ctx->stage == IR_STAGE_VERTEX;
    in.fragment_stage = ctx->stage == IR_STAGE_FRAGMENT;
    in.is_epta = (int32_t)fn_bool(f, k.is_epta);
    in.is_no_lod = (int32_t)fn_bool(f, k.is_no_lod);
    in.raw_format = (int32_t)fn_bool(f, k.raw_format);
    in.noblendshader = (int32_t)fn_bool(f, k.noblendshader);
    out->data_area_size = m->data_size;
    out->data_size = m->data_size_without_rt_area;
    out->work_registers = f->work_registers;
    out->uniform_registers = m->uniform_registers;
    out->flags = qtk2_fsha_flags(&in);
    return 1;
}

int32_t build_epta(qtk2_build_context *ctx, const cg_entry_attribute *list, qtk2_ebin *out)
{
    uint32_t n = 0;
    for (const cg_entry_attribute *a = list; a; a = a->next)
        ++n;
    // Without attributes the list stays unset and nothing else is allocated.
    if (!n)
        return 1;
    qtk2_epta *records = make<qtk2_epta>(ctx->pool, n);
    if (!records || !(out->eptas = pointers_to(ctx->pool, records, n)))
        return 0;
    uint32_t i = 0;
    for (const cg_entry_attribute *a = list; a; a = a->next, ++i) {
        // This form has room for one link per attribute, so links after the first are not written.
        // Missing links and symbols give 0 and empty names.
        const cg_attribute_link *link = a->link_count ? &a->links[0] : nullptr;
        records[i].value = a->number;
        records[i].link_value = link ? link->number : 0;
        if (!set_string(ctx->pool, &records[i].name, a->symbol ? a->symbol->name : nullptr) ||
            !set_string(ctx->pool, &records[i].link_name, link && link->symbol ? link->symbol->name : nullptr))
            return 0;
    }
    out->epta_count = n;
    return 1;
}

int32_t build_xpta(qtk2_build_context *ctx, const cg_entry_attribute *list, qtk2_ebin *out)
{
    uint32_t n = 0;
    for (const cg_entry_attribute *a = list; a; a = a->next)
        ++n;
    // Unlike build_epta, this writes a record even when there are no attributes; its count is then
    // 0.
    qtk2_xpta *xpta = make<qtk2_xpta>(ctx->pool);
    qtk2_xptl *lists = make<qtk2_xptl>(ctx->pool, n);
    if (!xpta || !lists || !(xpta->lists = pointers_to(ctx->pool, lists, n)))
        return 0;
    uint32_t i = 0;
    for (const cg_entry_attribute *a = list; a; a = a->next, ++i) {
        qtk2_xptl &l = lists[i];
        l.value = a->number;
        if (!set_string(ctx->pool, &l.name, a->symbol ? a->symbol->name : nullptr))
            return 0;
        // At most four links are written per attribute; an attribute with six keeps the first
        // four.
        uint32_t links = a->link_count < 4 ? a->link_count : 4;
        if (!links)
            continue;
        qtk2_xptr *refs = make<qtk2_xptr>(ctx->pool, links);
        if (!refs || !(l.refs = pointers_to(ctx->pool, refs, links)))
            return 0;
        for (uint32_t k = 0; k < links; ++k) {
            const cg_attribute_link &src = a->links[k];
            std::memcpy(refs[k].bytes, src.bytes, 4);
            // A link to a symbol stores its number in the first value and the symbol's name. A
            // link without one stores the raw values, and its name stays unset.
            if (src.symbol) {
                refs[k].values[0] = src.number;
                qtk2_string *name = make<qtk2_string>(ctx->pool);
                if (!name || !set_string(ctx->pool, name, src.symbol->name))
                    return 0;
                refs[k].name = name;
            } else {
                std::memcpy(refs[k].values, src.values, sizeof src.values);
            }
        }
        l.count = links;
    }
    xpta->count = n;
    out->xpta = xpta;
    return 1;
}

} // namespace

// Builds the record of one entry function. ctx->entries must already hold the code streams of the
// entries that are written, because the relocations below are numbered by it.
int32_t qtk2_build_ebin(qtk2_build_context *ctx, ir_function *function, qtk2_ebin *out, uint32_t render_target)
{
    out->render_target = render_target;
    out->fsha = make<qtk2_fsha>(ctx->pool);
    if (!out->fsha || !build_fsha(ctx, function, out->fsha))
        return 0;
    // The back end decides the extra record: CL gets the entry's name, Direct3D gets an fd3d
    // record, and GLES gets neither.
    if (ctx->backend == IR_BACKEND_CL) {
        qtk2_string *name = make<qtk2_string>(ctx->pool);
        if (!name || !set_string(ctx->pool, name, function->name))
            return 0;
        out->entry_name = name;
    } else if (ctx->backend == IR_BACKEND_D3D) {
        qtk2_fd3d *fd3d = make<qtk2_fd3d>(ctx->pool);
        if (!fd3d)
            return 0;
        fd3d->output_type = mod_int(ctx->module, "dx.output_type");
        fd3d->shader_modifies_coverage = mod_bool(ctx->module, "coverage_modified");
        out->fd3d = fd3d;
    }
    if (function->code) {
        // Points at the function's own words instead of copying them, so the code must stay
        // unchanged until the tree has been serialised.
        out->objc.data = (const uint8_t *)function->code->words;
        out->objc.length = (uint32_t)(function->code->word_count * 4);
    }
    const cg_entry_attribute *attrs = (const cg_entry_attribute *)function->attributes;
    if (ctx->backend == IR_BACKEND_GLES && !build_epta(ctx, attrs, out))
        return 0;
    if (ctx->backend == IR_BACKEND_D3D && !build_xpta(ctx, attrs, out))
        return 0;
    if (function->relocations) {
        qtk2_grel *grel = make<qtk2_grel>(ctx->pool);
        if (!grel || !qtk2_build_relocs(ctx->pool, (const code_reloc *)function->relocations, ctx->entries,
                                        ctx->entry_count, grel))
            return 0;
        out->grel = grel;
    }
    return 1;
}

namespace {

// An empty list gives a record with count 0, so null means that memory ran out or a symbol was
// refused. That is why the build functions can treat null as failure.
qtk2_ssym *new_ssym(qtk2_build_context *ctx, ir_symbol *list, uint32_t kind)
{
    qtk2_ssym *out = make<qtk2_ssym>(ctx->pool);
    return out && qtk2_build_ssym(ctx, list, kind, out) ? out : nullptr;
}

qtk2_ssym *new_ssym_merged(qtk2_build_context *ctx, ir_symbol *a, ir_symbol *b, uint32_t kind)
{
    qtk2_ssym *out = make<qtk2_ssym>(ctx->pool);
    return out && qtk2_build_ssym_merged(ctx, a, b, kind, out) ? out : nullptr;
}

ir_symbol *space(qtk2_build_context *ctx, uint32_t s)
{
    return symbol_list(ctx->module, s);
}

qtk2_vela *new_vela(qtk2_build_context *ctx, uint32_t lang)
{
    qtk2_vela *v = make<qtk2_vela>(ctx->pool);
    if (v)
        v->lang = lang;
    return v;
}

qtk2_ubuf *new_ubuf(qtk2_build_context *ctx)
{
    qtk2_ubuf *u = make<qtk2_ubuf>(ctx->pool);
    return u && qtk2_build_ubuf(ctx->pool, ctx->ubuf, u) ? u : nullptr;
}

// Optional raw bytes of a module blob; *ok = 0 when out of memory.
qtk2_bytes *module_blob(qtk2_build_context *ctx, const char *key, int32_t *ok)
{
    // Null is returned both for an absent blob and for failed memory; *ok tells them apart. It is
    // cleared here but not set, so the caller has to start it at 1.
    uint32_t length = ir_meta_blob_length(ctx->module->meta, key);
    if (!length)
        return nullptr;
    qtk2_bytes *b = make<qtk2_bytes>(ctx->pool);
    uint8_t *data = (uint8_t *)pool_alloc(ctx->pool, length);
    if (!b || !data) {
        *ok = 0;
        return nullptr;
    }
    ir_meta_get_blob(ctx->module->meta, key, data, length);
    b->length = length;
    b->data = data;
    return b;
}

uint32_t entry_function_count(const ir_module *m)
{
    uint32_t n = 0;
    for (const ir_function_list *l = m->functions; l; l = l->next)
        if (ir_function_is_entry_point(l->function))
            ++n;
    return n;
}

int32_t enter(qtk2_build_context *ctx, ir_function *f)
{
    // The position given here is the entry index that relocations carry, so functions must be
    // entered in the order in which their records are written.
    ctx->entries[ctx->entry_count++] = f->code;
    return 1;
}

// Every entry function in module order, or for a single-entry vertex stage
// the module's first function.
int32_t build_ebin_list(qtk2_build_context *ctx, uint32_t *count, qtk2_ebin ***out)
{
    const ir_module *m = ctx->module;
    uint32_t n = entry_function_count(m);
    // A vertex stage without mrt_flag writes the module's first function without asking whether it
    // is an entry point.
    int32_t single = ctx->stage == IR_STAGE_VERTEX && !m->target->mrt_flag;
    if (single)
        n = m->functions ? 1 : 0;
    *count = 0;
    *out = nullptr;
    // No function to write is a success with an empty list, and ctx->entries stays null with a
    // count of 0.
    if (!n)
        return 1;
    qtk2_ebin *records = make<qtk2_ebin>(ctx->pool, n);
    ctx->entries = make<word_stream *>(ctx->pool, n);
    if (!records || !ctx->entries || !(*out = pointers_to(ctx->pool, records, n)))
        return 0;
    ctx->entry_count = 0;
    ir_function *chosen[64];
    // Up to 64 entries fit in the array on the stack; a larger module takes a block from the pool.
    ir_function **functions = n <= 64 ? chosen : make<ir_function *>(ctx->pool, n);
    if (!functions)
        return 0;
    uint32_t i = 0;
    // Filtering and counting use the same test, so i reaches n exactly when the last wanted
    // function has been stored.
    for (const ir_function_list *l = m->functions; l && i < n; l = l->next)
        if (single || ir_function_is_entry_point(l->function))
            functions[i++] = l->function;
    // The map is complete before any relocation is built.
    for (uint32_t k = 0; k < n; ++k)
        enter(ctx, functions[k]);
    for (uint32_t k = 0; k < n; ++k) {
        ir_function *f = functions[k];
        uint32_t rt = 0;
        // A vertex entry keeps render target 0. For other stages type and index come from the
        // function, but the mask from the module.
        if (ctx->stage != IR_STAGE_VERTEX)
            rt = qtk2_render_target((uint32_t)ir_meta_get_int(f->meta, "mrtt"),
                                    (uint32_t)ir_meta_get_int(f->meta, "mrt_index"), mod_int(m, "mrt_mask"));
        if (!qtk2_build_ebin(ctx, f, &records[k], rt))
            return 0;
    }
    *count = n;
    return 1;
}

int32_t build_gpos(qtk2_build_context *ctx, qtk2_gpos **out)
{
    const char *a = ir_meta_get_string(ctx->module->meta, "gles.gl_pos_sym_A");
    const char *b = ir_meta_get_string(ctx->module->meta, "gles.gl_pos_sym_B");
    *out = nullptr;
    // Both names are needed. With one or neither there is no record, and the stage still succeeds.
    if (!a || !b)
        return 1;
    qtk2_gpos *g = make<qtk2_gpos>(ctx->pool);
    if (!g || !set_string(ctx->pool, &g->position_symbol_a, a) || !set_string(ctx->pool, &g->position_symbol_b, b))
        return 0;
    g->kind = ir_meta_get_int(ctx->module->meta, "gles.gl_pos_kind") == 1 ? 1 : 0;
    *out = g;
    return 1;
}

int32_t build_cver(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    qtk2_cver *c = make<qtk2_cver>(ctx->pool);
    // The operands run from left to right, and that order matters here and in the other stage
    // builders: the entry list fills the stream map that symbol relocations look up, and the
    // uniforms fill the table that new_ubuf writes. Moving either one later would give wrong entry
    // indexes or an empty buffer list.
    if (!c || !(c->vela = new_vela(ctx, qtk2_stage_language(ctx->module))) ||
        !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->inputs = new_ssym(ctx, space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY), QTK2_SSYM_INPUTS)) ||
        !(c->outputs = new_ssym(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), QTK2_SSYM_OUTPUTS)) ||
        !(c->images = new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)) ||
        !(c->ubuf = new_ubuf(ctx)) || !build_gpos(ctx, &c->gpos))
        return 0;
    uint32_t views = mod_int(ctx->module, "gles.vert.num_views");
    // A view count of 0 means that no vmvw record is written; other counts are stored in 8 bits.
    if (views) {
        if (!(c->vmvw = make<qtk2_vmvw>(ctx->pool)))
            return 0;
        c->vmvw->views = (uint8_t)views;
    }
    int32_t ok = 1;
    // An absent blob leaves psir null and ok at 1, so just failed memory makes the stage fail.
    c->psir = module_blob(ctx, "gles.cpu_pilot", &ok);
    fmt->cver = c;
    return ok;
}

// The position is the bit number in the bldm flags, from multiply at bit 0 to hsl_luminosity at
// bit 14. The loop in build_cfra runs to 15 and must follow a change of this length.
const char *const blend_keys[] = {
    "gles.blend_advanced.multiply",   "gles.blend_advanced.screen",       "gles.blend_advanced.overlay",
    "gles.blend_advanced.darken",     "gles.blend_advanced.lighten",      "gles.blend_advanced.colordodge",
    "gles.blend_advanced.colorburn",  "gles.blend_advanced.hardlight",    "gles.blend_advanced.softlight",
    "gles.blend_advanced.difference", "gles.blend_advanced.exclusion",    "gles.blend_advanced.hsl_hue",
    "gles.blend_advanced.hsl_saturation", "gles.blend_advanced.hsl_color", "gles.blend_advanced.hsl_luminosity",
};

int32_t build_fotv(qtk2_build_context *ctx, qtk2_fotv **out)
{
    char names[4][64];
    *out = nullptr;
    qtk2_output_fields(ir_meta_get_string(ctx->module->meta, "entry_point_output_syms"), names);
    qtk2_outv found[4];
    uint32_t n = 0;
    // The loop advances in its body: by one for an empty or unmatched slot, otherwise by the
    // number of targets the symbol covers. An array of 2 found at target 1 covers 1 and 2, so the
    // search goes on at 3.
    for (uint32_t rt = 0; rt < 4;) {
        ir_symbol *s = nullptr;
        if (names[rt][0])
            for (s = space(ctx, IR_SPACE_THREAD_LOCAL); s; s = s->next)
                if (s->name && std::strcmp(s->name, names[rt]) == 0)
                    break;
        if (!s || !s->type) {
            ++rt;
            continue;
        }
        uint32_t span = s->type->tpar ? s->type->tpar->array_size : 1;
        // A span of 0 is raised to 1, otherwise rt would stand still. Since each step is at least
        // 1, found cannot receive more than four entries.
        if (!span)
            span = 1;
        qtk2_outv &o = found[n++];
        // The array on the stack is uninitialised, so each element is reset before its members are
        // set.
        o = qtk2_outv();
        if (!set_string(ctx->pool, &o.name, s->name))
            return 0;
        o.type = *s->type;
        o.first_render_target = (uint16_t)rt;
        o.render_target_count = (uint16_t)span;
        rt += span;
    }
    if (!n)
        return 1;
    qtk2_fotv *f = make<qtk2_fotv>(ctx->pool);
    qtk2_outv *records = make<qtk2_outv>(ctx->pool, n);
    // The permanent records are made once their number is known, and the collected ones are then
    // copied in.
    if (!f || !records || !(f->outputs = pointers_to(ctx->pool, records, n)))
        return 0;
    std::memcpy(records, found, sizeof(qtk2_outv) * n);
    f->count = (uint8_t)n;
    *out = f;
    return 1;
}

const char *symbol_name(const ir_symbol *s)
{
    return s && s->name ? s->name : "";
}

int32_t build_ainf(qtk2_build_context *ctx, qtk2_ainf **out)
{
    const ir_module *m = ctx->module;
    *out = nullptr;
    uint32_t n = 0;
    // Counts the targets in use first, because no record at all is written when there are none.
    for (const auto &rt : m->render_targets)
        if (rt.kind)
            ++n;
    if (!n)
        return 1;
    qtk2_ainf *a = make<qtk2_ainf>(ctx->pool);
    qtk2_achn *records = make<qtk2_achn>(ctx->pool, n);
    if (!a || !records || !(a->channels = pointers_to(ctx->pool, records, n)))
        return 0;
    uint32_t i = 0;
    for (uint32_t r = 0; r < 4; ++r) {
        const ir_module::render_target &rt = m->render_targets[r];
        if (!rt.kind)
            continue;
        qtk2_achn &c = records[i++];
        // Unused targets are skipped, so the position in the list is not the target number and the
        // record has to carry it.
        c.render_target = (uint8_t)r;
        const char *first = "", *second = "";
        // Kinds are renumbered for the container: 1 stays 1, 8 becomes 2, 2 becomes 3, 4 stays 4,
        // and the rest become 5. Names that a case does not set are written as empty strings.
        switch (rt.kind) {
        case 1:
            c.kind = 1;
            break;
        case 8:
            c.kind = 2;
            break;
        case 2:
            c.kind = 3;
            first = symbol_name(rt.second);
            c.first_value = rt.values[0];
            break;
        case 4:
            c.kind = 4;
            second = symbol_name(rt.first);
            c.second_value = rt.values[1];
            break;
        default:
            c.kind = 5;
            first = symbol_name(rt.first);
            second = symbol_name(rt.second);
            c.first_value = rt.values[0];
            c.second_value = rt.values[1];
            break;
        }
        if (!set_string(ctx->pool, &c.first_name, first) || !set_string(ctx->pool, &c.second_name, second))
            return 0;
    }
    a->count = n;
    *out = a;
    return 1;
}

int32_t build_cfra(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    qtk2_cfra *c = make<qtk2_cfra>(ctx->pool);
    if (!c || !(c->vela = new_vela(ctx, qtk2_stage_language(ctx->module))) ||
        !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->inputs = new_ssym_merged(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), space(ctx, IR_SPACE_SPECIAL),
                                      QTK2_SSYM_INPUTS)) ||
        !(c->images = new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)))
        return 0;
    ir_symbol *primary = space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY);
    // Outputs are listed just for Direct3D, and then only if the module has that list at all;
    // otherwise the member stays unset.
    if (ctx->backend == IR_BACKEND_D3D && primary && !(c->outputs = new_ssym(ctx, primary, QTK2_SSYM_OUTPUTS)))
        return 0;
    if (!build_fotv(ctx, &c->fotv))
        return 0;
    uint32_t local = mod_int(ctx->module, "gles.local_storage_size");
    if (local) {
        if (!(c->lcal = make<qtk2_lcal>(ctx->pool)))
            return 0;
        c->lcal->local_storage_size = (uint8_t)local;
    }
    uint32_t blend = 0;
    // Collects one bit per blend equation: multiply and overlay together give 1 + 4 = 5. Without
    // any of them no bldm record is written.
    for (uint32_t i = 0; i < 15; ++i)
        if (mod_bool(ctx->module, blend_keys[i]))
            blend |= 1u << i;
    if (blend) {
        if (!(c->bldm = make<qtk2_bldm>(ctx->pool)))
            return 0;
        c->bldm->flags = blend;
    }
    if (!build_ainf(ctx, &c->ainf) || !(c->ubuf = new_ubuf(ctx)))
        return 0;
    int32_t ok = 1;
    c->psir = module_blob(ctx, "gles.cpu_pilot", &ok);
    fmt->cfra = c;
    return ok;
}

int32_t build_cble(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    qtk2_cble *c = make<qtk2_cble>(ctx->pool);
    ir_function *first = ctx->module->functions ? ctx->module->functions->function : nullptr;
    // A module without functions fails here, whereas build_ebin_list would return an empty list.
    // One slot in the stream map is enough, because just the first function is written.
    if (!c || !first || !(c->ebin = make<qtk2_ebin>(ctx->pool)) || !(ctx->entries = make<word_stream *>(ctx->pool)))
        return 0;
    // Entered by hand, since build_ebin_list is not used; without it the relocations would not
    // find their stream.
    enter(ctx, first);
    if (!qtk2_build_ebin(ctx, first, c->ebin, 0) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->outputs = new_ssym(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), QTK2_SSYM_OUTPUTS)) ||
        !(c->ubuf = new_ubuf(ctx)))
        return 0;
    fmt->cble = c;
    return 1;
}

int32_t build_kern(qtk2_build_context *ctx, qtk2_kern **out)
{
    const ir_module *m = ctx->module;
    qtk2_kern *k = make<qtk2_kern>(ctx->pool);
    const ir_compute_entry *e = m->compute_entry;
    // A module without a compute entry still gets a kern record, with an empty name.
    if (!k || !set_string(ctx->pool, &k->name, e ? e->name : nullptr))
        return 0;
    k->local_storage_size = m->workgroup_local_storage;
    // The group size is optional. Without declared sizes kwgs stays unset, which keeps an
    // undeclared size distinct from one of 0.
    if (e && e->sizes && e->sizes[0]) {
        if (!(k->kwgs = make<qtk2_kwgs>(ctx->pool)))
            return 0;
        k->kwgs->x = (uint32_t)e->sizes[0]->x;
        k->kwgs->y = (uint32_t)e->sizes[0]->y;
        k->kwgs->z = (uint32_t)e->sizes[0]->z;
    }
    *out = k;
    return 1;
}

int32_t build_ccom(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    qtk2_ccom *c = make<qtk2_ccom>(ctx->pool);
    // Compute is written as language 4 or 3; the lower results 1 and 2 are both raised to 3.
    uint32_t lang = qtk2_stage_language(ctx->module) == 4 ? 4 : 3;
    int32_t cl = ctx->backend == IR_BACKEND_CL;
    ir_symbol *primary = space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY);
    ir_symbol *secondary = space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY);
    ir_symbol *special = space(ctx, IR_SPACE_SPECIAL);
    if (!c || !(c->vela = new_vela(ctx, lang)) || !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->images = cl ? new_ssym_merged(ctx, space(ctx, IR_SPACE_IMAGE), primary, QTK2_SSYM_IMAGES)
                         : new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)) || !build_kern(ctx, &c->kern))
        return 0;
    // On CL the primary attributes went into the image list above, so inputs and outputs are built
    // for the other back ends alone.
    if (!cl && (primary || secondary || special)) {
        qtk2_ssym *in = new_ssym_merged(ctx, primary, special, QTK2_SSYM_INPUTS);
        qtk2_ssym *out = new_ssym(ctx, secondary, QTK2_SSYM_OUTPUTS);
        if (!in || !out)
            return 0;
        // The module's lists can be non-empty while each of their symbols was dropped, so the
        // built counts decide whether the record is written.
        if (in->count || out->count) {
            if (!(c->coma = make<qtk2_coma>(ctx->pool)))
                return 0;
            c->coma->inputs = in;
            c->coma->outputs = out;
        }
    }
    if (!(c->ubuf = new_ubuf(ctx)))
        return 0;
    int32_t ok = 1;
    c->psir = module_blob(ctx, "gles.cpu_pilot", &ok);
    fmt->ccom = c;
    return ok;
}

// Runs `build` on the two halves of a list split by the per-patch mark,
// then puts the list back as it was.
struct split_list {
    // The symbols in their original sequence. The two halves alone cannot restore it, because they
    // do not tell how their symbols were interleaved.
    ir_symbol **order;
    uint32_t count;
    ir_symbol *per_patch, *other;
};

int32_t split(qtk2_build_context *ctx, ir_symbol *list, split_list *out)
{
    out->count = 0;
    for (ir_symbol *s = list; s; s = s->next)
        ++out->count;
    // Saved before qtk2_split_per_patch cuts the links. If this allocation fails the list is still
    // whole, so callers may return without calling unsplit.
    out->order = make<ir_symbol *>(ctx->pool, out->count);
    if (!out->order)
        return 0;
    uint32_t i = 0;
    for (ir_symbol *s = list; s; s = s->next)
        out->order[i++] = s;
    qtk2_split_per_patch(list, &out->per_patch, &out->other);
    return 1;
}

void unsplit(split_list *l)
{
    // Rewrites each next pointer from the saved order, whatever the builders did to the halves in
    // between. The last symbol ends the list again.
    for (uint32_t i = 0; i < l->count; ++i)
        l->order[i]->next = i + 1 < l->count ? l->order[i + 1] : nullptr;
}

int32_t build_ctsc(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    const ir_module *m = ctx->module;
    qtk2_ctsc *c = make<qtk2_ctsc>(ctx->pool);
    if (!c || !(c->vela = new_vela(ctx, qtk2_stage_language(m))) ||
        !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->inputs = new_ssym_merged(ctx, space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY), space(ctx, IR_SPACE_SPECIAL),
                                      QTK2_SSYM_INPUTS)))
        return 0;
    split_list l;
    if (!split(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), &l))
        return 0;
    c->per_vertex_outputs = new_ssym(ctx, l.other, QTK2_SSYM_OUTPUTS);
    // The second list is tried only if the first succeeded, so a null here stands for a failure of
    // either.
    c->per_patch_outputs = c->per_vertex_outputs ? new_ssym(ctx, l.per_patch, QTK2_SSYM_OUTPUTS) : nullptr;
    // Runs before the results are tested, so the module's list is whole again on the failure path
    // too.
    unsplit(&l);
    if (!c->per_patch_outputs || !(c->images = new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)) ||
        !(c->mtsc = make<qtk2_mtsc>(ctx->pool)))
        return 0;
    c->mtsc->output_patch_vertices = mod_int(m, "gles.tess.n_vertices");
    c->mtsc->local_storage_size = m->workgroup_local_storage;
    c->mtsc->max_tessellation_factor = mod_int(m, "dx.tess.max_tessfactor");
    c->mtsc->input_patch_vertices = (uint8_t)mod_int(m, "dx.tess.n_vertices_in");
    c->mtsc->has_control_point_phase = mod_bool(m, "dx.tess.has_control_point_phase");
    // For Direct3D the control stage also carries the mtse record that build_ctse writes for its
    // own stage on each back end.
    if (ctx->backend == IR_BACKEND_D3D) {
        if (!(c->mtse = make<qtk2_mtse>(ctx->pool)))
            return 0;
        qtk2_build_mtse(mod_int(m, "gles.tess.primitive_mode"), mod_int(m, "gles.tess.vertex_spacing"),
                        mod_int(m, "gles.tess.ordering"), mod_bool(m, "gles.tess.point_mode"),
                        mod_int(m, "dx.tess.n_vertices_in"), c->mtse);
    }
    if (!(c->ubuf = new_ubuf(ctx)))
        return 0;
    fmt->ctsc = c;
    return 1;
}

int32_t build_ctse(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    const ir_module *m = ctx->module;
    qtk2_ctse *c = make<qtk2_ctse>(ctx->pool);
    if (!c || !(c->vela = new_vela(ctx, qtk2_stage_language(m))) ||
        !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)))
        return 0;
    split_list l;
    if (!split(ctx, space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY), &l))
        return 0;
    c->per_patch_inputs = new_ssym(ctx, l.per_patch, QTK2_SSYM_INPUTS);
    // The special symbols follow the per-vertex half. The merge hangs them on for one call and
    // cuts them off again, so unsplit meets the half as split left it.
    c->per_vertex_inputs =
        c->per_patch_inputs ? new_ssym_merged(ctx, l.other, space(ctx, IR_SPACE_SPECIAL), QTK2_SSYM_INPUTS) : nullptr;
    unsplit(&l);
    if (!c->per_vertex_inputs ||
        !(c->outputs = new_ssym(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), QTK2_SSYM_OUTPUTS)) ||
        !(c->images = new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)) ||
        !(c->mtse = make<qtk2_mtse>(ctx->pool)))
        return 0;
    qtk2_build_mtse(mod_int(m, "gles.tess.primitive_mode"), mod_int(m, "gles.tess.vertex_spacing"),
                    mod_int(m, "gles.tess.ordering"), mod_bool(m, "gles.tess.point_mode"),
                    mod_int(m, "dx.tess.n_vertices_in"), c->mtse);
    if (!(c->ubuf = new_ubuf(ctx)))
        return 0;
    fmt->ctse = c;
    return 1;
}

int32_t build_cgeo(qtk2_build_context *ctx, qtk2_fmt0 *fmt)
{
    const ir_module *m = ctx->module;
    qtk2_cgeo *c = make<qtk2_cgeo>(ctx->pool);
    if (!c || !(c->vela = new_vela(ctx, qtk2_stage_language(m))) ||
        !build_ebin_list(ctx, &c->ebin_count, &c->ebins) ||
        !(c->storage_blocks = new_ssym(ctx, space(ctx, IR_SPACE_GLOBAL), QTK2_SSYM_STORAGE_BLOCKS)) ||
        !(c->uniforms = new_ssym(ctx, space(ctx, IR_SPACE_UNIFORM), QTK2_SSYM_UNIFORMS)) ||
        !(c->inputs = new_ssym_merged(ctx, space(ctx, IR_SPACE_ATTRIBUTE_PRIMARY), space(ctx, IR_SPACE_SPECIAL),
                                      QTK2_SSYM_INPUTS)) ||
        !(c->outputs = new_ssym(ctx, space(ctx, IR_SPACE_ATTRIBUTE_SECONDARY), QTK2_SSYM_OUTPUTS)) ||
        !(c->images = new_ssym(ctx, space(ctx, IR_SPACE_IMAGE), QTK2_SSYM_IMAGES)) ||
        !(c->samplers = new_ssym(ctx, space(ctx, IR_SPACE_SAMPLER), QTK2_SSYM_IMAGES)) ||
        !(c->mgeo = make<qtk2_mgeo>(ctx->pool)))
        return 0;
    qtk2_mgeo *g = c->mgeo;
    // These counts are narrowed to 16 bits, and the stream mask, position slot and patch vertices
    // below to 8, so larger metadata values lose their high bits.
    g->invocations = (uint16_t)mod_int(m, "gles.geom.invocations");
    g->max_vertices = (uint16_t)mod_int(m, "gles.geom.max_vertices");
    g->layered_rendering = mod_bool(m, "gles.geom.layered_rendering");
    g->input_primitive_mode = qtk2_geometry_input_mode(mod_int(m, "gles.geom.in_primitive_mode"));
    g->output_primitive_mode = qtk2_geometry_output_mode(mod_int(m, "gles.geom.out_primitive_mode"));
    g->stream_mask = (uint8_t)mod_int(m, "dx.geom.stream_mask");
    g->rasterizer_position_slot = (uint8_t)mod_int(m, "dx.geom.rasterizer_pos_slot");
    g->patch_vertices = (uint8_t)mod_int(m, "dx.geom.nb_patch_vertices");
    if (!(c->ubuf = new_ubuf(ctx)))
        return 0;
    fmt->cgeo = c;
    return 1;
}

// Reaches the writer's callbacks through stream.user. It lives on the stack of qtk2_build_output,
// so the stream must not be used after that function returns.
struct qtk2_builder_user {
    message_log *log;
    mem_pool *output_pool;
    mem_pool *record_pool;
    ir_module *module;
};

void *qtk2_pool_alloc(void *user, uint32_t size)
{
    // The serialised bytes come from the output's pool, not from the pool of the records, because
    // qtk2_hand_over makes them the output's words.
    return pool_alloc(((qtk2_builder_user *)user)->output_pool, size);
}

// Pool blocks are given back together with their pool, so there is nothing to do for a single one.
void qtk2_release_nothing(void *, void *)
{
}

void qtk2_report_error(qtk2_stream *stream, uint32_t code, const char *message)
{
    qtk2_builder_user *user = (qtk2_builder_user *)stream->user;
    // The text is logged here because qtk2_build_output itself passes on no more than a 0.
    if (user && user->log)
        message_log_error(user->log, MSG_KIND_INTERNAL_ERROR, 0, "Serialization error %d: %s\n", (int)code,
                          message ? message : "");
}

} // namespace

int32_t qtk2_build_output(mem_pool *pool, message_log *log, word_stream *output, ir_module *module)
{
    qtk2_builder_user user = {log, output->pool, pool, module};
    qtk2_stream stream = {};
    stream.user = &user;
    if (qtk2_stream_init_writer(&stream, qtk2_pool_alloc, qtk2_release_nothing, qtk2_report_error) != QTK2_OK)
        return 0;
    qtk2_build_context ctx = {};
    ctx.pool = pool;
    ctx.log = log;
    ctx.module = module;
    // A module without a target gets stage 0 and hardware id 0. No core is listed for that id, so
    // the build stops at the core lookup below.
    ctx.stage = module->target ? module->target->stage : 0;
    ctx.backend = module->context ? module->context->backend : IR_BACKEND_GLES;
    ctx.hw_id = module->target ? ir_target_hw_id(module->target) : 0;
    // The table exists just for modules with uniform symbols. Without it symbol_buffers does
    // nothing and new_ubuf writes an empty list.
    if (symbol_list(module, IR_SPACE_UNIFORM)) {
        if (!(ctx.ubuf = make<qtk2_ubuf_table>(pool)))
            return 0;
        qtk2_ubuf_table_init(ctx.ubuf, ctx.stage == IR_STAGE_BLEND);
    }
    qtk2_block *root = make<qtk2_block>(pool);
    qtk2_fmt0 *fmt = make<qtk2_fmt0>(pool);
    qtk2_fmt0 **formats = make<qtk2_fmt0 *>(pool);
    qtk2_vehw *vehw = make<qtk2_vehw>(pool);
    if (!root || !fmt || !formats || !vehw)
        return 0;
    formats[0] = fmt;
    root->count = 1;
    root->formats = formats;
    fmt->vehw = vehw;
    // An id without a container core ends the build before any stage record is made.
    if (!qtk2_core_of_hw_id(ctx.hw_id, &vehw->core))
        return 0;
    qtk2_revision_of_hw_id(ctx.hw_id, &vehw->revision_major, &vehw->revision_minor);
    int32_t ok;
    switch (ctx.stage) {
    case IR_STAGE_VERTEX:
        ok = build_cver(&ctx, fmt);
        break;
    case IR_STAGE_FRAGMENT:
        ok = build_cfra(&ctx, fmt);
        break;
    case IR_STAGE_BLEND:
        ok = build_cble(&ctx, fmt);
        break;
    case IR_STAGE_COMPUTE:
        ok = build_ccom(&ctx, fmt);
        break;
    case IR_STAGE_TESS_CONTROL:
        ok = build_ctsc(&ctx, fmt);
        break;
    case IR_STAGE_TESS_EVALUATION:
        ok = build_ctse(&ctx, fmt);
        break;
    case IR_STAGE_GEOMETRY:
        ok = build_cgeo(&ctx, fmt);
        break;
    default:
        ok = 0;
    }
    if (!ok)
        return 0;
    // ok is still 1 here and turns 0 just when memory runs out; a module without this blob is
    // written with d3ds null.
    fmt->d3ds = module_blob(&ctx, "dx.d3ds", &ok);
    if (!ok || qtk2_write(&stream, root) != QTK2_OK)
        return 0;
    // Reached after the whole tree has been written. On each earlier return the output words and
    // first_code_word keep their old values.
    module->first_code_word = qtk2_hand_over(output, &stream);
    return 1;
}
