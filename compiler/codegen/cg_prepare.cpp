#include "codegen/cg_prepare.h"

#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"

// Moves movable nodes to the least deep block they may live in; without
// the optimisation passes the nodes simply stay where they are.
int32_t place_nodes_in_best_block(mem_pool *pool, ir_function *function) __attribute__((weak));

namespace {

graph_vertex *V(ir_node *n)
{
    return &n->vertex;
}

template <typename T> T *alloc(mem_pool *pool)
{
    return (T *)pool_alloc(pool, sizeof(T));
}

int32_t attach_fields(mem_pool *pool, ir_function *f)
{
    if (!cg_cfg_attach(pool, f->cfg))
        return 0;
    if (!f->codegen && !(f->codegen = alloc<cg_function_fields>(pool)))
        return 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        if (b->codegen)
            continue;
        if (!(b->codegen = alloc<cg_block_fields>(pool)))
            return 0;
        // The weight the statistics gave the block before code generation.
        cg_block_of(b)->exec_weight = (uint32_t)(int64_t)b->exec_weight;
    }
    return 1;
}

int32_t build_ordered_chain(mem_pool *pool, ir_block *b)
{
    cg_block_fields *bf = cg_block_of(b);
    bf->ordered_chain = nullptr;
    ir_node_list **tail = &bf->ordered_chain;
    for (ir_node *n = b->first; n; n = n->next) {
        if (!ir_node_is_ordered(n))
            continue;
        ir_node_list *cell = alloc<ir_node_list>(pool);
        if (!cell)
            return 0;
        cell->node = n;
        *tail = cell;
        tail = &cell->next;
    }
    return 1;
}

int32_t pair_phi_inputs(mem_pool *pool, ir_node *phi)
{
    phi->payload.words[0] = 0;
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        ir_edge *cfg_edge = ir_edge_is_phi_input(e) ? ir_edge_phi_cfg_edge(e) : nullptr;
        ir_node *value = ir_edge_source_node(e);
        if (!value || !cfg_edge)
            return 0;
        cg_phi_pair *p = alloc<cg_phi_pair>(pool);
        if (!p)
            return 0;
        p->value = value;
        p->block = ir_edge_source_block(cfg_edge);
        p->next = cg_phi_pairs(phi);
        phi->payload.words[0] = (uint64_t)(uintptr_t)p;
    }
    return 1;
}

int32_t same_binding_place(const ir_output_binding *a, const ir_output_binding *b)
{
    return a->location == b->location && memcmp(a->lanes, b->lanes, sizeof a->lanes) == 0;
}

// One node bound to two output places would need two registers at once:
// the second place gets a copy.
int32_t unique_output_bindings(mem_pool *pool, ir_function *f)
{
    ptr_map seen;
    ptr_map_init(&seen, pool, ptr_map_pool_alloc, nullptr);
    ptr_set preallocated;
    ptr_set_init(&preallocated, pool);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node_list *l = b->preallocated; l; l = l->next)
            if (!ptr_map_contains(&seen, l->node) &&
                (!ptr_map_insert(&seen, l->node, l) || !ptr_set_insert(&preallocated, l->node)))
                return 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_output_binding *o = b->outputs; o; o = o->next) {
            ir_node *node = ir_output_binding_node(o);
            if (!node)
                continue;
            void *found = nullptr;
            if (!ptr_map_find(&seen, node, &found)) {
                if (!ptr_map_insert(&seen, node, o))
                    return 0;
                continue;
            }
            if (!ptr_set_contains(&preallocated, node) && same_binding_place((ir_output_binding *)found, o))
                continue;
            ir_node *copy = ir_node_alloc(b, IR_OP_IDENTITY, node->type);
            if (!copy || !ir_node_set_operand(copy, 0, node))
                return 0;
            copy->flags |= node->flags & (IR_NODE_CLONED_FLAGS & ~IR_NODE_ORDERED);
            if (!ir_output_binding_set_node(o, copy))
                return 0;
        }
    return 1;
}

int32_t log_field(cg_restore_log *log, void *field)
{
    if (log->count == log->capacity) {
        uint32_t capacity = log->capacity ? 2 * log->capacity : 64;
        // Entries are written before they are read: no zeroing.
        cg_restore_entry *grown =
            (cg_restore_entry *)pool_alloc_uninit(log->pool, (uint64_t)capacity * sizeof(cg_restore_entry));
        if (!grown)
            return 0;
        if (log->count)
            memcpy(grown, log->entries, (size_t)log->count * sizeof(cg_restore_entry));
        log->entries = grown;
        log->capacity = capacity;
    }
    log->entries[log->count].field = (void **)field;
    log->entries[log->count].value = *(void **)field;
    log->count += 1;
    return 1;
}

