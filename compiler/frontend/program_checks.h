// Whole-program services run after type checking: qualifier comparison,
// interface locations, the multiview view-dependence rule and the order of
// the reachable functions.
#ifndef VORNOC_FRONTEND_PROGRAM_CHECKS_H
#define VORNOC_FRONTEND_PROGRAM_CHECKS_H

#include <stdint.h>

#include "frontend/qualifiers.h"

struct mem_pool;
struct message_log;
struct ast_node;
struct ast_symbol;
struct translation_unit;
struct ast_type;

// Field groups of qualifier_blocks_equal.
enum : uint32_t {
  QB_STORAGE = 1,
  QB_INTERPOLATION = 2,
  QB_AUXILIARY = 4,
  QB_PRECISION = 8,
  QB_DIRECTION = 16,
  QB_PACKING = 32,
  QB_ROW_MAJOR = 64,
  QB_WORD2_LOW = 128,
  QB_LOCATION = 256,
  QB_BINDING = 512,
  QB_OFFSET = 1024,
  QB_LOCAL_SIZE = 2048,
  QB_PRECISE = 4096,
  QB_INVARIANT = 8192,
  QB_REDECLARED_MEMBER = 16373,
  QB_REDECLARED_VARIABLE = 16375
};
int qualifier_blocks_equal(uint32_t mask, const qualifier_block* a, const qualifier_block* b);

// The fragment output locations 0 to 3 and who holds them.
enum : uint32_t { LOCATION_FREE = 0, LOCATION_EXPLICIT = 1, LOCATION_IMPLICIT = 2 };
struct location_slot {
  ast_symbol* owner;
  uint32_t state;
};
struct location_checker {
  mem_pool* pool;
  message_log* log;
  uint32_t stage;
  location_slot slots[4];
};

int check_io_locations(location_checker* c, translation_unit* unit);
int check_block_member_locations(location_checker* c, ast_symbol* block, uint32_t maximum);
int check_output_location(location_checker* c, ast_symbol* variable, const char* name, uint64_t name_length,
                          uint64_t location, uint32_t state);

// The flag of an output whose value depends on the view, set by the check
// below for the multiview vertex wrapper.
enum : uint16_t { SYMBOL_VIEW_DEPENDENT = 1u << 14 };
int check_view_dependent_varyings(mem_pool* pool, translation_unit* unit, message_log* log);

// Orders the functions reachable from the entry points callees first into
// unit->functions; 0 when out of memory or without entry points.
int call_graph_order_functions(mem_pool* pool, translation_unit* unit, uint32_t* recursion);

// The function definition a call node means: its symbol when that has a
// body, else the definition of the same name whose parameters match the
// arguments. Null when there is none (a prototype never defined).
ast_symbol* call_target(const ast_node* root, const ast_node* call);

// Elements of an interface array; a size the checker has not resolved yet
// is read from its constant expression.
uint64_t interface_array_length(const ast_type* type);

// One call-graph edge, on the caller's callee list and the callee's caller
// list.
struct call_edge {
  call_edge* next;
  ast_symbol* function;
  uint32_t count;
  struct list_node* calls;
};

#endif
