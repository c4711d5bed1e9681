// Uniform register mapping: pieces of uniform symbols read at fixed
// offsets are preloaded into the top of the register file, so that their
// readers take them from a register instead of a load.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "codegen/cg_output.h"

struct mem_pool;
struct ir_module;
struct ir_node;
struct ir_symbol;
struct ir_context;
struct gpu_operand;
struct codegen_context;

struct rmu_load {
    rmu_load *next;
    ir_node *node;
};

struct uniform_range {
    uniform_range *next;
    ir_symbol *symbol;
    uint64_t offset;
    uint32_t type;
    rmu_load *loads;
    float weight;
    int32_t pinned_register;
    uint32_t pinned;
    int32_t slot;
    uint32_t first_half;
    uint32_t halves;
    uint32_t group_count, max_group, placed;
    uint32_t halves_minus_one;
    rmu_mapping *mapping;
    int32_t saved_slot;
    uint32_t saved_first_half, saved_halves;
};

struct rmu_block {
    rmu_block *next;
    int32_t slot;
    uint32_t first_half;
    uint32_t halves;
};

enum { RMU_SLOTS = 24, RMU_CLASSES = 4 };

struct rmu_state {
    rmu_block *free_lists[RMU_CLASSES];
    uint32_t free_counts[RMU_CLASSES];
    rmu_block *slot_free_lists[RMU_SLOTS][RMU_CLASSES];
    uint32_t slot_free_counts[RMU_SLOTS][RMU_CLASSES];
    uint32_t registers_used;
    uint32_t budget;
    uint32_t requested_bytes;
    mem_pool *pool;
    ptr_map visited;
    // The mark of the nodes walked in the current function, their results in
    // stage_words[1]; GRAPH_MARK_NONE: the walk memoises in `visited`.
    int32_t visit_mark;
    ir_module *module;
    keyed_map ranges;
    uniform_range *allocated;
    uniform_range *unmapped;
    uniform_range null_range;
    uniform_range *unpinned;
    uniform_range *pinned;
    ptr_map operand_ranges;
    void *word_groups;
    uint32_t restrict_to_pinned;
};

rmu_state *rmu_state_create(mem_pool *pool, ir_module *module, uint32_t budget);
void rmu_begin_try(rmu_state *state, uint32_t budget, uint32_t reset);
int32_t rmu_map_uniforms(codegen_context *context, uint32_t *reset_word);
void rmu_reapply_mapping(rmu_state *state);
int32_t rmu_visit_node(rmu_state *state, ir_node *node, uniform_range **out);
int32_t rmu_direct_uniform_load(const ir_node *load, ir_symbol **symbol, uint64_t *offset);
int32_t rmu_alloc_block(rmu_state *state, const uniform_range *range, rmu_block **lists, uint32_t *counts,
                        rmu_block **out);
void rmu_range_swizzle(uint8_t components[16], const uint32_t *first_half, uint32_t type);
int32_t rmu_note_operand(rmu_state *state, gpu_operand *operand, const ir_node *address);
void rmu_cover_pinned_mappings(ir_module *module, uint32_t *uniform_register_count);
int32_t rmu_map_uniform_range(ir_context *context, ir_symbol *symbol, uint32_t symbol_offset, uint32_t count,
                              uint32_t lanes, uint32_t size_class, uint32_t area_offset);
int32_t is_pilot_dummy_rmu_symbol(const ir_symbol *symbol);

// Size of a type in 16-bit halves.
uint32_t rmu_type_halves(uint32_t type);
