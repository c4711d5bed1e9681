/*
 * Builds, grows, copies and inspects the nodes of the syntax tree, all in memory from a pool. The
 * constructors end in one allocator that places record, payload and child slots in a single block,
 * and they return null when the pool has no memory left. Operands sit at fixed child indices,
 * while symbols, types and packed words go into the payload or the node's own fields, so
 * constructors, copies and queries must agree on that layout. Appending or prepending may move the
 * child array out of the node's block, so a saved `children` pointer does not survive growth.
 */
#include "frontend/ast_node.h"

#include <stddef.h>
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/message_kinds.h"

// A node is allocated with its payload words (at least eight) and its
// inline child slots (at least one) behind the fixed record.
static ast_node* allocate_node(mem_pool* pool, uint32_t kind, uint32_t payload_words, uint32_t children) {
  // The minimum lets the constructors below write payload[0] to payload[3] without asking for
  // space. A constant of 3 components still gets 8 words, one of 16 gets 16.
  if (payload_words < AST_PAYLOAD_WORDS) payload_words = AST_PAYLOAD_WORDS;
  // A childless node has capacity 1 but count 0, so its first appended child fits without another
  // allocation.
  uint32_t slots = children ? children : 1;
  uint64_t inline_offset = offsetof(ast_node, payload) + uint64_t(payload_words) * 8;
  uint64_t size = inline_offset + uint64_t(slots) * sizeof(ast_node*);
  ast_node* n = static_cast<ast_node*>(pool_alloc(pool, size));
  if (!n) return nullptr;
  n->kind = uint16_t(kind & AST_KIND_MASK);
  n->child_capacity = slots;
  n->child_count = children;
  // The child array starts directly behind the payload, whose length varies, so it has to be
  // reached through this pointer and not by a fixed offset.
  n->children = reinterpret_cast<ast_node**>(reinterpret_cast<char*>(n) + inline_offset);
  return n;
}

ast_node* ast_node_new(mem_pool* pool, uint32_t kind, uint32_t n) { return allocate_node(pool, kind, 0, n); }

// `n` is the number of payload words, not of children; a constant starts with no children.
ast_node* ast_new_constant(mem_pool* pool, uint32_t n) { return allocate_node(pool, AST_CONSTANT, n, 0); }

// Stores the first `n` of up to four operands. Null operands are stored as well, so each operand
// keeps its index and readers must expect empty slots.
static ast_node* with_children(mem_pool* pool, uint32_t kind, uint32_t op, uint32_t n, ast_node* a = nullptr,
                               ast_node* b = nullptr, ast_node* c = nullptr, ast_node* d = nullptr) {
  ast_node* node = ast_node_new(pool, kind, n);
  if (!node) return nullptr;
  node->op = op;
  ast_node* given[4] = {a, b, c, d};
  for (uint32_t i = 0; i < n && i < 4; ++i) node->children[i] = given[i];
  return node;
}

ast_node* ast_new_unary(mem_pool* pool, uint32_t op, ast_node* operand) {
  ast_node* n = with_children(pool, AST_UNARY, op, 1, operand);
  // Presets all 16 lane bytes of a swizzle, so lanes the caller does not set later read as 255.
  // Other unary operators leave them alone.
  if (n && op == OP_SWIZZLE) memset(ast_node_lanes(n), 255, 16);
  return n;
}

ast_node* ast_new_binary(mem_pool* pool, ast_node* left, uint32_t op, ast_node* right) {
  return with_children(pool, AST_BINARY, op, 2, left, right);
}

// The array has to be child 0, since ast_lvalue_base_symbol follows that child to find the
// variable. Unlike ast_new_binary, this also sets the result type.
ast_node* ast_new_index(mem_pool* pool, ast_node* array, ast_node* index, ast_type* result_type) {
  ast_node* n = with_children(pool, AST_BINARY, OP_INDEX, 2, array, index);
  if (n) n->type = result_type;
  return n;
}

