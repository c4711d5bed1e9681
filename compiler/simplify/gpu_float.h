// Bit-exact emulation of the GPU's half, single and double arithmetic.
//
// Every value is a raw IEEE 754 bit pattern in an unsigned integer of the
// format's width; every operation works on those patterns with integer
// instructions only, so the results never depend on the host FPU's rounding
// mode or flush-to-zero state (the application that loads the compiler may
// have changed either).
//
// Rounding codes (gpu_rounding_mode): 0 toward +inf, 1 toward -inf, 2 toward
// zero, 3 nearest-even, 4 nearest ties-away, 5 round to odd (only f16_add,
// f32_add, f64_add and f64_mul accept 5). Operations that can be invalid take
// a default-NaN pattern D that seeds the NaN they return.
#ifndef VORNOC_SIMPLIFY_GPU_FLOAT_H
#define VORNOC_SIMPLIFY_GPU_FLOAT_H

#include <stdint.h>

enum gpu_rounding_mode : unsigned {
  gpu_round_up = 0,
  gpu_round_down = 1,
  gpu_round_zero = 2,
  gpu_round_nearest_even = 3,
  gpu_round_nearest_away = 4,
  gpu_round_odd = 5,
};

// --- Classification helpers -------------------------------------------------
int f16_is_nan(uint16_t x);
int f32_is_nan(uint32_t x);
int f64_is_nan(uint64_t x);

// --- NaN selection ------------------------------------------------------------
// One of the arguments unchanged (callers quiet it): the non-NaN one's partner
// when only one is a NaN, else the larger total-order key after quieting, b on
// a tie.
uint16_t f16_nan_select(uint16_t a, uint16_t b);
uint32_t f32_nan_select(uint32_t a, uint32_t b);
uint64_t f64_nan_select(uint64_t a, uint64_t b);
// The same results, testing b first.
uint16_t f16_nan_select_b(uint16_t a, uint16_t b);
uint32_t f32_nan_select_b(uint32_t a, uint32_t b);
uint64_t f64_nan_select_b(uint64_t a, uint64_t b);

// --- Comparisons, minimum and maximum -----------------------------------------
int f16_eq(uint16_t a, uint16_t b);
int f32_eq(uint32_t a, uint32_t b);
int f64_eq(uint64_t a, uint64_t b);
int f16_lt(uint16_t a, uint16_t b);
int f32_lt(uint32_t a, uint32_t b);
int f64_lt(uint64_t a, uint64_t b);
int f16_le(uint16_t a, uint16_t b);
int f32_le(uint32_t a, uint32_t b);
int f64_le(uint64_t a, uint64_t b);
int f16_key_le(uint16_t a, uint16_t b);
int f32_key_le(uint32_t a, uint32_t b);
int f64_key_le(uint64_t a, uint64_t b);
int f16_same(uint16_t a, uint16_t b);
int f32_same(uint32_t a, uint32_t b);
int f64_same(uint64_t a, uint64_t b);

uint16_t f16_min_nan(uint16_t a, uint16_t b);
uint32_t f32_min_nan(uint32_t a, uint32_t b);
uint64_t f64_min_nan(uint64_t a, uint64_t b);
uint16_t f16_max_nan(uint16_t a, uint16_t b);
uint32_t f32_max_nan(uint32_t a, uint32_t b);
uint64_t f64_max_nan(uint64_t a, uint64_t b);
uint16_t f16_min(uint16_t a, uint16_t b);
uint32_t f32_min(uint32_t a, uint32_t b);
uint64_t f64_min(uint64_t a, uint64_t b);
uint16_t f16_max(uint16_t a, uint16_t b);
uint32_t f32_max(uint32_t a, uint32_t b);
uint64_t f64_max(uint64_t a, uint64_t b);

// --- Conversions between formats ---------------------------------------------
uint32_t f16_to_f32(uint16_t h);
uint64_t f32_to_f64(uint32_t s);
uint16_t f32_to_f16(uint32_t s, unsigned mode);
uint32_t f64_to_f32(uint64_t d, unsigned mode);
uint16_t f64_to_f16(uint64_t d, unsigned mode);

