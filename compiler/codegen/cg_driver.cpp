#include "codegen/cg_driver.h"

#include <cstring>
#include <initializer_list>

#include "support/compiler_options.h"
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/stats.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"

// The passes are built in their own sources; a build that lacks one fails
// the compilation at that pass instead of producing code without it.
int32_t cg_pass_final(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_iselect(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_register_allocation(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_realloc_uniform(codegen_context *, ir_function *, void *, const codegen_pass_descriptor *)
    __attribute__((weak));
int32_t cg_pass_reorder(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_reorder_and_pair(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_rescheduler(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_resolve_reg_class(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_scheduler(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));
int32_t cg_pass_warping(codegen_context *, ir_function *, void *, int32_t *) __attribute__((weak));

const codegen_pass_descriptor codegen_pass_registry[CG_PASS_COUNT] = {
    {"final", 1, 7, cg_pass_final, nullptr},
    {"iselect", 1, 1, cg_pass_iselect, nullptr},
    {"register_allocation", 1, 5, cg_pass_register_allocation, nullptr},
    {"realloc_uniform", 0, 10, nullptr, cg_pass_realloc_uniform},
    {"reorder", 1, 4, cg_pass_reorder, nullptr},
    {"reorder_and_pair", 1, 6, cg_pass_reorder_and_pair, nullptr},
    {"rescheduler", 1, 9, cg_pass_rescheduler, nullptr},
    {"resolve_reg_class", 1, 2, cg_pass_resolve_reg_class, nullptr},
    {"scheduler", 1, 3, cg_pass_scheduler, nullptr},
    {"warping", 1, 8, cg_pass_warping, nullptr},
};

namespace {

enum { C16A, C16B, C16C, C8A, C8B, C8C, C8D, C4A, C4B, C4C };

const codegen_reg_config CONFIGS[] = {
    {16, 1, 0, 0, 0, 1}, {16, 1, 0, 0, 0, 0}, {16, 0, 0, 0, 0, 0}, {8, 1, 1, 0, 0, 1}, {8, 1, 0, 0, 0, 0},
    {8, 0, 0, 1, 0, 0},  {8, 0, 0, 0, 0, 0},  {4, 0, 0, 1, 1, 0},  {4, 0, 0, 0, 1, 0}, {4, 0, 0, 0, 0, 0},
};

const codegen_reg_config BLEND_WITH_FEATURE_2[] = {CONFIGS[C4B], CONFIGS[C8D], CONFIGS[C16C], CONFIGS[C16A]};
const codegen_reg_config BLEND[] = {CONFIGS[C4B], CONFIGS[C8B], CONFIGS[C8A]};
const codegen_reg_config COMPUTE[] = {CONFIGS[C4C], CONFIGS[C8C], CONFIGS[C16B], CONFIGS[C16A]};
const codegen_reg_config VERTEX[] = {CONFIGS[C4B], CONFIGS[C8C], CONFIGS[C16B], CONFIGS[C16A]};
const codegen_reg_config OTHER[] = {CONFIGS[C4A], CONFIGS[C8B], CONFIGS[C8A]};

const uint32_t ISSUE_UNIFORM_CAP = 8;
const uint32_t FEATURE_SMALL_SCALAR = 2;
const uint32_t FEATURE_GROUP_ROUNDING = 14;
const uint32_t FEATURE_DUAL_ISSUE = 20;
const uint32_t LOCAL_RESOURCE_LIMIT = 1024;

uint32_t hw_of(const ir_target *target)
{
    return ir_target_hw_id(target);
}

int32_t module_has_barrier(const ir_module *module)
{
    for (ir_function_list *l = module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next)
                if (n->opcode == IR_OP_BARRIER)
                    return 1;
    return 0;
}

// x × y × z, saturated well above the limit so that huge groups cannot wrap
// into small ones.
int64_t group_invocations(int64_t x, int64_t y, int64_t z)
{
    const __int128 cap = (__int128)1 << 40;
    __int128 n = (__int128)x * y;
    if (n > cap)
        n = cap;
    n *= z;
    if (n > cap)
        n = cap;
    return (int64_t)n;
}

int32_t run_function_pass(codegen_context *c, ir_function *f, void *argument, const codegen_pass_descriptor *passes,
                          uint32_t which)
{
    return codegen_pass_run(c, f, argument, &passes[which]);
}

void lower_word_limit(cg_function_fields *ff)
{
    uint32_t m = ff->word_value_peak < ff->word_value_limit ? ff->word_value_peak : ff->word_value_limit;
    // A peak of 0 (nothing recorded) would wrap the 8-bit limit to 255 and
    // retry for ever.
    uint32_t lowered = m < 7 ? (m >= 1 ? m - 1 : 0) : m - 2;
    ff->word_value_limit = (uint8_t)lowered;
    ff->word_value_peak = 0;
}

} // namespace

uint32_t cg_block_loop_depth(const ir_block *block)
{
    // The loop analysis leaves the block's innermost loop record: kind,
    // header, block set, then the depth (0 for the root).
    struct loop_view {
        int32_t kind;
        ir_block *header;
        void *blocks;
        int32_t depth;
    };
    const loop_view *loop = (const loop_view *)block->loop;
    return loop && loop->depth > 0 ? (uint32_t)loop->depth : 0;
}

int32_t codegen_pass_run(codegen_context *context, ir_function *function, void *argument,
                         const codegen_pass_descriptor *d)
{
    int32_t change = 0;
    bool ok = d->kind == 1 ? d->per_function_entry && d->per_function_entry(context, function, argument, &change)
                           : d->module_entry && d->module_entry(context, function, argument, d);
    // A pass that gives up without a word names itself.
    if (!ok && context->log && message_log_error_count(context->log) == 0 && context->pool &&
        !pool_root(context->pool)->failed)
        message_log_internal_error(context->log, d->name);
    return ok ? 1 : 0;
}

uint32_t codegen_pick_reg_configs(codegen_reg_config *out, const codegen_reg_config *candidates, uint32_t count,
                                  uint32_t max_budget, uint32_t min_budget)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const codegen_reg_config &c = candidates[i];
        if (c.work_regs < min_budget)
            continue;
        out[n] = c;
        if (c.work_regs > max_budget && n > 0) {
            codegen_reg_config &prev = out[n - 1];
            prev.allow_spill = 1;
            prev.spill_retry = 0;
            if (prev.mark_branch_feeders == 0) {
                out[n] = prev;
                out[n].lower_word_limit = 1;
                out[n].mark_branch_feeders = 1;
                return n + 1;
            }
        }
        ++n;
    }
    return n;
}

const codegen_reg_config *codegen_stage_candidates(const ir_target *target, uint32_t *count)
{
    uint32_t hw = hw_of(target);
    const codegen_reg_config *list = OTHER;
    uint32_t n = 3;
    if (target->stage == IR_STAGE_BLEND) {
        if (hw_has_feature(hw, FEATURE_SMALL_SCALAR)) {
            list = BLEND_WITH_FEATURE_2;
            n = 4;
        } else {
            list = BLEND;
        }
    } else if (target->stage == IR_STAGE_COMPUTE) {
        list = COMPUTE;
        n = 4;
    } else if (target->stage == IR_STAGE_VERTEX && !hw_has_issue(hw, ISSUE_UNIFORM_CAP)) {
        list = VERTEX;
        n = 4;
    }
    *count = n;
    return list;
}

uint32_t codegen_max_work_budget(const ir_module *module, const ir_target *target)
{
    if (target->stage != IR_STAGE_COMPUTE)
        return 16;
    const ir_compute_entry *entry = module->compute_entry;
    const ir_workgroup_size *size = entry && entry->sizes ? entry->sizes[0] : nullptr;
    if (!size)
        return 16;
    int64_t dims[3] = {size->x, size->y, size->z};
    if (hw_has_feature(hw_of(target), FEATURE_GROUP_ROUNDING)) {
        for (int64_t &d : dims)
            if (d >= 3 && d % 4 != 0) {
                d = (d + 3) / 4 * 4;
                break;
            }
    } else if (!module->group_flags && !module_has_barrier(module)) {
        return 16;
    }
    int64_t n = group_invocations(dims[0], dims[1], dims[2]);
    if (16 * n <= LOCAL_RESOURCE_LIMIT)
        return 16;
    if (8 * n <= LOCAL_RESOURCE_LIMIT)
        return 8;
    if (4 * n <= LOCAL_RESOURCE_LIMIT)
        return 4;
    return 0;
}

uint32_t codegen_stage_uniform_cap(const ir_target *target)
{
    switch (target->stage) {
    case IR_STAGE_VERTEX:
    case IR_STAGE_FRAGMENT:
    case IR_STAGE_BLEND:
        return 16;
    case IR_STAGE_COMPUTE:
        return 8;
    default:
        return 0;
    }
}

uint32_t codegen_uniform_budget(const ir_target *target, const compiler_options *options, uint32_t work_regs)
{
    (void)options;
    uint32_t u = work_regs < 24 ? 24 - work_regs : 0;
    if (hw_has_issue(hw_of(target), ISSUE_UNIFORM_CAP)) {
        uint32_t cap = codegen_stage_uniform_cap(target);
        if (u > cap)
            u = cap;
    } else if (target->stage == IR_STAGE_FRAGMENT && u > 16) {
        u = 16;
    }
    return u;
}

weighted_counts weighted_word_counts(const ir_function *function)
{
    weighted_counts w = {0, 0, 0};
    if (!function->cfg || !function->cfg->arena)
        return w;
    for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b)) {
        cg_block_fields *cg = cg_block_of(b);
        if (!cg)
            continue;
        uint32_t depth = cg_block_loop_depth(b);
        uint32_t weight = depth ? 20 * depth : 1;
        for (instruction_word *word = cg->word_head; word; word = word->next) {
            if (word->kind == WORD_KIND_ARITH)
                w.arith += weight;
            else if (word->kind == WORD_KIND_LS)
                w.load_store += weight;
            else if (word->kind == WORD_KIND_TEX)
                w.texture += weight;
        }
    }
    return w;
}

int32_t codegen_spill_acceptable(const ir_function *function, const ir_target *target, const alloc_result *r)
{
    weighted_counts w = weighted_word_counts(function);
    // More spill weight than load/store work leaves none of it to hide
    // the spills behind; a wrapped difference would accept any spilling.
    uint32_t d = w.load_store > r->spill_weight ? w.load_store - r->spill_weight : 0;
    uint32_t limit = d / 2;
    float f = hw_has_feature(hw_of(target), FEATURE_DUAL_ISSUE) ? 0.7f : 1.0f;
    uint32_t a2 = (uint32_t)((float)w.arith * (f * arith_cycle_factor(hw_of(target), 0)));
    if (d < w.texture && 2 * w.texture - d > limit)
        limit = 2 * w.texture - d;
    if (d < a2 && 2 * a2 - d > limit)
        limit = 2 * a2 - d;
    return r->spill_weight <= limit;
}

int32_t codegen_retry_reset(ir_function *function, uint32_t ladder_state)
{
    ir_cfg *cfg = function->cfg;
    cg_cfg_fields *cf = cg_cfg_of(cfg);
    if (!cf)
        return 0;
    if (const cg_restore_log *log = cf->restore_log)
        for (uint32_t i = 0; i < log->count; ++i)
            *log->entries[i].field = log->entries[i].value;
    cfg_word_index_reset(cfg);
    for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b)) {
        cg_block_fields *bf = cg_block_of(b);
        if (bf && (bf->cg_flags & CG_BLOCK_SUCCESSORS_SWAPPED)) {
            cg_block_swap_successors(b);
            bf->cg_flags &= (uint8_t)~CG_BLOCK_SUCCESSORS_SWAPPED;
        }
        ir_node_iter it;
        ir_node_iter_init_live(b, &it);
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            node_annot *a = node_annot_of(n);
            if (!a)
                continue;
            a->pending = 0;
            a->events = nullptr;
            a->users_left = a->users_total;
            uint32_t reg = (a->flags >> ANNOT_REGISTER_SHIFT) & 0xFF;
            if ((a->flags & ANNOT_FIXED_REGISTER) && reg <= 63) {
                a->flags &= (uint16_t)~ANNOT_FIXED_REGISTER;
                a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (255u << ANNOT_REGISTER_SHIFT));
            }
        }
    }
    if (cf->added_edges) {
        ptr_set *edges = (ptr_set *)cf->added_edges;
        ptr_set_iter it;
        ptr_set_iter_init(&it, edges);
        // Node dependency edges, not control flow: the block-edge removal
        // would read the source node as a block.
        for (const void *e = ptr_set_iter_next(&it); e; e = ptr_set_iter_next(&it))
            graph_edge_delete((ir_edge *)e);
        ptr_set_clear(edges);
    }
    cg_function_fields *ff = (cg_function_fields *)function->codegen;
    if (ff && ladder_state != CG_LADDER_LOWER_WORD_LIMIT) {
        ff->word_value_peak = 0;
        ff->word_value_limit = 99;
    }
    return 1;
}

