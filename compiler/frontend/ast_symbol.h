// Declarations and the scopes that bind names to them.
#ifndef VORNOC_FRONTEND_AST_SYMBOL_H
#define VORNOC_FRONTEND_AST_SYMBOL_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/qualifiers.h"

struct mem_pool;
struct ast_type;
struct ast_node;
struct ast_member;

// Stored in the low four bits of the descriptor, so values must stay within 15. No kind uses 0.
enum symbol_kind : uint32_t {
  SYMBOL_VARIABLE = 1,
  SYMBOL_FUNCTION = 2,
  SYMBOL_BUILTIN_FUNCTION = 3,
  SYMBOL_BUILTIN_TEXTURE_FUNCTION = 4,
  SYMBOL_BUILTIN_FAMILY = 5,
  SYMBOL_BUILTIN_TEXTURE_FAMILY = 6,
  SYMBOL_TYPE_NAME = 7
};

// Layout of ast_symbol::descriptor: the kind in bits 0 to 3, the level in bits 4 to 8, and
// single-bit marks above them. SYMBOL_LEVEL_SHIFT is a shift count, not a bit to test.
enum : uint16_t {
  SYMBOL_KIND_MASK = 0xf,
  SYMBOL_LEVEL_SHIFT = 4,
  SYMBOL_LEVEL_MASK = 0x1f << 4,
  SYMBOL_USED = 1 << 9,
  SYMBOL_KEEP = 1 << 10,
  SYMBOL_ATOMIC_SHARED = 1 << 11,
  SYMBOL_UNIFORM_LIST = 1 << 13
};

// Levels go into the five-bit field of the descriptor, so 31 is the largest value it can hold.
enum : uint32_t { SCOPE_LEVEL_LOCAL = 1, SCOPE_LEVEL_PARAMETER = 2, SCOPE_LEVEL_GLOBAL = 4 };

// Layout of ast_symbol::flags: single bits at 0 and 2, then an eight-bit built-in id in bits 3 to
// 10. SYMBOL_BUILTIN_ID_SHIFT is a shift count with the value 3, not a flag.
enum : uint16_t {
  SYMBOL_FLAG_CONSTANT_INITIALIZED = 1 << 0,
  SYMBOL_FLAG_WRITTEN = 1 << 2,
  SYMBOL_BUILTIN_ID_SHIFT = 3,
  SYMBOL_BUILTIN_ID_MASK = 0xff << 3
};

// The built-in id that marks a hidden declaration the lowering must keep.
enum : uint32_t { BUILTIN_ID_KEEP = 96 };

// One record serves all symbol kinds, and the kind in descriptor settles what several fields mean.
struct ast_symbol {
  ast_symbol* next;  // next overload of a function
  uint16_t descriptor;
  uint16_t flags;
  uint32_t counter;  // 1 at creation
  // For the two family kinds this holds the row number instead.
  uint32_t variable_class;
  // Points at text the symbol doesn't own. It comes with a length, so don't count on a terminating
  // zero.
  const char* name;
  // The scope functions narrow lengths to int32_t, so a name must be shorter than 2^31 bytes to be
  // found.
  uint64_t name_length;
  // The declared type of a variable, the return type of a function, or the type that a type name
  // stands for.
  ast_type* type;
  qualifier_block qualifiers;
  ast_node* body;
  uint64_t reserved_after_body;
  uint32_t position;
  uint32_t op;
  ast_member* parameters;
  // Filled in by the two built-in function constructors.
  uint32_t padded_count;
  void* callers;
  void* callees;
  uint32_t call_count;
  uint32_t reserved_zero;
  int64_t reserved_minus_one;
  ast_symbol* split[3];
};

inline uint32_t ast_symbol_kind(const ast_symbol* s) { return s->descriptor & SYMBOL_KIND_MASK; }
// Masks before shifting so that the marks above the level don't leak in: 0x441, a global variable
// with SYMBOL_KEEP, gives 0x40 >> 4 = 4.
inline uint32_t ast_symbol_level(const ast_symbol* s) {
  return uint32_t(s->descriptor & SYMBOL_LEVEL_MASK) >> SYMBOL_LEVEL_SHIFT;
}
// The mask removes the flags on both sides of the id: 0x2c, which is id 5 plus
// SYMBOL_FLAG_WRITTEN, gives 0x28 >> 3 = 5.
inline uint32_t ast_symbol_builtin_id(const ast_symbol* s) {
  return uint32_t(s->flags & SYMBOL_BUILTIN_ID_MASK) >> SYMBOL_BUILTIN_ID_SHIFT;
}

struct ast_scope {
  // Null for an outermost scope, which is where lookup stops.
  ast_scope* parent;
  string_dict symbols;
  // The values are insertion positions plus one, cast to pointers. They must never be
  // dereferenced.
  string_dict order;
  // Scopes pushed from this one allocate from the same pool.
  mem_pool* pool;
};

// Doesn't record which scope it walks, so ast_scope_iter_order has to be given that same scope
// again.
struct ast_scope_iter {
  dict_iter inner;
};

int ast_scope_init(ast_scope* scope, mem_pool* pool);
ast_scope* ast_scope_push(ast_scope* parent);
ast_scope* ast_scope_parent(const ast_scope* scope);
int ast_scope_insert(ast_scope* scope, const char* name, uint32_t length, ast_symbol* symbol);
ast_symbol* ast_scope_lookup(const ast_scope* scope, const char* name, uint32_t length);
ast_symbol* ast_scope_lookup_local(const ast_scope* scope, const char* name, uint32_t length);
uint32_t ast_scope_order_of(const ast_scope* scope, const char* name, uint32_t length);
// ast_scope_order_of for the symbol ast_scope_iter_next just gave, without
// hashing its name again.
uint32_t ast_scope_iter_order(const ast_scope* scope, const ast_scope_iter* iter, const ast_symbol* s);
void ast_scope_iter_init(ast_scope_iter* iter, const ast_scope* scope);
ast_symbol* ast_scope_iter_next(ast_scope_iter* iter);

ast_symbol* ast_symbol_new(mem_pool* pool, const char* name, uint64_t length, uint32_t kind, uint32_t position);
ast_symbol* ast_symbol_new_builtin_function(mem_pool* pool, const char* name, uint64_t length, ast_type* return_type,
                                            uint32_t padded_count, uint32_t position);
ast_symbol* ast_symbol_new_builtin_texture_function(mem_pool* pool, const char* name, uint64_t length,
                                                    ast_type* return_type, uint32_t padded_count, uint32_t position);
ast_symbol* ast_symbol_new_builtin_family(mem_pool* pool, const char* name, uint64_t length, uint32_t row);
ast_symbol* ast_symbol_new_builtin_texture_family(mem_pool* pool, const char* name, uint64_t length, uint32_t row);
ast_symbol* ast_symbol_new_function(mem_pool* pool, const char* name, uint64_t length, ast_type* return_type,
                                    uint32_t position, const qualifier_block* qualifiers);
ast_symbol* ast_symbol_new_variable(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                    uint32_t level, uint32_t variable_class, uint32_t builtin_id, uint32_t position);
ast_symbol* ast_symbol_new_qualified_variable(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                              uint32_t level, uint32_t variable_class,
                                              const qualifier_block* qualifiers, uint32_t builtin_id,
                                              uint32_t position);
ast_symbol* ast_symbol_new_type_name(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                     uint32_t position);

#endif
