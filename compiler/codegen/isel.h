// Instruction selection: a bottom-up cover of each block's IR nodes by GPU
// instructions, with operand matching and the truth tables of branch
// conditions.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "support/swizzle.h"
#include "codegen/cg_instr.h"
#include "codegen/op_props.h"

struct mem_pool;
struct ir_target;
struct ir_module;
struct ir_function;
struct ir_block;
struct ir_cfg;
struct ir_node;
struct rmu_state;
struct codegen_context;

// A ready node's priority as it was pushed; an entry whose node has been
// pushed again since, or has left the ready set, is stale.
struct isel_walk_entry {
    int32_t priority;
    uint32_t seq;               // the node's place in the ready set's order
    uint32_t stamp;
    ir_node *node;
};

// A growing list drawn from the walker's pool.
struct isel_node_list {
    ir_node **items;
    uint32_t count;
    uint32_t capacity;
};

struct isel_walker {
    mem_pool *pool;
    ir_function *function;
    ir_cfg *cfg;
    ir_block *current_block;
    ir_node *current_node;
    uint32_t remaining;
    ptr_set ready;
    // Names the placements this run keeps in the node annotations.
    uint64_t run_id;
    uint32_t ordered_left;
    // The ready nodes by priority, then by their order in the set: a heap
    // with lazily dropped stale entries.
    isel_walk_entry *heap;
    uint32_t heap_count;
    uint32_t heap_capacity;
    uint32_t next_seq;
    uint32_t next_stamp;
    // Nodes entered into the ready set since a pick last freed every ready
    // node's pipeline register, and nodes whose pending count fell (the
    // only ways a ready node can hold one, or have nothing pending).
    isel_node_list unreleased;
    isel_node_list maybe_idle;
};

struct isel_context;
// Nonzero: every pick walks the ready set, as picks with many idle nodes
// do; the walker's tests compare the two ways' selections.
extern int32_t isel_walker_always_walks;

// Keeps the walker's order when a ready node's pending count falls.
int32_t isel_walker_note_pending_fall(isel_context *ctx, ir_node *n);

struct isel_context {
    mem_pool *pool;
    rmu_state *rmu;
    isel_walker walker;
    ir_target *target;
    ir_module *module;
    ir_cfg *cfg;
    ir_function *function;
    ptr_map pending_dest;
    ptr_map split_moves;
    ptr_map *node_instr_map;
    uint32_t hw_id;
    // The constants of the instruction being matched (and its
    // sub-instructions) share one block, as they will share a word.
    const_block scratch_consts;
    uint32_t operand_depth;
    int32_t slot4_used;
};

// The per-function back-end pass.
int32_t cg_pass_iselect(codegen_context *context, ir_function *function, void *argument, int32_t *result);

int32_t isel_select_node(isel_context *ctx, ir_node *node);
int32_t isel_forward_dest(isel_context *ctx, gpu_instr *instr, ir_node *node);
int32_t isel_materialise_move(isel_context *ctx, gpu_instr *instr, ir_node *node);
int32_t isel_count_use(isel_context *ctx, ir_node *value);
// Folds the node behind *ref into its reader; *ref may become a private
// clone when other readers remain.
int32_t isel_claim(isel_context *ctx, ir_node **ref);
int32_t isel_walker_mark_selected(isel_context *ctx, ir_node *node, int32_t distance);
int32_t isel_priority(const ir_node *node);
uint32_t isel_move_opcode_for(const ir_node *node);

// ---- operand matching ----

int32_t isel_select_operands(isel_context *ctx, gpu_instr *instr, ir_node *node, int32_t match_operands,
                             int32_t swap, const op_format *format, int32_t scalar_only);
int32_t isel_match_operand(isel_context *ctx, uint32_t format, uint32_t pattern, uint32_t slot_units,
                           gpu_instr *instr, uint32_t slot, uint32_t *slots_used, ir_node *operand,
                           swizzle_mask caller_lanes, const ir_node *consumer, int32_t scalar_only);
void isel_init_operand(gpu_instr *instr, uint32_t slot, ir_node *node, uint32_t pattern, swizzle_mask caller_lanes,
                       uint32_t size_class);
void isel_offset_range(int32_t opcode, int32_t *min, int32_t *max);
swizzle_mask isel_push_swizzle(swizzle_mask lanes, swizzle_mask mask, uint32_t dest_size, uint32_t swizzle_size);
int32_t isel_narrow_blocked(swizzle_mask lanes, uint32_t dest_size, uint32_t lane_count, uint32_t source_size);
int32_t isel_swizzle_word_groups(swizzle_mask lanes, uint32_t size_class);
int32_t isel_scalar16_ok(swizzle_mask lanes, uint32_t size_class);
int32_t isel_lanes_not_one_half(swizzle_mask lanes, uint32_t size_class);

// ---- branch conditions ----

enum { ISEL_LEAVES = 4 };

int32_t op_is_lut_logic(const ir_node *node);
ir_node *isel_skip_transparent(ir_node *node);
uint32_t isel_leaf_slot(const ir_node *node, ir_node *const leaves[ISEL_LEAVES]);
int32_t isel_truth_table(isel_context *ctx, ir_node *condition, uint16_t *truth, ir_node *leaves[ISEL_LEAVES]);
gpu_instr *isel_new_branch(isel_context *ctx, int32_t opcode, uint16_t truth, ir_node *leaves[ISEL_LEAVES],
                           ir_block *target);
int32_t isel_branch_inputs(isel_context *ctx, gpu_instr *instr, ir_node *leaves[ISEL_LEAVES]);
int32_t isel_kill_condition(isel_context *ctx, gpu_instr *instr, ir_node *node);
