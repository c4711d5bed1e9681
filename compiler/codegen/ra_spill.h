// Spilling and rematerialisation for register allocation: ranges that find
// no register are cut into short reload segments (new SPILL values), kept
// whole in a stack slot or recomputed next to their uses, and turned into
// stack loads, stores and copies once the allocation fits.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "support/swizzle.h"
#include "codegen/ra_range.h"

struct mem_pool;
struct ir_cfg;
struct ir_node;
struct ir_function;
struct gpu_instr;
struct instruction_word;
struct ra_state;
struct alloc_result;
struct codegen_context;
struct ir_block;
struct gpu_operand;

enum {
    OP_STACK_STORE = 448,
    OP_STACK_LOAD = 392,
    OP_VOLATILE_STORE = 4544,
    REG_STACK_BASE = 49,
};

// How a rematerialisable range is recomputed: its defining instruction and
// the word and slot it sits in.
struct ra_remat {
    gpu_instr *instr;
    instruction_word *word;
    gpu_instr **slot;
};

// One stack access made by spilling, on its slot's list (newest first).
struct ra_slot_access {
    ra_slot_access *next;
    gpu_instr *access;
    ir_node *anchor;
};

// The spilling part of `ra_state`, on the allocator pool.
struct ra_spill_data {
    uint32_t saved_stack;
    uint32_t spill_weight;
    uint32_t placement_failed;
    uint32_t reload_reach;
    uint32_t widest_reload;
    uint32_t stored;            // a stack store was inserted
    uint32_t words_inserted;
    ptr_map slot_map;           // slot offset -> spilled value
    ptr_map value_slots;        // spilled value -> slot offset
    ptr_map replacement;        // spilled value -> value replacing it
    ptr_map slot_accesses;      // slot offset -> ra_slot_access list
    ptr_map remat;              // live_range -> ra_remat (spilled and reload ranges)
    ptr_map origin;             // reload range -> the spilled range it reloads
    ptr_set snapshot;           // spill set of the first spill iteration
    live_range **order;         // range list order at that time
    uint32_t order_count;
    // The function's 4-byte slot of the issue-10 stores and the stores
    // using it: laid out again with the spill slots.
    int32_t guard_slot;
    ptr_set guard_stores;
    // The 16-byte slot that keeps temporary 32 while a store borrows it,
    // and its accesses; laid out again the same way.
    int32_t scratch_slot;
    ptr_set scratch_accesses;
    // Reload ranges of 64-bit values that reload one 32-bit half:
    // range -> ra_narrowing.
    ptr_map narrowed;
};

// The operands a narrowed reload serves read its one 32-bit lane; their
// lanes as they were come back when the reload goes.
struct ra_narrowed_operand {
    ra_narrowed_operand *next;
    gpu_operand *operand;
    swizzle_mask lanes;
};

struct ra_narrowing {
    uint32_t byte_offset;       // 0 or 4: the half of the slot reloaded
    ra_narrowed_operand *operands;
};

// Keys of slot-offset maps: offsets are negative and never 0.
inline const void *ra_slot_key(int32_t slot)
{
    return (const void *)(intptr_t)slot;
}

int32_t ra_spill_init(ra_state *state);

int32_t ra_mark_rematerialisable(mem_pool *caller_pool, ir_cfg *cfg, range_table *table, uint32_t budget,
                                 uint32_t shader_type, ptr_map *remat);
uint32_t ra_reload_reach(ra_state *state, const live_event *event, int32_t *end);
int32_t ra_spill_ranges(ra_state *state);
// Where a store of `value` defined in `word` can take a per-word temporary:
// class 0 at once, 1 or 2 in a later word (`*out`), 3 not without help.
int32_t ra_store_placement(instruction_word *word, ir_node *value, int32_t skip, uint32_t k, int32_t temps,
                           instruction_word **out);
// What storing the range's definition in the word adds to its spill cost
// per unit of word weight.
float ra_store_cost(mem_pool *pool, ir_cfg *cfg, const live_range *range, int32_t word, uint32_t k);
// Takes every reload range out, its references back on the spilled value,
// and deletes its reload value.
void ra_spill_undo(ra_state *state);
// Puts every spilled range whose reloads are removed back on its value.
int32_t ra_take_back(ra_state *state);
// The spill iterations of the colouring loop, entered with a non-empty
// spill set: 1 with *finished set when the function fits, 1 with `done` 0 in
// the result when it does not, 0 on a hard failure.
int32_t ra_spill_iterations(ra_state *state, int32_t spill_allowed, alloc_result *result, int32_t *finished);

int32_t ra_insert_spill_code(ra_state *state, int32_t *spilled);
int32_t ra_insert_guard_words(ra_state *state);
void ra_remove_rematerialised_defs(ra_state *state);
int32_t ra_spill_cleanup(mem_pool *caller_pool, ra_state *state, ir_function *function);
// Lays the slots that still have accesses out again from the stack size
// saved before allocation (step 6 of the clean-up).
int32_t ra_spill_relayout(ra_state *state, ir_function *function);

// Links `word` into the block's list right before `at`.
void ra_link_word_before(ir_block *block, instruction_word *at, instruction_word *word);
// Numbers the function's words backwards from its end again, moving the
// instructions' scheduled positions with their words.
void ra_renumber_words(ir_cfg *cfg);
uint32_t ra_block_weight(const ir_block *block);
// Whether spilling may cut the range into reload segments.
bool ra_spill_cuttable(const live_range *range);
// Bytes (and alignment) of a spilled value's stack slot.
uint32_t ra_slot_size(const ir_node *value);

// The allocation pass for one function; `observer`, when given, sees the
// function after the spill code is in and before registers replace the
// values in the instructions.
typedef void (*ra_rewrite_observer)(ir_function *function, void *user);
int32_t ra_run_allocation(codegen_context *context, ir_function *function, alloc_result *result,
                          ra_rewrite_observer observer, void *user);
