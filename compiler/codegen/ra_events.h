// Building the live ranges of register allocation from the scheduled
// words: events per value, liveness across blocks, and the markers that
// keep partly or wholly dead writes in their register.
#pragma once

#include <cstdint>

#include "support/hash_table.h"
#include "codegen/ra_range.h"

struct mem_pool;
struct ir_function;
struct ir_target;
struct ir_node;

// Null when memory runs out, a value is read where nothing defined it, or
// a block has no words. `may_spill`: spill code may follow the allocation.
range_table *ra_build_ranges(mem_pool *caller_pool, mem_pool *pool, ir_function *function, ir_target *target,
                             bool may_spill = false);
int32_t ra_collect_events(range_table *table);
int32_t ra_add_partial_write_events(range_table *table);
int32_t ra_add_dead_write_events(range_table *table, live_range *range);
// Whether the value lives in the register file rather than in the
// special registers between the pipes.
bool ra_is_register_value(const ir_target *target, ptr_map *node_map, const ir_node *value);
