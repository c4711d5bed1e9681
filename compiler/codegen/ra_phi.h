// Making live ranges colourable without later copies: a PHI shares one
// range with the inputs whose lifetimes allow it, values pinned to one
// register at block boundaries never need it at the same time, and where
// neither holds a copy is put into the scheduled words.
#pragma once

#include <cstdint>

#include "codegen/ra_range.h"

struct mem_pool;
struct ir_node;
struct ir_block;
struct gpu_instr;
struct instruction_word;
struct rmu_state;

// Merges `from` into `into` when the two are never live together and not
// both pinned; 0 when refused (nothing changes then) or out of memory.
int32_t ra_range_merge(range_table *table, live_range *into, live_range *from);

// Every position at or above `position` moves up one word; `block` is the
// block that receives the new word.
int32_t ra_shift_positions(range_table *table, int32_t position, ir_block *block);
instruction_word *ra_insert_word_before(range_table *table, uint32_t kind, instruction_word *word, ir_block *block);
instruction_word *ra_insert_word_after(range_table *table, uint32_t kind, instruction_word *word, ir_block *block,
                                       int32_t placement);

// An instruction moved from one word to another takes the embedded
// constants it reads along: their halfwords keep their places, which must
// be free in `to`.
void ra_carry_constants(const instruction_word *from, instruction_word *to, const gpu_instr *instr);

// A move defining `copy` from `value` (a CONSTANT is read as a constant),
// placed in `block` so that it reads no earlier than `latest` and writes
// no later than `earliest` (positions; larger is earlier). The read and
// write positions and the instruction's operand and result fields come
// back. Null when out of memory or nothing can take it.
gpu_instr *ra_place_copy(range_table *table, ir_node *value, ir_node *copy, int32_t latest, int32_t earliest,
                         ir_block *block, int32_t *read_position, int32_t *write_position, ir_node ***operand_ref,
                         ir_node ***result_ref);

int32_t ra_join_phis(range_table *table, rmu_state *rmu);

// Whether a range may live in the given register lanes (the placement test
// of the occupancy timeline).
typedef bool (*ra_fixed_fit_fn)(const live_range *range, const uint8_t lane_map[16], uint32_t size_class);
typedef gpu_instr *(*ra_copy_fn)(range_table *table, ir_node *value, ir_node *copy, int32_t latest,
                                 int32_t earliest, ir_block *block, int32_t *read_position, int32_t *write_position,
                                 ir_node ***operand_ref, ir_node ***result_ref);

// `rmu` records the copies that read a uniform register.
int32_t ra_resolve_fixed_registers(mem_pool *caller_pool, range_table *table, ra_copy_fn copy, ra_fixed_fit_fn fits,
                                   uint32_t bucket_count, rmu_state *rmu);

// Whether the two ranges have lanes live at one position: their events
// walked together, the live lanes of the current event of each compared.
bool ra_live_together(const live_range *x, const live_range *y);

// The positions of a range's first and last events and the lanes live
// before its first one.
struct ra_event_span {
    int32_t first;
    int32_t last;
    uint16_t first_live;
};
ra_event_span ra_span_of(const live_range *r);
// True when ranges of these spans cannot be live together: all events of
// one lie before all of the other's, whose first event has nothing live
// before it. False says nothing.
bool ra_spans_apart(const ra_event_span &a, const ra_event_span &b);
