// Control dependence: rebuilds the dependency edges between ordering nodes
// so that each keeps only the edges its conflicts need, and among those
// only the ones not already implied through other edges.
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/control_dep.h"
#include "passes/passes.h"

namespace {

int32_t is_tex_ordered(uint32_t op)
{
    return op == IR_OP_TEX_DELTA || op == IR_OP_TEX_GRDESC || op == IR_OP_TEX_TEX || op == IR_OP_TEX_MOV_TEX;
}

int32_t is_fence(uint32_t op) { return op == IR_OP_BARRIER || op == IR_OP_MEMORY_FENCE; }
int32_t is_discard(uint32_t op) { return op == IR_OP_DISCARD || op == IR_OP_KILL; }
int32_t is_writeout(uint32_t op) { return op == IR_OP_WRITEOUT || op == IR_OP_WRITEOUT_D3D; }

int32_t is_tilebuffer(uint32_t op)
{
    return ir_op_is_tilebuffer_load(op) || ir_op_is_tilebuffer_store(op);
}

// An ordered node outside these groups takes no part: control_dep_add_node clears its dependency
// edges and does not list it.
int32_t is_ordering_node(const ir_node *n)
{
    if (!ir_node_is_ordered(n))
        return 0;
    uint32_t op = n->opcode;
    return ir_op_is_memory_access(op) || op == IR_OP_CALL || is_fence(op) || is_discard(op) || is_writeout(op) ||
           is_tex_ordered(op);
}

ir_node *operand(const ir_node *n, uint32_t i)
{
    return ir_node_operand(n, i);
}

uint32_t address_space_of(const ir_node *n)
{
    ir_node *a = operand(n, 0);
    return a ? ir_type_address_space(a->type) : 0;
}

int32_t has_pointer_address(const ir_node *n)
{
    ir_node *a = operand(n, 0);
    return a && ir_type_kind(a->type) == IR_KIND_POINTER;
}

// A write typed void says nothing about its width, so the type of the stored value, operand 1, is
// used instead.
ir_type accessed_type(const ir_node *n)
{
    if (n->type == IR_TYPE_VOID && ir_op_writes_memory(n->opcode)) {
        ir_node *v = operand(n, 1);
        if (v)
            return v->type;
    }
    return n->type;
}

// Whether fence f orders x. Writeouts and discards are ordered by it regardless of its payload;
// other nodes must match both masks.
int32_t fence_rule(const ir_node *f, const ir_node *x)
{
    if (is_writeout(x->opcode) || is_discard(x->opcode))
        return 1;
    uint32_t space = address_space_of(x);
    // Word 0 has one bit per address space: 0b10 covers space 1 alone. The range test keeps the
    // shift below 32. In word 1, bit 0 selects reads and bit 1 writes, so a value of 2 orders
    // stores but not plain loads.
    if (space >= 32 || !(f->payload.u32[0] & (1u << space)))
        return 0;
    uint32_t bits = f->payload.u32[1];
    return ((bits & 1u) && ir_op_reads_memory(x->opcode)) || ((bits & 2u) && ir_op_writes_memory(x->opcode));
}

// Two loads never conflict. Otherwise operand 0 is compared, then operand 1: constants 0 and 1 in
// operand 0 are independent, while equal constants in both operands conflict. Anything not
// constant counts as a conflict.
int32_t tilebuffer_rule(const ir_node *a, const ir_node *b)
{
    if (!is_tilebuffer(a->opcode) || !is_tilebuffer(b->opcode))
        return 0;
    if (ir_op_is_tilebuffer_load(a->opcode) && ir_op_is_tilebuffer_load(b->opcode))
        return 0;
    ir_node *ta = operand(a, 0), *tb = operand(b, 0);
    // A render target that is not a constant could be any: keep the order.
    if (!ta || !tb || ta->opcode != IR_OP_CONSTANT || tb->opcode != IR_OP_CONSTANT)
        return 1;
    if (ir_constant_element_signed(ta, 0) != ir_constant_element_signed(tb, 0))
        return 0;
    ir_node *sa = operand(a, 1), *sb = operand(b, 1);
    if (!sa || !sb || sa->opcode != IR_OP_CONSTANT || sb->opcode != IR_OP_CONSTANT)
        return 1;
    return ir_constant_element(sa, 0) == ir_constant_element(sb, 0);
}

// Valid only for nodes whose first payload word holds a symbol pointer, as callers ensure by
// checking the opcode first.
const ir_symbol *symbol_of(const ir_node *n)
{
    return (const ir_symbol *)(uintptr_t)n->payload.words[0];
}

// Decides whether two accesses may touch the same memory. It answers 1 whenever the addresses
// cannot be told apart, since a lost dependency would allow a wrong order while a spare one only
// limits reordering.
int32_t memory_rule(const ir_node *a, const ir_node *b)
{
    if (!ir_op_is_memory_access(a->opcode) || !ir_op_is_memory_access(b->opcode))
        return 0;
    if (!has_pointer_address(a) || !has_pointer_address(b))
        return 0;
    uint32_t sa = address_space_of(a), sb = address_space_of(b);
    if ((sa == IR_SPACE_IMAGE && sb == IR_SPACE_GLOBAL) || (sa == IR_SPACE_GLOBAL && sb == IR_SPACE_IMAGE))
        return 1;
    if (sa != sb)
        return 0;
    // This comes before the load test, so two volatile loads in one space keep their order.
    if (ir_op_is_volatile_or_atomic(a->opcode) || ir_op_is_volatile_or_atomic(b->opcode))
        return 1;
    if (ir_op_is_load(a->opcode) && ir_op_is_load(b->opcode))
        return 0;
    const ir_node *base_a, *base_b, *var_a, *var_b;
    int64_t ca, cb;
    address_split(operand(a, 0), &base_a, &var_a, &ca);
    address_split(operand(b, 0), &base_b, &var_b, &cb);
    if (base_a != base_b) {
        uint64_t ia, ib;
        // Buffer pointers loaded from different slots are taken as different buffers; with the
        // same slot the accesses conflict whatever their offsets.
        if (is_hidden_ubo_pointer_load(base_a, &ia) && is_hidden_ubo_pointer_load(base_b, &ib))
            return ia == ib;
        uint32_t oa = base_a->opcode, ob = base_b->opcode;
        if ((oa != IR_OP_ALLOCA && oa != IR_OP_ADDR_OF) || (ob != IR_OP_ALLOCA && ob != IR_OP_ADDR_OF))
            return 1;
        // Two allocas are distinct nodes here, so they are distinct storage, as are an alloca and
        // a symbol. Two ADDR_OF nodes for the same symbol fall through to the offset comparison.
        if (oa != ob || oa == IR_OP_ALLOCA || symbol_of(base_a) != symbol_of(base_b))
            return 0;
    }
    // Constants can be compared only if the variable parts are the same node. A constant of -1 is
    // treated as unknown.
    if (var_a != var_b || ca == -1 || cb == -1)
        return 1;
    int64_t wa = 1, wb = 1;
    if (sa >= IR_SPACE_THREAD_LOCAL && sa <= IR_SPACE_UNIFORM) {
        wa = ir_type_byte_size(accessed_type(a));
        wb = ir_type_byte_size(accessed_type(b));
    }
    // Overlap of two ranges: 16 bytes at 0 conflict with an access at 12 but not with one at 16.
    // Outside the spaces above the width is 1, so only equal constants conflict.
    return ca < cb ? cb < ca + wa : ca < cb + wb;
}

// The walk over dependency edges, kept on an explicit stack: chains of
// ordered nodes can be as long as a block.
struct walk_frame {
    ir_node *node;
    // The next incoming edge to follow, so a frame resumes where it stopped once the nodes above
    // it are popped.
    ir_edge *edge;
    // Set when the current node already depends on this one, directly or through others, or will
    // through a candidate; what lies behind it is then implied.
    int32_t covered;
};

// One walker serves all walks for a node being added. The shared marks keep later walks from
// repeating earlier ones, and the stack storage is reused.
struct walker {
    control_dep_state *state;
    int32_t visited, covered;
    walk_frame *stack;
    uint32_t top, capacity;
};

int32_t push(walker *w, ir_node *node, int32_t covered)
{
    if (w->top == w->capacity) {
        uint32_t capacity = w->capacity ? w->capacity * 2 : 64;
        walk_frame *stack = (walk_frame *)pool_alloc(w->state->pool, sizeof(walk_frame) * capacity);
        if (!stack)
            return 0;
        if (w->top)
            memcpy(stack, w->stack, sizeof(walk_frame) * w->top);
        w->stack = stack;
        w->capacity = capacity;
    }
    w->stack[w->top++] = {node, node->deps, covered};
    return 1;
}

// Takes a recycled cell if there is one. The order field is not set here, so a cell that goes on
// the open or quiet list must get it from the caller.
control_dep_cell *cell(control_dep_state *s, ir_node *node, control_dep_cell *next)
{
    control_dep_cell *c = s->free_cells;
    if (c)
        s->free_cells = c->next;
    else
        c = (control_dep_cell *)pool_alloc(s->pool, sizeof(control_dep_cell));
    if (c) {
        c->node = node;
        c->next = next;
    }
    return c;
}

// Follows dependency edges back from x to earlier nodes, collecting conflicts with state->current
// as candidates. The caller marks x as visited and passes covered = 1 if it has just made the
// current node depend on x.
int32_t walk(walker *w, ir_node *x, int32_t covered)
{
    if (!push(w, x, covered))
        return 0;
    while (w->top) {
        walk_frame *f = &w->stack[w->top - 1];
        ir_edge *e = f->edge;
        if (!e) {
            --w->top;
            continue;
        }
        // The frame is advanced before any push, because push may move the stack and leave f
        // pointing into the old array.
        f->edge = e->next_in;
        ir_node *y = ir_edge_source_node(e);
        if (f->covered) {
            // The mark is set even on a node visited before: it may already be a candidate, and
            // this is what later removes its redundant edge.
            graph_set_mark(&y->vertex, w->covered);
            if (!graph_is_marked(&y->vertex, w->visited)) {
                graph_set_mark(&y->vertex, w->visited);
                if (!push(w, y, 1))
                    return 0;
            }
            continue;
        }
        if (graph_is_marked(&y->vertex, w->visited))
            continue;
        graph_set_mark(&y->vertex, w->visited);
        if (control_dep_conflict(y, w->state->current)) {
            control_dep_cell *c = cell(w->state, y, w->state->candidates);
            if (!c)
                return 0;
            w->state->candidates = c;
            // The conflict will be enforced through y, so everything behind y is walked as
            // covered.
            if (!push(w, y, 1))
                return 0;
        } else if (!push(w, y, 0)) {
            return 0;
        }
    }
    return 1;
}

} // namespace