void record(cg_restore_log *log, int32_t *ok, void *field)
{
    if (*ok && !log_field(log, field))
        *ok = 0;
}

int32_t build_restore_log(mem_pool *pool, ir_function *f)
{
    cg_cfg_fields *cf = cg_cfg_of(f->cfg);
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    cg_restore_log *log = alloc<cg_restore_log>(pool);
    int32_t ok = log != nullptr;
    if (ok)
        log->pool = pool;
    cf->restore_log = log;
    ir_cfg *cfg = f->cfg;
    for (uint32_t i = 0; ok && i < cfg->layout_count; ++i) {
        ir_block *b = cfg->layout[i];
        if (!b)
            continue;
        for (ir_node_list *l = b->preallocated; ok && l; l = l->next) {
            record(log, &ok, &l->node);
            ok = ok && restore_log_walk(log, l->node, mark);
        }
        ir_output_binding **end = &b->outputs;
        for (ir_output_binding *o = b->outputs; ok && o; o = o->next) {
            record(log, &ok, &o->node);
            ok = ok && (!o->node || restore_log_walk(log, o->node, mark));
            end = &o->next;
        }
        // Register allocation appends bindings for the texture results it
        // fixes to bank registers; a retry must not take them for readers.
        record(log, &ok, end);
        for (ir_node_list *l = b->phis; ok && l; l = l->next) {
            record(log, &ok, &l->node);
            for (cg_phi_pair *p = cg_phi_pairs(l->node); ok && p; p = p->next)
                record(log, &ok, &p->value);
            ok = ok && restore_log_walk(log, l->node, mark);
        }
        cg_block_fields *bf = cg_block_of(b);
        record(log, &ok, &bf->ordered_chain);
        for (ir_node_list *l = bf->ordered_chain; ok && l; l = l->next) {
            record(log, &ok, &l->node);
            ok = ok && restore_log_walk(log, l->node, mark);
        }
        // The terminator's value can move like any other value.
        ir_node *condition = ir_block_condition(b);
        ok = ok && (!condition || restore_log_walk(log, condition, mark));
    }
    graph_mark_end(f->nodes, mark);
    return ok;
}

int32_t visit_operands(cg_height_state *s, ir_node *node)
{
    uint32_t count = ir_node_operand_count(node);
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *op = ir_node_operand(node, i);
        if (op && node_height_visit(s, op, node, 1) < 0)
            return 0;
    }
    if (!ir_node_is_ordered(node))
        return 1;
    if (!node->deps) {
        ir_node *start = node->block ? node->block->placeholders[0] : nullptr;
        return !start || node_height_visit(s, start, node, 0) >= 0;
    }
    for (ir_edge *e = node->deps; e; e = e->next_in)
        if (node_height_visit(s, ir_edge_source_node(e), node, 1) < 0)
            return 0;
    return 1;
}

int32_t block_markers(ir_block *b)
{
    for (int i = 0; i < 2; ++i)
        if (!b->placeholders[i] && !(b->placeholders[i] = ir_block_new_phi(b)))
            return 0;
    return 1;
}

int32_t clear_walk_operands(int32_t mark, ir_node *node)
{
    uint32_t count = ir_node_operand_count(node);
    for (uint32_t i = 0; i < count; ++i)
        if (!texture_kind_clear_walk(mark, ir_node_operand(node, i)))
            return 0;
    return 1;
}

} // namespace

cg_phi_pair *cg_phi_pairs(const ir_node *phi)
{
    return (cg_phi_pair *)(uintptr_t)phi->payload.words[0];
}

void cg_block_swap_successors(ir_block *block)
{
    ir_edge *first = block->succs;
    ir_edge *second = first ? first->next_out : nullptr;
    if (!second)
        return;
    first->next_out = second->next_out;
    second->next_out = first;
    block->succs = second;
    uint32_t flag = first->flag;
    first->flag = second->flag;
    second->flag = flag;
}

int32_t cg_order_blocks(mem_pool *pool, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    uint32_t count = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++count;
    ir_block **array = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (count ? count : 1));
    ir_block **pending = (ir_block **)pool_alloc(pool, sizeof(ir_block *) * (count ? count : 1));
    ptr_set placed;
    ptr_set_init(&placed, pool);
    ir_block_iter it;
    if (!array || !pending || !ir_block_iter_init_rpo(pool, f, &it))
        return 0;
    uint32_t n = 0, waiting = 0;
    for (ir_block *b = ir_block_iter_next(&it); b; b = ir_block_iter_next(&it)) {
        if (!ptr_set_insert(&placed, b))
            return 0;
        // An exit that writes no outputs of its own goes last.
        if (b->kind == IR_TERM_BRNDOUT && !b->outputs)
            pending[waiting++] = b;
        else
            array[n++] = b;
    }
    for (uint32_t i = 0; i < waiting; ++i)
        array[n++] = pending[i];
    uint32_t reachable = n;
    // Blocks the entry cannot reach keep their place after the others.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        if (!ptr_set_contains(&placed, b))
            array[n++] = b;
    graph_vertex *prev = nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        graph_vertex *v = &array[i]->vertex;
        v->prev = prev;
        v->next = nullptr;
        if (prev)
            prev->next = v;
        else
            cfg->arena->vertex_list = v;
        prev = v;
        array[i]->layout_index = i;
    }
    cfg->layout = array;
    cfg->layout_count = n;
    (void)reachable;
    return 1;
}

