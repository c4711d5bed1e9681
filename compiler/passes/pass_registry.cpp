// The pass registry, both pipelines and the runner. The registry and the
// pipelines are constant data; the runner gives every pass a scratch pool
// of its own and cleans up after it.
#include "support/message_log.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "simplify/simplify_passes.h"

namespace {

// Stringising the argument makes the descriptor's name the same as the pass function's, and this
// is the name the runner logs when a pass fails silently.
#define PASS(name, kind) const pass_descriptor desc_##name = {#name, kind, name};

// The kind decides how run_body() calls the pass: M once for the whole module, F once for each
// function in the list.
enum { M = PASS_KIND_MODULE, F = PASS_KIND_FUNCTION };

// A descriptor defined here becomes reachable through the registry only when its address is also
// put in pass_registry below. The kind must suit the function: a pass that reads p->function needs
// F, since M passes are entered with it null.
PASS(addr_alloc, M)
PASS(alloca2const, F)
PASS(codegen_idioms, F)
PASS(conditional_select, F)
PASS(constant_fold_blocks, F)
PASS(control_dep_calc, F)
PASS(cse_nodes, F)
PASS(cse_succ_node, F)
PASS(expand_memcpy, F)
PASS(fb_reads_pixel_check, M)
PASS(find_best_block, F)
PASS(geometry_static_vertex_count, M)
PASS(gles_addr_alloc, M)
PASS(gles_create_nolod_variant, F)
PASS(gles_gl_pos_opt, F)
PASS(gles_merge_wls, M)
PASS(gles_pilot_shader, M)
PASS(gles_rewrite_addr, M)
PASS(gles_tex_gather_mirror, F)
PASS(hw_issue_8250, F)
PASS(illegal_load_store_split, F)
PASS(inline_functions, M)
PASS(late_calling_convention, F)
PASS(legalize_cfg, F)
PASS(legalize_swizzle, F)
PASS(loop_unroll, F)
PASS(ls_merge, F)
PASS(mem2reg, F)
PASS(move_tex_ops, F)
PASS(no_blend_shader_variant, M)
PASS(optimise_basic_block_joins, F)
PASS(optimise_basic_block_sequences, F)
PASS(optimize_precision, F)
PASS(optimize_writeout, F)
PASS(precompute_sqrt, F)
PASS(promote_precision, M)
PASS(remove_dead_code, F)
PASS(remove_empty_loops, F)
PASS(remove_undefs, F)
PASS(reorder_modifiers, F)
PASS(rewrite_sampler_transform_variant, M)
PASS(rewrite_tex_gather, F)
PASS(shrink_nodes, F)
PASS(simplify_nodes, F)
PASS(simplify_uniform_loads, M)
PASS(split_vector_combine, F)
PASS(store_load_forwarding, F)
PASS(tls2alloca, F)
PASS(transform_vector_combine, F)
PASS(upper_lir_begins, M)
PASS(upper_lir_ends, M)
PASS(varying_precision, F)
PASS(vertex_elim_pass_through, F)
PASS(wide_vectors, M)

#undef PASS

} // namespace

// An entry without a condition always runs. One with a condition is skipped when the condition
// returns zero for the pass context.
#define E(name) {&desc_##name, nullptr}
#define C(name, condition) {&desc_##name, condition}

// Entries run strictly from top to bottom, up to the one with a null pass. A pass may be listed
// more than once, as simplify_nodes is at 8 and 21; its entries share one constant descriptor, so
// nothing about a single run can be kept there. The numbers at the right go on in the second
// pipeline, and an inserted entry shifts all that follow.
const pass_pipeline_entry pass_pipeline_1[] = {
    E(legalize_cfg),                         // 1
    E(inline_functions),                     // 2
    E(tls2alloca),                           // 3
    E(mem2reg),                              // 4
    E(expand_memcpy),                        // 5
    E(shrink_nodes),                         // 6
    E(wide_vectors),                         // 7
    E(simplify_nodes),                       // 8
    E(upper_lir_begins),                     // 9
    E(split_vector_combine),                 // 10
    E(constant_fold_blocks),                 // 11
    E(optimise_basic_block_sequences),       // 12
    E(find_best_block),                      // 13
    E(optimise_basic_block_joins),           // 14
    E(rewrite_tex_gather),                   // 15
    E(alloca2const),                         // 16
    E(precompute_sqrt),                      // 17
    E(loop_unroll),                          // 18
    E(constant_fold_blocks),                 // 19
    E(optimise_basic_block_sequences),       // 20
    E(simplify_nodes),                       // 21
    E(remove_undefs),                        // 22
    C(hw_issue_8250, pass_if_hw_issue5),     // 23
    C(conditional_select, pass_if_option_slot3), // 24
    C(varying_precision, pass_if_fragment),  // 25
    C(promote_precision, pass_if_fragment),  // 26
    E(cse_nodes),                            // 27
    C(gles_create_nolod_variant, pass_if_fragment), // 28
    E(cse_succ_node),                        // 29
    E(move_tex_ops),                         // 30
    C(gles_gl_pos_opt, pass_if_vertex),      // 31
    E(gles_addr_alloc),                      // 32
    {nullptr, nullptr}};

