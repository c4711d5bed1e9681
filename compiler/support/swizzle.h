// Lane masks: for each of up to 16 result lanes, the source component the
// lane reads (0 to 15) or SWIZZLE_UNUSED. Shared by the front end, the IR,
// the passes and the code generator.
#pragma once

#include <cstdint>

enum { SWIZZLE_LANES = 16, SWIZZLE_UNUSED = 255 };

struct swizzle_mask {
    uint8_t lanes[SWIZZLE_LANES];
};

void swizzle_fill_unused(swizzle_mask *out);
void swizzle_single(swizzle_mask *out, uint32_t component);
void swizzle_sequence(swizzle_mask *out, uint32_t start, uint32_t n);
void swizzle_identity_padded(swizzle_mask *out, uint32_t n, uint32_t width);
void swizzle_used_lanes_identity(swizzle_mask *out, swizzle_mask mask);
void swizzle_from_lane_bits(swizzle_mask *out, uint32_t bits);
void swizzle_lanes_reading(swizzle_mask *out, swizzle_mask mask, uint32_t component);
void swizzle_copy(swizzle_mask *out, swizzle_mask mask);

swizzle_mask swizzle_compose(swizzle_mask first, swizzle_mask second);
void swizzle_invert(swizzle_mask *mask);

int32_t swizzle_next_used(swizzle_mask mask, int32_t from, int32_t to);
int32_t swizzle_max_component(swizzle_mask mask);
uint32_t swizzle_used_count(swizzle_mask mask);
int32_t swizzle_is_empty(swizzle_mask mask);
uint32_t swizzle_lane_bits(swizzle_mask mask);
uint32_t swizzle_component_bits(swizzle_mask mask);
int32_t swizzle_is_identity(swizzle_mask mask);
int32_t swizzle_is_identity_upto(swizzle_mask mask, uint32_t n);
int32_t swizzle_is_exact_identity_upto(swizzle_mask mask, uint32_t n);
int32_t swizzle_equal(swizzle_mask a, swizzle_mask b);

// Syntax-tree helpers over lane maps (the front end's node kinds); defined at
// the top (api/swizzle_ast.cpp), which knows the nodes.
struct ast_node;
struct ast_type;
struct mem_pool;
struct type_store;

int32_t ast_is_texture_call(const ast_node *node);
// Joins vector expressions a and b into one vector of both lengths: a
// vector-combine node over two swizzles. A null operand gives the other;
// null when the joined type does not exist or memory runs out.
ast_node *ast_concat_vectors(mem_pool *pool, type_store *store, ast_node *a, ast_node *b, const ast_node *origin);
