// Rewrites of the checked tree that the lowering runs first: bottom-tested
// loops, functions that return aggregates through an out parameter, and the
// expansion of matrix, aggregate and compound operations into scalar and
// vector ones.
#ifndef VORNOC_FRONTEND_TREE_REWRITES_H
#define VORNOC_FRONTEND_TREE_REWRITES_H

#include <stdint.h>

#include "support/hash_table.h"

struct mem_pool;
struct message_log;
struct type_store;
struct ast_node;
struct ast_type;
struct ast_symbol;

// While and for loops become guarded bottom-tested loops, in place.
int rotate_loops_in(mem_pool* pool, ast_node* node);
int rotate_loops(mem_pool* pool, ast_symbol* function);

struct expand_context {
  mem_pool* pool;
  message_log* log;
  type_store* types;
  ptr_map memo;
  int32_t int_precision;  // of the index constants it makes
};

void expand_context_init(expand_context* x, mem_pool* pool, message_log* log, type_store* types,
                         int32_t int_precision);
ast_node* ast_expand_tree(expand_context* x, ast_node* node);
ast_node* ast_expand_node(expand_context* x, ast_node* node);

// Names "%temp001", "%temp002", ... one per key.
struct temp_namer {
  mem_pool* pool;
  ptr_map names;
  uint32_t counter;
  const char* prefix;
};

void temp_namer_init(temp_namer* namer, mem_pool* pool, const char* prefix);
const char* temp_namer_find(temp_namer* namer, const void* key);
int temp_namer_set(temp_namer* namer, const void* key, const char* name);
const char* temp_namer_name(temp_namer* namer, const void* key);

// Classes of what a type holds: bit 2 plain data, 4 samplers, 8 images.
enum : uint32_t { OPAQUE_CLASS_DATA = 2, OPAQUE_CLASS_SAMPLERS = 4, OPAQUE_CLASS_IMAGES = 8 };
uint32_t ast_type_opaque_classes(const ast_type* type);
// The part of a type that belongs to class 1 (plain data), 2 (samplers) or
// 3 (images); *out is NULL when nothing does. 0 when memory runs out.
int ast_type_split_class(mem_pool* pool, ast_type* type, ast_type** out, uint32_t which);
// A uniform of mixed classes gets one copy per class present (plain data
// class 4, samplers 21, images 22), linked from its split words; parts[i]
// is the copy of class i + 1 or NULL. Nothing happens to plain data.
int split_opaque_struct_symbol(mem_pool* pool, ast_symbol* symbol, ast_symbol* parts[3]);

// Writes to shared or buffer memory, atomics and image stores of every
// function body become conditional on the helper-invocation variable.
int guard_memory_writes(mem_pool* pool, ast_symbol** functions, uint32_t count, ast_symbol* helper);
ast_node* guard_memory_write(void* state, ast_node* node);

// Functions returning structs, arrays or matrices write "%retval" instead;
// then every body is expanded. The functions are those with bodies.
int lower_aggregate_returns(mem_pool* pool, type_store* types, ast_symbol** functions, uint32_t count,
                            message_log* log, int32_t int_precision);

#endif
