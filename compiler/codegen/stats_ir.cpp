// Statistics over the IR's functions: block views of the final word lists,
// and the blocks' execution weights from the loop nest.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/stats.h"
#include "ir/ir.h"
#include "ir/ir_target.h"
#include "passes/loop_nest.h"

namespace {

// Pool-owned arrays of `count` entries each, indexed by layout position. `heads[i]` repeats
// `blocks[i].words`, because the register and word counters take a plain array of list heads while
// the path walk takes whole blocks.
struct function_view {
    stats_block *blocks;
    instruction_word **heads;
    uint32_t count;
};

// Linear search, run for each edge that view_of records. -1 means the block is not in the layout,
// which stats_block also uses for "no such block".
int32_t layout_index_of(const ir_cfg *cfg, const ir_block *b)
{
    for (uint32_t i = 0; i < cfg->layout_count; ++i)
        if (cfg->layout[i] == b)
            return (int32_t)i;
    return -1;
}

int32_t view_of(mem_pool *pool, ir_function *f, function_view *v)
{
    ir_cfg *cfg = f->cfg;
    v->count = cfg ? cfg->layout_count : 0;
    v->blocks = nullptr;
    v->heads = nullptr;
    // A function without a graph or with an empty layout is a success with null arrays, so callers
    // must go by `count` and not by the pointers.
    if (!v->count)
        return 1;
    v->blocks = (stats_block *)pool_alloc(pool, sizeof(stats_block) * v->count);
    v->heads = (instruction_word **)pool_alloc(pool, sizeof(instruction_word *) * v->count);
    if (!v->blocks || !v->heads)
        return 0;
    for (uint32_t i = 0; i < v->count; ++i) {
        ir_block *b = cfg->layout[i];
        cg_block_fields *cg = cg_block_of(b);
        stats_block &sb = v->blocks[i];
        sb.words = cg ? cg->word_head : nullptr;
        v->heads[i] = sb.words;
        sb.term_kind = b->kind;
        sb.has_term_value = ir_block_condition(b) != nullptr;
        sb.term_instr = cg ? cg->term_instr : nullptr;
        sb.successors[0] = sb.successors[1] = -1;
        uint32_t k = 0;
        // Slots are filled in edge-list order, so the list order decides which successor is the
        // not-taken one. A block with one edge keeps -1 in slot 1, and edges past the second are
        // not recorded.
        for (ir_edge *e = b->succs; e && k < 2; e = e->next_out)
            sb.successors[k++] = layout_index_of(cfg, (const ir_block *)e->target);
        sb.single_predecessor = -1;
        // This tests for exactly one incoming edge, not one distinct source: two edges from the
        // same block also leave -1.
        if (b->preds && !b->preds->next_in)
            sb.single_predecessor = layout_index_of(cfg, (const ir_block *)b->preds->source);
        sb.has_output_bindings = b->outputs != nullptr;
        // A block without a codegen record has no words and counts as executed once.
        sb.exec_weight = cg ? cg->exec_weight : 1;
    }
    return 1;
}

uint32_t uniform_registers(const ir_module *m)
{
    const cg_module_fields *cg = (const cg_module_fields *)m->codegen;
    return cg ? cg->uniform_regs_used : 0;
}

// Gathers one entry point's numbers into `e`. Returns 0 when the view or the path walk fails, and
// `e` is then only partly filled, so callers use it only after a nonzero result.
int32_t report_of(mem_pool *pool, ir_function *f, stats_entry_report *e)
{
    ir_module *m = f->module;
    std::memset(e, 0, sizeof *e);
    e->name = f->name;
    e->uniform_registers = uniform_registers(m);
    const cg_function_fields *cf = (const cg_function_fields *)f->codegen;
    e->spill_weight = cf ? cf->spill_weight : 0;
    ir_target *t = m->target;
    e->fragment_like = t && (t->stage == IR_STAGE_FRAGMENT || t->stage == IR_STAGE_BLEND);
    function_view v;
    if (!view_of(pool, f, &v))
        return 0;
    e->work_registers = stats_work_registers(v.heads, v.count, e->uniform_registers);
    stats_word_counts(v.heads, v.count, e->words);
    // `user` and `access` live on this stack frame and `target` points at `access`, so the target
    // must not be kept beyond the stats_path_cycles call.
    cg_emit_user user = {m, nullptr};
    emit_ir_access access;
    cg_ir_access_init(&access, &user);
    uint32_t hw = t ? ir_target_hw_id(t) : 0;
    stats_target target = {hw, 0, &access};
    // Packs the feature queries into one mask so that the cost functions need only a bit test.
    // Feature 5, for example, sets 0x20; bits 24 and up stay clear.
    for (uint32_t i = 0; i < 24; ++i)
        if (hw_has_feature(hw, i))
            target.features |= 1u << i;
    return stats_path_cycles(pool, &target, v.blocks, v.count, e->uniform_registers, &e->paths);
}

} // namespace