node_annot *node_annot_init(cg_height_state *s, ir_node *node)
{
    node_annot *a = node_annot_of(node);
    if (!a && !(a = node_annot_attach(s->pool, node)))
        return nullptr;
    if (a->flags & ANNOT_INITIALISED)
        return a;
    a->pending = 0;
    a->users_left = a->users_total = node->flags & IR_NODE_ORDERED;
    a->height = (int32_t)op_costs_instruction(node);
    // No register yet: the field reads 255, as after a retry's reset.
    if (!(a->flags & ANNOT_FIXED_REGISTER))
        a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (0xFFu << ANNOT_REGISTER_SHIFT));
    a->flags |= ANNOT_INITIALISED;
    a->events = nullptr;
    return a;
}

int32_t node_height_visit(cg_height_state *s, ir_node *node, ir_node *user, uint32_t count)
{
    int32_t c = (int32_t)op_costs_instruction(user);
    node_annot *a = node_annot_of(node);
    if (!a || !(a->flags & ANNOT_INITIALISED)) {
        if (!(a = node_annot_init(s, node)) || !visit_operands(s, node))
            return -1;
    }
    a->users_left += count;
    a->users_total += count;
    node_annot *u = node_annot_init(s, user);
    if (!u)
        return -1;
    if (a->height + c > u->height)
        u->height = a->height + c;
    return a->height + c;
}

int32_t cg_node_heights(ir_function *f, mem_pool *pool)
{
    ir_cfg *cfg = f->cfg;
    if (!ir_cfg_number_postorder(cfg, pool))
        return 0;
    cg_height_state s = {pool, nullptr};
    for (uint32_t i = cfg->block_count; i-- > 0;) {
        ir_block *b = cfg->postorder[i];
        s.block = b;
        if (!block_markers(b))
            return 0;
        ir_node *S = b->placeholders[0], *E = b->placeholders[1];
        if (!node_annot_of(S) && (!node_annot_init(&s, S) || !node_annot_init(&s, E)))
            return 0;
        node_annot *sa = node_annot_init(&s, S);
        if (!sa || !node_annot_init(&s, E))
            return 0;
        for (ir_edge *e = b->preds; e; e = e->next_in) {
            ir_block *src = ir_edge_source_block(e);
            ir_node *src_end = src->placeholders[1];
            node_annot *ea = src_end ? node_annot_of(src_end) : nullptr;
            if (src->po_number > b->po_number && ea && ea->height > sa->height)
                sa->height = ea->height;
        }
        for (ir_node_list *l = b->phis; l; l = l->next) {
            node_annot *a = node_annot_init(&s, l->node);
            if (!a)
                return 0;
            a->height = sa->height;
        }
        for (ir_node_list *l = b->preallocated; l; l = l->next) {
            node_annot *a = node_annot_init(&s, l->node);
            if (!a)
                return 0;
            a->height = sa->height;
        }
        for (ir_edge *e = b->succs; e; e = e->next_out)
            for (ir_node_list *l = ir_edge_target_block(e)->phis; l; l = l->next)
                for (cg_phi_pair *p = cg_phi_pairs(l->node); p; p = p->next)
                    if (p->block == b && node_height_visit(&s, p->value, E, 1) < 0)
                        return 0;
        ir_node *term = ir_block_condition(b);
        if (term && node_height_visit(&s, term, E, 1) < 0)
            return 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->flags == 0 && o->node && node_height_visit(&s, o->node, E, 1) < 0)
                return 0;
        for (ir_node_list *l = cg_block_of(b)->ordered_chain; l; l = l->next)
            if (node_height_visit(&s, l->node, E, 0) < 0)
                return 0;
        if (node_height_visit(&s, S, E, 0) < 0)
            return 0;
    }
    return 1;
}

int32_t texture_kind_clear_walk(int32_t mark, ir_node *node)
{
    if (!node || graph_is_marked(V(node), mark))
        return 1;
    graph_set_mark(V(node), mark);
    if (ir_op_is_texture(node)) {
        node_annot *a = node_annot_of(node);
        if (a)
            a->instr_kind = 0;
    }
    return clear_walk_operands(mark, node);
}