int32_t codegen_try_configs(codegen_context *c, const codegen_reg_config *list,
                            const codegen_pass_descriptor *passes)
{
    ir_module *m = c->module;
    ir_target *target = m->target;
    cg_module_fields *mf = (cg_module_fields *)m->codegen;
    uint32_t index = 0;
    uint32_t reset_word = 1;
    bool first_try = true;
    c->ladder_state = CG_LADDER_FIRST;
    c->ladder_mask = 0;
    for (;;) {
        c->reg_config = list[index];
        c->spilled = 0;
        mf->stack_bytes = 0;
        if (c->reg_config.work_regs == CG_CONFIG_END) {
            // Every configuration failed: the largest tries once more with
            // register allocation spilling around the ranges it may not
            // spill, rather than failing a valid shader.
            if (!index || !m->functions || c->spill_neighbours)
                return 0;
            c->spill_neighbours = 1;
            index -= 1;
            continue;
        }
        if (!first_try)
            for (ir_function_list *l = m->functions; l; l = l->next)
                if (!codegen_retry_reset(l->function, c->ladder_state))
                    return 0;
        if (compiler_options_get(c->options, 6)) {
            rmu_begin_try(c->rmu, codegen_uniform_budget(target, c->options, c->reg_config.work_regs),
                          reset_word);
            if (!rmu_map_uniforms(c, &reset_word))
                return 0;
        }
        bool all_done = true;
        bool next_config = false;
        for (ir_function_list *l = m->functions; l && all_done; l = l->next) {
            ir_function *f = l->function;
            alloc_result r;
            memset(&r, 0, sizeof r);
            for (uint32_t which : {CG_PASS_ISELECT, CG_PASS_RESOLVE_REG_CLASS, CG_PASS_SCHEDULER, CG_PASS_REORDER})
                if (!run_function_pass(c, f, nullptr, passes, which))
                    return 0;
            if (!run_function_pass(c, f, &r, passes, CG_PASS_REGISTER_ALLOCATION))
                return 0;
            cg_function_fields *ff = (cg_function_fields *)f->codegen;
            c->ladder_mask |= 1u << c->ladder_state;
            if (r.done) {
                if (c->ladder_state == CG_LADDER_SPILL && !codegen_spill_acceptable(f, target, &r)) {
                    all_done = false;
                    next_config = true;
                    break;
                }
                if (r.regs_used > c->max_work_regs_used)
                    c->max_work_regs_used = r.regs_used;
                if (r.spilled)
                    c->spilled = 1;
                ff->work_regs_used = r.regs_used;
                ff->spill_weight = r.spill_weight;
                continue;
            }
            all_done = false;
            const codegen_reg_config &rc = c->reg_config;
            if (rc.lower_word_limit && ff->word_value_limit > 4) {
                lower_word_limit(ff);
                c->ladder_state = CG_LADDER_LOWER_WORD_LIMIT;
            } else if (rc.small_spill_retry && !(c->ladder_mask & (1u << CG_LADDER_SMALL_OVERFLOW))) {
                if (r.excess_values <= 5)
                    c->ladder_state = CG_LADDER_SMALL_OVERFLOW;
                else
                    next_config = true;
            } else if (rc.spill_retry && !(c->ladder_mask & (1u << CG_LADDER_SPILL)) &&
                       (float)r.excess_values / (float)r.total_values < 0.1f) {
                c->ladder_state = CG_LADDER_SPILL;
            } else {
                next_config = true;
            }
        }
        if (all_done && m->functions)
            return 1;
        if (next_config || !m->functions) {
            index += 1;
            c->ladder_state = CG_LADDER_FIRST;
            c->ladder_mask = 0;
        }
        first_try = false;
    }
}

