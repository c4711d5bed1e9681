// Ordering of side-effect nodes inside a block: the conflict rules and the
// incremental rebuild of a minimal set of dependency edges, shared by the
// pass and by the passes that merge blocks.
#pragma once

#include <cstdint>

struct ir_node;
struct mem_pool;

struct control_dep_cell {
    control_dep_cell *next;
    ir_node *node;
    uint64_t order;  // feed number, to merge the two open lists
};

// The open nodes are kept in two lists, each newest first. Texture nodes
// without dependencies go to `quiet`: only a KILL conflicts with them, and
// walking them reaches nothing, so every other node can pass them by.
// This holds while nothing but control_dep_add_node adds dependency edges
// to the fed nodes, which is how the callers use it.
struct control_dep_state {
    mem_pool *pool;
    ir_node *current;
    control_dep_cell *open;        // newest first
    control_dep_cell *quiet;       // newest first
    control_dep_cell *candidates;  // lives within one add call
    control_dep_cell *free_cells;
    uint64_t fed;
};

void control_dep_state_init(control_dep_state *state, mem_pool *pool);
// Feeds the next ordered node in program order; 0 when memory ran out.
int32_t control_dep_add_node(control_dep_state *state, ir_node *node);
int32_t control_dep_conflict(const ir_node *earlier, const ir_node *later);
void address_split(const ir_node *address, const ir_node **base, const ir_node **offset, int64_t *constant);
int32_t is_discard_ordered(const ir_node *node);
int32_t is_visible_write(const ir_node *node);
int32_t is_hidden_ubo_pointer_load(const ir_node *node, uint64_t *index);

struct ir_block;
// Rebuilds the ordering of `to` followed by `from` and moves the work of
// `from` (PHIs aside) to the end of `to`; 0 when memory ran out.
int32_t block_join_hoist(mem_pool *pool, ir_block *from, ir_block *to);
