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

}  // namespace sim_sfu
