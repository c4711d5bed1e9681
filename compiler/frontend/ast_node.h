// Syntax-tree nodes: one record shape for every expression, statement and
// declaration, with its kind, operator, children and kind-specific payload.
#ifndef VORNOC_FRONTEND_AST_NODE_H
#define VORNOC_FRONTEND_AST_NODE_H

#include <stdint.h>

struct mem_pool;
struct message_log;
struct ast_type;
struct ast_scope;
struct ast_symbol;

// Values come in blocks: expressions from 33, statements from 65, declarations and layouts from
// 97, and the scope node at 128. The number shares a 16-bit field with the read mark, so a new
// kind has to stay below 512 to fit the nine bits of AST_KIND_MASK. The blocks have gaps (45 names
// no kind), so don't treat the numbers as a dense range or a table index.
enum ast_node_kind : uint32_t {
  AST_UNARY = 33,
  AST_BINARY = 34,
  AST_ASSIGN = 35,
  AST_SELECT = 36,
  AST_SLOT = 37,
  AST_VARIABLE_REF = 38,
  AST_CONSTANT = 39,
  AST_CALL = 40,
  AST_BUILTIN_CALL = 41,
  AST_CONSTRUCTOR = 42,
  AST_STRUCT_CONSTRUCTOR = 43,
  AST_DEFAULT_VALUE = 44,
  AST_CONVERSION = 46,
  AST_VECTOR_COMBINE = 47,
  AST_TEXTURE_CALL = 48,
  AST_CONTINUE = 65,
  AST_BREAK = 66,
  AST_DISCARD = 67,
  AST_RETURN = 68,
  AST_IF = 69,
  AST_WHILE = 70,
  AST_ROTATED_WHILE = 71,
  AST_DO_WHILE = 72,
  AST_FOR = 73,
  AST_ROTATED_FOR = 74,
  AST_SWITCH = 75,
  AST_CASE = 76,
  AST_DEFAULT = 77,
  AST_STATEMENT_LIST = 78,
  AST_VARIABLE_DECLARATION = 97,
  AST_FUNCTION_DEFINITION = 98,
  AST_PRECISION_DECLARATION = 99,
  AST_INPUT_LAYOUT = 100,
  AST_OUTPUT_LAYOUT = 101,
  AST_PIXEL_LOCAL_LAYOUT = 102,
  AST_UNIFORM_DEFAULT_LAYOUT = 103,
  AST_BUFFER_DEFAULT_LAYOUT = 104,
  AST_SCOPE = 128
};

enum : uint32_t {
  AST_KIND_MASK = 0x1ffu,
  // The mark sits directly above the kind bits. A marked call node holds 0x228, which is 0x200 for
  // the mark plus 0x28 (40) for AST_CALL, so comparing the raw field with AST_CALL fails while the
  // mark is set.
  AST_READ_MARK = 1u << 9,
  AST_PAYLOAD_WORDS = 8
};

// These values share one number space with operators that appear elsewhere as plain numbers, such
// as 41 and 42 for equality in ast_type.cpp. A new value must not collide with those.
enum ast_operator : uint32_t {
  OP_FIELD = 1,
  OP_LENGTH = 2,
  OP_MEMBER = 3,
  OP_SWIZZLE = 4,
  OP_INDEX = 49,
  OP_ASSIGN = 61,
  OP_CONDITIONAL = 72,
  OP_CONVERSION = 74,
  OP_VECTOR_COMBINE = 213,
  OP_SLOT = 214
};

// The kind decides which union member and which reading of the payload is valid. Nothing in the
// record checks this, so test ast_node_kind_of before touching either.
struct ast_node {
  uint16_t kind;  // bits 0-8 the node kind, bit 9 the read mark
  ast_type* type;
  uint32_t child_capacity;
  uint32_t child_count;
  ast_node** children;
  uint32_t position;
  // The three members overlap, so storing one destroys the others. Reading op on a declaration
  // would give part of the bytes of its symbol pointer.
  union {
    uint32_t op;
    ast_scope* scope;     // scope node
    ast_symbol* symbol;   // declaration and function definition
  };
  // Assigning one node to another copies these eight words, 64 bytes, and no further. A constant
  // with more slots needs its extra slots copied separately.
  uint64_t payload[AST_PAYLOAD_WORDS];  // a constant node may have more slots
};

// Drops the read mark and the bits above it, so marked and unmarked nodes compare alike.
inline uint32_t ast_node_kind_of(const ast_node* n) { return n->kind & AST_KIND_MASK; }
// Bits 9 to 15 survive, so retagging a node keeps its read mark: 0x228 set to AST_BUILTIN_CALL
// (41) becomes 0x229. Assigning the field directly would lose the mark.
inline void ast_node_set_kind(ast_node* n, uint32_t kind) {
  n->kind = uint16_t((n->kind & ~AST_KIND_MASK) | (kind & AST_KIND_MASK));
}
// Lane map of a swizzle or vector combine: 16 bytes, 255 for an unused lane.
inline uint8_t* ast_node_lanes(ast_node* n) { return reinterpret_cast<uint8_t*>(n->payload); }
// Gives the start of the payload without a length, so the caller has to know how many slots the
// node was made with.
inline uint64_t* ast_constant_slots(ast_node* n) { return n->payload; }

