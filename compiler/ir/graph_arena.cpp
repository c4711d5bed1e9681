/*
 * Keeps a directed graph whose vertices and edges come from a memory pool. Each linked edge sits
 * in two lists, the incoming one of its target and the outgoing one of its source, and each vertex
 * has one list head per edge kind and side, at kind * 2 + side. An edge also remembers the slot
 * that points to it, which lets it be removed without a search as long as that hint still holds.
 * Deleting only unlinks; memory is not handed back here. A walk takes a mark with
 * graph_mark_begin, passes it to graph_dfs_postorder and gives it back with graph_mark_end.
 */
#include "ir/graph_arena.h"

#include <cstring>

#include "support/mem_pool.h"

graph_arena *graph_arena_create(mem_pool *pool, uint32_t *vertex_id, uint32_t *edge_id, uint32_t vertex_size,
                                uint32_t edge_size, uint32_t kind_count)
{
    if (kind_count > GRAPH_MAX_EDGE_KINDS)
        return nullptr;
    graph_arena *arena = (graph_arena *)pool_alloc_category(pool, sizeof(graph_arena), MEM_CATEGORY_GRAPH);
    if (!arena)
        return nullptr;
    arena->pool = pool;
    arena->own_vertex_id = 1;
    arena->own_edge_id = 1;
    // A counter passed in lets several arenas draw ids from one sequence. Ids are incremented
    // before use, so an arena's own counter gives 2 first.
    arena->vertex_id = vertex_id ? vertex_id : &arena->own_vertex_id;
    arena->edge_id = edge_id ? edge_id : &arena->own_edge_id;
    arena->vertex_size = vertex_size;
    // Callers may ask for larger edges to hold data of their own, but never for less than the base
    // edge.
    arena->edge_size = edge_size < sizeof(ir_edge) ? (uint32_t)sizeof(ir_edge) : edge_size;
    arena->kind_count = kind_count;
    return arena;
}

// The new vertex has an id but is not yet in the vertex list.
graph_vertex *graph_vertex_alloc_sized(graph_arena *arena, uint32_t size)
{
    graph_vertex *v = (graph_vertex *)pool_alloc_category(arena->pool, size, MEM_CATEGORY_GRAPH);
    if (!v)
        return nullptr;
    v->id = ++*arena->vertex_id;
    return v;
}

graph_vertex *graph_vertex_alloc(graph_arena *arena)
{
    return graph_vertex_alloc_sized(arena, arena->vertex_size);
}

void graph_vertex_renumber(graph_arena *arena, graph_vertex *v)
{
    v->id = ++*arena->vertex_id;
}

void graph_vertex_renumber2(graph_arena *arena, graph_vertex *v)
{
    graph_vertex_renumber(arena, v);
}

// Overwrites both links of b, so b must not be in a list at this point.
void graph_vertex_insert_after(graph_vertex *a, graph_vertex *b)
{
    b->prev = a;
    b->next = a->next;
    if (a->next)
        a->next->prev = b;
    a->next = b;
}

// Edges go first, which also takes them out of the lists of the vertices at their other ends. The
// cleared links at the end let v be inserted again.
void graph_vertex_unlink(graph_arena *arena, graph_vertex *v)
{
    for (uint32_t kind = 0; kind < arena->kind_count; ++kind) {
        graph_clear_edges_kind(arena, v, GRAPH_SIDE_IN, kind);
        graph_clear_edges_kind(arena, v, GRAPH_SIDE_OUT, kind);
    }
    if (arena->vertex_list == v)
        arena->vertex_list = v->next;
    if (v->prev)
        v->prev->next = v->next;
    if (v->next)
        v->next->prev = v->prev;
    v->prev = v->next = nullptr;
}

ir_edge *graph_edge_alloc(graph_arena *arena, int32_t kind)
{
    ir_edge *e = (ir_edge *)pool_alloc_category(arena->pool, arena->edge_size, MEM_CATEGORY_GRAPH);
    if (!e)
        return nullptr;
    e->id = ++*arena->edge_id;
    e->kind = (int8_t)kind;
    return e;
}

