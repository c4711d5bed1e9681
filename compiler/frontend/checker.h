// The type checker: the state it keeps over one compilation and the
// expression rules that give nodes their types.
#ifndef VORNOC_FRONTEND_CHECKER_H
#define VORNOC_FRONTEND_CHECKER_H

#include <stdint.h>

#include "api/hash_table.h"

struct mem_pool;
struct message_log;
struct type_store;
struct extension_state;
struct ast_node;
struct ast_type;

// One per switch statement being checked, innermost first.
struct switch_record {
  switch_record* next;
  ast_node* condition;
  ptr_map labels;  // nonzero label value -> case node
  ast_node* zero_label;
};

struct checker_context {
  mem_pool* pool;
  mem_pool* scratch;
  message_log* log;
  type_store* types;
  uint32_t stage;  // 1 vertex, 2 fragment, 4 compute, 5-6 tessellation, 7 geometry
  extension_state* extensions;
  switch_record* switches;
  struct fold_context* fold;  // folding after each checked node; may be null
  uint32_t return_seen;
};

// The text that messages quote for a type; pool-allocated, NULL when the
// pool cannot supply it.
const char* ast_type_to_string(mem_pool* pool, const ast_type* type);

int report_arithmetic_mismatch(checker_context* c, message_log* log, const ast_node* at, const ast_type* left,
                               const ast_type* right);
// Types a binary operator node (or a compound assignment, with the
// operator it stands for); the node, or NULL after a reported error.
ast_node* check_binary_operator(checker_context* c, ast_node* node, uint32_t op);

// Unary operators: field selection (swizzles and members), .length(), !,
// -, +, ~ and the increments; select; the l-value walk.
ast_node* check_unary_operator(checker_context* c, ast_node* node);
ast_node* check_select(checker_context* c, ast_node* node);
int check_lvalue(checker_context* c, ast_node* expression);
ast_node* check_assignment(checker_context* c, ast_node* node);
int ast_type_contains_sampler(const ast_type* type);
int ast_type_contains_image(const ast_type* type);
int ast_type_contains_kind(const ast_type* type, uint32_t kind);

// Statement rules, applied after the statement's children are checked;
// the switch records frame the case labels of each switch.
int checker_push_switch(checker_context* c);
void checker_pop_switch(checker_context* c);
ast_node* check_statement(checker_context* c, ast_node* node);

// The post-order walk over a tree: children first (with their read marks),
// then the node's own rule and the constant folder. The walk keeps its own
// stack, so nesting depth costs no host stack. Returns the checked node
// (possibly a replacement) or NULL after the first error. Nodes whose rules
// are not part of this walk yet, and expressions whose operands have no
// type, pass through unchanged.
ast_node* check_tree(checker_context* c, ast_node* node, ast_node* parent);
ast_node* check_node(checker_context* c, ast_node* node);

#endif
