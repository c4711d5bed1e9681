// The backend driver: orders the functions, runs the pass pipelines, calls
// the target's code-generation callback and gathers statistics. Also the
// pass conditions, which read only the target.
#include <initializer_list>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "codegen/stats.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"

// ---- conditions ----

static uint32_t stage_of(const pass_context *p)
{
    return p->context->target->stage;
}

static const compiler_options *options_of(const pass_context *p)
{
    return p->context->target->options;
}

int32_t pass_if_fragment(pass_context *p) { return stage_of(p) == IR_STAGE_FRAGMENT; }
int32_t pass_if_geometry(pass_context *p) { return stage_of(p) == IR_STAGE_GEOMETRY; }
int32_t pass_if_vertex(pass_context *p) { return stage_of(p) == IR_STAGE_VERTEX; }
int32_t pass_if_compute_or_tess_control(pass_context *p)
{
    return stage_of(p) == IR_STAGE_COMPUTE || stage_of(p) == IR_STAGE_TESS_CONTROL;
}
// The option's value is returned converted to int32_t, not reduced to 0 or 1; the slot 8 condition
// below yields a plain 0 or 1.
int32_t pass_if_option_slot3(pass_context *p) { return (int32_t)compiler_options_get(options_of(p), 3); }
int32_t pass_if_option_slot9(pass_context *p) { return (int32_t)compiler_options_get(options_of(p), 9); }
int32_t pass_if_vertex_and_option_slot8(pass_context *p)
{
    return stage_of(p) == IR_STAGE_VERTEX && compiler_options_get(options_of(p), 8) != 0;
}
int32_t pass_if_fragment_and_hw_feature2(pass_context *p)
{
    return stage_of(p) == IR_STAGE_FRAGMENT && hw_has_feature(compiler_options_hw_id(options_of(p)), 2);
}
int32_t pass_if_hw_issue16(pass_context *p) { return hw_has_issue(compiler_options_hw_id(options_of(p)), 16); }
int32_t pass_if_hw_issue5(pass_context *p) { return hw_has_issue(compiler_options_hw_id(options_of(p)), 5); }

// The runner and the pipelines live with the pass registry.

uint32_t pass_list_build(pass_pipeline_entry *out, uint32_t capacity)
{
    uint32_t n = 0;
    // Pipeline 1 is copied before pipeline 2, each up to the entry whose pass is null. Entries
    // beyond capacity are dropped and the returned count doesn't show it.
    for (const pass_pipeline_entry *pipeline : {pass_pipeline_1, pass_pipeline_2})
        for (const pass_pipeline_entry *e = pipeline; e->pass && n < capacity; ++e)
            out[n++] = *e;
    // The terminator isn't counted in capacity, so `out` needs room for capacity + 1 entries. With
    // capacity 3 and pipelines of 2 and 4 passes, indexes 0 to 2 hold passes and index 3 the
    // terminator.
    out[n] = {nullptr, nullptr};
    return n;
}

// ---- the driver ----

static int32_t skips_statistics(const ir_context *c, const ir_function *f)
{
    uint64_t mrtt = ir_meta_get_int(f->meta, "mrtt");
    uint64_t index = ir_meta_get_int(f->meta, "mrt_index");
    // A function that gets past this test has an index of 0 to 3, the range ir_backend_run then
    // uses to pick a slot in r->statistics.
    if ((mrtt == 1 && index > 3) || mrtt == 3 || index > 3)
        return 1;
    uint32_t stage = c->target->stage;
    if (stage == IR_STAGE_VERTEX && ir_meta_get_bool(f->meta, "gles.is_epta"))
        return 1;
    if (stage == IR_STAGE_FRAGMENT &&
        (ir_meta_get_bool(f->meta, "gles.is_pilot") || ir_meta_get_bool(f->meta, "gles.is_no_lod")))
        return 1;
    return 0;
}