ast_node* ast_node_new(mem_pool* pool, uint32_t kind, uint32_t n);
ast_node* ast_new_constant(mem_pool* pool, uint32_t n);
ast_node* ast_new_unary(mem_pool* pool, uint32_t op, ast_node* operand);
ast_node* ast_new_binary(mem_pool* pool, ast_node* left, uint32_t op, ast_node* right);
ast_node* ast_new_index(mem_pool* pool, ast_node* array, ast_node* index, ast_type* result_type);
ast_node* ast_new_assign(mem_pool* pool, ast_node* target, uint32_t op, ast_node* value);
ast_node* ast_new_select(mem_pool* pool, uint32_t op, ast_node* a, ast_node* b, ast_node* c);
ast_node* ast_new_variable_ref(mem_pool* pool, ast_symbol* symbol);
ast_node* ast_new_call(mem_pool* pool, ast_symbol* callee, uint32_t n);
ast_node* ast_new_builtin_call(mem_pool* pool, uint32_t builtin_id, ast_node* a, ast_node* b, ast_node* c);
ast_node* ast_new_constructor(mem_pool* pool, uint32_t n);
ast_node* ast_new_struct_constructor(mem_pool* pool, uint32_t n);
ast_node* ast_new_default_value(mem_pool* pool, ast_type* type);
ast_node* ast_new_conversion(mem_pool* pool, uint32_t op, ast_node* operand, ast_type* target);
ast_node* ast_new_vector_combine(mem_pool* pool, uint32_t n);
ast_node* ast_new_jump(mem_pool* pool, uint32_t kind, ast_node* value);
ast_node* ast_new_if(mem_pool* pool, ast_node* condition, ast_node* then_branch, ast_node* else_branch);
ast_node* ast_new_while(mem_pool* pool, ast_node* condition, ast_node* body);
ast_node* ast_new_do_while(mem_pool* pool, ast_node* body, ast_node* condition);
ast_node* ast_new_for(mem_pool* pool, ast_node* init, ast_node* condition, ast_node* step, ast_node* body);
ast_node* ast_new_switch(mem_pool* pool, ast_node* selector, ast_node* body);
ast_node* ast_new_case(mem_pool* pool, ast_node* label);
ast_node* ast_new_default(mem_pool* pool);
ast_node* ast_new_statement_list(mem_pool* pool);
ast_node* ast_new_variable_declaration(mem_pool* pool, ast_symbol* symbol, ast_node* initializer);
ast_node* ast_new_function_definition(mem_pool* pool, ast_symbol* symbol);
ast_node* ast_new_precision_declaration(mem_pool* pool, uint32_t type_kind, uint32_t precision);
ast_node* ast_new_input_layout(mem_pool* pool, uint32_t w0, uint32_t w1, uint64_t x, uint64_t y, uint64_t z);
ast_node* ast_new_output_layout(mem_pool* pool, uint32_t w0, uint32_t w1);
ast_node* ast_new_pixel_local_layout(mem_pool* pool, uint32_t format);
ast_node* ast_new_uniform_default_layout(mem_pool* pool, uint32_t packing, uint32_t matrix_order);
ast_node* ast_new_buffer_default_layout(mem_pool* pool, uint32_t packing, uint32_t matrix_order);
ast_node* ast_new_scope(mem_pool* pool, ast_scope* scope);

int ast_node_set_child_count(ast_node* node, uint32_t n, mem_pool* pool);
int ast_node_append_child(message_log* log, ast_node* node, ast_node* child, mem_pool* pool);
int ast_node_prepend_child(message_log* log, ast_node* node, ast_node* child, mem_pool* pool);
inline uint32_t ast_node_child_count(const ast_node* n) { return n->child_count; }
// There is no range check: i must be below child_count.
inline ast_node* ast_node_child(const ast_node* n, uint32_t i) { return n->children[i]; }
// The address points into the children array, letting a caller replace a child in place. It goes
// stale once children is pointed at another array.
inline ast_node** ast_node_child_slot(ast_node* n, uint32_t i) { return &n->children[i]; }
// Overwrites an existing slot and leaves child_count as it is, so it can't be used to add a child.
inline void ast_node_set_child(ast_node* n, uint32_t i, ast_node* child) { n->children[i] = child; }

ast_node* ast_node_clone(mem_pool* pool, const ast_node* node);
ast_node* ast_tree_clone(mem_pool* pool, const ast_node* node);
void ast_copy_type_and_position(ast_node* to, const ast_node* from);
void ast_node_set_position(ast_node* node, uint32_t position);
ast_symbol* ast_lvalue_base_symbol(const ast_node* node);
int ast_is_constant_value(const ast_node* node);

#endif
