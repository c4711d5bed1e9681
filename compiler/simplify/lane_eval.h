// Lane-level evaluators of constant folding: the value one lane of an
// integer or float opcode takes on the GPU, given the operand lanes.
//
// The folding driver reads each operand lane at the element width, calls the
// evaluator per lane and builds the CONSTANT result; these functions hold the
// arithmetic so that it can be checked without an IR.
#ifndef VORNOC_SIMPLIFY_LANE_EVAL_H
#define VORNOC_SIMPLIFY_LANE_EVAL_H

#include <stdint.h>

enum fold_lane_op {
  // Integer lanes (size classes 0-3).
  FOLD_SABSDIFF,
  FOLD_UABSDIFF,
  FOLD_SAVG,
  FOLD_SAVGR,
  FOLD_UAVG,
  FOLD_UAVGR,
  FOLD_SMAX,
  FOLD_SMIN,
  FOLD_UMAX,
  FOLD_UMIN,
  FOLD_SSATADD,
  FOLD_SSATSUB,
  FOLD_USATADD,
  FOLD_USATSUB,
  FOLD_ASHR,
  FOLD_LSHR,
  FOLD_SHL,
  FOLD_CLS,
  FOLD_CLZ,
  FOLD_POPCNT,
  FOLD_MUX,
  // Float lanes (size classes 1-3).
  FOLD_FADD,
  FOLD_FDIV,
  FOLD_FRCP,
  FOLD_FABS,
  FOLD_FMAX,
  FOLD_FMAX_NAN,
  FOLD_FMIN,
  FOLD_FMIN_NAN,
  FOLD_FABSMAX,
  FOLD_FABSMAX_NAN,
  FOLD_FABSMIN,
  FOLD_FABSMIN_NAN,
  FOLD_FMUL,
  FOLD_FMULN,
  FOLD_FCLAMP_0_INF,
  FOLD_FCLAMP_0_1,
  FOLD_FCLAMP_M1_1,
  FOLD_FRCP_C,
};

// One integer lane: a, b, c are the lanes zero-extended from the element
// width (size class 0-3); the result is reduced to that width.
uint64_t fold_int_lane(fold_lane_op op, unsigned size_class, uint64_t a, uint64_t b, uint64_t c);

// The element INDEX selects from an operand of lane_count lanes.
unsigned fold_index_element(unsigned lane_count, uint64_t index, unsigned size_class);

// One float lane; returns 0 when the opcode does not fold at this element
// size (FDIV other than single, FRCP of half), leaving *out untouched.
int fold_float_lane(fold_lane_op op, unsigned size_class, uint64_t a, uint64_t b, uint64_t* out);

// DOT: the lane products, each rounded to the format, added in lane order
// to a sum that starts at +0, every step rounded to nearest even.
uint64_t fold_dot(unsigned size_class, unsigned lanes, const uint64_t* a, const uint64_t* b);

// MOVDW/MOVDY/MOVDZ lane: x divided by the divisor lane with the
// special-function division (single or half elements); 0 for other sizes.
int fold_movd_lane(unsigned size_class, uint64_t x, uint64_t divisor, uint64_t* out);

// FCMP lane tests by condition code (10 _oeq, 11 _une, 12 _oge, 13 _ogt,
// 14 _ole, 15 _olt, anything else _ord): all ones in the lane width or 0.
uint16_t f16_lane_test(unsigned cond, uint16_t a, uint16_t b);
uint32_t f32_lane_test(unsigned cond, uint32_t a, uint32_t b);
uint64_t f64_lane_test(unsigned cond, uint64_t a, uint64_t b);

#endif