// The numbering starts at 33, after the 32 entries of the first pipeline. A context whose counter
// starts at 0 and that runs both in turn has a counter equal to the number of the last finished
// entry, as skipped entries are counted too.
const pass_pipeline_entry pass_pipeline_2[] = {
    E(optimise_basic_block_joins),           // 33
    C(gles_tex_gather_mirror, pass_if_hw_issue16), // 34
    E(reorder_modifiers),                    // 35
    E(simplify_nodes),                       // 36
    E(mem2reg),                              // 37
    E(control_dep_calc),                     // 38
    C(gles_merge_wls, pass_if_compute_or_tess_control), // 39
    E(store_load_forwarding),                // 40
    E(ls_merge),                             // 41
    E(split_vector_combine),                 // 42
    E(upper_lir_ends),                       // 43
    E(simplify_nodes),                       // 44
    E(illegal_load_store_split),             // 45
    E(reorder_modifiers),                    // 46
    C(fb_reads_pixel_check, pass_if_fragment), // 47
    E(optimize_precision),                   // 48
    E(cse_nodes),                            // 49
    C(rewrite_sampler_transform_variant, pass_if_fragment), // 50
    E(remove_dead_code),                     // 51
    E(remove_empty_loops),                   // 52
    E(gles_rewrite_addr),                    // 53
    E(shrink_nodes),                         // 54
    E(simplify_nodes),                       // 55
    E(constant_fold_blocks),                 // 56
    E(simplify_uniform_loads),               // 57
    E(reorder_modifiers),                    // 58
    C(gles_pilot_shader, pass_if_option_slot9), // 59
    E(legalize_swizzle),                     // 60
    C(vertex_elim_pass_through, pass_if_vertex_and_option_slot8), // 61
    C(optimize_writeout, pass_if_fragment),  // 62
    E(optimise_basic_block_sequences),       // 63
    C(geometry_static_vertex_count, pass_if_geometry), // 64
    E(codegen_idioms),                       // 65
    C(no_blend_shader_variant, pass_if_fragment_and_hw_feature2), // 66
    E(late_calling_convention),              // 67
    E(remove_dead_code),                     // 68
    E(addr_alloc),                           // 69
    {nullptr, nullptr}};

#undef E
#undef C

// The null at the end is what pass_registry_count() stops at, so new descriptors go before it.
const pass_descriptor *const pass_registry[] = {
    &desc_addr_alloc, &desc_alloca2const, &desc_codegen_idioms, &desc_conditional_select,
    &desc_constant_fold_blocks, &desc_control_dep_calc, &desc_cse_nodes, &desc_cse_succ_node,
    &desc_expand_memcpy, &desc_fb_reads_pixel_check, &desc_find_best_block, &desc_geometry_static_vertex_count,
    &desc_gles_addr_alloc, &desc_gles_create_nolod_variant, &desc_gles_gl_pos_opt, &desc_gles_merge_wls,
    &desc_gles_pilot_shader, &desc_gles_rewrite_addr, &desc_gles_tex_gather_mirror, &desc_hw_issue_8250,
    &desc_illegal_load_store_split, &desc_inline_functions, &desc_late_calling_convention, &desc_legalize_cfg,
    &desc_legalize_swizzle, &desc_loop_unroll, &desc_ls_merge, &desc_mem2reg, &desc_move_tex_ops,
    &desc_no_blend_shader_variant, &desc_optimise_basic_block_joins, &desc_optimise_basic_block_sequences,
    &desc_optimize_precision, &desc_optimize_writeout, &desc_precompute_sqrt, &desc_promote_precision,
    &desc_remove_dead_code, &desc_remove_empty_loops, &desc_remove_undefs, &desc_reorder_modifiers,
    &desc_rewrite_sampler_transform_variant, &desc_rewrite_tex_gather, &desc_shrink_nodes, &desc_simplify_nodes,
    &desc_simplify_uniform_loads, &desc_split_vector_combine, &desc_store_load_forwarding, &desc_tls2alloca,
    &desc_transform_vector_combine, &desc_upper_lir_begins, &desc_upper_lir_ends, &desc_varying_precision,
    &desc_vertex_elim_pass_through, &desc_wide_vectors, nullptr};

