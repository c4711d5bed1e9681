// Functions, the module's function list and call graph, symbols, and the
// deep copy of a function.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"

namespace {

enum { FUNCTION_VERTEX_SIZE = sizeof(ir_function) };

ir_type *copy_types(mem_pool *pool, uint32_t count, const ir_type *types)
{
    if (!count)
        return nullptr;
    ir_type *copy = (ir_type *)pool_alloc(pool, sizeof(ir_type) * count);
    if (copy && types)
        memcpy(copy, types, sizeof(ir_type) * count);
    return copy;
}

inline ir_function *callee_of(const ir_node *call)
{
    return (ir_function *)(uintptr_t)call->payload.words[0];
}

} // namespace

ir_function *ir_function_create(ir_context *c, uint32_t result_count, const ir_type *result_types, const char *name,
                                uint32_t entry_point, uint32_t param_count, const ir_type *param_types)
{
    ir_module *m = c->module;
    ir_function *f = (ir_function *)graph_vertex_alloc_sized(m->call_graph, FUNCTION_VERTEX_SIZE);
    if (!f)
        return nullptr;
    f->name = ir_strdup(c->pool, name ? name : "");
    f->module = m;
    f->result_count = result_count;
    f->param_count = param_count;
    f->result_types = copy_types(c->pool, result_count, result_types);
    f->param_types = copy_types(c->pool, param_count, param_types);
    f->param_nodes = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * (param_count ? param_count : 1));
    f->allocas = ptr_set_new(c->pool);
    f->later_word = 1;
    f->cfg = ir_cfg_create(c->pool, m);
    f->nodes = graph_arena_create(c->pool, &m->node_ids, nullptr, sizeof(ir_node), sizeof(ir_edge), 2);
    f->entry_point = entry_point;
    f->meta = ir_meta_create(c->pool);
    if (!f->name || (result_count && !f->result_types) || (param_count && !f->param_types) || !f->param_nodes ||
        !f->allocas || !f->cfg || !f->nodes || !f->meta)
        return nullptr;
    return f;
}

int32_t ir_module_append_function(ir_module *m, ir_function *f)
{
    ir_function_list *entry = (ir_function_list *)pool_alloc(m->context->pool, sizeof(ir_function_list));
    if (!entry)
        return 0;
    entry->function = f;
    ir_function_list **link = &m->functions;
    while (*link)
        link = &(*link)->next;
    *link = entry;
    return 1;
}

ir_function *ir_module_find_function(ir_context *c, const char *name)
{
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        if (strcmp(l->function->name, name) == 0)
            return l->function;
    return nullptr;
}

int32_t ir_function_is_entry_point(const ir_function *f)
{
    return f->entry_point != 0;
}

namespace {

struct order_state {
    graph_arena *arena;
    int32_t visiting;
    int32_t done;
    uint32_t *recursion;
    ir_function_list *result;
    mem_pool *pool;
};

struct visit_frame {
    ir_function *function;
    ir_edge *edge;
};

// Callees first, by an explicit stack: call chains are as deep as shaders
// make them, which is not a reason to recurse.
int32_t visit_calls(order_state *s, ir_function *root, visit_frame *stack, uint32_t capacity)
{
    uint32_t top = 0;
    graph_set_mark(&root->vertex, s->visiting);
    stack[top++] = {root, root->callees};
    while (top) {
        visit_frame &frame = stack[top - 1];
        if (!frame.edge) {
            ir_function *f = frame.function;
            --top;
            graph_set_mark(&f->vertex, s->done);
            ir_function_list *entry = (ir_function_list *)pool_alloc(s->pool, sizeof(ir_function_list));
            if (!entry)
                return 0;
            entry->function = f;
            entry->next = s->result;
            s->result = entry;
            continue;
        }
        ir_function *callee = (ir_function *)frame.edge->target;
        frame.edge = frame.edge->next_out;
        if (graph_is_marked(&callee->vertex, s->done))
            continue;
        if (graph_is_marked(&callee->vertex, s->visiting)) {
            if (s->recursion)
                *s->recursion = 1;
            continue;
        }
        if (top == capacity)
            return 0;
        graph_set_mark(&callee->vertex, s->visiting);
        stack[top++] = {callee, callee->callees};
    }
    return 1;
}

} // namespace

