// The checker's tree walk, iterative so that deeply nested sources cannot
// exhaust the stack.
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"
#include "frontend/parser.h"

namespace {

struct walk_frame {
  ast_node* node;
  ast_node* parent;
  uint32_t next_child;
  uint32_t entered;
  // For a node that opens a default-precision scope: 1, or 2 once it has
  // a table of its own; and the table in force outside it.
  uint32_t scope;
  int32_t* outer_defaults;
};

walk_frame open_frame(checker_context* c, ast_node* node, ast_node* parent) {
  return {node, parent, 0, 0, precision_opens_scope(node) ? 1u : 0u, c->precision_defaults};
}

// A precision statement changes the defaults of its scope only: the first
// one there works on a copy, leaving the enclosing scopes' tables (and the
// precision pass's, which starts from the same one) as they were.
bool apply_precision_statement(checker_context* c, walk_frame* stack, uint32_t depth, const ast_node* node) {
  walk_frame* scope = nullptr;
  for (uint32_t i = depth; i-- > 0 && !scope;)
    if (stack[i].scope) scope = &stack[i];
  if (!scope || scope->scope == 1) {
    int32_t* table = static_cast<int32_t*>(pool_alloc(c->scratch, sizeof(int32_t) * TYPE_KIND_COUNT));
    if (!table) {
      message_log_set_out_of_memory(c->log);
      return false;
    }
    for (uint32_t k = 0; k < TYPE_KIND_COUNT; ++k) table[k] = c->precision_defaults ? c->precision_defaults[k] : 0;
    c->precision_defaults = table;
    if (scope) scope->scope = 2;
  }
  precision_apply_statement(c->precision_defaults, node);
  return true;
}

bool operands_typed(const ast_node* node) {
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (!node->children[i] || !node->children[i]->type) return false;
  return node->child_count > 0;
}

// Whether a child takes the read mark, keeps its own, or inherits the parent's.
void mark_child(ast_node* parent, uint32_t index, ast_node* child) {
  uint32_t kind = ast_node_kind_of(parent);
  if (kind == AST_ASSIGN && index == 0) return;
  if (kind == AST_CALL) return;
  if (kind == AST_UNARY && parent->op == OP_LENGTH) return;
  if ((kind == AST_UNARY && parent->op == OP_FIELD) || (kind == AST_BINARY && parent->op == OP_INDEX && index == 0)) {
    child->kind = uint16_t((child->kind & ~AST_READ_MARK) | (parent->kind & AST_READ_MARK));
    return;
  }
  child->kind = uint16_t(child->kind | AST_READ_MARK);
}

// Unsized arrays among an expression's operands take their size (or
// report that none is available) before the expression's rules look at them.
bool resolve_operand_sizes(checker_context* c, ast_node* node) {
  for (uint32_t i = 0; i < node->child_count; ++i) {
    ast_node* child = node->children[i];
    if (!child || !child->type || child->type->kind != TYPE_UNRESOLVED_ARRAY) continue;
    if (ast_node_kind_of(child) < 32 || ast_node_kind_of(child) > 63) continue;
    if (!resolve_array_sizes(c, &child->type, -1, nullptr, child->position)) return false;
  }
  return true;
}

}  // namespace

void checker_report_missing_return(checker_context* c, ast_node* node);

