// Encoding of instruction words into a function's output word stream: the
// arithmetic word (header, register words, unit fields, branch field,
// embedded constants), the load/store word with its two slots, the texture
// word, the tag chain that tells each word the kind of the next, branch
// offsets and the relocations of every field that holds a symbol address.
#pragma once

#include <cstdint>

#include "codegen/cg_instr.h"

struct mem_pool;
struct message_log;
struct word_stream;

// A field of the code that receives a symbol's address once data layout
// has placed the symbol.
struct code_reloc {
    code_reloc *next;
    int32_t kind;
    word_stream *stream;
    int32_t byte_offset;
    int32_t addend;
    void *owner;                // the ir_symbol or ir_function whose list holds it
};

struct var_load_position {
    var_load_position *next;
    uint32_t kind;
    uint64_t byte_offset;
};

// What emission reads of the IR; the code generator's driver supplies the
// implementation over the IR records.
struct emit_ir_access {
    // Texture node payload words 0-6.
    uint32_t (*tex_payload)(const ir_node *node, uint32_t index);
    // Element i of a CONSTANT, zero-extended; 0 when the node is null.
    uint64_t (*constant_element)(const ir_node *node, uint32_t index);
    // Element i of a float CONSTANT as a double.
    double (*constant_element_double)(const ir_node *node, uint32_t index);
    int32_t (*node_is_kill)(const ir_node *node);
    // A STORE whose address lies in the workgroup-local or global space.
    int32_t (*node_is_shared_store)(const ir_node *node);
    uint32_t (*symbol_address_space)(const ir_symbol *symbol);
    // The built-in meaning of a symbol, 0 for none.
    uint32_t (*symbol_semantics)(const ir_symbol *symbol);
    // The symbol's type is an interface block of layout 0, or an array of one.
    int32_t (*symbol_is_layout0_block)(const ir_symbol *symbol);
    code_reloc **(*symbol_use_list)(ir_symbol *symbol);
    // The entry copy of a constant-space symbol, or null.
    ir_symbol *(*symbol_copy)(void *user, ir_symbol *symbol);
    // Sets a boolean module meta flag; 0 when out of memory.
    int32_t (*set_module_flag)(void *user, const char *key);
    // The first word of a branch's target (its block or its callee's entry
    // block, past blocks without words), or null when it has none.
    instruction_word *(*branch_target_word)(const gpu_instr *branch);
    // Following independent words of a texture instruction (hardware
    // feature 0); null leaves the instruction's count as it is.
    uint32_t (*tex_follow_count)(void *user, const instruction_word *word);
    void *user;
};

enum { ADDRESS_SPACE_CONSTANT = 8, ADDRESS_SPACE_UNIFORM = 9 };

struct emit_state {
    mem_pool *pool;
    message_log *log;           // may be null
    const emit_ir_access *ir;
    uint32_t hw_features;       // bit i: hardware feature i
    uint32_t hw_issues;         // bit i: hardware issue i
    uint64_t base_word;
    uint64_t total_words;
    int64_t next_quad;
    word_stream *stream;
    int32_t flag_tag3_texture;
    int32_t flag_texture_ops;
    int32_t flag_layout0_block;
    int32_t flag_memory_write;
    code_reloc **function_relocs;    // the entry function's relocation list
    var_load_position **var_loads;   // the module's list of varying loads
    instruction_word *previous_word;
};

enum {
    HW_FEATURE_TEX_FOLLOW = 0,
    HW_FEATURE_MRT_AREA = 2,
    HW_FEATURE_TEX_DEST_DIRECT = 3,
    HW_FEATURE_LS_PAIRS_A = 10,
    HW_FEATURE_LS_PAIRS_B = 11,
    HW_FEATURE_WRITEOUT_TAG = 18,
    HW_FEATURE_BANKED_PORTS = 20,
    HW_ISSUE_TEX_LOD_SHIFT = 3,
    HW_ISSUE_TEX_MODE = 4,
};

inline int32_t emit_has_feature(const emit_state *st, uint32_t index)
{
    return (st->hw_features >> index) & 1;
}

inline int32_t emit_has_issue(const emit_state *st, uint32_t index)
{
    return (st->hw_issues >> index) & 1;
}

uint32_t constant_halfword_count(uint32_t mask);
uint32_t word_size_quads(const instruction_word *word);

// A function's words: the word lists of its blocks in layout order.
struct emit_blocks {
    instruction_word *const *heads;
    uint32_t count;
};

// Quad positions of every word, from st->next_quad on.
void assign_word_positions(emit_state *st, emit_blocks blocks);
// Encodes one word at the end of the stream, with its tag chain link.
int32_t encode_word(emit_state *st, instruction_word *word);
// Encodes every word of a function; the tag chain starts afresh.
int32_t encode_function_words(emit_state *st, emit_blocks blocks);
// Fills target tags and offsets once every word of the function is placed.
void patch_branch_offsets(emit_state *st, emit_blocks blocks);

int32_t encode_arith_word(emit_state *st, instruction_word *word);
int32_t encode_ls_word(emit_state *st, instruction_word *word);
int32_t encode_ls_slot(emit_state *st, const gpu_instr *instr, uint64_t word_byte_offset, uint32_t slot);
int32_t encode_texture_word(emit_state *st, instruction_word *word);

uint32_t ls_hw_opcode(int32_t opcode, uint32_t op_size, swizzle_mask dest_lanes);
uint32_t lod_to_fixed(uint32_t single);

void write_tag_field(const emit_state *st, const gpu_instr *branch_slot, uint64_t word_index, uint32_t bit,
                     uint32_t tag);
int32_t stream_align(word_stream *stream, uint32_t n);
int32_t reloc_add(emit_state *st, int32_t kind, uint64_t byte_offset, int32_t addend, ir_symbol *symbol);
int32_t reloc_add_to_function(emit_state *st, int32_t kind, uint64_t byte_offset);
int32_t record_var_load(emit_state *st);
int32_t word_has_memory_write(const emit_state *st, instruction_word *word);

// One initialiser of a constant-space symbol: elements of a CONSTANT, or a
// pointer to a symbol plus an addend.
struct const_data_item {
    uint32_t size;              // element size class of the node's type
    uint32_t count;
    const uint64_t *elements;
    ir_symbol *symbol;          // a pointer item when set
    uint64_t addend;
};

// Places one constant symbol's data behind the code, aligned; *address
// receives its byte offset in the stream.
int32_t emit_constant_data(emit_state *st, uint32_t alignment, const const_data_item *items, uint32_t count,
                           uint64_t *address);
// Closes an entry point's constant data with four zero words.
int32_t emit_constant_trailer(emit_state *st);

// Fails the encoding of a value the hardware field cannot hold, as an
// internal error; always 0.
int32_t emit_bad_field(emit_state *st, const char *what, int32_t value);