// --- Float <-> integer, rounding to integral ----------------------------------
uint16_t f16_to_i16(uint16_t x, unsigned mode);
uint32_t f32_to_i32(uint32_t x, unsigned mode);
uint64_t f64_to_i64(uint64_t x, unsigned mode);
uint16_t f16_to_u16(uint16_t x, unsigned mode);
uint32_t f32_to_u32(uint32_t x, unsigned mode);
uint64_t f64_to_u64(uint64_t x, unsigned mode);
uint16_t u16_to_f16(uint16_t v, unsigned mode);
uint16_t i16_to_f16(uint16_t v, unsigned mode);
uint32_t u32_to_f32(uint32_t v, unsigned mode);
uint32_t i32_to_f32(uint32_t v, unsigned mode);
uint64_t u64_to_f64(uint64_t v, unsigned mode);
uint64_t i64_to_f64(uint64_t v, unsigned mode);
uint16_t f16_round_to_int(uint16_t x, unsigned mode);
uint32_t f32_round_to_int(uint32_t x, unsigned mode);
uint64_t f64_round_to_int(uint64_t x, unsigned mode);

// --- Multiplication, addition, fused multiply-add -----------------------------
uint32_t f16_mul_to_f32(uint16_t a, uint16_t b, uint32_t dnan);
uint64_t f32_mul_to_f64(uint32_t a, uint32_t b, uint64_t dnan);
uint16_t f16_mul(uint16_t a, uint16_t b, unsigned mode, uint16_t dnan);
uint64_t f64_mul(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan);
uint16_t f16_add(uint16_t a, uint16_t b, unsigned mode, uint16_t dnan);
uint32_t f32_add(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan);
uint64_t f64_add(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan);
uint16_t f32_add_to_f16(uint32_t a, uint32_t b, unsigned mode, uint16_t dnan);
uint32_t f64_add_to_f32(uint64_t a, uint64_t b, unsigned mode, uint32_t dnan);
uint16_t f16_fma(uint16_t a, uint16_t b, uint16_t c, unsigned mode,
                 uint16_t dnan_mul, uint16_t dnan_add);
uint32_t f32_fma(uint32_t a, uint32_t b, uint32_t c, unsigned mode,
                 uint32_t dnan_mul, uint32_t dnan_add);
uint64_t f64_fma(uint64_t a, uint64_t b, uint64_t c, unsigned mode,
                 uint64_t dnan_mul, uint64_t dnan_add);

// A single product rounded once to single (the product is formed exactly in
// double first).
uint32_t f32_mul(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan);
// A single quotient rounded once; 0/0 and inf/inf give D OR the quiet NaN.
uint32_t f32_div(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan);

// --- Vector reduction and dot products -----------------------------------------
// Inputs are read from arrays; outputs go to a caller's array of 4 lanes.
void f16_reduce4(const uint16_t in[4], uint16_t out[4]);
void f32_reduce4(const uint32_t in[4], uint32_t out[4]);
void f16_dot3r(const uint16_t in[3], uint16_t out[4]);
void f32_dot3r(const uint32_t in[3], uint32_t out[4]);
void f16_prescale4(const uint16_t in[4], uint16_t out[4]);
void f32_prescale4(const uint32_t in[4], uint32_t out[4]);
uint16_t f16_dot4(const uint16_t a[4], const uint16_t b[4]);
uint32_t f32_dot4(const uint32_t a[4], const uint32_t b[4]);
uint16_t f16_dot3(const uint16_t a[3], const uint16_t b[3]);
uint32_t f32_dot3(const uint32_t a[3], const uint32_t b[3]);

// --- Further operations ---------------------------------------------------------
// Scaling by 2^n (n signed 32-bit), one rounding with the mode.
uint16_t f16_ldexp(uint16_t x, int32_t n, unsigned mode);
uint32_t f32_ldexp(uint32_t x, int32_t n, unsigned mode);
uint64_t f64_ldexp(uint64_t x, int32_t n, unsigned mode);
// n below -16384: NaN quieted, infinities give +-1, finite values +-0.
uint16_t f16_ldexp_lowsat(uint16_t x, int32_t n, unsigned mode);
uint32_t f32_ldexp_lowsat(uint32_t x, int32_t n, unsigned mode);
uint64_t f64_ldexp_lowsat(uint64_t x, int32_t n, unsigned mode);
// n from 16384 up: NaN quieted, nonzero values infinite, zeros +-1.
uint16_t f16_ldexp_sat(uint16_t x, int32_t n, unsigned mode);
uint32_t f32_ldexp_sat(uint32_t x, int32_t n, unsigned mode);
uint64_t f64_ldexp_sat(uint64_t x, int32_t n, unsigned mode);

