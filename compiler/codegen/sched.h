// Scheduling: the bottom-up list scheduler that packs a function's
// instructions into words, the special-register banks that carry values
// between the pipes, and the slot placement rules shared with the late
// passes.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "codegen/cg_instr.h"
#include "codegen/sched_rank.h"
#include "codegen/sched_ready.h"

struct mem_pool;
struct ir_node;
struct ir_block;
struct ir_cfg;
struct ir_function;
struct ir_module;
struct ir_target;
struct rmu_state;
struct codegen_context;
struct node_instr_entry;

// ---- special-register banks ----

enum { SREG_BANK_A = 0, SREG_BANK_B = 1, SREG_BANK_C = 2, SREG_BANKS = 3, SREG_MAX_ENTRIES = 8 };

struct sreg_entry {
    ir_node *value;
    int32_t reg;                // 0 or 1 inside the bank
    uint16_t components;        // G
    uint16_t own;               // f
    uint8_t pending[16];        // lane i still to be written, or 255
};

struct sreg_reg_state {
    uint16_t history;
    int16_t bank;
};

struct sreg_pack_state {
    sreg_reg_state regs[2];
    int32_t last_reg;
    int32_t last_direction;
    int32_t feature3;
    int32_t feature10;
};

typedef int32_t (*sreg_evict_fn)(void *user, ir_node *value, const uint8_t pending[16]);

struct sreg_bank {
    int32_t reg_count;
    uint16_t held[2];
    uint16_t reserved[2];
    sreg_entry entries[SREG_MAX_ENTRIES];
    uint32_t count;
    uint32_t cursor;
    sreg_evict_fn action;
    void *user;
    int32_t base;
    sreg_pack_state pack;
};

struct sreg_banks {
    sreg_bank bank[SREG_BANKS];
    const ir_target *target;
    ptr_map *node_map;
    ir_block *last_block;
    int32_t tex_bank;           // the bank texture results go to on this target
    // Unique to the banks' state and to what the conflict test reads of the
    // values' entries: a new number at every change of either.
    uint64_t generation;
};

int32_t sreg_banks_init(sreg_banks *banks, const ir_target *target, ptr_map *node_map, void *user,
                        sreg_evict_fn action_bc, sreg_evict_fn action_a);
int32_t sreg_bank_of(const ir_target *target, const node_instr_entry *entry);
int32_t sreg_assign_use(sreg_banks *banks, ir_node *value);
int32_t sreg_def_placed(sreg_banks *banks, const gpu_instr *instr);
int32_t sreg_conflict(const sreg_banks *banks, const gpu_instr *instr, int32_t *out_bank);
// The banks' state, or the split copies and read kinds of values' entries,
// are about to change or have changed.
void sreg_banks_changed(sreg_banks *banks);
int32_t sreg_fits(const sreg_banks *banks, const gpu_instr *instr, int32_t *out_bank);
// 0 on failure; *out_exhausted is then the bank that had nothing left to give
// up, or -1 when an eviction action failed.
int32_t sreg_evict(sreg_banks *banks, const gpu_instr *instr, int32_t *out_exhausted = nullptr);
int32_t sreg_release_value(sreg_banks *banks, ir_node *value);
int32_t sreg_rename_value(sreg_banks *banks, ir_node *value, ir_node *copy);
int32_t sreg_register_of(const sreg_banks *banks, const gpu_instr *instr, uint32_t *out_lanes);
int32_t sreg_try_assign(const uint16_t masks[2], int32_t reg_count, ir_node *value, sreg_entry *out,
                        sreg_pack_state *state);
void sreg_component_lanes(uint16_t components, uint16_t own, uint32_t size_class, uint8_t out[16]);
void instr_dest_value_lanes(const gpu_instr *instr, uint8_t out[16]);
// Whether some bank holds components (the scheduler's pre-pass runs then).
int32_t sreg_any_held(const sreg_banks *banks);
int32_t sreg_entry_index(const sreg_bank *bank, const ir_node *value);

// ---- word slot placement ----

struct sched_alt_form;

int32_t word_put_instr(instruction_word *word, gpu_instr *instr, uint32_t unit, uint32_t stage, int32_t pack);
int32_t word_place_instr(instruction_word *word, gpu_instr *instr, word_unit_slot slot, int32_t pack,
                         int32_t partner);
