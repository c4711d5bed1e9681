// Node placement: every pure node moves to the block of least loop depth
// between the earliest block where its operands exist and the latest block
// that dominates all its uses, preferring the latest.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/loop_nest.h"
#include "passes/passes.h"

namespace {

enum { PLACE_NEW = 0, PLACE_PINNED = 1, PLACE_LATEST = 2, PLACE_DONE = 3 };

struct placement_record {
    int32_t state;
    int32_t fixed;  // placeholders, PHIs, preallocated and ordered nodes never move
    ir_block *earliest;
    ir_block *latest;
    // The node's own stage word, put back when placement ends: the record
    // dies with the scratch pool, and a later reader of the word (the code
    // generator's annotation) must not find it there.
    ir_node *node;
    uint64_t saved_word;
    placement_record *next_record;
};

struct placement_state {
    mem_pool *pool;
    ir_function *f;
    int32_t mark;
    int32_t failed;
    placement_record *records;
};

placement_record *record_of(placement_state *s, ir_node *n)
{
    if (graph_is_marked(&n->vertex, s->mark))
        return (placement_record *)(uintptr_t)n->stage_words[0];
    placement_record *r = (placement_record *)pool_alloc(s->pool, sizeof(placement_record));
    if (!r) {
        s->failed = 1;
        return nullptr;
    }
    graph_set_mark(&n->vertex, s->mark);
    r->node = n;
    r->saved_word = n->stage_words[0];
    r->next_record = s->records;
    s->records = r;
    n->stage_words[0] = (uint64_t)(uintptr_t)r;
    return r;
}

int32_t pin(placement_state *s, ir_node *n, ir_block *b)
{
    placement_record *r = record_of(s, n);
    if (!r)
        return 0;
    r->state = PLACE_PINNED;
    r->fixed = 1;
    r->earliest = r->latest = b;
    return 1;
}

int32_t loop_depth(const ir_block *b)
{
    return b->loop ? ((const ir_loop *)b->loop)->depth : 0;
}

void placement_latest(placement_state *s, ir_node *n, ir_node *user)
{
    placement_record *r = record_of(s, n), *u = user ? record_of(s, user) : nullptr;
    if (!r || (user && !u))
        return;
    bool first = r->state != PLACE_LATEST;
    if (first) {
        if (r->state == PLACE_NEW)
            r->earliest = r->latest = nullptr;
        r->state = PLACE_LATEST;
        if (ir_node_is_ordered(n)) {
            r->fixed = 1;
            r->earliest = r->latest = n->block;
        }
    }
    bool changed = false;
    if (!r->fixed && u && u->latest) {
        ir_block *l = r->latest ? ir_block_common_dominator(r->latest, u->latest) : u->latest;
        changed = l != r->latest;
        r->latest = l;
    }
    if (changed || first)
        for (uint32_t i = 0; i < ir_node_operand_count(n); ++i)
            placement_latest(s, ir_node_operand(n, i), n);
    if (u) {
        ir_block *entry = s->f->cfg->entry;
        ir_block *su = u->earliest ? u->earliest : entry, *e = r->earliest ? r->earliest : entry;
        if (ir_block_dominates(su, e))
            u->earliest = e;
    }
}

void placement_place(placement_state *s, ir_node *n, ir_block *processing)
{
    placement_record *r = record_of(s, n);
    if (!r || r->state == PLACE_DONE)
        return;
    r->state = PLACE_DONE;
    ir_block *b = n->block;
    bool stays = r->fixed || !ir_node_is_movable(n) || n->opcode == IR_OP_PHI || !r->latest;
    if (b->kind == IR_TERM_BRNDOUT)
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->location == 1 && o->size_class == 3) {
                stays |= ir_output_binding_node(o) == n;
                break;
            }
    if (!stays) {
        ir_block *earliest = r->earliest ? r->earliest : s->f->cfg->entry;
        ir_block *best = r->latest;
        for (ir_block *x = r->latest; x;) {
            if (loop_depth(x) < loop_depth(best))
                best = x;
            if (x == earliest || x->idom == x)
                break;
            x = x->idom;
        }
        if (best != b)
            ir_node_move_to_block(n, best);
    }
    for (uint32_t i = 0; i < ir_node_operand_count(n); ++i)
        placement_place(s, ir_node_operand(n, i), processing);
    if (ir_node_is_ordered(n)) {
        if (n->deps) {
            for (ir_edge *e = n->deps; e; e = e->next_in)
                placement_place(s, ir_edge_source_node(e), processing);
        } else if (processing->placeholders[0]) {
            placement_place(s, processing->placeholders[0], processing);
        }
    }
}