ast_node* ast_new_assign(mem_pool* pool, ast_node* target, uint32_t op, ast_node* value) {
  return with_children(pool, AST_ASSIGN, op, 2, target, value);
}

ast_node* ast_new_select(mem_pool* pool, uint32_t op, ast_node* a, ast_node* b, ast_node* c) {
  return with_children(pool, AST_SELECT, op, 3, a, b, c);
}

ast_node* ast_new_variable_ref(mem_pool* pool, ast_symbol* symbol) {
  ast_node* n = ast_node_new(pool, AST_VARIABLE_REF, 0);
  // payload[0] is where node_symbol looks for the symbol of a variable reference.
  if (n) n->payload[0] = reinterpret_cast<uintptr_t>(symbol);
  return n;
}

// The `n` argument slots are counted but not filled here; the caller stores them by index. The
// callee's `call_count` is not touched, whereas ast_node_clone raises it when it copies a call.
ast_node* ast_new_call(mem_pool* pool, ast_symbol* callee, uint32_t n) {
  ast_node* node = ast_node_new(pool, AST_CALL, n);
  if (node) node->payload[0] = reinterpret_cast<uintptr_t>(callee);
  return node;
}

ast_node* ast_new_builtin_call(mem_pool* pool, uint32_t builtin_id, ast_node* a, ast_node* b, ast_node* c) {
  // The last non-null argument decides the count: (a, b, null) gives 2 children, and a given `c`
  // gives 3 even if `b` is null.
  uint32_t n = c ? 3 : b ? 2 : a ? 1 : 0;
  return with_children(pool, AST_BUILTIN_CALL, builtin_id, n, a, b, c);
}

ast_node* ast_new_constructor(mem_pool* pool, uint32_t n) { return ast_node_new(pool, AST_CONSTRUCTOR, n); }

ast_node* ast_new_struct_constructor(mem_pool* pool, uint32_t n) {
  return ast_node_new(pool, AST_STRUCT_CONSTRUCTOR, n);
}

ast_node* ast_new_default_value(mem_pool* pool, ast_type* type) {
  ast_node* n = ast_node_new(pool, AST_DEFAULT_VALUE, 0);
  if (n) n->type = type;
  return n;
}

// The target type goes into payload[0]; the node's own `type` field is not set here.
ast_node* ast_new_conversion(mem_pool* pool, uint32_t op, ast_node* operand, ast_type* target) {
  ast_node* n = with_children(pool, AST_CONVERSION, op, 1, operand);
  if (n) n->payload[0] = reinterpret_cast<uintptr_t>(target);
  return n;
}

ast_node* ast_new_vector_combine(mem_pool* pool, uint32_t n) {
  ast_node* node = ast_node_new(pool, AST_VECTOR_COMBINE, n);
  if (!node) return nullptr;
  node->op = OP_VECTOR_COMBINE;
  memset(ast_node_lanes(node), 255, 16);
  return node;
}

ast_node* ast_new_jump(mem_pool* pool, uint32_t kind, ast_node* value) {
  // A return has one child slot even without a value, so child 0 may be null. For other kinds
  // `value` is ignored and the node has no children.
  if (kind == AST_RETURN) return with_children(pool, kind, 0, 1, value);
  return ast_node_new(pool, kind, 0);
}

// There are three children in every case; a missing else branch is a null child 2 and not a
// smaller count.
ast_node* ast_new_if(mem_pool* pool, ast_node* condition, ast_node* then_branch, ast_node* else_branch) {
  return with_children(pool, AST_IF, 0, 3, condition, then_branch, else_branch);
}

ast_node* ast_new_while(mem_pool* pool, ast_node* condition, ast_node* body) {
  return with_children(pool, AST_WHILE, 0, 2, condition, body);
}

