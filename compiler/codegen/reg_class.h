// Register classes: which word kinds define and read each value, and the
// copies that give load/store and texture readers lanes of their own.
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct mem_pool;
struct ir_node;
struct ir_block;
struct ir_cfg;
struct ir_function;
struct gpu_instr;
struct gpu_operand;
struct rmu_state;
struct codegen_context;

struct rc_read {
    rc_read *next;
    ir_block *block;
    uint32_t lanes;
    ir_node *replacement;
};

struct rc_class {
    uint32_t state;             // 0 new, 1 visited, 2 resolved
    rc_read *ls_reads;
    rc_read *tex_reads;
    uint32_t arith_remote;
    uint32_t ls_remote;
    uint32_t tex_remote;
    ir_node *replacement;       // arithmetic copy in the value's own block
};

struct rc_context {
    mem_pool *pool;
    rmu_state *rmu;
    ir_cfg *cfg;
    // A value's class is in its annotation for run run_id; the map holds
    // those of values without one.
    uint64_t run_id;
    ptr_map classes;
    ptr_map *node_instr_map;
    ir_function *function;
};

int32_t resolve_reg_class(codegen_context *context, ir_function *function, void *unused, int32_t *result);
int32_t cg_pass_resolve_reg_class(codegen_context *context, ir_function *function, void *unused, int32_t *result);

rc_class *rc_class_of(rc_context *ctx, ir_node *value);
int32_t rc_note_use(rc_context *ctx, ir_node *value, uint32_t kind, ir_block *block, uint32_t lanes);
int32_t rc_visit(rc_context *ctx, ir_node *value);
int32_t rc_scan_instr(rc_context *ctx, gpu_instr *instr, ir_block *block);
int32_t rc_resolve(rc_context *ctx, ir_node *value);
int32_t rc_rewrite_use(rc_context *ctx, ir_node **value, ir_block *block, uint32_t kind);
int32_t rc_rewrite_instr(rc_context *ctx, gpu_instr *instr, ir_block *block, uint32_t kind);
ir_node *rc_make_copy(rc_context *ctx, ir_node *value, ir_block *block, uint32_t lanes, uint32_t reg_class);

// Uniform-register side of copies: a uniform load kept in a uniform
// register, offering a copy's source slot to the mapping, and carrying a
// slot's mapping over to a duplicated instruction.
int32_t node_is_mapped_uniform_load(const ir_node *node);
int32_t rmu_note_uniform_operand(rmu_state *state, gpu_instr *instr, uint32_t slot);
int32_t rmu_copy_operand_entry(rmu_state *state, const gpu_operand *from, gpu_operand *to);