// Puts e at the front and keeps the rule that link_in is the address of the pointer holding e. The
// former head is now held by e->next_in, so its hint moves there.
static void push_in(ir_edge *e, graph_vertex *target)
{
    ir_edge **head = &graph_heads(target)[e->kind * 2 + GRAPH_SIDE_IN];
    e->target = target;
    e->next_in = *head;
    if (*head)
        (*head)->link_in = &e->next_in;
    e->link_in = head;
    *head = e;
}

static void push_out(ir_edge *e, graph_vertex *source)
{
    ir_edge **head = &graph_heads(source)[e->kind * 2 + GRAPH_SIDE_OUT];
    e->source = source;
    e->next_out = *head;
    if (*head)
        (*head)->link_out = &e->next_out;
    e->link_out = head;
    *head = e;
}

// Both lists grow at the front, so they run from newest to oldest edge.
ir_edge *graph_edge_add(graph_arena *arena, graph_vertex *a, graph_vertex *b, int32_t kind)
{
    ir_edge *e = graph_edge_alloc(arena, kind);
    if (!e)
        return nullptr;
    push_in(e, b);
    push_out(e, a);
    return e;
}

void graph_edge_unlink_end(ir_edge *e, uint32_t side)
{
    graph_vertex *owner = side == GRAPH_SIDE_IN ? e->target : e->source;
    ir_edge **&hint = side == GRAPH_SIDE_IN ? e->link_in : e->link_out;
    if (owner) {
        // A link still pointing here is this edge's place in its one list
        // of that side: an unlinked edge's own link is cleared, and the
        // lists that reorder or splice only leave hints that point elsewhere.
        ir_edge **link = hint;
        // A stale hint is noticed because its slot holds something else; the list is then searched
        // from its head. If the edge is not found, *link is null and no list changes.
        if (!link || *link != e) {
            link = &graph_heads(owner)[e->kind * 2 + side];
            while (*link && *link != e)
                link = side == GRAPH_SIDE_IN ? &(*link)->next_in : &(*link)->next_out;
        }
        if (*link) {
            ir_edge *next = graph_next_edge(e, side);
            *link = next;
            if (next)
                (side == GRAPH_SIDE_IN ? next->link_in : next->link_out) = link;
        }
    }
    hint = nullptr;
    if (side == GRAPH_SIDE_IN)
        e->next_in = nullptr;
    else
        e->next_out = nullptr;
    // Unlinking either end breaks the pairing with a copy. The partner is cleared only if it
    // points back: after an edge is copied twice, it names the second copy while the first still
    // names it.
    if (e->clone) {
        if (e->clone->clone == e)
            e->clone->clone = nullptr;
        e->clone = nullptr;
    }
}

void graph_edge_delete(ir_edge *e)
{
    graph_edge_unlink_end(e, GRAPH_SIDE_IN);
    graph_edge_unlink_end(e, GRAPH_SIDE_OUT);
}

// End 0 is the source and any other value the target. The edge goes to the front of v's list and
// loses its clone pairing.
void graph_edge_set_end(ir_edge *e, uint32_t end, graph_vertex *v)
{
    if (end == 0) {
        graph_edge_unlink_end(e, GRAPH_SIDE_OUT);
        push_out(e, v);
    } else {
        graph_edge_unlink_end(e, GRAPH_SIDE_IN);
        push_in(e, v);
    }
}

void graph_edges_swap(ir_edge *a, ir_edge *b)
{
    // a heads its source's outgoing list and b follows it: make b the head.
    ir_edge **head = &graph_heads(a->source)[a->kind * 2 + GRAPH_SIDE_OUT];
    if (*head != a || a->next_out != b)
        return;
    // The link_out hints are left stale here: each now leads to a slot holding another edge or
    // null, so graph_edge_unlink_end falls back to its search.
    a->next_out = b->next_out;
    b->next_out = a;
    *head = b;
}

void graph_clear_edges_kind(graph_arena *, graph_vertex *v, uint32_t side, uint32_t kind)
{
    ir_edge *e;
    // Each deletion moves the head on, so the head is read afresh until the list is empty.
    while ((e = graph_heads(v)[kind * 2 + side]) != nullptr)
        graph_edge_delete(e);
}

