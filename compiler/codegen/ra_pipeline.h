// Pipeline registers 24 and 25: a value that lives only inside one
// arithmetic word is handed one of them before allocation and never takes
// a register of the file.
#pragma once

#include <cstdint>

struct mem_pool;
struct ir_cfg;
struct node_annot;
struct range_table;

int32_t is_pipeline_register(int32_t reg);
// The value's preallocated register is 24 or 25.
int32_t value_has_pipeline_register(const node_annot *annot);
// Gives the pipeline registers out over the ranges of `table` and takes the
// values that got one out of its list and map. With `branch_feeders`, words
// with a branch unit are left alone. 0 without memory.
int32_t assign_pipeline_registers(mem_pool *pool, range_table *table, ir_cfg *cfg, uint32_t branch_feeders);
