// Output descriptions of variable types: the container's type records
// built from a syntax-tree type with the block layout's offsets and strides.
#ifndef VORNOC_FRONTEND_TYPE_DESCRIPTION_H
#define VORNOC_FRONTEND_TYPE_DESCRIPTION_H

#include <stdint.h>

#include "support/qtk2.h"

struct mem_pool;
struct ast_type;
struct ast_member;

// p is the qualifier's 3-bit precision, x its interpolation bits, a its
// auxiliary storage bits; c, row_major and rule as for block layouts.
int qtk2_type_from_ast_type(mem_pool* pool, const ast_type* type, uint32_t c, uint32_t p, uint32_t row_major,
                            uint32_t rule, uint32_t x, uint32_t a, qtk2_type* out);
qtk2_member* qtk2_type_members(mem_pool* pool, uint32_t count, const ast_member* first, uint32_t c,
                               int is_block, uint32_t row_major, uint32_t rule, uint32_t x, uint32_t a);
int qtk2_type_for_symbol(mem_pool* pool, const ast_type* type, uint32_t counter_offset, qtk2_type* out);
int qtk2_tpge_from_ast_type(const ast_type* type, uint32_t precision_code, uint32_t aux_qualifier, qtk2_tpge* out);
uint32_t qtk2_sampler_kind_code(uint32_t type_kind);

#endif