void graph_clear_edges(uint32_t kind_count, graph_vertex *v, uint32_t side, uint32_t kind_mask)
{
    for (uint32_t kind = 0; kind < kind_count; ++kind)
        if (kind_mask & (1u << kind))
            graph_clear_edges_kind(nullptr, v, side, kind);
}

// Gives b a copy of each edge that a has on this side, joined to the same far vertex. All copies
// are allocated before any is linked, so running out of memory leaves the edge lists unchanged,
// though some clone pointers are already set.
int32_t graph_copy_edges_kind(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind, uint32_t side)
{
    uint32_t count = 0;
    for (ir_edge *e = graph_first_edge(a, kind, side); e; e = graph_next_edge(e, side))
        ++count;
    if (!count)
        return 1;
    ir_edge **olds = (ir_edge **)pool_alloc(arena->pool, sizeof(ir_edge *) * count);
    if (!olds)
        return 0;
    uint32_t i = 0;
    for (ir_edge *e = graph_first_edge(a, kind, side); e; e = graph_next_edge(e, side)) {
        ir_edge *copy = graph_edge_alloc(arena, (int32_t)kind);
        if (!copy)
            return 0;
        // Flag and word are the only contents carried over; space gained from a larger edge_size
        // is not copied.
        copy->flag = e->flag;
        copy->word = e->word;
        copy->clone = e;
        e->clone = copy;
        olds[i++] = e;
    }
    // Last to first, so b's list ends with the copies in a's order in front
    // of what b already had.
    for (i = count; i-- > 0;) {
        ir_edge *old = olds[i];
        ir_edge *copy = old->clone;
        graph_vertex *far = graph_edge_far(old, side);
        if (side == GRAPH_SIDE_IN) {
            push_in(copy, b);
            push_out(copy, far);
        } else {
            push_out(copy, b);
            push_in(copy, far);
        }
    }
    return 1;
}

// Works kind by kind, so a failure can leave the copies of earlier kinds linked.
int32_t graph_copy_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind_mask, uint32_t side)
{
    for (uint32_t kind = 0; kind < arena->kind_count; ++kind)
        if ((kind_mask & (1u << kind)) && !graph_copy_edges_kind(arena, a, b, kind, side))
            return 0;
    return 1;
}

int32_t graph_copy_all_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t side)
{
    return graph_copy_edges(arena, a, b, ~0u, side);
}

// Moves whole lists to the front of b's, keeping a's order: a with e1, e2 and b with f gives e1,
// e2, f. Only the near end of each edge is rewritten, so the far vertices' lists and the clone
// pairs stay as they are.
void graph_move_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t side, uint32_t kind_mask)
{
    if (a == b)
        return;
    for (uint32_t kind = 0; kind < arena->kind_count; ++kind) {
        if (!(kind_mask & (1u << kind)))
            continue;
        ir_edge **from = &graph_heads(a)[kind * 2 + side];
        ir_edge *list = *from;
        if (!list)
            continue;
        *from = nullptr;
        ir_edge *last = nullptr;
        for (ir_edge *e = list; e; e = graph_next_edge(e, side)) {
            if (side == GRAPH_SIDE_IN)
                e->target = b;
            else
                e->source = b;
            last = e;
        }
        // Hints inside the moved list stay right because they point into the edges themselves.
        // Only the first moved edge and b's former head need new ones.
        ir_edge **to = &graph_heads(b)[kind * 2 + side];
        if (side == GRAPH_SIDE_IN) {
            last->next_in = *to;
            if (*to)
                (*to)->link_in = &last->next_in;
            list->link_in = to;
        } else {
            last->next_out = *to;
            if (*to)
                (*to)->link_out = &last->next_out;
            list->link_out = to;
        }
        *to = list;
    }
}

void graph_move_out_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind)
{
    graph_move_edges(arena, a, b, GRAPH_SIDE_OUT, 1u << kind);
}

void graph_move_in_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind)
{
    graph_move_edges(arena, a, b, GRAPH_SIDE_IN, 1u << kind);
}

