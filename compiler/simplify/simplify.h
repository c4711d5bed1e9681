// The node simplifier's steps and the 128-bit piece arithmetic. The entry,
// simplify_node, is declared with the IR (ir/ir_simplify.h).
#pragma once

#include <cstdint>

#include "ir/ir_simplify.h"
#include "ir/ir_type.h"

// Lanes per 128-bit piece (16, 8, 4, 2; 1 past 64-bit elements), the piece
// count, the lanes of piece i and its type (a one-lane pointer for pointers).
uint32_t vector_piece_max_lanes(ir_type type);
uint32_t vector_piece_count(ir_type type);
uint32_t vector_piece_lanes(ir_type type, uint32_t i);
ir_type vector_piece_type(ir_type type, uint32_t i);

// Piece i of a value as a SWIZZLE; the pieces joined again into a value of
// the template's type. NULL when out of memory.
ir_node *wide_vector_extract_piece(ir_context *context, ir_node *value, uint32_t i);
ir_node *wide_vector_combine_pieces(ir_context *context, ir_node *templ, uint32_t count, ir_node **pieces);

// Steps: the node itself (nothing to do), a node computing the same value,
// or NULL out of memory.
ir_node *split_wide_swizzle(ir_context *context, ir_node *swizzle);
ir_node *simplify_vector_node(ir_context *context, ir_node *node);
// The width step's splitting of a node simplify_vector_node found wide: an
// INDEX of a wide value, a VECTOR_COMBINE or any other wide node.
ir_node *split_wide_node(ir_context *context, ir_node *node);
ir_node *algebraic_simplify_node(ir_context *context, ir_node *node);
// Whether simplify_node may pass the node by: a leaf no step changes.
bool simplify_leaves_alone(const ir_node *node);

// A SWIZZLE folded into its operand's lane plumbing where it can be.
ir_node *fold_swizzle(ir_context *context, ir_node *swizzle);

// A VECTOR_COMBINE rebuilt from the sources of its lanes; with
// keep_sources, sources stay apart and are used as they are. The node
// itself when nothing changes, NULL out of memory.
ir_node *simplify_vector_combine(ir_context *context, ir_node *combine, int32_t keep_sources);

// floor(log2 x), 0 below 2.
uint32_t log2_floor_u64(uint64_t x);
