// Bit-exact emulation of the GPU's special-function unit.
//
// vlut_eval computes what one instruction of the unit produces for a
// function code, two 4-lane operand vectors of 32-bit words and a rounding
// modifier (0-3, as gpu_rounding_mode). The kernels are table-driven
// fixed-point approximations; their tables live in sfu_tables.cpp.
#ifndef VORNOC_SIMPLIFY_SFU_H
#define VORNOC_SIMPLIFY_SFU_H

#include <stddef.h>
#include <stdint.h>

// Function codes of vlut_eval (accepted: 0-6, 14-36, -2 to -10).
enum vlut_function_code {
  VLUT_EXPFX = 14,
  VLUT_FATAN2_IT1 = 15,
  VLUT_LOG2 = 16,
  VLUT_COSPI = 17,
  VLUT_FSINCOS_IT1 = 18,
  VLUT_FCOS_IT2 = 19,
  VLUT_FDIV_IT1 = 20,
  VLUT_EXP2 = 21,
  VLUT_FMA = 22,
  VLUT_FPOW_IT1 = 23,
  VLUT_RCP = 24,
  VLUT_RSQ = 25,
  VLUT_FRCP_C = 26,
  VLUT_SINPI = 27,
  VLUT_FSINCOS_IT1_B = 28,
  VLUT_FSIN_IT2 = 29,
  VLUT_SQRT_FAST = 30,
  VLUT_FSQRT_IT1 = 31,
  VLUT_FLUT_IT2 = 32,
  VLUT_FPOWR_IT1 = 33,
  VLUT_FPOWN_IT1 = 34,
  VLUT_CBRT = 35,
  VLUT_FATAN2PI_IT1 = 36,
  VLUT_EXP_E = -2,
  VLUT_EXP_10 = -3,
  VLUT_TAN = -4,
  VLUT_TANPI = -5,
  VLUT_ASINPI = -6,
  VLUT_ACOSPI = -7,
  VLUT_ASIN = -8,
  VLUT_ACOS = -9,
  VLUT_FLUT_IT2_MUL = -10,
};

// Outcomes of vlut_eval. A failure is an internal error of the compiler
// (a code no caller should produce); the caller reports it as such and
// abandons the compilation. The unit's own output is unspecified then.
enum vlut_status {
  VLUT_OK = 0,
  VLUT_BAD_MODIFIER = 1,
  VLUT_BAD_SECONDARY = 2,
  VLUT_BAD_SECONDARY_MUL = 3,
  VLUT_BAD_FUNCTION = 4,
};

int vlut_eval(int code, const uint32_t a[4], const uint32_t b[4], uint32_t v[4], unsigned modifier);

// The one-line description of a failed vlut_eval, as the unit reports it
// ("Unknown VLUT function code \"07\" (7).\n" and the like); returns the
// length written (snprintf rules).
int vlut_failure_text(int status, int code, const uint32_t a[4], unsigned modifier, char* buf, size_t size);

// Kernels used directly by constant folding and the front end.
uint32_t sfu_eval_unary(int code, uint32_t x);
uint32_t sfu_divide(uint32_t p, uint32_t q);
uint16_t sfu_divide_half(uint16_t p, uint16_t q);
uint32_t sfu_reciprocal(uint32_t x);
uint32_t sfu_reciprocal_clamped(uint32_t p, uint32_t q);
uint64_t f64_reciprocal(uint64_t x);
uint64_t f64_rcp_approx(uint64_t x);
uint64_t f64_rsqrt_approx(uint64_t x);

// Building blocks (exposed for tests).
int64_t sfu_segment_eval(uint32_t f, unsigned row);
uint32_t sfu_exp2_fixed(int64_t a);
int64_t sfu_log2_fixed(uint32_t x);
uint32_t sfu_rcp(uint32_t x);
uint32_t sfu_rsqrt(uint32_t x);
uint32_t sfu_sqrt(uint32_t x);
uint32_t sfu_sin_quarter(uint64_t u);
uint64_t sfu_sincos_reduce(uint32_t x);
int64_t sfu_wave_eval(const int64_t row[4], int64_t a);

#endif
