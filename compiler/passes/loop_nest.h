// The loop nest of one function: reducible and irreducible loops, their
// nesting and depths, single exits and counted-loop forms.
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct ir_block;
struct ir_function;
struct ir_node;
struct mem_pool;

enum {
    IR_LOOP_ROOT = 0,
    IR_LOOP_REDUCIBLE = 1,
    IR_LOOP_IRREDUCIBLE = 2
};

struct ir_loop {
    int32_t kind;
    ir_block *header;
    ptr_set *blocks;  // blocks whose innermost loop this is, header excluded
    int32_t depth;
    ir_loop *parent;
    ptr_set *children;
};

ir_loop *loop_tree_build(mem_pool *tree_pool, mem_pool *scratch, ir_function *function);
int32_t loop_find_single_exit(const ir_loop *loop, ir_block **out);
int32_t loop_match_induction(const ir_loop *loop, ir_block *exiting, ir_node **phi, int64_t *start,
                             int64_t *limit, int64_t *step);
int32_t loop_match_simple_count(const ir_loop *loop, ir_block *exiting, ir_node **phi, int64_t *start,
                                int64_t *limit);
int32_t loop_match_header_count(const ir_loop *loop, ir_node **phi, int32_t *trip_count);
int32_t ir_block_in_loop(const ir_block *block);
int32_t loop_collect_innermost(ir_loop *loop, ptr_set *set);
int32_t loop_collect_blocks(ir_loop *loop, ptr_set *set);
int32_t loop_collect_blocks_header_first(ir_loop *loop, ptr_set *set);
