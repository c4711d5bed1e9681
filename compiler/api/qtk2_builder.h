// Pieces of the output builder that turn what the code generator and the
// IR leave into container records: the core and revision of a hardware id,
// the language, render targets, the uniform buffer table, relocations, the
// entry-point flags, the tessellation and geometry values and the hand-off
// of the finished bytes to the output word stream.
#pragma once

#include <cstdint>

#include "support/qtk2.h"

struct code_reloc;
struct mem_pool;
struct message_log;
struct word_stream;

// 0 for a core the container cannot name.
int32_t qtk2_core_of_hw_id(uint32_t hw_id, uint32_t *core);
void qtk2_revision_of_hw_id(uint32_t hw_id, int32_t *major, int32_t *minor);

// "gles.lang_desc": absent or "VERSION_100" 1, "VERSION_300_ES" 2, else 4.
uint32_t qtk2_language_of_desc(const char *desc);
uint32_t qtk2_render_target(uint32_t mrtt, uint32_t mrt_index, uint32_t mrt_mask);

enum { QTK2_MAX_UNIFORM_BUFFERS = 26 };

struct qtk2_buffer_entry {
    uint32_t size;
    uint32_t flags;             // bit 0 used by the CPU, bit 1 used other than only by the CPU
};

struct qtk2_ubuf_table {
    uint32_t max_size;
    uint32_t max_count;
    qtk2_buffer_entry buffers[QTK2_MAX_UNIFORM_BUFFERS];
};

void qtk2_ubuf_table_init(qtk2_ubuf_table *table, int32_t blend_stage);
void qtk2_mark_buffer_usage(qtk2_buffer_entry *entry, int32_t cpu_usage, int32_t cpu_usage_only);

// A uniform symbol with an address: marks the buffers it lies in. An array
// of interface blocks fills `array_size` consecutive buffers. 0 with an
// L0005 message when it does not fit.
struct qtk2_uniform_use {
    uint64_t address;
    uint64_t size;
    int32_t block_array;
    uint32_t array_size;
    int32_t cpu_usage;
    int32_t cpu_usage_only;
};

int32_t qtk2_ubuf_add_symbol(qtk2_ubuf_table *table, message_log *log, const qtk2_uniform_use *use,
                             int32_t direct3d_kind);
int32_t qtk2_build_ubuf(mem_pool *pool, const qtk2_ubuf_table *table, qtk2_ubuf *out);

// RELO records of a relocation list; `entries` holds the code streams of
// the stage's entry points in EBIN order.
int32_t qtk2_build_relocs(mem_pool *pool, const code_reloc *list, word_stream *const *entries, uint32_t entry_count,
                          qtk2_grel *out);

// The FSHA flag word, from the booleans of the module, the function and
// the emission flag byte.
struct qtk2_fsha_inputs {
    int32_t buffer_usage[9];    // color read/write, depth read/write, stencil read/write, tilebuffer read,
                                // local storage read/write
    int32_t geometry_count;
    int32_t per_sample_shading;
    int32_t is_instanced_pilot;
    int32_t no_sampler_transform;
    uint32_t emission_flags;    // bits 0-4
    int32_t is_pilot;
    int32_t read_helper_invocation;
    int32_t has_printf;
    int32_t early_fragment_tests;
    uint32_t mrtt;
    int32_t vertex_stage;
    int32_t fragment_stage;
    int32_t is_epta;
    int32_t is_no_lod;
    int32_t raw_format;
    int32_t noblendshader;
};

uint32_t qtk2_fsha_flags(const qtk2_fsha_inputs *in);

void qtk2_build_mtse(uint32_t primitive_mode, uint32_t vertex_spacing, uint32_t ordering, uint32_t point_mode,
                     uint32_t input_patch_vertices, qtk2_mtse *out);
uint32_t qtk2_geometry_input_mode(uint32_t mode);
uint32_t qtk2_geometry_output_mode(uint32_t mode);

// Splits "entry_point_output_syms" ('$'-separated, leading '$' skipped) into
// up to four names per render target; "." or a missing field gives an
// empty name. Returns the number of fields read.
uint32_t qtk2_output_fields(const char *text, char names[4][64]);

// Gives the container bytes to the output word stream and returns the word
// index of the first object code.
uint32_t qtk2_hand_over(word_stream *output, const qtk2_stream *stream);
uint32_t qtk2_first_objc_word(const uint8_t *bytes, uint32_t size);

// ---- the whole container of a module ----

struct ir_module;
struct ir_symbol;
struct ir_function;

enum {
    QTK2_SSYM_UNIFORMS = 0,
    QTK2_SSYM_INPUTS = 1,
    QTK2_SSYM_IMAGES = 2,
    QTK2_SSYM_STORAGE_BLOCKS = 3,
    QTK2_SSYM_OUTPUTS = 4,
};

struct qtk2_build_context {
    mem_pool *pool;
    message_log *log;
    ir_module *module;
    uint32_t stage;
    uint32_t backend;
    uint32_t hw_id;
    qtk2_ubuf_table *ubuf;      // null when the module has no uniforms
    word_stream **entries;      // the entry map: code objects in EBIN order
    uint32_t entry_count;
};

// Builds the container of a module's encoded entry points and leaves it in
// `output`; 1 on success, 0 on failure with `output` as it was.
int32_t qtk2_build_output(mem_pool *pool, message_log *log, word_stream *output, ir_module *module);

uint32_t qtk2_stage_language(const ir_module *module);
int32_t qtk2_type_has_used_member(const qtk2_member *members, uint32_t count);
int32_t qtk2_build_ssym(qtk2_build_context *ctx, ir_symbol *list, uint32_t kind, qtk2_ssym *out);
int32_t qtk2_build_ssym_merged(qtk2_build_context *ctx, ir_symbol *a, ir_symbol *b, uint32_t kind, qtk2_ssym *out);
int32_t qtk2_build_ebin(qtk2_build_context *ctx, ir_function *function, qtk2_ebin *out, uint32_t render_target);
// Splits a list by "gles.is_per_patch" into two new lists; the symbols'
// links are rewritten, so the split lists replace the original.
void qtk2_split_per_patch(ir_symbol *list, ir_symbol **per_patch, ir_symbol **other);