// Scaled products, sums and fused multiply-adds: (op) * 2^n rounded once.
uint16_t f16_mul_scaled(uint16_t a, uint16_t b, int32_t n, unsigned mode, uint16_t dnan);
uint32_t f32_mul_scaled(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_mul_scaled(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan);
uint16_t f16_add_scaled(uint16_t a, uint16_t b, int32_t n, unsigned mode, uint16_t dnan);
uint32_t f32_add_scaled(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_add_scaled(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan);
uint16_t f16_fma_scaled(uint16_t a, uint16_t b, uint16_t c, int32_t n, unsigned mode, uint16_t dnan);
uint32_t f32_fma_scaled(uint32_t a, uint32_t b, uint32_t c, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_fma_scaled(uint64_t a, uint64_t b, uint64_t c, int32_t n, unsigned mode, uint64_t dnan);
// Zero times infinity gives a unchanged.
uint32_t f32_mul_zero_inf(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan);
uint64_t f64_mul_zero_inf(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan);
uint32_t f32_mul_scaled_zero_inf(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_mul_scaled_zero_inf(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan);
// A zero factor makes an exact zero product (zero times infinity included).
uint32_t f32_fma_zero_wins(uint32_t a, uint32_t b, uint32_t c, unsigned mode, uint32_t dnan);
uint64_t f64_fma_zero_wins(uint64_t a, uint64_t b, uint64_t c, unsigned mode, uint64_t dnan);
uint32_t f32_fma_scaled_zero_wins(uint32_t a, uint32_t b, uint32_t c, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_fma_scaled_zero_wins(uint64_t a, uint64_t b, uint64_t c, int32_t n, unsigned mode, uint64_t dnan);
// b zero, infinite or NaN: only a is scaled.
uint32_t f32_add_scaled_ignore_special(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan);
uint64_t f64_add_scaled_ignore_special(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan);

// Round to odd built from the two directed roundings.
uint32_t f32_fma_odd(uint32_t a, uint32_t b, uint32_t c, uint32_t dnan = 0);
uint64_t f64_fma_odd(uint64_t a, uint64_t b, uint64_t c, uint64_t dnan = 0);
uint32_t f32_add_odd(uint32_t a, uint32_t b, uint32_t dnan = 0);
uint64_t f64_add_odd(uint64_t a, uint64_t b, uint64_t dnan = 0);
uint32_t i32_to_f32_odd(uint32_t v);
uint64_t i64_to_f64_odd(uint64_t v);
uint32_t u32_to_f32_odd(uint32_t v);
uint64_t u64_to_f64_odd(uint64_t v);
uint32_t f64_to_f32_odd(uint64_t d);

// Classification, clamping and pattern rounding.
int f16_has_fraction(uint16_t x);
int f32_has_fraction(uint32_t x);
int f64_has_fraction(uint64_t x);
uint16_t f16_clamp_m1_1(uint16_t x);
uint32_t f32_clamp_m1_1(uint32_t x);
uint64_t f64_clamp_m1_1(uint64_t x);
uint16_t f16_clamp_0_inf(uint16_t x);
uint32_t f32_clamp_0_inf(uint32_t x);
uint64_t f64_clamp_0_inf(uint64_t x);
uint16_t f16_inf_to_max(uint16_t x);
uint32_t f32_inf_to_max(uint32_t x);
uint64_t f64_inf_to_max(uint64_t x);
uint16_t f16_nan_to_zero(uint16_t x);
uint32_t f32_nan_to_zero(uint32_t x);
uint64_t f64_nan_to_zero(uint64_t x);
uint32_t f32_round_bits(uint32_t x, unsigned k);
uint64_t f64_round_bits(uint64_t x, unsigned k);
uint32_t i32_add_sat(uint32_t a, uint32_t b);

// Exponent and significand extraction (half forms go through single).
uint16_t f16_frexp_mant(uint16_t x);
uint32_t f32_frexp_mant(uint32_t x);
uint64_t f64_frexp_mant(uint64_t x);
int32_t f16_frexp_exp(uint16_t x);
int32_t f32_frexp_exp(uint32_t x);
int32_t f64_frexp_exp(uint64_t x);
int32_t f16_frexp_exp_neg(uint16_t x);
int32_t f32_frexp_exp_neg(uint32_t x);
int32_t f64_frexp_exp_neg(uint64_t x);
uint16_t f16_frexp_mant_even(uint16_t x);
uint32_t f32_frexp_mant_even(uint32_t x);
uint64_t f64_frexp_mant_even(uint64_t x);
int32_t f16_frexp_exp_half(uint16_t x);
int32_t f32_frexp_exp_half(uint32_t x);
int32_t f64_frexp_exp_half(uint64_t x);
int32_t f16_frexp_exp_half_neg(uint16_t x);
int32_t f32_frexp_exp_half_neg(uint32_t x);
int32_t f64_frexp_exp_half_neg(uint64_t x);
uint16_t f16_log_mant(uint16_t x);
uint32_t f32_log_mant(uint32_t x);
uint64_t f64_log_mant(uint64_t x);
int32_t f16_log_exp(uint16_t x);
int32_t f32_log_exp(uint32_t x);
int32_t f64_log_exp(uint64_t x);

// Cube-map face selection: returns (face << 29) | (125 - exponent field of
// the major magnitude, 16 bits, or 0xffff) and stores the major magnitude.
uint32_t cube_face_select(uint32_t x, uint32_t y, uint32_t z, uint32_t* out);
uint32_t cube_face_s(uint32_t z, uint32_t x, uint32_t word);
uint32_t cube_face_t(uint32_t y, uint32_t z, uint32_t word);

// Seeds and tables of the special-function steps (single precision).
uint32_t f32_snan_payload_add(int32_t n, uint32_t x);
int32_t f32_cbrt_exp(uint32_t x);
uint32_t f32_cbrt_scale(uint32_t x);
unsigned f32_atan_ratio_bucket(uint32_t a, uint32_t b);
uint32_t f32_atan_bucket_ratio(uint32_t a, uint32_t b);
uint32_t f32_atan_bucket_angle(uint32_t a, uint32_t b);
// Linear-interpolation seeds: 1/x for x in [0.5, 1) (the exponent is
// ignored) and 1/sqrt(x) for x in [0.25, 1) (only the exponent's parity
// counts); their half-precision reciprocal and reciprocal square root.
uint32_t f32_rcp_seed(uint32_t x);
uint32_t f32_rsqrt_seed(uint32_t x, uint32_t flag);
uint16_t f16_rcp(uint16_t h);
uint16_t f16_rsqrt(uint16_t h, uint32_t flag);
// A factor r near 1/m from the top six fraction bits of x (1.0 for zeros,
// negatives, infinities and NaNs).
uint32_t f32_log_reduce_factor(uint32_t x);
uint32_t f32_exp2_table(uint32_t x);        // 2^(k/16), k = x AND 15
uint32_t f32_exp2_table_small(uint32_t x);  // the same scaled by 2^-64
uint32_t f32_exp2_table_low(uint32_t x);    // what the single misses of 2^(k/16)

// Vector-length pre-scaling steps. A length code holds, in bit 4, whether an
// operand was infinite or NaN, and below it the largest top exponent bits.
uint32_t f32_len_step(uint32_t a, uint32_t b, uint32_t acc, uint32_t d, uint32_t* out);
uint32_t f32_len_scale(uint32_t a, uint32_t code);
int32_t len_scale_exp32(uint32_t code);
uint64_t f64_len_step(uint64_t a, uint64_t b, uint64_t acc, uint64_t d, uint32_t* out);
uint64_t f64_len_scale(uint64_t a, uint32_t code);
int32_t len_scale_exp64(uint32_t code);
void f16_len_step2(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t acc0, uint16_t acc1, uint16_t* out0,
                   uint16_t* out1, uint32_t* out2);
void f16_len_scale2(uint16_t a, uint16_t b, uint32_t code, uint16_t* out0, uint16_t* out1);
void f16_len_add_scale(uint16_t a, uint16_t b, uint16_t c, uint32_t code, uint16_t* out0, uint16_t* out1);
void f16_len_add_code(uint16_t a, uint16_t b, uint32_t code, uint16_t* out0, uint16_t* out1);

#endif