// Splits an address into base + offset + constant. ADD(p, ADD(i, 16)) gives p, i, 16; ADD(p, 16)
// gives p, null, 16; ADD(p, i) gives p, i, 0. Just one addition on the pointer is peeled, and
// constants are recognised only as second operands. Anything else is returned whole as the base.
void address_split(const ir_node *a, const ir_node **base, const ir_node **offset, int64_t *constant)
{
    *base = a;
    *offset = nullptr;
    *constant = 0;
    if (!a || a->opcode != IR_OP_ADD)
        return;
    ir_node *p = operand(a, 0), *q = operand(a, 1);
    if (!p || !q || ir_type_kind(p->type) != IR_KIND_POINTER)
        return;
    *base = p;
    if (q->opcode == IR_OP_CONSTANT) {
        *constant = (int64_t)ir_constant_element(q, 0);
        return;
    }
    ir_node *k = q->opcode == IR_OP_ADD ? operand(q, 1) : nullptr;
    if (k && k->opcode == IR_OP_CONSTANT) {
        *offset = operand(q, 0);
        *constant = (int64_t)ir_constant_element(k, 0);
        return;
    }
    *offset = q;
}

// Whether n must keep its place relative to a discard: discards themselves, tile buffer stores
// with an even constant in operand 0, and certain plain loads from the special space.
int32_t is_discard_ordered(const ir_node *n)
{
    uint32_t op = n->opcode;
    if (is_discard(op))
        return 1;
    if (ir_op_is_tilebuffer_store(op)) {
        ir_node *t = operand(n, 0);
        return t && t->opcode == IR_OP_CONSTANT && !(ir_constant_element(t, 0) & 1);
    }
    if (!ir_op_is_plain_load(op) || !has_pointer_address(n) || address_space_of(n) != IR_SPACE_SPECIAL)
        return 0;
    const ir_node *base, *var;
    int64_t value;
    address_split(operand(n, 0), &base, &var, &value);
    // A symbol's own address is added to the offset: address 96 with offset 2 gives 98, which is
    // ordered, while offset 3 gives 99, which is not. A symbol without a known address is assumed
    // to be ordered.
    if (base->opcode == IR_OP_ADDR_OF) {
        const ir_symbol *s = symbol_of(base);
        if (!s || s->address == -1)
            return 1;
        value += s->address;
    }
    return value == 96 || value == 97 || value == 98 || (value >= 100 && value <= 103) || value == -1;
}

