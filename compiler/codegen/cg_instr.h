// The back end's instruction model: GPU instructions with six source
// operands, the instruction words whose unit slots hold them, and the small
// queries every back-end pass shares. IR records are only pointed at here.
#pragma once

#include <cstdint>

#include "support/swizzle.h"

struct mem_pool;
struct ir_node;
struct ir_block;
struct ir_symbol;
struct node_instr_entry;

// Back-end register numbers.
enum {
    REG_NONE = -1,
    REG_FORWARD = -16,          // result of another unit of the same word
    REG_FILE_COUNT = 24,
    REG_PIPELINE_0 = 24,
    REG_PIPELINE_1 = 25,
    REG_CONST_BLOCK = 26,
    REG_EXTRA_SOURCE = 27,
    REG_TEMP_FIRST = 32,        // 32-35 per-word temporaries as destinations
    REG_TEMP_LAST = 35,
    REG_TEMP_READ_0 = 38,       // 38, 39 temporaries read back
    REG_TEMP_READ_1 = 39,
    REG_LOCAL_ID = 40,
    REG_GROUP_ID = 41,
    REG_GLOBAL_ID = 42,
    REG_ZERO = 43,
    REG_CALL_SOURCE = 48,
};

enum {
    WORD_KIND_ARITH = 1,
    WORD_KIND_LS = 2,
    WORD_KIND_TEX = 4,
};

// Unit bits.
enum {
    UNIT_TEX = 1,
    UNIT_LS0 = 2,
    UNIT_LS1 = 4,
    UNIT_V0 = 8,
    UNIT_S1 = 16,
    UNIT_V1 = 32,
    UNIT_S0 = 64,
    UNIT_LUT = 128,
    UNIT_BRANCH = 256,
    UNIT_SCALAR_MASK = 0x50,
};

enum { SIZE_8 = 0, SIZE_16 = 1, SIZE_32 = 2, SIZE_64 = 3 };

struct gpu_instr;

struct gpu_operand {
    int32_t used;
    int32_t reg;
    ir_node *value;
    ir_node *const_node;
    gpu_instr *sub_instr;
    int32_t size;
    swizzle_mask swizzle;
    uint32_t modifier;
    int32_t const_min;
    int32_t const_max;
    int32_t const_offset;
    int32_t index_scale;
    uint32_t index_ext;
    ir_symbol *base_symbol;
    uint64_t pass_words[3];
};

struct word_reloc {
    ir_symbol *symbol;
    uint16_t size_code;
    uint16_t byte_position;
};

// The word's embedded 128-bit constant block.
struct const_block {
    uint32_t used_mask;         // bit i: halfword i holds a value
    uint16_t halves[8];
    uint32_t exact_mask;        // bit i: halfword i may be shared when equal
    word_reloc relocs[2];
    int32_t reloc_count;
};

struct gpu_instr {
    int32_t opcode;
    uint32_t op_size;
    int32_t sub_kind;
    ir_node *aux;
    ir_node *node;              // the IR value computed (the record's ir_node field)
    int32_t dest_reg;
    ir_node *ordered_node;
    uint32_t units;
    gpu_operand operands[6];
    uint32_t dest_mods;
    uint32_t dest_size;
    swizzle_mask dest_lanes;
    uint32_t inline_constant;
    ir_block *target_block;
    void *callee;
    uint16_t branch_truth;
    uint32_t kill_args[2];
    int32_t sched_pos;
    uint32_t word_kind;
    int32_t sched_bias;
    uint32_t feeds_branch;
    uint32_t tex_follow_count;
    int32_t pair_mark;
    int32_t spill_slot;
    // The scheduler's priority of this instruction in each pressure band
    // while it is ready, kept as what it reads changes; the version names
    // its current items in the ordered ready set, and the record and stamp
    // the membership they were counted for (a copy never inherits them).
    int32_t rank_keys[4];
    uint32_t rank_version;
    uint32_t rank_group;
    uint32_t rank_parked;
    uint64_t rank_stamp;
    const gpu_instr *rank_self;
    // What of that priority holds while the instruction stays ready: the
    // innermost folded instruction's result, the height of `shape_node`
    // and the operand values that count while none of their readers is
    // placed. Built anew each time the instruction becomes ready (or its
    // node changes).
    const gpu_instr *shape_owner;
    const ir_node *shape_node;
    int32_t shape_base;
    int32_t shape_height;
    uint32_t shape_count;
    const node_instr_entry *shape_entries[6];
    uint32_t shape_value_bytes[6];
    // The result bytes it added to the ready set's total when it entered.
    uint32_t ready_bytes;
    // Its place in the scheduler's ready set: the stamp it entered with
    // (0 once it left), the units it had then, and the record the stamp
    // belongs to (a copy of the record is not in the set).
    uint32_t ready_units;
    uint64_t ready_stamp;
    const gpu_instr *ready_self;
    // What its constants ask of a word's block while it is ready (the
    // halves of a const_need, 0 for none, and its bits): it keys the
    // ordered ready set's groups with the units.
    uint32_t ready_need;
    uint64_t ready_need_value;
    // The scheduler's last bank conflict answer for it, with the banks'
    // generation it holds for (a copy of the record never inherits it).
    const gpu_instr *conflict_self;
    uint64_t conflict_generation;
    int32_t conflict_result;
    int32_t conflict_bank;
};