uint32_t pass_registry_count()
{
    // The count leaves out the closing null, so valid indices run from 0 to the result minus one.
    uint32_t n = 0;
    while (pass_registry[n])
        ++n;
    return n;
}

// ---- the runner ----

static int32_t sweep_all(ir_module *module)
{
    // A module pass may have changed any function, so all of them are swept, where a function pass
    // needs only the current one swept.
    for (ir_function_list *l = module->functions; l; l = l->next)
        if (!ir_function_sweep_dead(l->function))
            return 0;
    return 1;
}

// Runs the pass and brings the module back to the state the next pass starts from: dead nodes
// swept and dominators up to date. A pass may therefore leave unused nodes behind or clear
// doms_valid, as edge_block() in the write-out pass does, without repairing them itself.
static int32_t run_body(pass_context *p, const pass_descriptor *d)
{
    if (d->kind == PASS_KIND_FUNCTION) {
        // The next function is read after the pass ran, so one that it
        // appended behind the current one is visited too.
        for (ir_function_list *l = p->module->functions; l; l = l->next) {
            // A function put at the front of the list during this loop, as
            // pass_module_prepend_function() does, lies behind the walk and is first seen by the
            // next pass.
            p->function = l->function;
            // The sweep follows directly on the pass for this function. A failure stops the loop
            // at once, and functions already handled keep their changes.
            if (!d->run(p) || !ir_function_sweep_dead(l->function))
                return 0;
        }
    } else if (!d->run(p) || !sweep_all(p->module)) {
        return 0;
    }
    // Dominators are updated for every function once the pass is through with the whole module,
    // since even a function pass can have added others. They use the context's pool because the
    // scratch pool is emptied before the next pass.
    for (ir_function_list *l = p->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(p->context->pool, l->function))
            return 0;
    return 1;
}

// Sets up the context for one pass. p->function starts as null, so a module pass does not see the
// last function of an earlier pass, and p->pool is cleared afterwards, so no scratch memory is
// reached through it once the pool is emptied. The counter moves only on success.
static int32_t run_with(pass_context *p, const pass_descriptor *d, mem_pool *scratch)
{
    p->function = nullptr;
    p->pool = scratch;
    int32_t ok = run_body(p, d);
    p->pool = nullptr;
    if (!ok)
        return 0;
    p->counter += 1;
    return 1;
}

// Runs a single pass outside a pipeline, with a scratch pool that lives just for this call. It
// checks no condition and logs nothing on failure; the caller has only the result to go by.
int32_t pass_run(pass_context *p, const pass_descriptor *d)
{
    p->function = nullptr;
    mem_pool scratch;
    if (!pool_init(&scratch, 0, &p->context->root))
        return 0;
    int32_t ok = run_with(p, d, &scratch);
    // The pool is released whether or not the pass succeeded, so ok is kept until after it.
    pool_release(&scratch);
    return ok;
}

int32_t pass_pipeline_run(pass_context *p, const pass_pipeline_entry *pipeline)
{
    // One scratch pool for the whole pipeline, emptied after every pass:
    // each pass still starts with nothing of the one before.
    mem_pool scratch;
    // The pool is created when the first pass actually runs, so a pipeline whose entries are all
    // skipped allocates none. The flag also tells the exits below whether there is a pool to
    // release.
    bool have_scratch = false;
    for (const pass_pipeline_entry *entry = pipeline; entry->pass; ++entry) {
        // The condition is evaluated when its entry is reached, so it sees the context as the
        // earlier passes left it.
        if (entry->condition && !entry->condition(p)) {
            // A skipped entry still counts, which keeps the counter in step with the positions in
            // the pipeline whatever the shader stage or options.
            p->counter += 1;
            continue;
        }
        // ran stays false when no scratch pool could be made, so that case takes the same failure
        // path as a pass that returned 0.
        bool ran = false;
        if (!have_scratch) {
            p->function = nullptr;
            have_scratch = pool_init(&scratch, 0, &p->context->root) != 0;
        }
        if (have_scratch) {
            ran = run_with(p, entry->pass, &scratch) != 0;
            // A rewind that found no block to keep asked for a new one; when
            // that failed the pool is empty and the next pass asks again.
            if (ran && !pool_rewind(&scratch))
                have_scratch = false;
        }
        // The first failure ends the pipeline. The name is logged only if no error has been logged
        // yet and the context's root has not recorded a failure, so it never covers a more exact
        // message.
        if (!ran) {
            if (have_scratch)
                pool_release(&scratch);
            // A pass that gives up without a word names itself.
            if (p->log && message_log_error_count(p->log) == 0 && !p->context->root.failed)
                message_log_internal_error(p->log, entry->pass->name);
            return 0;
        }
    }
    if (have_scratch)
        pool_release(&scratch);
    return 1;
}
