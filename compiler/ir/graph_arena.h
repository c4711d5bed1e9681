// A generic vertex-and-edge store on a pool: numbered vertices with, per
// edge kind, an incoming and an outgoing singly linked edge list; cheap
// visit marks in three concurrent slots; an iterative depth-first walk.
// Blocks, nodes and functions are vertices (their records begin with the
// vertex header and the edge list heads); edges carry user words after
// their header. Nothing is freed one by one.
#pragma once

#include <cstdint>

struct mem_pool;
struct graph_vertex;

enum {
    GRAPH_SIDE_IN = 0,
    GRAPH_SIDE_OUT = 1,
    GRAPH_MAX_EDGE_KINDS = 32,
    GRAPH_MARK_SLOTS = 3,
    GRAPH_MARK_NONE = -32,
    GRAPH_GENERATION_LIMIT = 134217725
};

struct ir_edge {
    uint32_t id;
    graph_vertex *source;
    graph_vertex *target;
    ir_edge *next_in;   // in the target's incoming list of this kind
    ir_edge *next_out;  // in the source's outgoing list of this kind
    // The links that reached this edge when it last entered the lists: hints
    // for unlinking without a walk of a long list, used only while the link
    // still points here.
    ir_edge **link_in;
    ir_edge **link_out;
    int8_t kind;
    ir_edge *clone;
    // User words. Node edges: flag 1 marks a PHI input, whose word is the
    // CFG edge it arrives along; otherwise the word is the operand index.
    // CFG edges: flag is the taken flag.
    uint32_t flag;
    uint64_t word;
};

// The header every vertex record starts with; the edge list heads follow
// it directly, two per kind (incoming, outgoing).
struct graph_vertex {
    uint32_t id;
    uint32_t marks[GRAPH_MARK_SLOTS];
    graph_vertex *prev;
    graph_vertex *next;
};

struct graph_arena {
    mem_pool *pool;
    uint16_t mark_slots;
    uint32_t generation[GRAPH_MARK_SLOTS];
    uint32_t own_vertex_id;
    uint32_t own_edge_id;
    uint32_t *vertex_id;
    uint32_t *edge_id;
    uint32_t vertex_size;
    uint32_t edge_size;
    graph_vertex *vertex_list;
    uint32_t kind_count;
};

inline ir_edge **graph_heads(graph_vertex *v)
{
    return (ir_edge **)(v + 1);
}
inline ir_edge *graph_first_edge(graph_vertex *v, uint32_t kind, uint32_t side)
{
    return graph_heads(v)[kind * 2 + side];
}
inline ir_edge *graph_next_edge(const ir_edge *e, uint32_t side)
{
    return side == GRAPH_SIDE_IN ? e->next_in : e->next_out;
}
// The far end of an edge seen from the given side's list.
inline graph_vertex *graph_edge_far(const ir_edge *e, uint32_t side)
{
    return side == GRAPH_SIDE_IN ? e->source : e->target;
}

graph_arena *graph_arena_create(mem_pool *pool, uint32_t *vertex_id, uint32_t *edge_id, uint32_t vertex_size,
                                uint32_t edge_size, uint32_t kind_count);
graph_vertex *graph_vertex_alloc(graph_arena *arena);
graph_vertex *graph_vertex_alloc_sized(graph_arena *arena, uint32_t size);
void graph_vertex_renumber(graph_arena *arena, graph_vertex *v);
void graph_vertex_renumber2(graph_arena *arena, graph_vertex *v);
void graph_vertex_insert_after(graph_vertex *a, graph_vertex *b);
void graph_vertex_unlink(graph_arena *arena, graph_vertex *v);

ir_edge *graph_edge_alloc(graph_arena *arena, int32_t kind);
ir_edge *graph_edge_add(graph_arena *arena, graph_vertex *a, graph_vertex *b, int32_t kind);
void graph_edge_unlink_end(ir_edge *e, uint32_t side);
void graph_edge_delete(ir_edge *e);
void graph_edge_set_end(ir_edge *e, uint32_t end, graph_vertex *v);
void graph_edges_swap(ir_edge *a, ir_edge *b);
void graph_clear_edges(uint32_t kind_count, graph_vertex *v, uint32_t side, uint32_t kind_mask);
void graph_clear_edges_kind(graph_arena *arena, graph_vertex *v, uint32_t side, uint32_t kind);
int32_t graph_copy_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind_mask, uint32_t side);
int32_t graph_copy_edges_kind(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind, uint32_t side);
int32_t graph_copy_all_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t side);
void graph_move_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t side, uint32_t kind_mask);
void graph_move_out_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind);
void graph_move_in_edges(graph_arena *arena, graph_vertex *a, graph_vertex *b, uint32_t kind);

// A fresh mark value in a free slot, or GRAPH_MARK_NONE when all three are
// held. Callers must test for GRAPH_MARK_NONE before using the value.
int32_t graph_mark_begin(graph_arena *arena);
void graph_mark_end(graph_arena *arena, int32_t mark);
// Inline: every walk over nodes or blocks tests and sets marks vertex by
// vertex.
inline int32_t graph_is_marked(const graph_vertex *v, int32_t mark)
{
    return v->marks[((uint32_t)mark & 31u) >> 2] == (uint32_t)mark >> 5;
}
inline void graph_set_mark(graph_vertex *v, int32_t mark)
{
    v->marks[((uint32_t)mark & 31u) >> 2] = (uint32_t)mark >> 5;
}
inline void graph_clear_mark(graph_vertex *v, int32_t mark)
{
    v->marks[((uint32_t)mark & 31u) >> 2] = 0;
}

// Vertices reachable from start along edges of one kind on one side, in
// depth-first post-order. *count holds the capacity on entry and the number
// emitted on return (capacity + 1 when the array filled up first).
graph_vertex **graph_dfs_postorder(mem_pool *pool, graph_arena *arena, uint32_t kind, graph_vertex *start,
                                   uint32_t side, int32_t mark, uint32_t *count);