int32_t ir_module_visit_calls(ir_context *c, ir_function *f, int32_t visiting, int32_t done, uint32_t *recursion)
{
    uint32_t count = 0;
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        ++count;
    visit_frame *stack = (visit_frame *)pool_alloc(c->pool, sizeof(visit_frame) * (count + 1));
    if (!stack)
        return 0;
    order_state s = {c->module->call_graph, visiting, done, recursion, nullptr, c->pool};
    return visit_calls(&s, f, stack, count + 1);
}

int32_t ir_module_order_functions(ir_context *c, uint32_t *recursion)
{
    ir_module *m = c->module;
    graph_arena *arena = m->call_graph;
    if (recursion)
        *recursion = 0;
    uint32_t count = 0;
    for (ir_function_list *l = m->functions; l; l = l->next) {
        graph_clear_edges_kind(arena, &l->function->vertex, GRAPH_SIDE_OUT, 0);
        graph_clear_edges_kind(arena, &l->function->vertex, GRAPH_SIDE_IN, 0);
        ++count;
    }
    for (ir_function_list *l = m->functions; l; l = l->next) {
        ir_function *f = l->function;
        int32_t mark = graph_mark_begin(arena);
        if (mark == GRAPH_MARK_NONE)
            return 0;
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next) {
                if (n->opcode != IR_OP_CALL)
                    continue;
                ir_function *callee = callee_of(n);
                if (!callee || graph_is_marked(&callee->vertex, mark))
                    continue;
                graph_set_mark(&callee->vertex, mark);
                if (!graph_edge_add(arena, &f->vertex, &callee->vertex, 0)) {
                    graph_mark_end(arena, mark);
                    return 0;
                }
            }
        graph_mark_end(arena, mark);
    }
    int32_t visiting = graph_mark_begin(arena);
    int32_t done = graph_mark_begin(arena);
    visit_frame *stack = (visit_frame *)pool_alloc(c->pool, sizeof(visit_frame) * (count + 1));
    if (visiting == GRAPH_MARK_NONE || done == GRAPH_MARK_NONE || !stack) {
        graph_mark_end(arena, visiting);
        graph_mark_end(arena, done);
        return 0;
    }
    // The callee lists were pushed at the front; visit them in call order.
    for (ir_function_list *l = m->functions; l; l = l->next) {
        ir_edge *reversed = nullptr;
        ir_edge *e = l->function->callees;
        while (e) {
            ir_edge *next = e->next_out;
            e->next_out = reversed;
            reversed = e;
            e = next;
        }
        l->function->callees = reversed;
    }
    order_state s = {arena, visiting, done, recursion, nullptr, c->pool};
    ir_function_list *old = m->functions;
    m->functions = nullptr;
    int32_t ok = 1;
    for (ir_function_list *l = old; l && ok; l = l->next) {
        ir_function *f = l->function;
        if (!f->entry_point || graph_is_marked(&f->vertex, done) || graph_is_marked(&f->vertex, visiting))
            continue;
        ok = visit_calls(&s, f, stack, count + 1);
    }
    graph_mark_end(arena, visiting);
    graph_mark_end(arena, done);
    if (!ok) {
        m->functions = old;
        return 0;
    }
    // Reverse the pushed-front list: callees first.
    ir_function_list *reversed = nullptr;
    while (s.result) {
        ir_function_list *next = s.result->next;
        s.result->next = reversed;
        reversed = s.result;
        s.result = next;
    }
    m->functions = reversed;
    return 1;
}

// ---- symbols ----

int32_t ir_symbol_list_index(uint32_t space)
{
    if (space == IR_SPACE_SSBO)
        return IR_SPACE_GLOBAL;
    return space < IR_SYMBOL_LISTS ? (int32_t)space : -1;
}

ir_symbol *ir_symbol_create(ir_context *c, const char *name, uint32_t space, uint64_t size, uint32_t alignment)
{
    return ir_symbol_create_counted(c, name, name ? (uint32_t)strlen(name) : 0, space, size, alignment);
}

ir_symbol *ir_symbol_create_counted(ir_context *c, const char *name, uint32_t length, uint32_t space, uint64_t size,
                                    uint32_t alignment)
{
    ir_symbol *s = (ir_symbol *)pool_alloc(c->pool, sizeof(ir_symbol));
    if (!s)
        return nullptr;
    length = name ? (uint32_t)strnlen(name, length) : 0;
    char *copy = (char *)pool_alloc(c->pool, (uint64_t)length + 1);
    if (copy) {
        if (length)
            memcpy(copy, name, length);
        copy[length] = 0;
    }
    s->name = copy;
    // A new symbol's location is the dictionary's default: nothing to store.
    s->meta = ir_meta_create(c->pool);
    if (!s->name || !s->meta)
        return nullptr;
    s->size = size;
    s->alignment = alignment ? alignment : 1;
    s->address = -1;
    s->address_space = space;
    ir_module *m = c->module;
    if (m && space < IR_SYMBOL_LISTS) {
        ir_symbol **link = &m->symbols[space];
        while (*link)
            link = &(*link)->next;
        *link = s;
    }
    return s;
}

