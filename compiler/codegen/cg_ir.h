// The code generator's view of the IR records: node annotations, the
// hardware opcode of a node, and the IR side of emission.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codegen/cg_instr.h"
#include "codegen/emit.h"
#include "ir/ir.h"

struct ir_cfg;
struct ir_node_list;
struct ir_function;
struct ir_module;
struct ptr_map;
struct mem_pool;

// Inline: the scheduler and the selection walker ask it of every ready
// candidate at every step.
inline node_annot *node_annot_of(const ir_node *node)
{
    return (node_annot *)(uintptr_t)node->stage_words[0];
}
// A fresh annotation; a replaced one's walker placement carries over, as
// the placement belongs to the node.
node_annot *node_annot_attach(mem_pool *pool, ir_node *node);
// A number no other pass run of any compile has, to name what a run keeps
// in annotations.
uint64_t cg_next_run_id();

int32_t hw_opcode_for_node(const ir_node *node, int32_t *swap);
int32_t isel_move_opcode(const ir_node *node);
int32_t node_is_move_like(const ir_node *node);

// Register values an instruction touches, for the per-word value limit.
uint32_t instr_value_count(const gpu_instr *instr);
uint32_t word_value_count(const instruction_word *word);

// What emission reads of the IR, over the IR's own records. The user
// record names the module (for its meta flags) and the map from a constant
// symbol to its copy for the entry point being encoded.
struct cg_emit_user {
    ir_module *module;
    ptr_map *symbol_copies;     // may be null
    ir_cfg *cfg;                // the function being encoded; may be null
    // The last word whose list head was looked for, and that head: words
    // are encoded in list order, so the next search stops there.
    const instruction_word *seen_word;
    const instruction_word *seen_head;
};

void cg_ir_access_init(emit_ir_access *access, cg_emit_user *user);

// The code generator's fields of an IR block (held in its codegen word).
struct cg_block_fields {
    gpu_instr *term_instr;
    instruction_word *word_head;
    instruction_word *word_tail;
    void *ready_set;
    uint32_t first_index;
    uint32_t last_index;
    uint32_t exec_weight;
    uint32_t ends_flow;
    uint8_t cg_flags;
    // The block's ordered nodes in program order. Kept as cells: the nodes'
    // own vertex links belong to the node arena's list.
    ir_node_list *ordered_chain;
};

enum {
    CG_BLOCK_SUCCESSORS_SWAPPED = 1,
    CG_BLOCK_WRITES_OUTPUTS = 2
};

cg_block_fields *cg_block_of(const ir_block *block);

// The code generator's words of an IR module (held in its codegen word).
struct cg_module_fields {
    uint32_t stack_bytes;
    uint32_t uniform_regs_used;
    uint32_t spilling_used;
    uint32_t data_size_word;    // data size without the render-target area
    uint32_t per_thread_size;   // with it
};

// The code generator's words of an IR function (held in its codegen word).
struct cg_function_fields {
    uint8_t word_value_peak;
    uint8_t word_value_limit;
    uint32_t reschedule;
    uint32_t work_regs_used;
    uint32_t spill_weight;
};

struct shader_statistics;

// Statistics of one entry point from its final words: the collected record
// (left zeroed when memory runs out; the result is always 1), and the text
// report of every entry point on `out`. The backend driver calls
// stats_collect_entry and print_statistics.
int32_t stats_collect_entry(mem_pool *pool, ir_function *function, shader_statistics *out);
void stats_print_module(mem_pool *pool, ir_module *module, FILE *out);
void print_statistics(mem_pool *pool, ir_module *module);

// Patches every code relocation with its symbol's address and fixes the
// data sizes from the module's thread-local size. 0 when a relocation names
// a field outside its stream, or the module has no codegen words.
int32_t codegen_layout_data(ir_module *module);

// Encodes every entry point of the module into a stream of its own, with
// its callees and the entry's copies of the constant data behind the code.
// 0 when out of memory or an instruction has no encoding.
int32_t codegen_emit_module(mem_pool *pool, ir_module *module, message_log *log);

// ---- instructions made for IR values ----

struct gpu_instr_list {
    gpu_instr_list *next;
    gpu_instr *instr;
};

// Per IR node, in the cfg's node-instruction map.
struct node_instr_entry {
    int32_t pending_users;
    int32_t scheduled_users;
    int32_t pending_order_users;
    int32_t scheduled_order_users;
    int32_t max_user_pos;
    int32_t min_user_pos;
    uint16_t reg_class;         // OR of the word kinds of the value's own instructions
    uint16_t reg_class2;        // OR of the word kinds of its readers
    gpu_instr_list *instrs;     // newest first
    ir_node *split_node;
    ir_node *split_owner;
    // The scheduler's list of ready readers of the value, for its run
    // readers_run: a map from entry to list cost a lookup per operand.
    uint64_t readers_run;
    void *readers;
};

struct cg_word_index_entry {
    instruction_word *word;
    ir_block *block;
};

// The pointer fields of a function's IR as preparation left them, written
// back before a configuration is tried again. Each field is logged once, so
// a plain list in logging order does what a map from field to value would.
struct cg_restore_entry {
    void **field;
    void *value;
};

struct cg_restore_log {
    cg_restore_entry *entries;
    uint32_t count;
    uint32_t capacity;
    mem_pool *pool;
};

// The code generator's fields of an IR cfg (held in its codegen word).
struct cg_cfg_fields {
    cg_word_index_entry *word_index_table;
    uint32_t word_index_size;
    ptr_map *node_instr_map;
    cg_restore_log *restore_log;
    void *added_edges;
    uint32_t regs_used;
};

cg_cfg_fields *cg_cfg_of(const ir_cfg *cfg);
// The cfg's fields, made with an empty node-instruction map when missing.
cg_cfg_fields *cg_cfg_attach(mem_pool *pool, ir_cfg *cfg);

node_instr_entry *node_instr_entry_get(mem_pool *pool, ptr_map *map, ir_node *node);
int32_t node_instr_add(mem_pool *pool, ptr_map *map, ir_node *node, gpu_instr *instr);

// A move defining `node` from `source` (the node itself: a move into a
// register), recorded on the node's entry with the given reader class.
gpu_instr *gpu_instr_new_move(mem_pool *pool, ir_cfg *cfg, ir_node *node, ir_node *source, swizzle_mask lanes,
                              uint32_t reg_class);
// A copy of `node` made by `opcode` in `block`, and the move that defines it.
gpu_instr *gpu_instr_new_copy(mem_pool *pool, ir_function *function, uint32_t opcode, ir_node *node,
                              swizzle_mask lanes, uint32_t reg_class, ir_block *block);
ir_node *cg_new_undef(mem_pool *pool, ir_block *block, uint32_t type);
ir_node *cg_copy_ir_node(mem_pool *pool, uint32_t opcode, ir_node *node, ir_block *block);

// ---- words by number ----

// The word numbered `index` and its block; the index table is rebuilt when
// it does not know the number. Null when no word has it.
instruction_word *cfg_word_by_index(mem_pool *pool, ir_cfg *cfg, uint32_t index, ir_block **block);
void cfg_word_index_reset(ir_cfg *cfg);
// The words by number as they stand when built; of words sharing a number
// the last in layout order. 0 when out of memory.
struct cg_word_positions {
    instruction_word **words;
    uint32_t count;
};
int32_t cfg_word_map_build(cg_word_positions *map, mem_pool *pool, ir_cfg *cfg);
instruction_word *word_by_position(const cg_word_positions *map, int64_t position);
