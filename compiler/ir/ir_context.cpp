// The IR context (allocator, pool, target, module, switches) and the
// backend result record.
#include <cstring>

#include "support/compiler_options.h"
#include "support/hash_table.h"
#include "ir/ir.h"

enum {
    CALL_GRAPH_VERTEX_SIZE = 48,
    CALL_GRAPH_EDGE_SIZE = 56,
    STAGE_INDEX_LIMIT = 6
};

static int32_t context_setup(ir_context *c, const ir_context_request *r)
{
    compiler_options *options = compiler_options_create(c->pool);
    if (!options)
        return 0;
    compiler_options_set_hw_id(options, r->hw_id);
    if (r->stage_index > STAGE_INDEX_LIMIT)
        return 0;
    c->target = ir_target_create(c->pool, r->stage_index + 1, options);
    if (!c->target)
        return 0;
    c->target->switch_words[0] = r->target_words[0];
    c->target->switch_words[1] = r->target_words[1];
    c->target->mrt_flag = 0;
    ir_module *m = (ir_module *)pool_alloc(c->pool, sizeof(ir_module));
    if (!m)
        return 0;
    c->module = m;
    m->context = c;
    m->target = c->target;
    m->call_graph = graph_arena_create(c->pool, nullptr, nullptr, CALL_GRAPH_VERTEX_SIZE, CALL_GRAPH_EDGE_SIZE, 1);
    if (!m->call_graph)
        return 0;
    ir_function *init = ir_function_create(c, 0, nullptr, "__sym_init_dummy_func", 0, 0, nullptr);
    if (!init || !(c->init_block = ir_block_create(init)))
        return 0;
    m->side_effects = (ptr_map *)pool_alloc(c->pool, sizeof(ptr_map));
    if (!m->side_effects)
        return 0;
    ptr_map_init(m->side_effects, c->pool, ptr_map_pool_alloc, nullptr);
    m->meta = ir_meta_create(c->pool);
    return m->meta != nullptr;
}

ir_context *ir_context_create(const ir_context_request *r)
{
    if (!r || !r->alloc || !r->free)
        return nullptr;
    ir_context *c = (ir_context *)r->alloc(sizeof(ir_context));
    if (!c)
        return nullptr;
    memset(c, 0, sizeof(*c));
    c->backend = IR_BACKEND_GLES;
    c->log = r->log;
    c->free = r->free;
    c->alloc = r->alloc;
    c->context_word = r->context_word;
    mem_root_init(&c->root, r->alloc, r->free);
    c->pool = &c->pool_storage;
    if (!pool_init(c->pool, 0, &c->root)) {
        r->free(c);
        return nullptr;
    }
    if (!context_setup(c, r)) {
        pool_release(c->pool);
        r->free(c);
        return nullptr;
    }
    return c;
}

void ir_context_destroy(ir_context *c)
{
    if (!c)
        return;
    mem_free_fn release = c->free;
    pool_release(c->pool);
    release(c);
}

static ir_backend_result *result_create(ir_context *c, const ir_backend_request *q, int32_t *ready)
{
    *ready = 0;
    ir_module *m = c->module;
    m->side_effects = nullptr;
    ir_backend_result *r = (ir_backend_result *)c->alloc(sizeof(ir_backend_result));
    if (!r)
        return nullptr;
    memset(r, 0, sizeof(*r));
    r->status = IR_RESULT_NOT_RUN;
    r->free = c->free;
    uint32_t recursion = 0;
    if (ir_module_order_functions(c, &recursion) != 1 || recursion)
        return r;
    if (m->target && m->target->stage == IR_STAGE_COMPUTE) {
        ir_compute_entry *entry = (ir_compute_entry *)pool_alloc(c->pool, sizeof(ir_compute_entry));
        const ir_workgroup_size **sizes =
            entry ? (const ir_workgroup_size **)pool_alloc(c->pool, sizeof(void *) * 3) : nullptr;
        if (!sizes) {
            r->status = IR_RESULT_FAILED;
            return r;
        }
        entry->name = "main";
        entry->sizes = sizes;
        if (q->workgroup_size) {
            ir_workgroup_size *copy = (ir_workgroup_size *)pool_alloc(c->pool, sizeof(ir_workgroup_size));
            if (!copy) {
                r->status = IR_RESULT_FAILED;
                return r;
            }
            *copy = *q->workgroup_size;
            sizes[0] = copy;
        }
        m->compute_entry = entry;
    }
    compiler_options *options = c->target->options;
    options->slots[6] = q->option_switches[0] != 0;
    options->slots[7] = q->option_switches[1] != 0;
    c->finite_math = q->finite_math;
    c->signed_zeros = q->signed_zeros;
    c->unsafe_math = q->unsafe_math;
    c->uniform_remap = q->uniform_remap;
    *ready = 1;
    return r;
}

ir_backend_result *ir_backend_result_create(ir_context *c, const ir_backend_request *q)
{
    int32_t ready;
    return result_create(c, q, &ready);
}

ir_backend_result *ir_backend_result_prepare(ir_context *c, const ir_backend_request *q, int32_t *ready)
{
    return result_create(c, q, ready);
}

void ir_backend_result_free(ir_backend_result *r)
{
    if (!r)
        return;
    if (r->buffer)
        r->free(r->buffer);
    r->free(r);
}
