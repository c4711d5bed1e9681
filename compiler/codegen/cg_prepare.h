// Function preparation before the first register configuration, stack
// slots, the block layout order, and the finishing of the word lists
// before emission.
#pragma once

#include "codegen/op_tables.h"

#include <cstdint>

struct mem_pool;
struct ir_target;
struct ir_module;
struct ir_function;
struct ir_block;
struct ir_cfg;
struct ir_node;
struct ptr_map;
struct node_annot;
struct cg_restore_log;

// One {input value, predecessor block} pair of a PHI, newest first in the
// PHI's payload word 0.
struct cg_phi_pair {
    cg_phi_pair *next;
    ir_node *value;
    ir_block *block;
};

cg_phi_pair *cg_phi_pairs(const ir_node *phi);

int32_t codegen_prepare_functions(mem_pool *pool, ir_target *target, ir_module *module);
int32_t cg_node_heights(ir_function *function, mem_pool *pool);

struct cg_height_state {
    mem_pool *pool;
    ir_block *block;
};
node_annot *node_annot_init(cg_height_state *state, ir_node *node);
// The node's height as the user sees it; -1 when out of memory.
int32_t node_height_visit(cg_height_state *state, ir_node *node, ir_node *user, uint32_t count);

int32_t fragment_mark_texture_kinds(ir_function *function);
int32_t texture_kind_clear_walk(int32_t mark, ir_node *node);
int32_t restore_log_walk(cg_restore_log *log, ir_node *node, int32_t mark);

int32_t codegen_alloc_stack(ir_function *function, uint32_t size, uint32_t alignment);
int32_t codegen_layout_stack(ir_module *module);

// 0 for nodes that need no instruction of their own.
int32_t cg_order_blocks(mem_pool *pool, ir_function *function);
// Exchanges a block's two successor edges (order and taken flags).
void cg_block_swap_successors(ir_block *block);

struct gpu_instr;
struct instruction_word;
void cg_append_block(ir_cfg *cfg, ir_block **array, ir_block *block, uint32_t index);
int32_t cg_relayout_with_inserted(mem_pool *pool, ir_function *function, ptr_map *inserted);
gpu_instr *cg_output_placeholder(mem_pool *pool, int32_t reg, uint32_t byte_mask, int32_t floating);
// `block` is the block of `word` (the fragment exit write needs a constant
// node there).
int32_t cg_add_output_writes(mem_pool *pool, ir_target *target, ir_block *block, instruction_word *word,
                             int32_t is_exit, ir_node *first, ir_node *second, ir_node *third);
int32_t cg_guard_fragment_outputs(mem_pool *pool, ir_function *function, ir_target *target);

int32_t codegen_finish_words(ir_cfg *cfg, mem_pool *pool);
void codegen_relocate_lut_ops(ir_function *function, ir_target *target);
int32_t codegen_mark_texture_ends(mem_pool *pool, ir_target *target, ir_function *function);