// Pipelines `first` to `last` (1 or 2) over the context's module; 0 when a
// pass failed, with *no_result set when the dominator update between them
// ran out of memory.
static int32_t run_pipelines(ir_context *c, uint32_t first, uint32_t last, int32_t *no_result)
{
    pass_context p = {};
    p.log = c->log;
    p.context = c;
    p.module = c->module;
    p.counter = 1;
    // Starting at 2 skips this part, and `last` is then not read. The caller must clear *no_result
    // beforehand, because it is only ever set here, not reset.
    if (first == 1) {
        if (!pass_pipeline_run(&p, pass_pipeline_1))
            return 0;
        if (last == 1)
            return 1;
    }
    // Pipeline 2 starts with current dominators for each function. Functions whose doms_valid is
    // still set cost nothing, as the update returns at once.
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(c->pool, l->function)) {
            *no_result = 1;
            return 0;
        }
    p.counter = PASS_PIPELINE_2_FIRST;
    return pass_pipeline_run(&p, pass_pipeline_2);
}

ir_backend_result *ir_backend_run_passes(ir_context *c, const ir_backend_request *q, uint32_t last)
{
    int32_t ready = 0;
    ir_backend_result *r = ir_backend_result_prepare(c, q, &ready);
    if (!r || !ready)
        return r;
    int32_t no_result = 0;
    // With `last` 0 no pass runs and the result is a success. Running out of memory between the
    // pipelines gives null, while a failed pass gives a result marked failed. The context stays
    // alive in each case, unlike after a successful ir_backend_run.
    if (last && !run_pipelines(c, 1, last, &no_result)) {
        if (no_result) {
            ir_backend_result_free(r);
            return nullptr;
        }
        r->status = IR_RESULT_FAILED;
        return r;
    }
    r->status = IR_RESULT_SUCCESS;
    return r;
}

ir_backend_result *ir_backend_run(ir_context *c, const ir_backend_request *q)
{
    int32_t ready = 0;
    ir_backend_result *r = ir_backend_result_prepare(c, q, &ready);
    if (!r || !ready)
        return r;
    uint32_t mode = q->mode;
    if (mode == 3)
        return r;
    if (mode == 1) {
        int32_t no_result = 0;
        // no_result needs no check here: with `last` 1, run_pipelines returns before the dominator
        // update that could set it.
        if (!run_pipelines(c, 1, 1, &no_result)) {
            r->status = IR_RESULT_FAILED;
            return r;
        }
        uint32_t length = 0;
        r->buffer = ir_write_program(c, &length, 1, c->alloc, c->free);
        r->length = r->buffer ? length : 0;
        // The program has to be written before this, since the writer reads the context. The
        // context goes even when writing failed, so the caller can't use it again.
        ir_context_destroy(c);
        r->status = r->buffer ? IR_RESULT_SUCCESS : IR_RESULT_FAILED;
        return r;
    }
    int32_t no_result = 0;
    // Mode 0 runs both pipelines; the modes left over start at pipeline 2.
    if (!run_pipelines(c, mode == 0 ? 1 : 2, 2, &no_result)) {
        if (no_result) {
            ir_backend_result_free(r);
            return nullptr;
        }
        r->status = IR_RESULT_FAILED;
        return r;
    }
    // Either switch needs the weights, and they are computed for helper functions as well as entry
    // points.
    if (q->print_statistics || q->per_entry_statistics)
        for (ir_function_list *l = c->module->functions; l; l = l->next)
            if (!stats_block_weights(c->pool, l->function)) {
                ir_backend_result_free(r);
                return nullptr;
            }
    ir_target *t = c->target;
    // A target without a callback fails like one whose callback returns something other than 1.
    if (!t->codegen ||
        t->codegen(c->pool, c->log, c->context_word, t, c->module, q->output, t->options) != 1) {
        r->status = IR_RESULT_FAILED;
        return r;
    }
    if (q->print_statistics)
        print_statistics(c->pool, c->module);
    // This walks the module's functions, so it must come before the context is destroyed. Entry
    // points with the same mrt_index are collected into the same slot.
    if (q->per_entry_statistics)
        for (ir_function_list *l = c->module->functions; l; l = l->next)
            if (l->function->entry_point && !skips_statistics(c, l->function))
                stats_collect_entry(c->pool, l->function,
                                    &r->statistics[ir_meta_get_int(l->function->meta, "mrt_index")]);
    ir_context_destroy(c);
    r->status = IR_RESULT_SUCCESS;
    return r;
}