// The order follows the source and is the reverse of ast_new_while: the body is child 0 and the
// condition child 1.
ast_node* ast_new_do_while(mem_pool* pool, ast_node* body, ast_node* condition) {
  return with_children(pool, AST_DO_WHILE, 0, 2, body, condition);
}

// Omitted clauses stay as null children, so the body is found at index 3 in any case.
ast_node* ast_new_for(mem_pool* pool, ast_node* init, ast_node* condition, ast_node* step, ast_node* body) {
  return with_children(pool, AST_FOR, 0, 4, init, condition, step, body);
}

ast_node* ast_new_switch(mem_pool* pool, ast_node* selector, ast_node* body) {
  return with_children(pool, AST_SWITCH, 0, 2, selector, body);
}

ast_node* ast_new_case(mem_pool* pool, ast_node* label) { return with_children(pool, AST_CASE, 0, 1, label); }
ast_node* ast_new_default(mem_pool* pool) { return ast_node_new(pool, AST_DEFAULT, 0); }
ast_node* ast_new_statement_list(mem_pool* pool) { return ast_node_new(pool, AST_STATEMENT_LIST, 0); }

ast_node* ast_new_variable_declaration(mem_pool* pool, ast_symbol* symbol, ast_node* initializer) {
  ast_node* n = with_children(pool, AST_VARIABLE_DECLARATION, 0, 1, initializer);
  // Set after with_children, which has already written `op`: the symbol goes into the same
  // operator field and must be the last write.
  if (n) n->symbol = symbol;
  return n;
}

ast_node* ast_new_function_definition(mem_pool* pool, ast_symbol* symbol) {
  // The one child is counted but left for the caller to fill.
  ast_node* n = ast_node_new(pool, AST_FUNCTION_DEFINITION, 1);
  if (n) n->symbol = symbol;
  return n;
}

// Packs two 32-bit values into payload[0], `a` in the low half and `b` in the high half: a = 2, b
// = 1 gives 0x100000002. Both are widened first, as a 32-bit shift by 32 would be undefined.
static ast_node* two_words(mem_pool* pool, uint32_t kind, uint32_t a, uint32_t b) {
  ast_node* n = ast_node_new(pool, kind, 0);
  if (n) n->payload[0] = uint64_t(a) | (uint64_t(b) << 32);
  return n;
}

ast_node* ast_new_precision_declaration(mem_pool* pool, uint32_t type_kind, uint32_t precision) {
  return two_words(pool, AST_PRECISION_DECLARATION, type_kind, precision);
}

ast_node* ast_new_input_layout(mem_pool* pool, uint32_t w0, uint32_t w1, uint64_t x, uint64_t y, uint64_t z) {
  ast_node* n = ast_node_new(pool, AST_INPUT_LAYOUT, 0);
  if (!n) return nullptr;
  n->payload[0] = x;
  n->payload[1] = y;
  n->payload[2] = z;
  // Here the packed pair sits in payload[3], behind the three 64-bit values, and not in payload[0]
  // as with the other layout nodes.
  n->payload[3] = uint64_t(w0) | (uint64_t(w1) << 32);
  return n;
}

ast_node* ast_new_output_layout(mem_pool* pool, uint32_t w0, uint32_t w1) {
  return two_words(pool, AST_OUTPUT_LAYOUT, w0, w1);
}

ast_node* ast_new_pixel_local_layout(mem_pool* pool, uint32_t format) {
  return two_words(pool, AST_PIXEL_LOCAL_LAYOUT, format, 0);
}

ast_node* ast_new_uniform_default_layout(mem_pool* pool, uint32_t packing, uint32_t matrix_order) {
  return two_words(pool, AST_UNIFORM_DEFAULT_LAYOUT, packing, matrix_order);
}

ast_node* ast_new_buffer_default_layout(mem_pool* pool, uint32_t packing, uint32_t matrix_order) {
  return two_words(pool, AST_BUFFER_DEFAULT_LAYOUT, packing, matrix_order);
}