int32_t fragment_mark_texture_kinds(ir_function *f)
{
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    int32_t ok = 1;
    for (ir_block *b = ir_function_first_block(f); ok && b; b = ir_block_next(b))
        for (ir_node_list *l = cg_block_of(b)->ordered_chain; l; l = l->next)
            if (ir_op_is_texture(l->node)) {
                node_annot *a = node_annot_of(l->node);
                if (!a) {
                    ok = 0;
                    break;
                }
                a->instr_kind = 1;
            }
    for (ir_block *b = ir_function_first_block(f); ok && b; b = ir_block_next(b)) {
        ir_node *term = ir_block_condition(b);
        if (term && b->kind != IR_TERM_EXIT)
            ok = texture_kind_clear_walk(mark, term);
        for (ir_node_list *l = cg_block_of(b)->ordered_chain; ok && l; l = l->next)
            ok = ir_op_is_texture(l->node) ? clear_walk_operands(mark, l->node)
                                          : texture_kind_clear_walk(mark, l->node);
    }
    graph_mark_end(f->nodes, mark);
    return ok;
}

int32_t restore_log_walk(cg_restore_log *log, ir_node *node, int32_t mark)
{
    if (graph_is_marked(V(node), mark))
        return 1;
    graph_set_mark(V(node), mark);
    uint32_t count = ir_node_operand_count(node);
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *op = ir_node_operand(node, i);
        if (op && !restore_log_walk(log, op, mark))
            return 0;
    }
    // A PHI's inputs are values like any operand: a pass may move them.
    if (node->opcode == IR_OP_PHI)
        for (cg_phi_pair *p = cg_phi_pairs(node); p; p = p->next)
            if (p->value && !restore_log_walk(log, p->value, mark))
                return 0;
    return log_field(log, &node->block);
}

int32_t codegen_prepare_functions(mem_pool *pool, ir_target *target, ir_module *module)
{
    for (ir_function_list *l = module->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (!f->cfg || !f->cfg->entry)
            continue;
        if (!attach_fields(pool, f) || !cg_order_blocks(pool, f))
            return 0;
        ir_block_iter it;
        if (!ir_block_iter_init_rpo(pool, f, &it))
            return 0;
        for (ir_block *b = ir_block_iter_next(&it); b; b = ir_block_iter_next(&it))
            if (!build_ordered_chain(pool, b))
                return 0;
        if (!unique_output_bindings(pool, f))
            return 0;
        if (place_nodes_in_best_block && !place_nodes_in_best_block(pool, f))
            return 0;
        if (!ir_cfg_remove_fake_exit_edges(pool, f) || !ir_cfg_insert_fallthrough_blocks(pool, f))
            return 0;
        // Blocks made for fall-throughs need their fields and chains too.
        if (!attach_fields(pool, f))
            return 0;
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            if (!cg_block_of(b)->ordered_chain && !build_ordered_chain(pool, b))
                return 0;
        // Paired only now: dropping never-taken exit edges removes PHI inputs
        // and a fall-through block becomes the predecessor of the rest.
        for (uint32_t i = 0; i < f->cfg->layout_count; ++i)
            for (ir_node_list *p = f->cfg->layout[i]->phis; p; p = p->next)
                if (!pair_phi_inputs(pool, p->node))
                    return 0;
        if (!cg_node_heights(f, pool))
            return 0;
        if (target->stage == IR_STAGE_FRAGMENT && !fragment_mark_texture_kinds(f))
            return 0;
        if (!build_restore_log(pool, f))
            return 0;
        cg_cfg_fields *cf = cg_cfg_of(f->cfg);
        if (!cf->added_edges && !(cf->added_edges = ptr_set_new(pool)))
            return 0;
        ptr_set_clear((ptr_set *)cf->added_edges);
        cg_function_fields *ff = (cg_function_fields *)f->codegen;
        ff->word_value_peak = 0;
        ff->word_value_limit = 99;
        ff->reschedule = 1;
    }
    return 1;
}

int32_t codegen_alloc_stack(ir_function *function, uint32_t size, uint32_t alignment)
{
    cg_module_fields *mf = (cg_module_fields *)function->module->codegen;
    uint64_t align = alignment ? alignment : 1;
    uint64_t t = ((uint64_t)mf->stack_bytes + size + align - 1) & ~(align - 1);
    if (t < 4)
        t = 4;
    // Past the hardware's stack the driver fails the compile; keep the
    // running size from wrapping back into range before it looks.
    if (t > 0x7fffffff)
        t = 0x7fffffff;
    mf->stack_bytes = (uint32_t)t;
    return -(int32_t)t;
}

int32_t codegen_layout_stack(ir_module *)
{
    return 1;
}
