// A variant of a fragment entry point ("_nolod") whose texture operations
// lose their ordering and their first parameter word, for a weighted
// four-tap sum that has a fast path (nolod_fast_path.cpp) or a KILL that
// does not depend on every texture operation executed before it; the entry
// point under its own name stays as it was.
#include "support/mem_pool.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

bool unorderable_texture(uint32_t op)
{
    return op == IR_OP_TEX_GRDESC_DER || op == IR_OP_TEX_TEX || op == IR_OP_TEX_TEX_GRD || op == IR_OP_TEX_TEX_INDEX ||
           op == IR_OP_TEX_MOV_TEX;
}

// Texture operations in the operand tree of x not counted yet.
uint32_t textures_in(ir_node *x, int32_t mark)
{
    if (graph_is_marked(&x->vertex, mark))
        return 0;
    graph_set_mark(&x->vertex, mark);
    uint32_t n = ir_op_is_texture(x) ? 1 : 0;
    for (ir_edge *e = x->operands; e; e = e->next_in)
        n += textures_in(ir_edge_source_node(e), mark);
    return n;
}

// 1 when a KILL is found that misses a texture operation run before it,
// 0 when none is, -1 out of memory.
int32_t kill_misses_textures(pass_context *p, ir_function *f)
{
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(p->pool, f, &blocks))
        return -1;
    uint32_t t = 0;
    ir_node *kill = nullptr;
    while (!kill) {
        ir_block *b = ir_block_iter_next(&blocks);
        if (!b)
            return 0;
        for (ir_node *n = b->first; n; n = n->next) {
            if (n->opcode == IR_OP_KILL) {
                kill = n;
                break;
            }
            t += ir_op_is_texture(n) ? 1 : 0;
        }
    }
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return -1;
    uint32_t k = textures_in(kill, mark);
    ir_block *b = kill->block;
    if (b->preds && !b->preds->next_in) {
        ir_node *condition = ir_block_condition(ir_edge_source_block(b->preds));
        if (condition)
            k += textures_in(condition, mark);
    }
    graph_mark_end(f->nodes, mark);
    return k < t ? 1 : 0;
}

} // namespace

int32_t nolod_make_variant(ir_context *c, ir_function *f)
{
    ir_function *whole = ir_function_clone(c, f->name, f);
    if (!whole || !ir_function_update_dominators(c->pool, whole) || !pass_module_prepend_function(f->module, whole))
        return 0;
    char *name = pass_variant_name(c, f->name, "_nolod");
    if (!name || !ir_meta_set_bool(f->meta, "gles.is_no_lod", 1))
        return 0;
    f->name = name;
    return 1;
}

int32_t nolod_unorder_textures(ir_function *f, mem_pool *pool)
{
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pool, f, &blocks))
        return 0;
    while (ir_block *b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it)) {
            if (!ir_node_is_ordered(n) || !unorderable_texture(n->opcode))
                continue;
            if (!ir_node_bypass(n))
                return 0;
            graph_clear_edges_kind(f->nodes, &n->vertex, GRAPH_SIDE_IN, IR_EDGE_DEPENDENCY);
            graph_clear_edges_kind(f->nodes, &n->vertex, GRAPH_SIDE_OUT, IR_EDGE_DEPENDENCY);
            n->flags &= ~(uint32_t)IR_NODE_ORDERED;
            n->payload.u32[IR_TEX_BARRIER] = 0;
            ir_node_update_unused(n);
        }
    }
    return 1;
}

int32_t gles_create_nolod_variant(pass_context *p)
{
    ir_function *f = p->function;
    uint64_t mrtt = ir_meta_get_int(f->meta, "mrtt");
    if (mrtt == 3 || (mrtt == 1 && ir_meta_get_int(f->meta, "mrt_index") != 0) ||
        ir_meta_get_bool(f->meta, "gles.is_no_lod"))
        return 1;
    int32_t made = 0;
    if (!nolod_fast_path(p, &made))
        return 0;
    if (made)
        return 1;
    int32_t misses = kill_misses_textures(p, f);
    if (misses < 0)
        return 0;
    if (!misses)
        return 1;
    return nolod_make_variant(p->context, f) && nolod_unorder_textures(f, p->pool);
}