ast_node* ast_new_scope(mem_pool* pool, ast_scope* scope) {
  ast_node* n = ast_node_new(pool, AST_SCOPE, 0);
  if (n) n->scope = scope;
  return n;
}

// ---------------------------------------------------------------------------
// children

int ast_node_set_child_count(ast_node* node, uint32_t n, mem_pool* pool) {
  // Shrinking keeps array and capacity. When the count rises, the added slots are not written
  // here, so the caller must fill them before anything reads them. If allocation fails, the node
  // is unchanged.
  if (n > node->child_capacity) {
    ast_node** grown = static_cast<ast_node**>(pool_alloc(pool, uint64_t(n) * sizeof(ast_node*)));
    if (!grown) return 0;
    memcpy(grown, node->children, uint64_t(node->child_count) * sizeof(ast_node*));
    node->children = grown;
    node->child_capacity = n;
  }
  node->child_count = n;
  return 1;
}

// Makes sure that one more slot exists without changing the count. Returns 0 with the node
// unchanged on failure.
static int grow_for_one_more(message_log* log, ast_node* node, mem_pool* pool) {
  if (node->child_count < node->child_capacity) return 1;
  // Doubling a capacity of 0x80000000 would wrap to 0 in 32 bits, so growth stops before that.
  if (node->child_capacity >= 0x80000000u) {
    message_log_error(log, MSG_F0003, int32_t(node->position),
                      "Too many children for a node. Maximum allowed number is %u\n", 4294967295u);
    return 0;
  }
  // Capacity goes from 1 to 4, then 8, 16 and so on, which keeps the copying cost of repeated
  // appends low.
  uint32_t capacity = node->child_capacity * 2 > 4 ? node->child_capacity * 2 : 4;
  ast_node** grown = static_cast<ast_node**>(pool_alloc(pool, uint64_t(capacity) * sizeof(ast_node*)));
  if (!grown) return 0;
  memcpy(grown, node->children, uint64_t(node->child_count) * sizeof(ast_node*));
  node->children = grown;
  node->child_capacity = capacity;
  return 1;
}

int ast_node_append_child(message_log* log, ast_node* node, ast_node* child, mem_pool* pool) {
  if (!grow_for_one_more(log, node, pool)) return 0;
  node->children[node->child_count++] = child;
  return 1;
}

int ast_node_prepend_child(message_log* log, ast_node* node, ast_node* child, mem_pool* pool) {
  if (!grow_for_one_more(log, node, pool)) return 0;
  // Source and destination overlap, so this must be memmove. The growth check has to come first,
  // as the last child moves into slot `child_count`. Each prepend shifts the whole list.
  memmove(node->children + 1, node->children, uint64_t(node->child_count) * sizeof(ast_node*));
  node->children[0] = child;
  ++node->child_count;
  return 1;
}

// ---------------------------------------------------------------------------
// copies and queries

ast_node* ast_node_clone(mem_pool* pool, const ast_node* node) {
  uint32_t kind = ast_node_kind_of(node);
  ast_node* copy;
  uint32_t slots = AST_PAYLOAD_WORDS;
  if (kind == AST_CONSTANT) {
    // A constant does not record its payload length; the component count of its type supplies it.
    // Without a type the length is unknown and the copy is refused.
    if (!node->type) return nullptr;
    slots = uint32_t(ast_type_component_count(node->type));
    copy = allocate_node(pool, AST_CONSTANT, slots, 0);
  } else {
    copy = ast_node_new(pool, kind, node->child_count);
  }
  if (!copy) return nullptr;
  // The allocator masked the kind, so the full field is copied again to keep bits outside
  // AST_KIND_MASK.
  copy->kind = node->kind;
  copy->type = node->type;
  copy->position = node->position;
  // `op` and `scope` are not copied separately; this assignment has to carry them.
  copy->symbol = node->symbol;  // the whole operator field
  memcpy(copy->payload, node->payload, uint64_t(slots) * 8);
  // The copy is shallow: both nodes point to the same children until ast_tree_clone replaces them.
  if (node->child_count)
    memcpy(copy->children, node->children, uint64_t(node->child_count) * sizeof(ast_node*));
  // The copied call is one more use of the callee, so its count must rise with it.
  if (kind == AST_CALL && node->payload[0]) {
    reinterpret_cast<ast_symbol*>(uintptr_t(node->payload[0]))->call_count++;
  }
  return copy;
}

