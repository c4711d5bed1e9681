// Shader statistics: registers used, instruction words per pipe, and the
// cycles of the shortest and the longest path through an entry point, with
// blocks in loops of known trip count weighted by it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "codegen/cg_instr.h"
#include "ir/shader_statistics.h"

struct emit_ir_access;
struct ir_function;
struct ir_loop;
struct ir_module;
struct mem_pool;
struct ptr_map;

struct path_cycles {
    float shortest[4];          // A, L, T and a fourth pipe that stays 0
    float longest[4];
    uint32_t longest_open;
    uint32_t has_call;
};

struct stats_target {
    uint32_t hw_id;
    uint32_t features;          // bit i: hardware feature i
    const emit_ir_access *ir;
};

// What the path walk reads of one block, in layout order.
struct stats_block {
    instruction_word *words;
    uint32_t term_kind;         // terminator kind (0-7)
    int32_t has_term_value;
    const gpu_instr *term_instr;
    int32_t successors[2];      // layout indices, -1 for none; the not-taken edge first
    int32_t single_predecessor; // layout index of the only predecessor, -1 otherwise
    uint32_t has_output_bindings;
    uint32_t exec_weight;
};

enum {
    TERM_KIND_UNKNOWN = 0,
    TERM_KIND_BRD = 1,
    TERM_KIND_BRND = 2,
    TERM_KIND_BRNDOUT = 3,
    TERM_KIND_JUMP = 4,
    TERM_KIND_EXIT = 5,
    TERM_KIND_CALL = 6,
    TERM_KIND_RETURN = 7,
};

float arith_cycle_factor(uint32_t hw_id, uint32_t shift);
void word_register_sets(const instruction_word *word, int32_t first_uniform, uint32_t *written,
                        uint32_t *work_read, uint32_t *uniform_read);
uint32_t port_cycles_banked(uint32_t work_read, uint32_t written, uint32_t uniform_read, uint32_t klass);
uint32_t word_port_cycles(const stats_target *target, const instruction_word *word, int32_t first_uniform);
uint32_t word_port_cost(const instruction_word *word, int32_t first_uniform, uint32_t klass);
float ls_instr_cost(const stats_target *target, const gpu_instr *instr);
// Registers below 24 - uniform_registers that any slot writes or reads.
uint32_t stats_work_registers(instruction_word *const *block_words, uint32_t block_count, uint32_t uniform_registers);
void stats_word_counts(instruction_word *const *block_words, uint32_t block_count, float out[3]);
// 0 when the pool is out of memory.
int32_t stats_path_cycles(mem_pool *pool, const stats_target *target, const stats_block *blocks, uint32_t count,
                          uint32_t uniform_registers, path_cycles *out);

// One entry point of the text report.
struct stats_entry_report {
    const char *name;
    uint32_t work_registers;
    uint32_t uniform_registers;
    uint32_t spill_weight;
    float words[3];
    path_cycles paths;
    int32_t fragment_like;      // fragment and blend stages count at least one A cycle
};

void stats_print_entry(FILE *out, const stats_entry_report *entry);
void stats_print_notes(FILE *out, int32_t had_callees);
void stats_fill_record(const stats_entry_report *entry, shader_statistics *out);

// ---- over the IR, for the backend driver ----

// Records loop -> `count` and, for each child loop with one exit and a
// counted induction, count x its trips (0 for a loop that cannot be
// counted, and so for everything inside it). 0 when out of memory.
int32_t loop_tree_trip_counts(const ir_loop *loop, int64_t count, ptr_map *counts);
// Every block's execution weight: 1 outside loops and for blocks that end
// in a branch, the trip count of the innermost loop for jump blocks inside
// one. 0 when out of memory.
int32_t stats_block_weights(mem_pool *pool, ir_function *function);
int32_t stats_collect_entry(mem_pool *pool, ir_function *function, shader_statistics *out);
void print_statistics(mem_pool *pool, ir_module *module);