int32_t codegen_check_stack(const codegen_context *c)
{
    const cg_module_fields *mf = (const cg_module_fields *)c->module->codegen;
    if (mf->stack_bytes < CG_MAX_STACK_BYTES)
        return 1;
    if (c->log)
        message_log_error(c->log, MSG_KIND_RESOURCE_LIMIT, 0, "Not enough stack space!\n");
    return 0;
}

int32_t codegen_run_with_passes(mem_pool *pool, message_log *log, ir_target *target, ir_module *module,
                                compiler_options *options, const codegen_pass_descriptor *passes)
{
    codegen_context c;
    memset(&c, 0, sizeof c);
    c.pool = pool;
    c.module = module;
    c.options = options;
    c.log = log;
    c.work_budget_top = 16;
    if (!module->codegen) {
        module->codegen = pool_alloc(pool, sizeof(cg_module_fields));
        if (!module->codegen)
            return 0;
    }
    c.rmu = rmu_state_create(pool, module, 0);
    if (!c.rmu || !codegen_prepare_functions(pool, target, module))
        return 0;

    uint32_t max_budget = codegen_max_work_budget(module, target);
    if (!max_budget) {
        if (log)
            message_log_error(log, MSG_KIND_RESOURCE_LIMIT, 0, "Not enough group local resources\n");
        return 0;
    }
    codegen_reg_config *list = (codegen_reg_config *)pool_alloc(pool, CG_CONFIG_LIST_SIZE * sizeof(codegen_reg_config));
    if (!list)
        return 0;
    uint32_t count = 0;
    const codegen_reg_config *candidates = codegen_stage_candidates(target, &count);
    uint32_t n = codegen_pick_reg_configs(list, candidates, count, max_budget, 0);
    for (uint32_t i = n; i < CG_CONFIG_LIST_SIZE; ++i)
        list[i] = {CG_CONFIG_END, 0, 0, 0, 0, 0};
    c.work_budget_top = n ? list[n - 1].work_regs : 16;

    if (!codegen_try_configs(&c, list, passes))
        return 0;

    if (!codegen_pass_run(&c, nullptr, nullptr, &passes[CG_PASS_REALLOC_UNIFORM]))
        return 0;
    if (hw_has_issue(hw_of(target), ISSUE_UNIFORM_CAP))
        c.uniform_regs = codegen_stage_uniform_cap(target);
    cg_module_fields *mf = (cg_module_fields *)module->codegen;
    mf->uniform_regs_used = c.uniform_regs;
    mf->spilling_used = c.spilled;
    module->uniform_registers = c.uniform_regs;
    module->spilling = c.spilled;
    for (ir_function_list *l = module->functions; l; l = l->next)
        for (uint32_t which : {CG_PASS_REORDER_AND_PAIR, CG_PASS_FINAL, CG_PASS_WARPING, CG_PASS_RESCHEDULER})
            if (!run_function_pass(&c, l->function, nullptr, passes, which))
                return 0;
    int32_t fragment_like = target->stage == IR_STAGE_FRAGMENT || target->stage == IR_STAGE_BLEND;
    for (ir_function_list *l = module->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (!codegen_finish_words(f->cfg, pool))
            return 0;
        if (fragment_like && f->entry_point &&
            !cg_guard_fragment_outputs(pool, f, target))
            return 0;
        codegen_relocate_lut_ops(f, target);
        if (!codegen_mark_texture_ends(pool, target, f))
            return 0;
    }
    if (!codegen_layout_stack(module) || !codegen_emit_module(pool, module, log) || !codegen_layout_data(module))
        return 0;
    module->stack_size = mf->stack_bytes;
    return codegen_check_stack(&c);
}

int32_t codegen_run(mem_pool *pool, message_log *log, ir_target *target, ir_module *module, word_stream *out_stream,
                    compiler_options *options, uint64_t aux_word, void *setup_callback, const void *fixed_configs)
{
    (void)out_stream;
    (void)aux_word;
    (void)setup_callback;
    (void)fixed_configs;
    return codegen_run_with_passes(pool, log, target, module, options, codegen_pass_registry);
}
