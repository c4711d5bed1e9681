// Two-operand constant folding: pairs the components of two constant
// operands (broadcasting a scalar) or hands a matrix product to the
// linear-algebra folder.
#include <string.h>

#include "support/message_log.h"
#include "frontend/parser.h"

namespace {

// Has to equal the operator number that the parser stores in node->op for a multiplication.
const uint32_t OP_MULTIPLY = 14;

// Copies the bytes with memcpy, as reading a double through an integer pointer would break the
// aliasing rules.
uint64_t double_bits(double d) {
  uint64_t bits;
  memcpy(&bits, &d, sizeof(bits));
  return bits;
}

}  // namespace

ast_node* fold_constant_operands(fold_context* f, ast_node* node) {
  ast_node* first = node->children[0];
  ast_node* second = node->children[1];
  uint32_t a = uint32_t(ast_type_component_count(first->type));
  uint32_t b = uint32_t(ast_type_component_count(second->type));
  uint64_t zero = double_bits(0.0);
  bool first_matrix = first->type->kind == TYPE_MATRIX;
  bool second_matrix = second->type->kind == TYPE_MATRIX;
  // A matrix times a scalar isn't a linear-algebra product and goes on to the component loop: mat2
  // * vec2 has a = 4, b = 2 and enters here, mat2 * float has b = 1 and doesn't.
  if (node->op == OP_MULTIPLY && ((b > 1 && first_matrix) || (a > 1 && second_matrix))) {
    uint32_t n = uint32_t(ast_type_component_count(node->type));
    ast_node* folded = ast_new_constant(f->pool, n);
    if (!folded) {
      message_log_set_out_of_memory(f->log);
      return nullptr;
    }
    ast_copy_type_and_position(folded, node);
    // A zero result is reported as running out of memory, so the callback must not use it for
    // anything else.
    if (!f->matrix_product(f->user, node->type, node->op, ast_constant_slots(folded), n, ast_constant_slots(first),
                           ast_constant_slots(second), first->type, second->type)) {
      message_log_set_out_of_memory(f->log);
      return nullptr;
    }
    return folded;
  }
  uint32_t n = a > b ? a : b;
  ast_node* folded = ast_new_constant(f->pool, n);
  if (!folded) {
    message_log_set_out_of_memory(f->log);
    return nullptr;
  }
  ast_copy_type_and_position(folded, node);
  for (uint32_t i = 0; i < n; ++i) {
    // Past its last component an operand repeats that one, so a scalar always yields slot 0.
    uint64_t x = ast_constant_slots(first)[i < a ? i : a - 1];
    uint64_t y = ast_constant_slots(second)[i < b ? i : b - 1];
    ast_constant_slots(folded)[i] = f->component(f->user, node->type, node->op, x, y, zero, first->type);
  }
  return folded;
}
