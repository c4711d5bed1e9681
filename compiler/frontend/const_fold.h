// Constant slots and their evaluation as the GPU computes them: one 64-bit
// slot per scalar component (float slots hold double bits whose value the
// type's precision can represent; int slots are sign- or zero-extended
// from 16 or 32 bits; bool slots are 0 or 1).
#ifndef VORNOC_FRONTEND_CONST_FOLD_H
#define VORNOC_FRONTEND_CONST_FOLD_H

#include <stdint.h>

struct ast_type;
struct ast_node;
struct message_log;

// Evaluation state: a failed special-function evaluation is reported once
// as an internal error and marks the state, and the caller gives up.
struct const_eval {
  message_log* log;
  int failed;
};

uint64_t const_bits_from_double(double d);
uint64_t const_bits_from_int(int64_t v);
uint64_t const_bits_from_bool(int b);
uint64_t const_f32_bits_to_f64(uint32_t f);
double const_bits_as_double(uint64_t slot);
int const_bits_is_true(const ast_type* type, uint64_t slot);
int64_t const_bits_to_integer(const ast_type* type, uint64_t slot);

uint64_t const_round_to_precision(uint64_t slot, const ast_type* type);
uint64_t const_round_float_to_precision(uint64_t bits, const ast_type* type);
uint64_t const_slot_convert(const ast_type* destination, uint64_t slot, const ast_type* source);

// One component of an operator or built-in (by operator id).
uint64_t const_fold_component(const_eval* e, const ast_type* result, uint32_t op, uint64_t x, uint64_t y,
                              uint64_t z, const ast_type* type_x, const ast_type* type_z);
// Built-ins and operators that look at whole vectors or matrices. Returns
// 1 with count slots written, 0 when the operation does not fold (unknown
// operator, arguments outside the range the language defines, or a failed
// evaluation, which e records).
int const_fold_vector_builtin(const_eval* e, const ast_type* result, uint32_t op, uint64_t* out, uint32_t count,
                              const uint64_t* x, const uint64_t* y, const uint64_t* z, const uint64_t* w,
                              const ast_type* type_x, const ast_type* type_y);
uint64_t const_determinant(const uint64_t* m, uint32_t n);

// Adapters with the shapes of the parser's two-operand folding callbacks;
// the context is a const_eval.
uint64_t const_fold_component_callback(void* context, const ast_type* result, uint32_t op, uint64_t a, uint64_t b,
                                       uint64_t c, const ast_type* operand);
int const_fold_matrix_callback(void* context, const ast_type* result, uint32_t op, uint64_t* out, uint32_t count,
                               const uint64_t* a, const uint64_t* b, const ast_type* ta, const ast_type* tb);

#endif
