// Structural hashing and equality of nodes and of single lanes, for common
// subexpression elimination and the vector passes. Both are bounded by a
// depth limit; 0 is the hash of what must not be hashed.
#pragma once

#include <cstdint>

struct ir_node;
struct ptr_map;

enum {
    IR_HASH_BEYOND_LIMIT = 17,
    IR_HASH_LEAF = 789
};

// The conversion step a lane trace passed, if any.
struct ir_conversion_step {
    const ir_node *node;  // null: none
};

uint32_t ir_name_hash(const char *name);
uint32_t ir_node_leaf_hash(const ir_node *node);
uint32_t ir_node_hash(const ir_node *node, uint32_t limit);
uint32_t ir_node_hash_depth(const ir_node *node, uint32_t depth, uint32_t limit);
const ir_node *ir_trace_lane(const ir_node *value, uint32_t *lane, ir_conversion_step *step, const ir_node *fallback,
                             uint32_t stop);
uint32_t ir_conversion_hash(const ir_conversion_step *step);
int32_t ir_conversion_chains_equal(const ir_conversion_step *a, const ir_conversion_step *b);
uint32_t ir_lane_hash(const ir_node *value, uint32_t lane, uint32_t limit);
uint32_t ir_lane_hash_depth(const ir_node *value, uint32_t lane, uint32_t depth, uint32_t limit);
void ir_node_lane_hashes(const ir_node *node, uint32_t out[16], uint32_t limit);
int32_t ir_nodes_same_memory_deps(const ir_node *a, const ir_node *b);
int32_t ir_tex_params_equal(const ir_node *a, const ir_node *b);
int32_t ir_nodes_equal(const ir_node *a, const ir_node *b, uint32_t limit, const ptr_map *map);
int32_t ir_nodes_equal_depth(const ir_node *a, const ir_node *b, uint32_t depth, uint32_t limit, const ptr_map *map);
int32_t ir_lanes_equal(const ir_node *a, uint32_t lane_a, const ir_node *b, uint32_t lane_b, uint32_t limit);
int32_t ir_lanes_equal_depth(const ir_node *a, uint32_t lane_a, const ir_node *b, uint32_t lane_b, uint32_t depth,
                             uint32_t limit);
int32_t ir_phi_inputs_equal(const ir_node *a, const ir_node *b);