ir_symbol *ir_symbol_create_uniform_buffer(ir_context *c, const char *name, uint64_t size, uint32_t alignment,
                                           uint64_t buffer_id)
{
    ir_symbol *s = ir_symbol_create(c, name, IR_SPACE_UNIFORM, size, alignment);
    if (!s || !ir_meta_set_int(s->meta, "d3d.uniform_buffer_id", buffer_id))
        return nullptr;
    return s;
}

ir_symbol *ir_symbol_create_initialised(ir_context *c, const char *name, uint32_t space, uint64_t size,
                                        uint32_t alignment, uint32_t count, ir_node *const *nodes)
{
    ir_symbol *s = ir_symbol_create(c, name, space, size, alignment);
    if (!s)
        return nullptr;
    s->initialisers = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * (count + 1));
    if (!s->initialisers)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        s->initialisers[i] = nodes[i];
    return s;
}

ir_symbol *ir_module_find_symbol(ir_context *c, const char *name, uint32_t space)
{
    int32_t list = ir_symbol_list_index(space);
    if (list < 0 || !c->module)
        return nullptr;
    for (ir_symbol *s = c->module->symbols[list]; s; s = s->next)
        if (strcmp(s->name, name) == 0)
            return s;
    return nullptr;
}

void ir_module_unlink_symbol(ir_context *c, ir_symbol *symbol)
{
    if (symbol->address_space >= IR_SYMBOL_LISTS)
        return;
    for (ir_symbol **link = &c->module->symbols[symbol->address_space]; *link; link = &(*link)->next)
        if (*link == symbol) {
            *link = symbol->next;
            symbol->next = nullptr;
            return;
        }
}

// ---- function copy ----

namespace {

struct clone_state {
    ir_context *c;
    ptr_map map;  // old block or node -> new
    ptr_set **children;
    ir_function *to;
    uint32_t params_to_undef;
};

void *mapped(clone_state *s, const void *old)
{
    void *value = nullptr;
    return ptr_map_find(&s->map, old, &value) ? value : nullptr;
}

int32_t clone_block_nodes(clone_state *s, ir_block *old, ir_block *nb)
{
    for (ir_node *n = old->first; n; n = n->next) {
        ir_node *copy;
        if (n->opcode == IR_OP_PHI) {
            copy = ir_new_phi(s->c, nb, n->type);
        } else if (n->opcode == IR_OP_GETPARAM && s->params_to_undef) {
            copy = ir_new_nullary(s->c, nb, IR_OP_UNDEF, n->type);
        } else {
            copy = ir_node_alloc(nb, n->opcode, n->type);
            if (!copy)
                return 0;
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                if (ir_edge_is_phi_input(e))
                    continue;
                ir_node *value = (ir_node *)mapped(s, e->source);
                if (!value || !ir_node_set_operand(copy, (uint32_t)e->word, value))
                    return 0;
            }
            copy->flags |= n->flags & 0x1fffeu;
            copy->payload = n->payload;
            if (ir_node_is_ordered(n))
                ir_node_pin(copy, nb);
            if (n->opcode == IR_OP_GETPARAM && n->payload.u32[0] < s->to->param_count)
                s->to->param_nodes[n->payload.u32[0]] = copy;
            if (n->opcode == IR_OP_ALLOCA && !ptr_set_insert(s->to->allocas, copy))
                return 0;
            if (n->opcode == IR_OP_CALL && callee_of(n))
                callee_of(n)->call_count += 1;
        }
        if (!copy || !ptr_map_insert(&s->map, n, copy))
            return 0;
        for (ir_edge *e = n->deps; e; e = e->next_in) {
            ir_node *earlier = (ir_node *)mapped(s, e->source);
            if (!earlier || !ir_node_add_dependency(s->to, earlier, copy))
                return 0;
        }
    }
    nb->po_number = old->po_number;
    // Placeholders stand outside the node list: the copy gets its own.
    for (int i = 0; i < 2; ++i)
        if (old->placeholders[i] && (!(nb->placeholders[i] = ir_block_new_phi(nb)) ||
                                     !ptr_map_insert(&s->map, old->placeholders[i], nb->placeholders[i])))
            return 0;
    nb->fallthrough_word = old->fallthrough_word;
    return 1;
}

} // namespace

