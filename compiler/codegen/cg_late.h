// The word-list operations and movement tests shared by the passes that
// reorder words after scheduling: pairing, the final fix-up, warping and
// the rescheduler.
#pragma once

#include <cstdint>

#include "support/mem_pool.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"

struct ir_block;
struct ir_cfg;
struct ir_target;
struct emit_ir_access;

// ---- pass set-up ----

struct codegen_context;
struct cg_function_fields;
struct ir_function;

// The function's code-generator fields, or null when it is not marked for
// rescheduling: the late passes then leave it alone and report a change.
cg_function_fields *late_pass_fields(ir_function *function, int32_t *changed);

// A late pass's scratch pool and the IR as the encoder reads it. Opened in
// place (the access points at `user`); the pass gives the pool back.
struct late_scope {
    mem_pool scratch;
    cg_emit_user user;
    emit_ir_access access;
};

// 0 when the scratch pool cannot be made.
int32_t late_scope_open(late_scope *scope, codegen_context *context);

// ---- word lists ----

void word_unlink(instruction_word *word, instruction_word **head, instruction_word **tail);
void renumber_words(uint32_t count, ir_block **layout);
void cfg_renumber_words(ir_cfg *cfg);
void block_unlink_word(instruction_word *word, ir_block *block);
void block_insert_word_after(instruction_word *word, instruction_word *after, ir_block *block);
void block_mark_end(ir_block *block, uint32_t flag);

// ---- movement tests ----

// Whether `a` may move below every instruction of `word` (register
// allocation done).
int32_t may_pass_down_late(const instruction_word *word, const gpu_instr *a);
// Whether `b` may move above every instruction of `word`.
int32_t may_pass_up_late(const instruction_word *word, const gpu_instr *b);
typedef int32_t (*word_instr_test)(const instruction_word *word, const gpu_instr *instr);
// The test holds for `z` against every instruction of `y`.
int32_t word_instrs_all(const instruction_word *z, instruction_word *y, word_instr_test test);
int32_t block_words_independent(const instruction_word *stop, const instruction_word *start, const gpu_instr *instr);
int32_t word_move_down(instruction_word *t, instruction_word *x, ir_block *block);
int32_t word_move_up(instruction_word *a, instruction_word *y, ir_block *block);

// ---- pairing ----

// Whether `x`'s ordered node has a dependency edge from `y`'s.
int32_t ordered_depends_on(const gpu_instr *x, const gpu_instr *y);
uint32_t lanes_component_mask(const uint8_t lanes[16], uint32_t size_class);
uint32_t late_hw_features(const ir_target *target);
typedef int32_t (*pair_conflict_fn)(const gpu_instr *a, const gpu_instr *b);
int32_t instrs_pairable(const emit_ir_access *ir, uint32_t features, pair_conflict_fn conflict, const gpu_instr *a,
                        const gpu_instr *b);
int32_t ls_pair_candidate(const emit_ir_access *ir, uint32_t features, const instruction_word *word);

// ---- neighbour pairs of load/store words ----

struct mem_pool;
struct ir_cfg;

// A candidate word, in program order.
struct pair_node {
    pair_node *next;
    instruction_word *word;
    // A word that keeps this one's load or store from climbing above it,
    // and that word's key when it was seen: while the key still holds, the
    // word is where it was, with the same instructions.
    instruction_word *blocker;
    uint64_t blocker_key;
    uint32_t position; // in the list when it was indexed (pair_index_build)
};

typedef int32_t (*pair_distance_fn)(const instruction_word *w, const instruction_word *b);

struct pair_context {
    mem_pool *scratch;
    mem_pool *pool;
    const ir_target *target;
    ir_cfg *cfg;
    word_instr_test may_pass_down;
    word_instr_test may_pass_up;
    pair_conflict_fn conflict;
    pair_distance_fn within_distance; // null: no limit
    const emit_ir_access *ir;
    uint32_t features;
    int32_t keyed; // the block's words carry keys in list order (pair_keys_assign)
    struct pair_index *index; // null: find_pair walks every later candidate
};

struct pair_found {
    instruction_word *insert_after; // null: the block's head
    instruction_word *second;
};

// A context in `scratch` holding the fields every pairing pass sets alike;
// the caller fills in the movement, conflict and distance tests. Null when
// out of memory.
pair_context *pair_context_create(mem_pool *scratch, codegen_context *context, ir_cfg *cfg, const emit_ir_access *ir);
// The scope opened and a context made in it; null, with nothing held, when
// out of memory.
pair_context *pair_context_open(late_scope *scope, codegen_context *context, ir_cfg *cfg);

// Keys the block's words in list order and marks the context keyed. A word
// moved within the block afterwards takes a new key (pair_key_moved), one
// taken out of it loses its key (pair_key_dropped); when no key fits between
// two neighbours the context stops being keyed. Keys only speed find_pair up.
void pair_keys_assign(pair_context *context, ir_block *block);
void pair_key_moved(pair_context *context, instruction_word *word);
void pair_key_dropped(pair_context *context, instruction_word *word);

// Indexes the candidate list of the block just keyed, so that find_pair
// steps over the runs of candidates whose remembered blocker still stops
// them instead of visiting each. Call it after pair_keys_assign, once the
// list is complete; the list then changes only through find_pair. Without
// memory the context is left without an index (find_pair is as fast as
// before, and finds the same).
void pair_index_build(pair_context *context, pair_node *head);

// The first later candidate that can be brought next to `node`'s word;
// it leaves the list. 0 when there is none.
int32_t find_pair(const pair_context *context, pair_node *node, pair_found *out);

// ---- texture runs ----

// Whether word w may run while the texture instruction t is in flight.
int32_t tex_may_run_across(const gpu_instr *t, const ir_block *block, const instruction_word *w, uint32_t ends_flow);
// Words after the texture word t that may run across it (at most 15),
// going on into `next` when given; *last receives the last one counted.
uint32_t tex_count_following(instruction_word *t, instruction_word **last, ir_block *block, ir_block *next);

// ---- the passes (entries of the driver's pass table) ----

struct codegen_context;
struct codegen_pass_descriptor;
struct ir_function;

int32_t cg_pass_reorder(codegen_context *context, ir_function *function, void *unused, int32_t *changed);
int32_t cg_pass_reorder_and_pair(codegen_context *context, ir_function *function, void *unused, int32_t *changed);
int32_t cg_pass_final(codegen_context *context, ir_function *function, void *unused, int32_t *changed);
int32_t cg_pass_warping(codegen_context *context, ir_function *function, void *unused, int32_t *changed);
int32_t cg_pass_rescheduler(codegen_context *context, ir_function *function, void *unused, int32_t *changed);
struct rmu_state;
int32_t rmu_realloc(rmu_state *state, uint32_t max_work, uint32_t *uniform_count);
int32_t cg_pass_realloc_uniform(codegen_context *context, ir_function *function, void *unused,
                                const codegen_pass_descriptor *descriptor);
