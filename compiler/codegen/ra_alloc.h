// Register allocation: simplification of the interference graph, register
// assignment over the occupancy timeline, the rewriting of the
// instructions, and the pass that runs them for one register budget.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "codegen/ra_range.h"

struct mem_pool;
struct ir_cfg;
struct ir_function;
struct ir_target;
struct rmu_state;
struct codegen_context;
struct occupancy_timeline;
struct ra_spill_data;

struct ra_vertex {
    ra_vertex *next;            // vertex list, then removal stack
    ra_vertex *prev;            // vertex list
    ra_vertex *next_active;
    ra_vertex *prev_active;
    uint32_t adjacency;         // index + 1 of the first block of neighbours, 0 for none
    uint32_t tail;              // index + 1 of the last block, and the entries in it
    uint32_t tail_fill;
    void *tail_block;           // the last block itself
    uint32_t open;              // index + 1 of the first open half edge, 0 for none
    uint32_t index;
    live_range *range;
    uint16_t degree;
    uint16_t current;
    uint8_t current_shape;      // shape class of the current lanes
    uint8_t removed;
    uint8_t is_active;
    uint8_t cost_known;
    uint8_t regrows;            // lanes become live again after its first definition
    int32_t primary;
    int32_t secondary;
    float cost;                 // spill cost, once cost_known
};

struct ra_state {
    mem_pool *caller_pool;
    mem_pool *pool;
    ir_function *function;
    ir_cfg *cfg;
    ir_target *target;
    rmu_state *rmu;
    uint32_t budget;
    int32_t touched;
    occupancy_timeline *timeline;
    range_table *table;
    ptr_set spill_set;
    ptr_set spilled;
    ra_spill_data *spill;
    // Values holding a range that may not be spilled out of every register
    // may go to the spill set in its place (see ra_spill_iterations).
    uint32_t spill_neighbours;
};

// Shape class (0-7) of lane mask `m` for the range.
uint32_t ra_shape_class(const live_range *range, uint16_t m);
float ra_spill_cost(mem_pool *pool, ir_cfg *cfg, live_range *range, uint32_t k = 0);
int32_t ra_simplify(mem_pool *caller_pool, mem_pool *pool, range_table *table, uint32_t budget, int32_t *result,
                    int32_t doubled);

int32_t ra_pin_fixed_ranges(ra_state *state);
int32_t ra_assign_range(ra_state *state, live_range *range);
int32_t ra_give_register(ra_state *state, live_range *range, int32_t reg, const uint8_t lane_map[16]);
int32_t ra_assign(ra_state *state);
int32_t ra_reset_ranges(range_table *table);
void ra_reset_word_state(ir_cfg *cfg);
uint32_t ra_rewrite_registers(ir_cfg *cfg, uint32_t callback_word);

int32_t cg_pass_register_allocation(codegen_context *context, ir_function *function, void *result, int32_t *changed);
