// The one-step functions of the core's special-function unit as the model
// computes them: fixed-point segment polynomials over the reciprocal,
// reciprocal square root, 2^x, square root and cube root rows, and the
// logarithm rows. Only the coefficient rows are shared with the compiler
// (their values are the unit's data, fixed by no formula); the reduction,
// the special values and the assembly of the result are the model's own.
#pragma once

#include <cstdint>

namespace sim_sfu {

uint32_t rcp(uint32_t x);    // 1 / x, one table step
uint32_t rsqrt(uint32_t x);  // 1 / sqrt(x)
uint32_t sqrt(uint32_t x);   // sqrt(x), one table step
uint32_t exp2(uint32_t x);   // 2^x
uint32_t log2(uint32_t x);   // log2(x)
uint32_t cbrt(uint32_t x);   // cube root
uint64_t rcp64(uint64_t x);  // the double reciprocal approximation

// A step of a two-step function on the unit's four-lane operands, rounding
// to nearest even: the first steps of the division (FDIV_IT1) and of the
// square root (FSQRT_IT1), 2^x of a fixed-point value (EXPFX), and the
// second step (FLUT_IT2) of the division, the square root, the powers'
// fixed-point exponential and the square, root and reciprocal codes. False
// for a step or a secondary code this model does not compute.
bool step(int code, const uint32_t a[4], const uint32_t b[4], uint32_t v[4]);

}  // namespace sim_sfu