int32_t is_visible_write(const ir_node *n)
{
    uint32_t op = n->opcode;
    if (ir_op_is_atomic(op) || op == IR_OP_FST_TEX || op == IR_OP_SST_TEX || op == IR_OP_UST_TEX)
        return 1;
    if (op != IR_OP_STORE && op != IR_OP_VOLATILE_STORE)
        return 0;
    uint32_t space = address_space_of(n);
    return space == IR_SPACE_WORKGROUP_LOCAL || space == IR_SPACE_GLOBAL;
}

// The index is written only on success, so callers must test the result before reading it.
int32_t is_hidden_ubo_pointer_load(const ir_node *n, uint64_t *index)
{
    if (n->opcode != IR_OP_LD_UNIFORM)
        return 0;
    ir_node *buffer = operand(n, 0), *k = operand(n, 1);
    if (!buffer || buffer->opcode != IR_OP_BUFFER_OF || !k || k->opcode != IR_OP_CONSTANT)
        return 0;
    const ir_symbol *s = symbol_of(buffer);
    if (!s || !s->name || strcmp(s->name, "gl_vorn_UBO") != 0)
        return 0;
    *index = ir_constant_element(k, 0);
    return 1;
}

// Whether b, the later node, must stay behind a, the earlier one. The arguments are not
// interchangeable: a texture node followed by a KILL conflicts, a KILL followed by a texture node
// does not. The tests run in priority order, so moving one changes the answer for nodes that match
// several.
int32_t control_dep_conflict(const ir_node *a, const ir_node *b)
{
    uint32_t oa = a->opcode, ob = b->opcode;
    if (is_tex_ordered(oa))
        return ob == IR_OP_KILL;
    if (is_tex_ordered(ob))
        return 0;
    if (oa == IR_OP_CALL || ob == IR_OP_CALL)
        return 1;
    if (is_fence(oa) && is_fence(ob))
        return 1;
    if (is_fence(oa))
        return fence_rule(a, b);
    if (is_fence(ob))
        return fence_rule(b, a);
    if (is_writeout(ob))
        return is_discard(oa) || is_writeout(oa) || is_tilebuffer(oa);
    if (is_discard(oa))
        return is_discard_ordered(b) || is_visible_write(b);
    if (is_discard_ordered(a) || is_visible_write(a)) {
        if (is_discard(ob))
            return 1;
        // Memory accesses go on to the aliasing tests below, since they may still conflict with
        // something other than a discard.
        if (!ir_op_is_memory_access(oa))
            return 0;
    }
    if (is_discard(ob))
        return 0;
    if (is_tilebuffer(oa) || is_tilebuffer(ob))
        return tilebuffer_rule(a, b);
    return memory_rule(a, b);
}