struct instruction_word {
    instruction_word *prev;
    instruction_word *next;
    uint32_t index;
    uint32_t index_copy;
    uint32_t kind;
    uint32_t slot_mask;
    int32_t uniform_port_count;
    uint32_t uniform_entry_mask;
    gpu_instr *slot_ls0;
    gpu_instr *slot_ls1;
    gpu_instr *slot_tex;
    gpu_instr *slot_v0;
    gpu_instr *slot_s0;
    gpu_instr *slot_v1;
    gpu_instr *slot_s1;
    gpu_instr *slot_lut;
    gpu_instr *slot_branch;
    const_block consts;         // mask and halfwords read by the encoder, relocations too
    uint32_t ends_block;
    int64_t quad_position;
    int64_t stream_offset;
    int64_t encoded_size;
    int64_t branch_field_word;
    int32_t branch_field_bit;
    uint32_t regs_read_mask;
    uint32_t regs_written_mask;
    uint8_t port_counters[16];
    uint8_t port_flags[4];
    uint32_t port_class;
    uint16_t held_temps[2];
    uint32_t held_temps_initial;
    gpu_instr *attached_instr;
    uint32_t pipeline_flags;
    uint64_t pair_key;          // the pairing passes' order of the block's words; 0: not in it
};

// The code generator's annotation of an IR value, kept in the node's first
// stage word.
struct node_annot {
    int32_t pending;
    uint32_t users_left;
    uint32_t users_total;
    int32_t height;
    int32_t max_dist;
    int32_t min_dist;
    void *events;
    uint32_t instr_kind;
    uint16_t flags;             // bit 0 initialised, 1 uniform register, 2 fixed, 3-10 register
    uint8_t lane_map[16];
    // The scheduler's entry of the value, found in scheduler run sched_run:
    // its map lookups are most of a long block's scheduling otherwise.
    uint64_t sched_run;
    const ir_node *sched_node;
    void *sched_entry;
    // The selection walker's: the node's place in its ready set's order and
    // the stamp of its newest priority entry.
    uint32_t walk_seq;
    uint32_t walk_stamp;
    // The selection walker's block for the value in walker run walk_run:
    // a map from node to block cost a lookup at every use.
    uint64_t walk_run;
    ir_block *walk_place;
    // The walker run whose ready set holds the node: the set keeps the
    // order, this answers membership without a lookup.
    uint64_t walk_ready;
    // The register-class pass's record of the value in its run rc_run.
    uint64_t rc_run;
    void *rc_entry;
};

enum {
    ANNOT_INITIALISED = 1,
    ANNOT_UNIFORM_REGISTER = 2,
    ANNOT_FIXED_REGISTER = 4,
    ANNOT_REGISTER_SHIFT = 3,
    ANNOT_REGISTER_MASK = 0xFF << ANNOT_REGISTER_SHIFT
};

gpu_instr *gpu_instr_create(mem_pool *pool, uint32_t units, int32_t opcode, int32_t sched_pos);
gpu_instr *gpu_instr_new_empty(mem_pool *pool);
instruction_word *instruction_word_create(mem_pool *pool, uint32_t kind, uint32_t index,
                                          const instruction_word *initial_temps);

// Slot walking. `out` receives pointers to the slot fields.
uint32_t word_slots(instruction_word *word, gpu_instr **out[9]);
uint32_t word_slot_group(instruction_word *word, gpu_instr **out[9], uint32_t group);
gpu_instr **word_slot_for_unit(instruction_word *word, uint32_t unit);
int32_t word_is_empty(const instruction_word *word);
int32_t word_branch_is_plain(const instruction_word *word);

int32_t instr_uses_forwarding(const gpu_instr *instr);
int32_t instr_touches_pipeline_reg(const gpu_instr *instr);
int32_t instr_writes_temp(const gpu_instr *instr);
int32_t is_const_block_reg(int32_t reg);
uint32_t instr_lane_mask(uint32_t dest_size, uint32_t op_size, swizzle_mask swizzle);
uint32_t instr_dest_lanes(const gpu_instr *instr);
int32_t instr_dest_overlap(const gpu_instr *a, const gpu_instr *b);
// The register lanes `op` of `reader` reads, by byte.
uint32_t instr_operand_read_lanes(const gpu_instr *reader, const gpu_operand &op);
int32_t instr_feeds(const gpu_instr *writer, const gpu_instr *reader, uint32_t *out_lanes);
int32_t instr_conflict(const gpu_instr *a, const gpu_instr *b);
uint32_t instr_dest_bytes(const gpu_instr *instr);
uint32_t instr_lane_span(const gpu_instr *instr);
int32_t word_unit_position(const instruction_word *word, const gpu_instr *instr);
void word_drop_nop_moves(instruction_word *word);

// A unit of a word and its stage (0 the later units, 1 V0 and S0).
struct word_unit_slot {
    uint32_t unit;
    uint32_t stage;
};

// Whether the scheduler's placement rules let `instr` go to `unit` of
// `word`; `state` is the caller's.
typedef int32_t (*word_unit_fit_fn)(void *state, const instruction_word *word, const gpu_instr *instr,
                                    uint32_t unit);

// The first free unit of the word's kind whose position e = index x 10 +
// 2 x stage satisfies latest >= e + 2 and e + 1 >= earliest and that `fits`
// accepts; null when none.
const word_unit_slot *word_free_unit_between(void *state, word_unit_fit_fn fits, const instruction_word *word,
                                             const gpu_instr *instr, int64_t latest, int64_t earliest);
