// The code generation driver: the pass registry, the register
// configurations and the retry ladder that moves through them, and the
// context record every back-end pass receives.
#pragma once

#include <cstdint>

struct mem_pool;
struct message_log;
struct compiler_options;
struct word_stream;
struct ir_target;
struct ir_module;
struct ir_function;
struct ir_block;
struct rmu_state;
struct codegen_context;
struct codegen_pass_descriptor;

struct codegen_reg_config {
    uint32_t work_regs;          // 4, 8 or 16; CG_CONFIG_END ends a list
    uint32_t allow_spill;
    uint32_t lower_word_limit;
    uint32_t spill_retry;
    uint32_t small_spill_retry;
    uint32_t mark_branch_feeders;
};

enum {
    CG_CONFIG_END = 255,
    CG_CONFIG_LIST_SIZE = 5,
    CG_MAX_STACK_BYTES = 0x20000
};

// What register allocation reports for one function.
struct alloc_result {
    uint32_t regs_used;
    uint32_t spill_weight;
    uint32_t excess_values;
    uint32_t total_values;
    uint32_t spilled;
    uint32_t reserved;
    uint32_t done;
};

// Ladder states of a configuration's tries.
enum {
    CG_LADDER_FIRST = 0,
    CG_LADDER_SMALL_OVERFLOW = 2,
    CG_LADDER_LOWER_WORD_LIMIT = 3,
    CG_LADDER_SPILL = 4
};

struct codegen_context {
    mem_pool *pool;
    ir_module *module;
    rmu_state *rmu;             // the uniform mapping state
    compiler_options *options;
    uint64_t aux_word;
    message_log *log;           // may be null
    uint32_t work_budget_top;
    uint32_t max_work_regs_used;
    uint32_t uniform_regs;
    codegen_reg_config reg_config;
    uint32_t ladder_state;
    uint32_t ladder_mask;
    uint32_t has_setup_callback;
    uint32_t spilled;
    // The ladder's last try, after every configuration failed: register
    // allocation may spill the values that hold a range it may not spill
    // out of every register.
    uint32_t spill_neighbours;
};

typedef int32_t (*codegen_function_pass_fn)(codegen_context *context, ir_function *function, void *argument,
                                            int32_t *change);
typedef int32_t (*codegen_module_pass_fn)(codegen_context *context, ir_function *function, void *argument,
                                          const codegen_pass_descriptor *descriptor);

struct codegen_pass_descriptor {
    const char *name;
    uint32_t kind;               // 1 per function, 0 per module
    uint32_t order_id;
    codegen_function_pass_fn per_function_entry;
    codegen_module_pass_fn module_entry;
};

// Registry positions, in table order.
enum {
    CG_PASS_FINAL = 0,
    CG_PASS_ISELECT,
    CG_PASS_REGISTER_ALLOCATION,
    CG_PASS_REALLOC_UNIFORM,
    CG_PASS_REORDER,
    CG_PASS_REORDER_AND_PAIR,
    CG_PASS_RESCHEDULER,
    CG_PASS_RESOLVE_REG_CLASS,
    CG_PASS_SCHEDULER,
    CG_PASS_WARPING,
    CG_PASS_COUNT
};

extern const codegen_pass_descriptor codegen_pass_registry[CG_PASS_COUNT];

int32_t codegen_run(mem_pool *pool, message_log *log, ir_target *target, ir_module *module, word_stream *out_stream,
                    compiler_options *options, uint64_t aux_word, void *setup_callback, const void *fixed_configs);
// The same over another pass table (tests run the ladder with passes of
// their own).
int32_t codegen_run_with_passes(mem_pool *pool, message_log *log, ir_target *target, ir_module *module,
                                compiler_options *options, const codegen_pass_descriptor *passes);
int32_t codegen_pass_run(codegen_context *context, ir_function *function, void *argument,
                         const codegen_pass_descriptor *descriptor);

uint32_t codegen_pick_reg_configs(codegen_reg_config *out, const codegen_reg_config *candidates, uint32_t count,
                                  uint32_t max_budget, uint32_t min_budget);
// The candidate list of the target's stage; *count receives its length.
const codegen_reg_config *codegen_stage_candidates(const ir_target *target, uint32_t *count);
// The largest work budget the module's work-group size allows, or 0 when
// not even 4 registers fit.
uint32_t codegen_max_work_budget(const ir_module *module, const ir_target *target);
// The uniform budget of a try with `work_regs` work registers.
uint32_t codegen_uniform_budget(const ir_target *target, const compiler_options *options, uint32_t work_regs);
uint32_t codegen_stage_uniform_cap(const ir_target *target);

// Puts every function back into the state preparation left it in.
int32_t codegen_retry_reset(ir_function *function, uint32_t ladder_state);
// The ladder over the configuration list; 1 when every function fits.
int32_t codegen_try_configs(codegen_context *context, const codegen_reg_config *list,
                            const codegen_pass_descriptor *passes);
// Whether a spilling allocation is cheap enough to keep.
int32_t codegen_spill_acceptable(const ir_function *function, const ir_target *target, const alloc_result *result);
// 0 (logged) when the module's stack reached the hardware's limit.
int32_t codegen_check_stack(const codegen_context *context);

struct weighted_counts {
    uint32_t arith;
    uint32_t load_store;
    uint32_t texture;
};
weighted_counts weighted_word_counts(const ir_function *function);
uint32_t cg_block_loop_depth(const ir_block *block);