// Claims a free slot and raises its generation, so marks left by earlier walks no longer match and
// vertices need no clearing. Returns GRAPH_MARK_NONE when every slot is taken.
int32_t graph_mark_begin(graph_arena *arena)
{
    uint32_t slot = 0;
    while (slot < GRAPH_MARK_SLOTS && (arena->mark_slots & (1u << slot)))
        ++slot;
    if (slot == GRAPH_MARK_SLOTS)
        return GRAPH_MARK_NONE;
    // When the generations run out, all free slots restart together, while slots in use keep their
    // marks. Only vertices reachable from vertex_list are reset, and this slot goes on at
    // generation 1, above the 0 just stored.
    if (++arena->generation[slot] > GRAPH_GENERATION_LIMIT) {
        for (uint32_t s = 0; s < GRAPH_MARK_SLOTS; ++s) {
            if (arena->mark_slots & (1u << s))
                continue;
            arena->generation[s] = 0;
            for (graph_vertex *v = arena->vertex_list; v; v = v->next)
                v->marks[s] = 0;
        }
        ++arena->generation[slot];
    }
    arena->mark_slots |= (uint16_t)(1u << slot);
    // Slot 2 at generation 5 gives 8 + 160 = 168, and graph_mark_end gets the slot back as (168 >>
    // 2) & 7 = 2.
    return (int32_t)(slot * 4 + arena->generation[slot] * 32);
}

void graph_mark_end(graph_arena *arena, int32_t mark)
{
    if (mark == GRAPH_MARK_NONE)
        return;
    arena->mark_slots &= (uint16_t) ~(1u << (((uint32_t)mark >> 2) & 7u));
}

namespace {
// One vertex on the current path, with the edge being looked at or descended through. Once a frame
// is finished, parent links it into the free list instead.
struct dfs_frame {
    dfs_frame *parent;
    graph_vertex *vertex;
    ir_edge *edge;
};
} // namespace

// On entry *count is the capacity of the result, on return the number written. A count of capacity
// + 1 means the walk did not fit and was cut short; null means memory ran out. Marks stay on the
// visited vertices, and ending the mark is left to the caller.
graph_vertex **graph_dfs_postorder(mem_pool *pool, graph_arena *, uint32_t kind, graph_vertex *start,
                                   uint32_t side, int32_t mark, uint32_t *count)
{
    uint32_t capacity = *count;
    graph_vertex **out = (graph_vertex **)pool_alloc(pool, sizeof(graph_vertex *) * (capacity ? capacity : 1));
    // Every frame holds a vertex not yet written out, so a walk within the
    // capacity needs no more frames than that: they come in one piece.
    uint32_t spare = capacity ? capacity : 1;
    dfs_frame *frames = (dfs_frame *)pool_alloc(pool, sizeof(dfs_frame) * spare);
    if (!out || !frames)
        return nullptr;
    dfs_frame *top = frames++;
    --spare;
    uint32_t n = 0;
    graph_set_mark(start, mark);
    top->vertex = start;
    top->edge = graph_first_edge(start, kind, side);
    dfs_frame *free_frames = nullptr;
    while (top) {
        // A vertex is written once its edges are used up, hence after everything first reached
        // through it. With edges from A to B and then to C, the result is B, C, A.
        if (!top->edge) {
            if (n == capacity) {
                *count = capacity + 1;
                return out;
            }
            out[n++] = top->vertex;
            dfs_frame *done = top;
            top = top->parent;
            done->parent = free_frames;
            free_frames = done;
            // The parent stayed on the edge it descended through, so it moves on only now.
            if (top)
                top->edge = graph_next_edge(top->edge, side);
            continue;
        }
        graph_vertex *far = graph_edge_far(top->edge, side);
        if (graph_is_marked(far, mark)) {
            top->edge = graph_next_edge(top->edge, side);
            continue;
        }
        // Marking on entry rather than on completion keeps a cycle or a second path from stacking
        // the same vertex twice.
        graph_set_mark(far, mark);
        dfs_frame *frame = free_frames;
        if (frame) {
            free_frames = frame->parent;
        } else if (spare) {
            frame = frames++;
            --spare;
        } else if (!(frame = (dfs_frame *)pool_alloc(pool, sizeof(dfs_frame)))) {
            return nullptr;
        }
        frame->parent = top;
        frame->vertex = far;
        frame->edge = graph_first_edge(far, kind, side);
        top = frame;
    }
    *count = n;
    return out;
}
