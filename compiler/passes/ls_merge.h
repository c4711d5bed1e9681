// Load and store merging: the address decomposition and the reordering
// tests the pass gathers accesses with, open to tests.
#pragma once

#include <cstdint>

#include "ir/ir.h"

struct mem_pool;
struct ls_cell;

// One access of a base list: sorted by index node and offset.
struct ls_access {
    ls_access *next;
    ls_access *prev;
    ir_node *node;
    ir_node *base;
    ir_node *index;  // none when the address has no variable part besides the base
    uint64_t offset;
    ls_cell *cell;  // the access's place in the memory chain, with its position there
};

int32_t ls_merge_run(ir_context *c, mem_pool *pool, ir_function *f);

// Fails only for an LD_UNIFORM whose offset is not a constant.
int32_t ls_merge_decompose(ir_node *n, ir_node **base, ir_node **index, uint64_t *offset);

// Whether y may change places with x; with `reads_pass` set any access may
// pass a node that reads memory.
int32_t ls_merge_may_reorder(ir_node *x, ir_node *xb, ir_node *xi, ir_node *y, ir_node *yb, ir_node *yi,
                             int32_t reads_pass);

// Whether `node` may change places with every access of `records`.
int32_t ls_merge_can_cross(ls_access *const *records, uint32_t count, ir_node *node, int32_t reads_pass);