ast_node* check_node(checker_context* c, ast_node* node) {
  uint32_t kind = ast_node_kind_of(node);
  if (kind >= 33 && kind <= 63 && !resolve_operand_sizes(c, node)) return nullptr;
  switch (kind) {
    case AST_UNARY: return operands_typed(node) ? check_unary_operator(c, node) : node;
    case AST_BINARY: return operands_typed(node) ? check_binary_operator(c, node, node->op) : node;
    case AST_ASSIGN: return operands_typed(node) ? check_assignment(c, node) : node;
    case AST_SELECT: return operands_typed(node) ? check_select(c, node) : node;
    case AST_VARIABLE_REF: return check_variable_ref(c, node);
    case AST_CALL: return check_call(c, node);
    case AST_CONSTRUCTOR: return check_constructor(c, node);
    case AST_STRUCT_CONSTRUCTOR: return check_struct_constructor(c, node);
    case AST_DISCARD: return check_statement(c, node);
    case AST_IF: case AST_WHILE: case AST_SWITCH: case AST_CASE: case AST_DO_WHILE: case AST_FOR: {
      // Only the condition (or label) must carry a type; the bodies never do.
      uint32_t at = kind == AST_DO_WHILE || kind == AST_FOR ? 1 : 0;
      if (at >= node->child_count) return node;
      const ast_node* condition = node->children[at];
      if (kind == AST_FOR && !condition) return node;
      if (condition && !condition->type && kind != AST_SWITCH) return node;
      return check_statement(c, node);
    }
    case AST_RETURN: return check_return(c, node);
    case AST_VARIABLE_DECLARATION: return check_declaration(c, node);
    case AST_FUNCTION_DEFINITION: return check_function_definition(c, node);
    case AST_PRECISION_DECLARATION:
    case AST_INPUT_LAYOUT: case AST_OUTPUT_LAYOUT: return check_layout_declaration(c, node);
    default: return node;
  }
}

ast_node* check_tree(checker_context* c, ast_node* root, ast_node* root_parent) {
  if (!root) return root;
  uint32_t capacity = 64, depth = 0;
  // A frame is stored whole before it is read: the stack needs no zeroing.
  walk_frame* stack = static_cast<walk_frame*>(pool_alloc_uninit(c->scratch, capacity * sizeof(walk_frame)));
  if (!stack) {
    message_log_set_out_of_memory(c->log);
    return nullptr;
  }
  stack[depth++] = open_frame(c, root, root_parent);
  ast_node* result = nullptr;
  while (depth) {
    walk_frame& f = stack[depth - 1];
    ast_node* node = f.node;
    uint32_t kind = ast_node_kind_of(node);
    if (f.next_child == 0 && kind == AST_SWITCH && !checker_push_switch(c)) return nullptr;
    if (f.next_child == 0 && kind == AST_FUNCTION_DEFINITION && !f.entered) {
      // A function's own rules come before its body, which reads them.
      f.entered = 1;
      c->return_seen = 0;
      if (!check_node(c, node)) return nullptr;
    }
    if (f.next_child < node->child_count) {
      uint32_t i = f.next_child++;
      ast_node* child = node->children[i];
      if (!child) continue;
      mark_child(node, i, child);
      if (depth == capacity) {
        walk_frame* grown =
            static_cast<walk_frame*>(pool_alloc_uninit(c->scratch, 2 * capacity * sizeof(walk_frame)));
        if (!grown) {
          message_log_set_out_of_memory(c->log);
          return nullptr;
        }
        for (uint32_t k = 0; k < depth; ++k) grown[k] = stack[k];
        stack = grown;
        capacity *= 2;
      }
      stack[depth++] = open_frame(c, child, node);
      continue;
    }
    // All children done: the node's own rules, then folding.
    ast_node* parent = f.parent;
    ast_node* checked = node;
    if (kind == AST_SWITCH) {
      checked = check_node(c, node);
      checker_pop_switch(c);
    } else if (kind == AST_FUNCTION_DEFINITION) {
      checker_report_missing_return(c, node);
    } else {
      checked = check_node(c, node);
      if (checked && c->fold && kind >= 32 && kind < 64) checked = ast_fold_constants(c->fold, checked, parent);
    }
    if (!checked) return nullptr;
    if (kind == AST_PRECISION_DECLARATION && !apply_precision_statement(c, stack, depth - 1, node)) return nullptr;
    if (f.scope) c->precision_defaults = f.outer_defaults;
    --depth;
    if (!depth) {
      result = checked;
      break;
    }
    walk_frame& up = stack[depth - 1];
    up.node->children[up.next_child - 1] = checked;
    if (ast_node_kind_of(up.node) == AST_SWITCH && up.next_child == 1 && c->switches) c->switches->condition = checked;
  }
  return result;
}