// Starts with empty lists. One state covers one sequence of nodes; control_dep_calc makes a fresh
// one per block, so dependencies are not built across blocks.
void control_dep_state_init(control_dep_state *state, mem_pool *pool)
{
    state->pool = pool;
    state->current = nullptr;
    state->open = nullptr;
    state->quiet = nullptr;
    state->candidates = nullptr;
    state->free_cells = nullptr;
    state->fed = 0;
}

// Nodes must be added in program order, because whatever is already listed is taken as earlier.
// The open list holds nodes with no listed successor in the way; older ones are reached from them
// through dependency edges.
int32_t control_dep_add_node(control_dep_state *s, ir_node *n)
{
    ir_function *f = n->block->function;
    graph_clear_edges_kind(f->nodes, &n->vertex, GRAPH_SIDE_IN, IR_EDGE_DEPENDENCY);
    graph_clear_edges_kind(f->nodes, &n->vertex, GRAPH_SIDE_OUT, IR_EDGE_DEPENDENCY);
    if (!is_ordering_node(n))
        return 1;
    walker w = {s, GRAPH_MARK_NONE, GRAPH_MARK_NONE, nullptr, 0, 0};
    w.visited = graph_mark_begin(f->nodes);
    if (w.visited == GRAPH_MARK_NONE)
        return 0;
    w.covered = graph_mark_begin(f->nodes);
    // Failure from here on runs through to the end, so cells are recycled and marks released.
    int32_t ok = w.covered != GRAPH_MARK_NONE;
    s->current = n;
    // No earlier node conflicts with a texture node, so it needs no walk.
    // Other nodes skip the quiet list unless they are a KILL; when they are,
    // the two lists are taken newest first together, as one list.
    int32_t quiet = is_tex_ordered(n->opcode);
    // Pointers to the links rather than to the cells, so a cell can be unlinked in mid-list.
    control_dep_cell **links[2] = {&s->open, &s->quiet};
    uint32_t lists = quiet ? 0 : n->opcode == IR_OP_KILL ? 2 : 1;
    while (ok) {
        uint32_t i = 0;
        // Each list is newest first, so comparing heads merges them: open 5, 2 and quiet 4 are
        // taken as 5, 4, 2.
        if (lists == 2 && *links[1] && (!*links[0] || (*links[1])->order > (*links[0])->order))
            i = 1;
        else if (!lists || !*links[0])
            break;
        control_dep_cell *x = *links[i];
        graph_set_mark(&x->node->vertex, w.visited);
        if (control_dep_conflict(x->node, n)) {
            // x can leave its list because it stays reachable through n, which is listed below.
            // The link is updated before x->next is reused for the free list.
            ok = ir_node_add_dependency(f, x->node, n) != nullptr;
            *links[i] = x->next;
            x->next = s->free_cells;
            s->free_cells = x;
            ok = ok && walk(&w, x->node, 1);
        } else {
            links[i] = &x->next;
            ok = walk(&w, x->node, 0);
        }
    }
    // Candidates wait until all walks are done, since a later walk may cover one found earlier.
    for (control_dep_cell *y = s->candidates; ok && y; y = y->next)
        if (!graph_is_marked(&y->node->vertex, w.covered))
            ok = ir_node_add_dependency(f, y->node, n) != nullptr;
    if (ok) {
        // A texture node goes on the quiet list only without dependencies; otherwise nodes that
        // skip that list would also miss what lies behind it.
        control_dep_cell **list = quiet && !n->deps ? &s->quiet : &s->open;
        control_dep_cell *head = cell(s, n, *list);
        ok = head != nullptr;
        if (ok) {
            head->order = s->fed++;
            *list = head;
        }
    }
    // The candidate cells are reused by later calls.
    while (s->candidates) {
        control_dep_cell *c = s->candidates;
        s->candidates = c->next;
        c->next = s->free_cells;
        s->free_cells = c;
    }
    if (w.covered != GRAPH_MARK_NONE)
        graph_mark_end(f->nodes, w.covered);
    graph_mark_end(f->nodes, w.visited);
    return ok;
}

int32_t control_dep_calc(pass_context *pass)
{
    ir_function *f = pass->function;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        control_dep_state state;
        control_dep_state_init(&state, pass->pool);
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
            if (ir_node_is_ordered(n) && !control_dep_add_node(&state, n))
                return 0;
    }
    return 1;
}