void word_replace_in_unit(instruction_word *word, gpu_instr *instr, uint32_t unit, uint32_t units_to_clear);
const word_unit_slot *arith_slot_entry_for_unit(uint32_t unit);
// Whether V1 of `word` must stay empty: its kill would read the lanes to
// keep from there.
int32_t word_v1_reserved(const instruction_word *word);
int32_t instr_fits_unit(const ptr_map *alt_forms, const instruction_word *word, gpu_instr *instr, uint32_t unit,
                        const_block *block, const ir_target *target);
int32_t instr_fits_unit_in_word(const ptr_map *alt_forms, const instruction_word *word, gpu_instr *instr,
                                uint32_t unit, const ir_target *target);
int32_t instr_may_move_to_unit(const instruction_word *word, const gpu_instr *instr, uint32_t unit,
                               const ir_target *target);
int32_t instr_may_leave_slot(const instruction_word *word, const gpu_instr *instr, uint32_t hw_id);
int32_t instrs_independent(const gpu_instr *a, const gpu_instr *b);
// Whether `instr` may take a first-half unit of `word`: the first-half
// instructions neither feed it nor overwrite its lanes, and it clashes
// with nothing in the second-half slots (itself included, when it sits in
// one: an instruction with a register result never leaves them this way).
int32_t second_half_ok(const instruction_word *word, const gpu_instr *instr);

struct output_binding_pick {
    ir_node *node;
    const uint8_t *lanes;
};
void block_output_bindings_by_kind(const ir_block *block, output_binding_pick *colour, output_binding_pick *kind_1a,
                                   output_binding_pick *kind_1b, output_binding_pick *kind_1c);
int32_t rmu_drop_constant_operands(rmu_state *rmu);

// ---- the scheduler ----

struct sched_alt_form {
    struct operand {
        uint32_t kind;          // 0 constant node, 1 value node, 2 register
        ir_node *node;
        int32_t reg;
        int32_t size;
        swizzle_mask swizzle;
    };
    operand present;
    operand other;
    int32_t pseudo;
};

struct sched_state {
    mem_pool *pool;
    ir_cfg *cfg;
    ir_function *function;
    rmu_state *rmu;
    ir_module *module;
    const ir_target *target;
    uint32_t hw_id;
    uint32_t dual_issue;        // the target's feature, asked once a run
    ptr_map *node_map;
    uint32_t work_regs;
    uint32_t pressure_mode;
    uint32_t mark_branch_feeders;
    ir_block *block;
    gpu_instr *current;
    uint32_t blocks_left;
    ready_set ready;
    ptr_set live;
    const word_unit_slot *cursor;
    uint32_t units_considered;
    instruction_word *word_top;
    instruction_word *word_bottom;
    uint32_t next_word_index;
    sreg_banks banks;
    ptr_map alt_forms;
    uint16_t bank_lanes_written[2];
    // Numbers the stretches in which the live-byte count cannot change.
    uint32_t priority_epoch;
    uint32_t live_epoch;        // the epoch live_total was counted in, or 0
    uint32_t live_total;
    uint32_t live_sum;          // what the live set's members add, kept as it changes
    uint64_t run_id;            // unique to this run: names its cached entries
    uint32_t ready_bytes;       // the result bytes of the ready set, kept as it changes
    ready_rank rank;
    // The members the slots set aside while the banks refuse them, and the
    // banks' generation they were refused in: a new one brings them back.
    ready_entry *parked;
    uint32_t parked_count;
    uint32_t parked_capacity;
    uint64_t parked_generation;
    uint32_t out_of_memory;     // set where a failure cannot be returned at once
};

int32_t cg_pass_scheduler(codegen_context *context, ir_function *function, void *unused, int32_t *changed);

int32_t op_has_no_result(int32_t opcode);
uint32_t node_value_bytes(const ir_node *node);
uint32_t instr_result_bytes(const gpu_instr *instr);
int32_t sched_split_value(sched_state *s, ir_node *value, swizzle_mask lanes, uint32_t reg_class, int32_t bias,
                          ir_node **out_copy);
int32_t sched_redirect_uses(instruction_word *word, ir_node *value, ir_node *copy, int32_t count);
int32_t sched_make_ready(sched_state *s, ir_node *value);
node_instr_entry *sched_entry(const sched_state *s, const ir_node *value);
// An instruction that becomes ready may take a pseudo-opcode standing for
// two forms; the unit it is placed in picks one.
int32_t sched_try_alt_form(sched_state *s, gpu_instr *instr);
int32_t sched_resolve_alt_form(sched_state *s, gpu_instr *instr, uint32_t unit);