static int32_t ir_function_clone_blocks(clone_state *s, ir_block *root)
{
    // Dominator-tree order, by an explicit stack.
    uint32_t capacity = 1;
    for (ir_block *b = ir_function_first_block(root->function); b; b = ir_block_next(b))
        ++capacity;
    ir_block **stack = (ir_block **)pool_alloc(s->c->pool, sizeof(ir_block *) * capacity);
    if (!stack)
        return 0;
    uint32_t top = 0;
    stack[top++] = root;
    while (top) {
        ir_block *old = stack[--top];
        ir_block *nb = ir_block_create(s->to);
        if (!nb || !ptr_map_insert(&s->map, old, nb) || !clone_block_nodes(s, old, nb))
            return 0;
        if (old->po_number < 0)
            continue;
        ptr_set_iter it;
        ptr_set_iter_init_reverse(&it, s->children[old->po_number]);
        for (const void *child = ptr_set_iter_prev(&it); child; child = ptr_set_iter_prev(&it)) {
            if (top == capacity)
                return 0;
            stack[top++] = (ir_block *)child;
        }
    }
    return 1;
}

ir_function *ir_function_clone(ir_context *c, const char *name, ir_function *f)
{
    if (!ir_function_update_dominators(c->pool, f))
        return nullptr;
    clone_state s;
    s.c = c;
    ptr_map_init(&s.map, c->pool, ptr_map_pool_alloc, nullptr);
    s.children = ir_cfg_dom_children(c->pool, f->cfg);
    s.params_to_undef = 0;
    if (!s.children)
        return nullptr;
    s.to = ir_function_create(c, f->result_count, f->result_types, name, f->entry_point, f->param_count,
                              f->param_types);
    if (!s.to || !(s.to->meta = ir_meta_clone(c->pool, f->meta)))
        return nullptr;
    if (f->cfg->entry && !ir_function_clone_blocks(&s, f->cfg->entry))
        return nullptr;
    for (ir_block *old = ir_function_first_block(f); old; old = ir_block_next(old)) {
        ir_block *nb = (ir_block *)mapped(&s, old);
        if (!nb)
            continue;
        ir_node *value = ir_block_condition(old);
        ir_node *new_value = value ? (ir_node *)mapped(&s, value) : nullptr;
        if (value && !new_value)
            return nullptr;
        ir_block *taken = nullptr, *other = nullptr;
        for (ir_edge *e = old->succs; e; e = e->next_out)
            (e->flag ? taken : other) = (ir_block *)mapped(&s, e->target);
        static const uint32_t kTermOpcode[] = {0, IR_OP_BRD, IR_OP_BRND, IR_OP_BRNDOUT, IR_OP_BR};
        if (old->kind >= IR_TERM_BRD && old->kind <= IR_TERM_JUMP) {
            ir_function *ok = (taken && other)
                                  ? ir_block_set_terminator(c, nb, kTermOpcode[old->kind], new_value, taken, other)
                                  : ir_block_set_terminator(c, nb, IR_OP_BR, nullptr, taken ? taken : other, nullptr);
            if (!ok)
                return nullptr;
        } else if (old->kind == IR_TERM_EXIT) {
            if (!ir_block_set_terminator(c, nb, IR_OP_RET, new_value, nullptr, nullptr))
                return nullptr;
        }
    }
    for (ir_block *old = ir_function_first_block(f); old; old = ir_block_next(old)) {
        ir_block *nb = (ir_block *)mapped(&s, old);
        if (!nb)
            continue;
        for (ir_node_list *p = old->phis; p; p = p->next) {
            ir_node *phi = (ir_node *)mapped(&s, p->node);
            for (ir_edge *e = p->node->operands; e; e = e->next_in) {
                ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
                ir_node *value = (ir_node *)mapped(&s, e->source);
                ir_block *pred = cfg_edge ? (ir_block *)mapped(&s, cfg_edge->source) : nullptr;
                if (!phi || !value || !pred || !ir_phi_add_incoming(c, nb, phi, value, pred))
                    return nullptr;
            }
        }
    }
    s.to->copied_word = f->copied_word;
    return s.to;
}