ir_node *phi_input_from(ir_node *phi, const ir_block *from, int32_t *bad)
{
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        if (!ir_edge_is_phi_input(e))
            continue;
        ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
        if (!cfg_edge || !cfg_edge->source) {
            *bad = 1;
            return nullptr;
        }
        if (ir_edge_source_block(cfg_edge) == from)
            return ir_edge_source_node(e);
    }
    return nullptr;
}

// Calls fn on every root of block b: successor PHI inputs from b, output
// binding nodes, the terminator value and the ordered nodes.
template <typename Fn>
int32_t for_each_root(placement_state *s, ir_block *b, Fn fn)
{
    for (ir_edge *e = b->succs; e; e = e->next_out)
        for (ir_node_list *p = ir_edge_target_block(e)->phis; p; p = p->next) {
            int32_t bad = 0;
            ir_node *v = phi_input_from(p->node, b, &bad);
            if (bad)
                return 0;
            if (v)
                fn(v);
        }
    for (ir_output_binding *o = b->outputs; o; o = o->next)
        if (ir_output_binding_node(o))
            fn(ir_output_binding_node(o));
    if (ir_block_condition(b))
        fn(ir_block_condition(b));
    ir_node_iter it;
    if (!ir_node_iter_init(s->pool, b, &it))
        return 0;
    for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
        if (ir_node_is_ordered(n))
            fn(n);
    return 1;
}

} // namespace

int32_t place_nodes_in_best_block(mem_pool *pool, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    if (!cfg->entry)
        return 1;
    // Records left by an earlier nest point into a pool since released; the
    // nest below sets only the blocks it reaches, and a lone block is in no loop.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        b->loop = nullptr;
    if (!ir_block_next(ir_function_first_block(f))) {
        ir_block *b = ir_function_first_block(f);
        return (b->placeholders[0] = ir_block_new_phi(b)) && (b->placeholders[1] = ir_block_new_phi(b));
    }
    mem_pool scratch;
    if (!pool_init(&scratch, 0, pool_root(pool)))
        return 0;
    {
        mem_pool loops;
        if (!pool_init(&loops, 0, pool_root(pool))) {
            pool_release(&scratch);
            return 0;
        }
        // Only the loop depths are needed, here and by the code generator's
        // weights after: they are copied to the caller's pool so that nothing
        // points into the nest once its pool is gone.
        ir_loop *root = loop_tree_build(&loops, &loops, f);
        int32_t ok = root != nullptr;
        for (ir_block *b = ir_function_first_block(f); b && ok; b = ir_block_next(b)) {
            ir_loop *copy = (ir_loop *)pool_alloc(pool, sizeof(ir_loop));
            ok = copy != nullptr;
            if (ok) {
                copy->depth = b->loop ? ((ir_loop *)b->loop)->depth : 0;
                b->loop = copy;
            }
        }
        f->loop_tree = nullptr;
        pool_release(&loops);
        if (!ok) {
            pool_release(&scratch);
            return 0;
        }
    }
    placement_state s = {&scratch, f, graph_mark_begin(f->nodes), 0, nullptr};
    if (s.mark == GRAPH_MARK_NONE) {
        pool_release(&scratch);
        return 0;
    }
    int32_t ok = 1;
    uint32_t count = cfg->block_count;
    for (uint32_t i = count; i-- > 0 && ok;) {
        ir_block *b = cfg->postorder[i];
        ok = (b->placeholders[0] = ir_block_new_phi(b)) && (b->placeholders[1] = ir_block_new_phi(b)) &&
             pin(&s, b->placeholders[0], b) && pin(&s, b->placeholders[1], b);
        for (ir_node_list *p = b->phis; p && ok; p = p->next)
            ok = pin(&s, p->node, b);
        for (ir_node_list *p = b->preallocated; p && ok; p = p->next)
            ok = pin(&s, p->node, b);
        ir_node *bottom = b->placeholders[1];
        ok = ok && for_each_root(&s, b, [&](ir_node *n) { placement_latest(&s, n, bottom); });
        if (ok)
            placement_latest(&s, b->placeholders[0], bottom);
        ok = ok && !s.failed;
    }
    for (uint32_t i = 0; i < count && ok; ++i) {
        ir_block *b = cfg->postorder[i];
        ok = for_each_root(&s, b, [&](ir_node *n) { placement_place(&s, n, b); });
        if (ok)
            placement_place(&s, b->placeholders[0], b);
        ok = ok && !s.failed;
    }
    for (placement_record *r = s.records; r; r = r->next_record)
        r->node->stage_words[0] = r->saved_word;
    graph_mark_end(f->nodes, s.mark);
    pool_release(&scratch);
    return ok;
}

int32_t find_best_block(pass_context *pass)
{
    ir_function *f = pass->function;
    int32_t ok = place_nodes_in_best_block(pass->context->pool, f);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        b->placeholders[0] = b->placeholders[1] = nullptr;
    return ok;
}