// Copies each node first and then replaces its shared children with their own copies. Recursion
// goes as deep as the tree.
ast_node* ast_tree_clone(mem_pool* pool, const ast_node* node) {
  if (!node) return nullptr;
  ast_node* copy = ast_node_clone(pool, node);
  if (!copy) return nullptr;
  for (uint32_t i = 0; i < copy->child_count; ++i) {
    // Empty slots are skipped, so a null result from the recursive call can only mean failure.
    if (!copy->children[i]) continue;
    ast_node* child = ast_tree_clone(pool, copy->children[i]);
    if (!child) return nullptr;
    copy->children[i] = child;
  }
  return copy;
}

void ast_copy_type_and_position(ast_node* to, const ast_node* from) {
  to->type = from->type;
  to->position = from->position;
}

void ast_node_set_position(ast_node* node, uint32_t position) { node->position = position; }

// Valid only for slots, which keep the symbol in payload[1], and variable references, which keep
// it in payload[0]. For other kinds the word may hold something else, so callers check the kind
// first.
static ast_symbol* node_symbol(const ast_node* n) {
  uint32_t kind = ast_node_kind_of(n);
  if (kind == AST_SLOT) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[1]));
  return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
}

// Follows child 0 down to the variable being accessed. For `a[i].xy` it passes the swizzle and the
// index node and returns the symbol of `a`. Null means that no base was found.
ast_symbol* ast_lvalue_base_symbol(const ast_node* node) {
  if (!node) return nullptr;
  uint32_t kind = ast_node_kind_of(node);
  if (kind == AST_SLOT || kind == AST_VARIABLE_REF) return node_symbol(node);
  if (node->child_count == 0) return nullptr;
  const ast_node* n = node->children[0];
  while (n) {
    kind = ast_node_kind_of(n);
    if (kind == AST_VARIABLE_REF) return node_symbol(n);
    if (kind == AST_SLOT) {
      // Below the top only the slot of a parameter names the base.
      ast_symbol* held = node_symbol(n);
      return held && ast_symbol_level(held) == SCOPE_LEVEL_PARAMETER ? held : nullptr;
    }
    // Member, swizzle, index and assignment nodes lead on to their first operand. Anything else,
    // such as a call, ends the search without a base.
    bool walk = (kind == AST_UNARY && (n->op == OP_MEMBER || n->op == OP_SWIZZLE)) ||
                (kind == AST_BINARY && n->op == OP_INDEX) || kind == AST_ASSIGN;
    if (!walk || n->child_count == 0) return nullptr;
    n = n->children[0];
  }
  return nullptr;
}

int ast_is_constant_value(const ast_node* node) {
  while (node) {
    uint32_t kind = ast_node_kind_of(node);
    if (kind == AST_CONSTANT) return 1;
    // A struct constructor is constant only if each member is, checked recursively. One without
    // members counts as constant, and a null member does not.
    if (kind == AST_STRUCT_CONSTRUCTOR) {
      for (uint32_t i = 0; i < node->child_count; ++i) {
        if (!ast_is_constant_value(node->children[i])) return 0;
      }
      return 1;
    }
    if (kind == AST_CONSTRUCTOR && node->type && node->type->kind == TYPE_ARRAY && node->child_count) {
      node = node->children[0];
      continue;
    }
    // Other constructors, such as that of a vector, give 0 even when their arguments are
    // constants.
    return 0;
  }
  return 0;
}