int32_t loop_tree_trip_counts(const ir_loop *loop, int64_t count, ptr_map *counts)
{
    // The count itself is stored in the map's value pointer, so nothing is allocated for it and
    // readers must cast it back instead of dereferencing it.
    if (!ptr_map_insert(counts, loop, (void *)(intptr_t)count))
        return 0;
    ptr_set_iter it;
    ptr_set_iter_init(&it, loop->children);
    for (const void *c = ptr_set_iter_next(&it); c; c = ptr_set_iter_next(&it)) {
        const ir_loop *child = (const ir_loop *)c;
        ir_block *exit = nullptr;
        int64_t start = 0, limit = 0, step = 0, trips = 0;
        // With start 0, limit 16 and step 4 the child makes 4 trips; inside a parent count of 3 it
        // is recorded as 12. A zero step is tested first to avoid dividing by it.
        if (loop_find_single_exit(child, &exit) && exit &&
            loop_match_induction(child, exit, nullptr, &start, &limit, &step))
            trips = (int32_t)step ? (int32_t)((int32_t)limit - (int32_t)start) / (int32_t)step : 0;
        if (!loop_tree_trip_counts(child, count * trips, counts))
            return 0;
    }
    return 1;
}

int32_t stats_block_weights(mem_pool *pool, ir_function *function)
{
    mem_pool scratch;
    if (!pool_init(&scratch, 0, pool_root(pool)))
        return 0;
    // The nest is built for the weights alone: the blocks' loop records of
    // the passes before stay as they were.
    uint32_t n = 0;
    for (ir_block *b = ir_function_first_block(function); b; b = ir_block_next(b))
        ++n;
    // At least one slot is requested, so that a function without blocks does not ask for zero
    // bytes and a null result can only mean failure.
    void **saved = (void **)pool_alloc(&scratch, sizeof(void *) * (n ? n : 1));
    int32_t ok = saved != nullptr;
    uint32_t i = 0;
    for (ir_block *b = ir_function_first_block(function); b && ok; b = ir_block_next(b))
        saved[i++] = b->loop;
    ir_loop *saved_tree = (ir_loop *)function->loop_tree;
    ptr_map counts;
    ptr_map_init(&counts, &scratch, ptr_map_pool_alloc, nullptr);
    // Building the nest overwrites the blocks' `loop` fields, so it must come after they have been
    // saved above. Nest and map both live in `scratch`.
    ir_loop *root = ok ? loop_tree_build(&scratch, &scratch, function) : nullptr;
    ok = root && loop_tree_trip_counts(root, 1, &counts);
    for (ir_block *b = ir_function_first_block(function); b && ok; b = ir_block_next(b)) {
        const ir_loop *l = (const ir_loop *)b->loop;
        void *trips = nullptr;
        // Only jump blocks within a real loop take its count. With a recorded count of 12, such a
        // block weighs 12 while the branch block of the same loop weighs 1.
        if (!l || l->kind == IR_LOOP_ROOT || b->kind != IR_TERM_JUMP || !ptr_map_find(&counts, l, &trips))
            b->exec_weight = 1;
        else
            b->exec_weight = (double)(uint32_t)(intptr_t)trips;
    }
    i = 0;
    // Runs on failure too, as long as the save array exists. It relies on the same block order as
    // the saving walk, and it must precede the release of `scratch`, which holds both the array
    // and the temporary nest.
    for (ir_block *b = ir_function_first_block(function); b && saved; b = ir_block_next(b))
        b->loop = saved[i++];
    function->loop_tree = saved_tree;
    pool_release(&scratch);
    return ok;
}

int32_t stats_collect_entry(mem_pool *pool, ir_function *function, shader_statistics *out)
{
    std::memset(out, 0, sizeof *out);
    stats_entry_report e;
    if (report_of(pool, function, &e))
        stats_fill_record(&e, out);
    return 1;
}

void stats_print_module(mem_pool *pool, ir_module *module, FILE *out)
{
    // Functions that are not entry points get no report of their own; they only switch on the note
    // about callees at the end.
    int32_t had_callees = 0;
    for (ir_function_list *l = module->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (!f->entry_point) {
            had_callees = 1;
            continue;
        }
        stats_entry_report e;
        if (!report_of(pool, f, &e)) {
            fputs("Out of memory\n", stderr);
            // Running out of memory on one entry point drops that entry alone; the remaining ones
            // are still tried.
            continue;
        }
        stats_print_entry(out, &e);
    }
    stats_print_notes(out, had_callees);
}

void print_statistics(mem_pool *pool, ir_module *module)
{
    stats_print_module(pool, module, stdout);
}
