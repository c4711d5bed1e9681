// Dominator trees in both directions by the iterative post-order method
// with finger intersection. The walks keep explicit stacks: a program's
// control-flow graph can be deeper than the host stack.
#include "passes/dom_tree.h"

#include "support/mem_pool.h"
#include "ir/ir.h"

namespace {

inline block_dom_info *info(const ir_block *b) { return (block_dom_info *)b->domtree; }
inline dom_half *half(const ir_block *b, int dir) { return &info(b)->half[dir]; }

// Edges followed forward in a direction (successors for dominators,
// predecessors for post-dominators) and the ones that come in.
inline ir_edge *first_forward(const ir_block *b, int dir) { return dir ? b->preds : b->succs; }
inline ir_edge *first_backward(const ir_block *b, int dir) { return dir ? b->succs : b->preds; }
inline ir_edge *next_forward(const ir_edge *e, int dir) { return dir ? e->next_in : e->next_out; }
inline ir_edge *next_backward(const ir_edge *e, int dir) { return dir ? e->next_out : e->next_in; }
inline ir_block *far_forward(const ir_edge *e, int dir) { return dir ? ir_edge_source_block(e) : ir_edge_target_block(e); }
inline ir_block *far_backward(const ir_edge *e, int dir) { return dir ? ir_edge_target_block(e) : ir_edge_source_block(e); }

ir_block *intersect(ir_block *a, ir_block *b, int dir)
{
    while (a != b) {
        while (a && b && half(a, dir)->number < half(b, dir)->number)
            a = half(a, dir)->idom;
        while (a && b && half(b, dir)->number < half(a, dir)->number)
            b = half(b, dir)->idom;
        if (!a || !b)
            return nullptr;
    }
    return a;
}

struct walk_frame {
    ir_block *block;
    ir_edge *edge;
};

int32_t compute(mem_pool *pool, ir_function *f, uint32_t count, int dir)
{
    ir_block *root = dir ? f->cfg->exit : f->cfg->entry;
    if (!root)
        return 1;
    // A root with no edge forward, as most functions of a small shader
    // have, is its tree alone: no walk and no rounds, and nothing else is
    // reached to have an immediate dominator or a frontier.
    if (!first_forward(root, dir)) {
        dom_half *h = half(root, dir);
        h->number = 0;
        if (!(h->frontier = ptr_set_new(pool)) || !(h->children = ptr_set_new(pool)))
            return 0;
        h->idom = root;
        return 1;
    }
    ir_block **order = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (count + 1));
    walk_frame *stack = (walk_frame *)pool_alloc(pool, sizeof(walk_frame) * (count + 1));
    ptr_set seen;
    ptr_set_init(&seen, pool);
    if (!order || !stack || !ptr_set_insert(&seen, root))
        return 0;
    uint32_t top = 0, done = 0;
    stack[top++] = {root, first_forward(root, dir)};
    while (top) {
        walk_frame &fr = stack[top - 1];
        if (!fr.edge) {
            dom_half *h = half(fr.block, dir);
            h->number = (int32_t)done;
            if (!(h->frontier = ptr_set_new(pool)) || !(h->children = ptr_set_new(pool)))
                return 0;
            order[done++] = fr.block;
            --top;
            continue;
        }
        ir_block *next = far_forward(fr.edge, dir);
        fr.edge = next_forward(fr.edge, dir);
        if (!ptr_set_contains(&seen, next) && top < count) {
            if (!ptr_set_insert(&seen, next))
                return 0;
            stack[top++] = {next, first_forward(next, dir)};
        }
    }
    half(root, dir)->idom = root;
    for (int32_t changed = 1; changed;) {
        changed = 0;
        for (uint32_t i = done; i-- > 0;) {
            ir_block *b = order[i];
            if (b == root)
                continue;
            ir_block *candidate = nullptr;
            for (ir_edge *e = first_backward(b, dir); e; e = next_backward(e, dir)) {
                ir_block *p = far_backward(e, dir);
                if (!p->domtree || !half(p, dir)->idom || !ptr_set_contains(&seen, p))
                    continue;
                candidate = candidate ? intersect(p, candidate, dir) : p;
            }
            if (candidate && candidate != half(b, dir)->idom) {
                half(b, dir)->idom = candidate;
                changed = 1;
            }
        }
    }
    for (uint32_t i = 0; i < done; ++i) {
        ir_block *x = order[i];
        ir_edge *first = first_backward(x, dir);
        if (!first || !next_backward(first, dir))
            continue;
        for (ir_edge *e = first; e; e = next_backward(e, dir)) {
            ir_block *runner = far_backward(e, dir);
            if (!ptr_set_contains(&seen, runner))
                continue;
            while (runner && runner != half(x, dir)->idom) {
                if (!ptr_set_insert(half(runner, dir)->frontier, x))
                    return 0;
                ir_block *up = half(runner, dir)->idom;
                runner = up == runner ? nullptr : up;
            }
        }
    }
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_block *idom = half(b, dir)->idom;
        if (b != root && idom && !ptr_set_insert(half(idom, dir)->children, b))
            return 0;
    }
    return 1;
}

} // namespace

int32_t dom_trees_build(mem_pool *pool, ir_function *f, int32_t with_postdom)
{
    uint32_t count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        if (!(b->domtree = pool_alloc(pool, sizeof(block_dom_info))))
            return 0;
        ++count;
    }
    if (!compute(pool, f, count, 0))
        return 0;
    return !with_postdom || compute(pool, f, count, 1);
}

ir_block *dom_idom(const ir_block *b) { return half(b, 0)->idom; }
ptr_set *dom_frontier(const ir_block *b) { return half(b, 0)->frontier; }
ptr_set *dom_children(const ir_block *b) { return half(b, 0)->children; }
ir_block *postdom_ipdom(const ir_block *b) { return half(b, 1)->idom; }
ptr_set *postdom_frontier(const ir_block *b) { return half(b, 1)->frontier; }
ptr_set *postdom_children(const ir_block *b) { return half(b, 1)->children; }

int32_t dom_dominates(const ir_block *a, const ir_block *b)
{
    if (a == b)
        return 1;
    const ir_block *entry = b->function->cfg->entry;
    if (b == entry)
        return 0;
    for (const ir_block *x = half(b, 0)->idom; x; x = half(x, 0)->idom) {
        if (x == a)
            return 1;
        if (x == entry)
            return 0;
    }
    return 0;
}

int32_t postdom_postdominates(const ir_block *a, const ir_block *b)
{
    if (a == b)
        return 1;
    const ir_block *exit = b->function->cfg->exit;
    if (a == exit)
        return 1;
    for (const ir_block *x = half(b, 1)->idom; x && x != exit; x = half(x, 1)->idom) {
        if (x == a)
            return 1;
        if (x == half(x, 1)->idom)
            break;
    }
    return 0;
}

int32_t dom_control_equivalent(const ir_block *a, const ir_block *b)
{
    if (a == b)
        return 1;
    return dom_dominates(a, b) && a != a->function->cfg->exit && postdom_postdominates(b, a);
}

ir_block *dom_common_dominator(ir_block *a, ir_block *b) { return intersect(a, b, 0); }
ir_block *postdom_common(ir_block *a, ir_block *b) { return intersect(a, b, 1); }
