// Further operations of the GPU arithmetic: scaling by powers of two,
// scaled arithmetic, round-to-odd through the directed modes, classification
// and clamping, exponent and significand extraction, cube-map face steps.
#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"
#include "simplify/sfu_tables.h"

using namespace gpu_impl;

namespace {

// Scale exponents far beyond every format's range saturate identically.
inline int clamp_scale(int64_t n) { return n > 6000 ? 6000 : n < -6000 ? -6000 : int(n); }
// Symmetric clamp to [-lim, lim]. The callers use 72 for halves and 512 for singles: far enough to
// push a nonzero result out of the narrow format's range, yet small enough to keep the scaled
// intermediate a normal number of the wider format.
inline int32_t clamp_n(int32_t n, int32_t lim) { return n > lim ? lim : n < -lim ? -lim : n; }

template <class F> uint64_t ldexp_t(uint64_t x, int32_t n, unsigned mode) {
  if (is_nan<F>(x)) return quiet<F>(x);
  if (is_inf<F>(x) || is_zero<F>(x)) return x;
  unpacked u = unpack<F>(x);
  // The sum is formed in 64 bits because u.e + n can leave the int range, and is clamped before it
  // becomes an int. Scaling touches the exponent alone, so the one rounding happens in round_pack,
  // when the result overflows or turns subnormal.
  return round_pack<F>(u.sign, clamp_scale(int64_t(u.e) + n), u.sig, mode);
}

template <class F> uint64_t ldexp_lowsat_t(uint64_t x, int32_t n, unsigned mode) {
  // Below -16384 the mode no longer counts: finite values give a zero of their sign, where ldexp_t
  // in mode 0 would give the smallest positive subnormal, and infinities give +-1. The length
  // routines further down pass -16385 to reach this branch on purpose.
  if (n < -16384) {
    if (is_nan<F>(x)) return quiet<F>(x);
    uint64_t s = x & F::sign_bit;
    return is_inf<F>(x) ? (s | F::one) : s;
  }
  return ldexp_t<F>(x, n, mode);
}

template <class F> uint64_t ldexp_sat_t(uint64_t x, int32_t n, unsigned mode) {
  // From 16384 up, zeros become +-1 and other non-NaN values become infinity, even in mode 2,
  // where ldexp_t would stop at the largest finite value.
  if (n >= 16384) {
    if (is_nan<F>(x)) return quiet<F>(x);
    uint64_t s = x & F::sign_bit;
    return is_zero<F>(x) ? (s | F::one) : (s | F::inf);
  }
  return ldexp_lowsat_t<F>(x, n, mode);
}

}  // namespace

uint16_t f16_ldexp(uint16_t x, int32_t n, unsigned mode) { return uint16_t(ldexp_t<h16>(x, n, mode)); }
uint32_t f32_ldexp(uint32_t x, int32_t n, unsigned mode) { return uint32_t(ldexp_t<s32>(x, n, mode)); }
uint64_t f64_ldexp(uint64_t x, int32_t n, unsigned mode) { return ldexp_t<d64>(x, n, mode); }
uint16_t f16_ldexp_lowsat(uint16_t x, int32_t n, unsigned mode) { return uint16_t(ldexp_lowsat_t<h16>(x, n, mode)); }
uint32_t f32_ldexp_lowsat(uint32_t x, int32_t n, unsigned mode) { return uint32_t(ldexp_lowsat_t<s32>(x, n, mode)); }
uint64_t f64_ldexp_lowsat(uint64_t x, int32_t n, unsigned mode) { return ldexp_lowsat_t<d64>(x, n, mode); }
uint16_t f16_ldexp_sat(uint16_t x, int32_t n, unsigned mode) { return uint16_t(ldexp_sat_t<h16>(x, n, mode)); }
uint32_t f32_ldexp_sat(uint32_t x, int32_t n, unsigned mode) { return uint32_t(ldexp_sat_t<s32>(x, n, mode)); }
uint64_t f64_ldexp_sat(uint64_t x, int32_t n, unsigned mode) { return ldexp_sat_t<d64>(x, n, mode); }

// --- Scaled arithmetic ------------------------------------------------------------

uint16_t f16_mul_scaled(uint16_t a, uint16_t b, int32_t n, unsigned mode, uint16_t dnan) {
  // A product of two halves has at most 22 significant bits and a nonzero magnitude from 2^-48 to
  // below 2^32. After a scale of up to 72 either way it is still a normal single, so f32_ldexp
  // rounds nothing and the mode takes effect in the final narrowing.
  return f32_to_f16(f32_ldexp(f16_mul_to_f32(a, b, uint32_t(dnan) << 13), clamp_n(n, 72), mode), mode);
}

uint32_t f32_mul_scaled(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan) {
  // Same scheme one format up: nonzero products lie between 2^-298 and 2^256, so a scale of up to
  // 512 stays inside the normal range of d64.
  return f64_to_f32(f64_ldexp(f32_mul_to_f64(a, b, uint64_t(dnan) << 29), clamp_n(n, 512), mode), mode);
}

uint64_t f64_mul_scaled(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan) {
  bool finite = !is_nan<d64>(a) && !is_nan<d64>(b) && !is_inf<d64>(a) && !is_inf<d64>(b) &&
                !is_zero<d64>(a) && !is_zero<d64>(b);
  // Zeros, infinities and NaNs do not depend on the scale, so n is dropped and the plain product
  // settles them.
  if (!finite) return f64_mul(a, b, mode, dnan);
  unpacked ua = unpack<d64>(a), ub = unpack<d64>(b);
  // There is no wider format to pass through here, so the exact product (at most 106 bits) goes
  // straight to round_pack with n folded into its exponent. Scaling an already rounded product
  // would round twice when the result is subnormal.
  return round_pack<d64>(ua.sign ^ ub.sign, clamp_scale(int64_t(ua.e) + ub.e + n), u128(ua.sig) * ub.sig, mode);
}

uint16_t f16_add_scaled(uint16_t a, uint16_t b, int32_t n, unsigned mode, uint16_t dnan) {
  int32_t s = clamp_n(n, 72);
  // Both addends get the same clamped scale, so cancellation between them is unchanged. Mode 2 is
  // harmless in the scaling because widened halves moved by at most 72 stay normal singles and
  // lose no bits.
  return f32_add_to_f16(f32_ldexp(f16_to_f32(a), s, 2), f32_ldexp(f16_to_f32(b), s, 2), mode, dnan);
}

uint32_t f32_add_scaled(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan) {
  int32_t s = clamp_n(n, 512);
  return f64_add_to_f32(f64_ldexp(f32_to_f64(a), s, 2), f64_ldexp(f32_to_f64(b), s, 2), mode, dnan);
}

uint64_t f64_add_scaled(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan) {
  // The unscaled sum comes first to settle signs of zero and special operands; zero, infinite and
  // NaN results return without n being applied. For the rest the sum is formed again from the
  // operands, because scaling r would add a second rounding.
  uint64_t r = f64_add(a, b, mode, dnan);
  if (n == 0 || is_zero<d64>(r) || is_inf<d64>(r) || is_nan<d64>(r)) return r;
  // Both finite with a nonzero sum: the exact sum scaled, rounded once.
  return add_finite<d64, d64>(a, b, mode, clamp_scale(n));
}

uint16_t f16_fma_scaled(uint16_t a, uint16_t b, uint16_t c, int32_t n, unsigned mode, uint16_t dnan) {
  int32_t s = clamp_n(n, 72);
  // Product and addend carry the same scale s, so their sum is the scaled a * b + c. Both scalings
  // are exact in single precision for finite values.
  uint32_t p = f32_ldexp(f16_mul_to_f32(a, b, uint32_t(dnan) << 13), s, mode);
  uint32_t w = f32_ldexp(f16_to_f32(c), s, mode);
  uint16_t r = f32_add_to_f16(p, w, mode, dnan);
  // When an operand was a NaN, the result is chosen again from the original half patterns instead
  // of what came through the wider format. On equal keys nan_select returns its second argument,
  // so the choice from a and b wins over c. A NaN born of the operation itself, with no NaN
  // operand, stays as r.
  if (f16_is_nan(r) && (f16_is_nan(a) || f16_is_nan(b) || f16_is_nan(c)))
    return uint16_t(quiet<h16>(nan_select<h16>(c, nan_select<h16>(a, b))));
  return r;
}

uint32_t f32_fma_scaled(uint32_t a, uint32_t b, uint32_t c, int32_t n, unsigned mode, uint32_t dnan) {
  int32_t s = clamp_n(n, 512);
  uint64_t p = f64_ldexp(f32_mul_to_f64(a, b, uint64_t(dnan) << 29), s, mode);
  uint64_t w = f64_ldexp(f32_to_f64(c), s, mode);
  uint32_t r = f64_add_to_f32(p, w, mode, dnan);
  // Same reselection as in f16_fma_scaled, on the original single patterns.
  if (f32_is_nan(r) && (f32_is_nan(a) || f32_is_nan(b) || f32_is_nan(c)))
    return uint32_t(quiet<s32>(nan_select<s32>(c, nan_select<s32>(a, b))));
  return r;
}

uint64_t f64_fma_scaled(uint64_t a, uint64_t b, uint64_t c, int32_t n, unsigned mode, uint64_t dnan) {
  uint64_t r = f64_fma(a, b, c, mode, dnan, dnan);
  // n == 0 needs no second pass, and NaN or infinite results are returned without n. Finite
  // results are computed again below from the operands, so that scaling and rounding happen in one
  // step.
  if (n == 0 || is_nan<d64>(r) || is_inf<d64>(r)) return r;
  bool za = is_zero<d64>(a), zb = is_zero<d64>(b), zc = is_zero<d64>(c);
  if (!za && !zb && !zc) return f64_fma_finite(a, b, c, clamp_scale(n), mode);
  if (zc && !za && !zb) return f64_mul_scaled(a, b, n, mode, dnan);  // the product alone
  if (!zc && (za || zb)) return f64_ldexp(c, n, mode);               // c alone
  return r;                                                         // zeros
}

uint32_t f32_mul_zero_inf(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan) {
  // Zero times infinity returns a itself instead of a NaN, so the order of the operands matters:
  // (0, inf) gives the zero and (inf, 0) the infinity. The sign of b plays no part.
  if ((is_zero<s32>(a) && is_inf<s32>(b)) || (is_inf<s32>(a) && is_zero<s32>(b))) return a;
  return f32_mul(a, b, mode, dnan);
}
uint64_t f64_mul_zero_inf(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan) {
  if ((is_zero<d64>(a) && is_inf<d64>(b)) || (is_inf<d64>(a) && is_zero<d64>(b))) return a;
  return f64_mul(a, b, mode, dnan);
}
uint32_t f32_mul_scaled_zero_inf(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan) {
  // The scale is ignored here too: a comes back unchanged.
  if ((is_zero<s32>(a) && is_inf<s32>(b)) || (is_inf<s32>(a) && is_zero<s32>(b))) return a;
  return f32_mul_scaled(a, b, n, mode, dnan);
}
uint64_t f64_mul_scaled_zero_inf(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan) {
  if ((is_zero<d64>(a) && is_inf<d64>(b)) || (is_inf<d64>(a) && is_zero<d64>(b))) return a;
  return f64_mul_scaled(a, b, n, mode, dnan);
}

uint32_t f32_fma_zero_wins(uint32_t a, uint32_t b, uint32_t c, unsigned mode, uint32_t dnan) {
  // A zero factor makes the product a zero even against an infinity or a NaN. This test must come
  // before the fma, which sees the other factor. The xor gives the product's sign.
  if (is_zero<s32>(a) || is_zero<s32>(b)) return f32_add((a ^ b) & 0x80000000u, c, mode, dnan);
  // With two NaN factors a stands in for the product, so b's payload can't reach the result.
  if (is_nan<s32>(a) && is_nan<s32>(b)) return f32_add(a, c, mode, dnan);
  return f32_fma(a, b, c, mode, dnan, dnan);
}
uint64_t f64_fma_zero_wins(uint64_t a, uint64_t b, uint64_t c, unsigned mode, uint64_t dnan) {
  if (is_zero<d64>(a) || is_zero<d64>(b)) return f64_add((a ^ b) & d64::sign_bit, c, mode, dnan);
  if (is_nan<d64>(a) && is_nan<d64>(b)) return f64_add(a, c, mode, dnan);
  return f64_fma(a, b, c, mode, dnan, dnan);
}
uint32_t f32_fma_scaled_zero_wins(uint32_t a, uint32_t b, uint32_t c, int32_t n, unsigned mode, uint32_t dnan) {
  // The product is a signed zero, so n in effect scales c alone.
  if (is_zero<s32>(a) || is_zero<s32>(b)) return f32_add_scaled((a ^ b) & 0x80000000u, c, n, mode, dnan);
  if (is_nan<s32>(a) && is_nan<s32>(b)) return f32_add_scaled(a, c, n, mode, dnan);
  return f32_fma_scaled(a, b, c, n, mode, dnan);
}
uint64_t f64_fma_scaled_zero_wins(uint64_t a, uint64_t b, uint64_t c, int32_t n, unsigned mode, uint64_t dnan) {
  if (is_zero<d64>(a) || is_zero<d64>(b)) return f64_add_scaled((a ^ b) & d64::sign_bit, c, n, mode, dnan);
  if (is_nan<d64>(a) && is_nan<d64>(b)) return f64_add_scaled(a, c, n, mode, dnan);
  return f64_fma_scaled(a, b, c, n, mode, dnan);
}
uint32_t f32_add_scaled_ignore_special(uint32_t a, uint32_t b, int32_t n, unsigned mode, uint32_t dnan) {
  // The test covers b only. A zero, infinite or NaN b is dropped and a is scaled by itself, while
  // a's own special values still go through f32_ldexp.
  if (is_zero<s32>(b) || is_inf<s32>(b) || is_nan<s32>(b)) return f32_ldexp(a, n, mode);
  return f32_add_scaled(a, b, n, mode, dnan);
}
uint64_t f64_add_scaled_ignore_special(uint64_t a, uint64_t b, int32_t n, unsigned mode, uint64_t dnan) {
  if (is_zero<d64>(b) || is_inf<d64>(b) || is_nan<d64>(b)) return f64_ldexp(a, n, mode);
  return f64_add_scaled(a, b, n, mode, dnan);
}

// --- Round to odd from the two directed roundings ------------------------------

namespace {
// Takes the mode 0 result (toward +infinity) first and the mode 1 result (toward -infinity)
// second; swapping them breaks the choice below.
template <class F> uint64_t odd_of(uint64_t r0, uint64_t r1) {
  // Equal results mean the value was exact or both modes gave the same special pattern, so no low
  // bit is forced.
  if (r0 == r1) return r0;
  // Exact cancellation gives +0 in mode 0 and -0 in mode 1. These differ as patterns although
  // nothing was inexact, and +0 is returned.
  if (r1 == F::sign_bit && r0 == 0) return 0;
  // Two different results are neighbours, so setting bit 0 of the one nearer zero gives the odd
  // neighbour: 0x3f800001 and 0x3f800000 give 0x3f800001. For negative values the nearer one is
  // r0. On positive overflow r1 is the largest finite value, already odd, so the result does not
  // become infinity.
  return ((r1 & F::sign_bit) ? r0 : r1) | 1;
}
}  // namespace

uint32_t f32_fma_odd(uint32_t a, uint32_t b, uint32_t c, uint32_t dnan) {
  return uint32_t(odd_of<s32>(f32_fma(a, b, c, 0, dnan, dnan), f32_fma(a, b, c, 1, dnan, dnan)));
}
uint64_t f64_fma_odd(uint64_t a, uint64_t b, uint64_t c, uint64_t dnan) {
  return odd_of<d64>(f64_fma(a, b, c, 0, dnan, dnan), f64_fma(a, b, c, 1, dnan, dnan));
}
uint32_t f32_add_odd(uint32_t a, uint32_t b, uint32_t dnan) {
  return uint32_t(odd_of<s32>(f32_add(a, b, 0, dnan), f32_add(a, b, 1, dnan)));
}
uint64_t f64_add_odd(uint64_t a, uint64_t b, uint64_t dnan) {
  return odd_of<d64>(f64_add(a, b, 0, dnan), f64_add(a, b, 1, dnan));
}
// 2^24 + 1 does not fit in 24 bits: the two modes give 0x4b800001 and 0x4b800000, and the odd
// pattern 0x4b800001 is kept as a trace of the lost bit.
uint32_t i32_to_f32_odd(uint32_t v) { return uint32_t(odd_of<s32>(i32_to_f32(v, 0), i32_to_f32(v, 1))); }
uint64_t i64_to_f64_odd(uint64_t v) { return odd_of<d64>(i64_to_f64(v, 0), i64_to_f64(v, 1)); }
uint32_t u32_to_f32_odd(uint32_t v) { return uint32_t(odd_of<s32>(u32_to_f32(v, 0), u32_to_f32(v, 1))); }
uint64_t u64_to_f64_odd(uint64_t v) { return odd_of<d64>(u64_to_f64(v, 0), u64_to_f64(v, 1)); }
uint32_t f64_to_f32_odd(uint64_t d) { return uint32_t(odd_of<s32>(f64_to_f32(d, 0), f64_to_f32(d, 1))); }

// --- Classification, clamping, pattern rounding ----------------------------------

namespace {

template <class F> int has_fraction(uint64_t x) {
  if (is_nan<F>(x) || is_inf<F>(x) || is_zero<F>(x)) return 0;
  unpacked u = unpack<F>(x);
  if (u.e >= 0) return 0;
  // A shift by 64 or more would be undefined. The significand has at most 53 bits, so such a value
  // is nonzero and below 1.
  if (u.e <= -64) return 1;
  // The low -u.e bits of the significand lie below the binary point. For 2.5f, sig is 0xa00000 and
  // e is -22; the low 22 bits are 0x200000, so there is a fraction.
  return (u.sig & ((uint64_t(1) << -u.e) - 1)) != 0;
}
template <class F> uint64_t clamp_m1_1(uint64_t x) {
  // A NaN lands on -1, the lower bound, whatever its sign.
  if (is_nan<F>(x)) return F::sign_bit | F::one;
  // Magnitude patterns order like the values they encode, so an integer compare suffices and
  // infinities fall to +-1 as well.
  if ((x & F::mag_mask) > F::one) return (x & F::sign_bit) | F::one;
  return x;
}
// As unsigned patterns, all negative inputs and all NaNs are above F::inf, so this one compare
// sends them to +0, -0 included.
template <class F> uint64_t clamp_0_inf(uint64_t x) { return x <= F::inf ? x : 0; }
template <class F> uint64_t inf_to_max(uint64_t x) {
  return is_inf<F>(x) ? ((x & F::sign_bit) | F::max_finite) : x;
}
template <class F> uint64_t nan_to_zero(uint64_t x) { return is_nan<F>(x) ? 0 : x; }
template <class F> uint64_t round_bits(uint64_t x, unsigned k) {
  if (k == 0 || is_nan<F>(x) || is_inf<F>(x)) return x;
  uint64_t mask = (uint64_t(1) << k) - 1;
  // Adds half a unit of bit k and clears the k bits below it, so ties move away from zero. A carry
  // into the exponent is correct: 0x3fffffff with k = 8 gives 0x40000000, and the largest finite
  // value can reach infinity. k must be below 64 for the shifts to be defined.
  return ((x + (uint64_t(1) << (k - 1))) & ~mask) & (F::width == 64 ? ~uint64_t(0) : (F::sign_bit << 1) - 1);
}

// The normalised significand of a finite nonzero x: fraction bits and the
// unbiased exponent of its leading bit.
template <class F> void normalised(uint64_t x, uint64_t* frac, int* e) {
  unpacked u = unpack<F>(x);
  // x must not be zero, or the count is undefined. For a subnormal, lead is below frac_bits and
  // the shift that follows moves the leading bit up to the implicit position: single pattern 1
  // gives e = -149 and a zero fraction.
  int lead = 63 - __builtin_clzll(u.sig);
  *e = u.e + lead;
  *frac = (u.sig << (F::frac_bits - lead)) & F::frac_mask;
}

template <class F> uint64_t with_exponent(uint64_t x, uint64_t frac, int unbiased) {
  // unbiased must lie in the normal range, as the field is built without a check; callers here
  // pass -2 to 0.
  return (x & F::sign_bit) | (uint64_t(unbiased + F::bias) << F::frac_bits) | frac;
}

template <class F> bool special(uint64_t x) { return is_nan<F>(x) || is_inf<F>(x) || is_zero<F>(x); }

template <class F> uint64_t frexp_mant(uint64_t x) {
  if (is_nan<F>(x)) return quiet<F>(x);
  if (special<F>(x)) return x;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  // Exponent -1 puts the magnitude in [0.5, 1), and frexp_exp returns the matching e + 1: 8.0
  // splits into 0.5 and 4.
  return with_exponent<F>(x, f, -1);
}
template <class F> int32_t frexp_exp(uint64_t x) {
  if (special<F>(x)) return 0;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  return e + 1;
}
template <class F> int32_t frexp_exp_half(uint64_t x) {
  if (special<F>(x)) return 0;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  // Pairs with frexp_mant_even so that x = m * 4^h with |m| in [0.25, 1). 8.0 has e = 3, giving h
  // = 2 and m = 0.5; 4.0 has e = 2, giving h = 2 and m = 0.25. The shift must round down for
  // negative e, or the two halves would not match.
  return (e + 2) >> 1;
}
template <class F> uint64_t frexp_mant_even(uint64_t x) {
  if (is_nan<F>(x)) return quiet<F>(x);
  if (special<F>(x)) return x;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  // Subtracts twice the value of frexp_exp_half, which leaves -2 for even e and -1 for odd e.
  // Change both together.
  return with_exponent<F>(x, f, e - 2 * ((e + 2) >> 1));
}
template <class F> int32_t log_exp(uint64_t x) {
  if (special<F>(x)) return 0;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  // quiet_bit serves here as the top fraction bit: it is set when the significand is 1.5 or more.
  // The exponent then goes up by one and log_mant halves its result, keeping |m| in [0.75, 1.5).
  // 6.0 gives 3 and 0.75.
  return (f & F::quiet_bit) ? e + 1 : e;
}
template <class F> uint64_t log_mant(uint64_t x) {
  if (is_nan<F>(x)) return quiet<F>(x);
  if (is_inf<F>(x)) return (x & F::sign_bit) | F::one;
  if (is_zero<F>(x)) return x;
  uint64_t f;
  int e;
  normalised<F>(x, &f, &e);
  return with_exponent<F>(x, f, (f & F::quiet_bit) ? -1 : 0);
}

// Truncation loses nothing here: the values come from widened halves, so they have at most 11
// significant bits, and their new exponents suit h16.
inline uint16_t narrow_sig(uint32_t s) { return f32_to_f16(s, 2); }

}  // namespace

int f16_has_fraction(uint16_t x) { return has_fraction<h16>(x); }
int f32_has_fraction(uint32_t x) { return has_fraction<s32>(x); }
int f64_has_fraction(uint64_t x) { return has_fraction<d64>(x); }
uint16_t f16_clamp_m1_1(uint16_t x) { return uint16_t(clamp_m1_1<h16>(x)); }
uint32_t f32_clamp_m1_1(uint32_t x) { return uint32_t(clamp_m1_1<s32>(x)); }
uint64_t f64_clamp_m1_1(uint64_t x) { return clamp_m1_1<d64>(x); }
uint16_t f16_clamp_0_inf(uint16_t x) { return uint16_t(clamp_0_inf<h16>(x)); }
uint32_t f32_clamp_0_inf(uint32_t x) { return uint32_t(clamp_0_inf<s32>(x)); }
uint64_t f64_clamp_0_inf(uint64_t x) { return clamp_0_inf<d64>(x); }
uint16_t f16_inf_to_max(uint16_t x) { return uint16_t(inf_to_max<h16>(x)); }
uint32_t f32_inf_to_max(uint32_t x) { return uint32_t(inf_to_max<s32>(x)); }
uint64_t f64_inf_to_max(uint64_t x) { return inf_to_max<d64>(x); }
uint16_t f16_nan_to_zero(uint16_t x) { return uint16_t(nan_to_zero<h16>(x)); }
uint32_t f32_nan_to_zero(uint32_t x) { return uint32_t(nan_to_zero<s32>(x)); }
uint64_t f64_nan_to_zero(uint64_t x) { return nan_to_zero<d64>(x); }
uint32_t f32_round_bits(uint32_t x, unsigned k) { return uint32_t(round_bits<s32>(x, k)); }
uint64_t f64_round_bits(uint64_t x, unsigned k) { return round_bits<d64>(x, k); }
uint32_t i32_add_sat(uint32_t a, uint32_t b) {
  // Two 32-bit values can't overflow a 64-bit sum, so the limits are applied to the true result.
  int64_t s = int64_t(int32_t(a)) + int32_t(b);
  if (s > INT32_MAX) s = INT32_MAX;
  if (s < INT32_MIN) s = INT32_MIN;
  return uint32_t(int32_t(s));
}

// The half is split in single precision, where its subnormals are already normal numbers.
uint16_t f16_frexp_mant(uint16_t x) { return narrow_sig(uint32_t(frexp_mant<s32>(f16_to_f32(x)))); }
uint32_t f32_frexp_mant(uint32_t x) { return uint32_t(frexp_mant<s32>(x)); }
uint64_t f64_frexp_mant(uint64_t x) { return frexp_mant<d64>(x); }
int32_t f16_frexp_exp(uint16_t x) { return frexp_exp<s32>(f16_to_f32(x)); }
int32_t f32_frexp_exp(uint32_t x) { return frexp_exp<s32>(x); }
int32_t f64_frexp_exp(uint64_t x) { return frexp_exp<d64>(x); }
int32_t f16_frexp_exp_neg(uint16_t x) { return -f16_frexp_exp(x); }
int32_t f32_frexp_exp_neg(uint32_t x) { return -f32_frexp_exp(x); }
int32_t f64_frexp_exp_neg(uint64_t x) { return -f64_frexp_exp(x); }
uint16_t f16_frexp_mant_even(uint16_t x) { return narrow_sig(uint32_t(frexp_mant_even<s32>(f16_to_f32(x)))); }
uint32_t f32_frexp_mant_even(uint32_t x) { return uint32_t(frexp_mant_even<s32>(x)); }
uint64_t f64_frexp_mant_even(uint64_t x) { return frexp_mant_even<d64>(x); }
int32_t f16_frexp_exp_half(uint16_t x) { return frexp_exp_half<s32>(f16_to_f32(x)); }
int32_t f32_frexp_exp_half(uint32_t x) { return frexp_exp_half<s32>(x); }
int32_t f64_frexp_exp_half(uint64_t x) { return frexp_exp_half<d64>(x); }
int32_t f16_frexp_exp_half_neg(uint16_t x) { return -f16_frexp_exp_half(x); }
int32_t f32_frexp_exp_half_neg(uint32_t x) { return -f32_frexp_exp_half(x); }
int32_t f64_frexp_exp_half_neg(uint64_t x) { return -f64_frexp_exp_half(x); }
uint16_t f16_log_mant(uint16_t x) { return narrow_sig(uint32_t(log_mant<s32>(f16_to_f32(x)))); }
uint32_t f32_log_mant(uint32_t x) { return uint32_t(log_mant<s32>(x)); }
uint64_t f64_log_mant(uint64_t x) { return log_mant<d64>(x); }
int32_t f16_log_exp(uint16_t x) { return log_exp<s32>(f16_to_f32(x)); }
int32_t f32_log_exp(uint32_t x) { return log_exp<s32>(x); }
int32_t f64_log_exp(uint64_t x) { return log_exp<d64>(x); }

// --- Cube-map faces ---------------------------------------------------------------

namespace {
// |p| > |q| as magnitudes, with neither a NaN and not both zeros.
bool major_over(uint32_t p, uint32_t q) {
  uint32_t mp = p & 0x7fffffff, mq = q & 0x7fffffff;
  // A NaN on either side must answer false; its magnitude pattern would otherwise compare above
  // infinity.
  if (mp > 0x7f800000 || mq > 0x7f800000 || (mp == 0 && mq == 0)) return false;
  return mp > mq;
}
}  // namespace

uint32_t cube_face_select(uint32_t x, uint32_t y, uint32_t z, uint32_t* out) {
  unsigned axis;
  uint32_t v;
  // x has to win strictly against both others, and y strictly against z, so ties go to z first,
  // then y. With |x| = |y| > |z| the axis is y. A NaN can win only as z, by being the fallback.
  if (major_over(x, z) && major_over(x, y)) {
    axis = 0; v = x;
  } else if (major_over(y, z)) {
    axis = 1; v = y;
  } else {
    axis = 2; v = z;
  }
  // Faces run 0 to 5 as +x, -x, +y, -y, +z, -z.
  uint32_t face = 2 * axis + (v >> 31);
  uint32_t mag = v & 0x7fffffff;
  *out = mag;
  uint32_t expo;
  if (mag == 0 || mag >= 0x7f800000) {
    // This is -1 in 16 bits. Magnitudes in [0.5, 1) produce the same value below, so it does not
    // identify a special input.
    expo = 0xffff;
  } else {
    uint64_t f;
    int e;
    normalised<s32>(mag, &f, &e);
    // Equals -2 - e in 16-bit two's complement, the scale that brings the magnitude into [0.25,
    // 0.5): 1.0 gives 0xfffe.
    expo = uint32_t(125 - (e + 127)) & 0xffff;
  }
  return (face << 29) | expo;
}

uint32_t cube_face_s(uint32_t z, uint32_t x, uint32_t word) {
  // The top three bits hold the face packed by cube_face_select. Signs are flipped by xor on the
  // pattern, which also works for zeros and NaNs.
  switch (word >> 29) {
    case 0: return z ^ 0x80000000u;
    case 1: return z;
    case 5: return x ^ 0x80000000u;
    default: return x;
  }
}

uint32_t cube_face_t(uint32_t y, uint32_t z, uint32_t word) {
  switch (word >> 29) {
    case 2: return z;
    case 3: return z ^ 0x80000000u;
    default: return y ^ 0x80000000u;
  }
}

// --- Seeds and tables of the special-function steps ------------------------------

namespace {
// Position of the leading bit of a subnormal single's fraction (0-22).
inline unsigned subnormal_lead(uint32_t x) { return 31u - unsigned(__builtin_clz(x & 0x7fffff)); }
}  // namespace

uint32_t f32_snan_payload_add(int32_t n, uint32_t x) {
  bool snan = (x & 0x7fffffff) > 0x7f800000 && !(x & 0x00400000);
  if (!snan) return x;
  // The low 16 bits are read as a signed number: 0x7f80ffff with n = 5 yields 4. The result
  // replaces the lower 31 bits, so it is generally not a NaN any more.
  int32_t low = int16_t(uint16_t(x));
  return (x & 0x80000000u) | (uint32_t(n + low) & 0x7fffffffu);
}

int32_t f32_cbrt_exp(uint32_t x) {
  uint32_t m = x & 0x7fffffff;
  if (m == 0 || m >= 0x7f800000) return 0;
  // 1368 / 4096 is a little over 1/3, so for normal inputs v >> 12 equals field / 3 - 42, rounded
  // down, without a division. The complement then gives 41 - field / 3: field 127 gives -1 and
  // field 130 gives -2.
  int32_t v = (m >> 23) ? int32_t(m >> 23) * 1368 - 172033 : int32_t(subnormal_lead(m) | 0xe0) * 1368 - 520193;
  return ~(v >> 12);
}

uint32_t f32_cbrt_scale(uint32_t x) {
  static const uint32_t kFactor[3] = {0x3fa14518, 0x3f7ffffc, 0x3f4b2ff5};
  uint32_t m = x & 0x7fffffff;
  if (m == 0 || m >= 0x7f800000) return 0x3f800000;
  // For a subnormal the or adds 224, as the lead is at most 22. That exceeds the true exponent
  // field, lead - 22, by 246, a multiple of 3, so the remainder below is still right.
  unsigned e = (m >> 23) ? (m >> 23) : (subnormal_lead(m) | 0xe0);
  unsigned r = e % 3;
  uint32_t top = (m >> 23) ? (m & 0x400000) : ((m << (23 - subnormal_lead(m))) & 0x400000);
  uint32_t c = kFactor[r];
  // Applies when the significand is below 1.5: 1.0 (field 127, remainder 1) gets 0x3f7fff6c, while
  // 1.5 gets 0x3f7ffffc.
  if (r == 1 && !top) c &= ~((1u << 4) | (1u << 7));
  return c;
}

unsigned f32_atan_ratio_bucket(uint32_t a, uint32_t b) {
  bool na = f32_is_nan(a), nb = f32_is_nan(b);
  bool ia = (a & 0x7fffffff) == 0x7f800000, ib = (b & 0x7fffffff) == 0x7f800000;
  bool za = (a & 0x7fffffff) == 0, zb = (b & 0x7fffffff) == 0;
  if (na || nb) return 17;
  if (ia && ib) return 10;
  // The order decides mixed cases: two infinities have already returned 10, the bucket of equal
  // operands, and 0/0 leaves here with 17 before the zero divisor is looked at.
  if (ib || za) return 17;
  if (ia || zb) return 16;
  uint64_t fa, fb;
  int ea, eb;
  normalised<s32>(a & 0x7fffffff, &fa, &ea);
  normalised<s32>(b & 0x7fffffff, &fb, &eb);
  // Both significands are cut to sixteenths, 16 to 31, so the ratio tests below are exact in small
  // integers.
  int c = int(fa >> 19) + 16, d = int(fb >> 19) + 16;
  int k = 4 * c >= 7 * d ? 12 : 4 * c >= 5 * d ? 11 : 8 * c >= 7 * d ? 10 : 8 * c >= 5 * d ? 9 : 8;
  // Two buckets per power of two. 3.0 / 1.0 has c = 24 and d = 16, so k = 11, plus 2 for the
  // exponent gives 13. Ratios too large stop at 16; ratios too small become 17, which the table
  // lookups treat as no row.
  int64_t bucket = int64_t(k) + 2 * (int64_t(ea) - eb);
  if (bucket > 16) return 16;
  if (bucket < 0) return 17;
  return unsigned(bucket);
}

uint32_t f32_atan_bucket_ratio(uint32_t a, uint32_t b) {
  unsigned k = f32_atan_ratio_bucket(a, b);
  uint32_t ratio = k < 17 ? sfu_atan_buckets[k][0] : 0;
  uint32_t ma = a & 0x7fffffff, mb = b & 0x7fffffff;
  uint32_t big = ma > mb ? ma : mb;
  uint32_t cls;
  if (big > 0x7f800000) cls = 0;
  else if (big == 0x7f800000) cls = 0x8000;
  else if (big >= 0x6f800000) cls = 0xffe0;  // from 2^96
  else if (big == 0) cls = 0x4000;
  else if (big < 0x10000000) cls = 32;        // below 2^-95
  else cls = 0;
  // cls fits in the low 16 bits, so the addition can't carry into the ratio.
  return (ratio << 16) + cls;
}

uint32_t f32_atan_bucket_angle(uint32_t a, uint32_t b) {
  unsigned k = f32_atan_ratio_bucket(a, b);
  return k < 17 ? sfu_atan_buckets[k][1] : 0;
}

uint32_t f32_exp2_table(uint32_t x) { return sfu_exp2_sixteenths[x & 15][0]; }
// Clearing bit 29 of a pattern that has it set lowers the exponent field by 64, a factor of 2^-64:
// 0x3f800000 would become 0x1f800000.
uint32_t f32_exp2_table_small(uint32_t x) { return sfu_exp2_sixteenths[x & 15][0] & ~(1u << 29); }
uint32_t f32_exp2_table_low(uint32_t x) { return sfu_exp2_sixteenths[x & 15][1]; }

// --- Vector-length pre-scaling ------------------------------------------------------

namespace {

// The scale exponent of a length code: bit 4 marks a special operand.
inline int32_t len_exp(uint32_t code, int32_t step, int32_t base) {
  // The low four bits are the top of the largest exponent field, and step is how many exponents
  // one unit covers. -16385 triggers the low branch of ldexp_lowsat_t, so finite operands vanish
  // and infinities count as 1.
  return (code & 16) ? -16385 : (base - int32_t(code & 15)) * step;
}
inline uint32_t flush32(uint32_t r) { return (r & 0x7f800000) ? r : 0; }
inline uint64_t flush64(uint64_t r) { return (r & 0x7ff0000000000000) ? r : 0; }
inline uint16_t flush16(uint16_t r) { return (r & 0x7c00) ? r : 0; }

}  // namespace

// Code 7 gives (10 - 7) * 16 = 48. A largest operand with a nonzero code ends up between 2^33 and
// 2^49, so its square stays far from overflow.
int32_t len_scale_exp32(uint32_t code) { return len_exp(code, 16, 10); }
int32_t len_scale_exp64(uint32_t code) { return len_exp(code, 128, 10); }

// Adds the square of the scaled a to acc; b and d only influence the scale. For a sum over several
// components, the calls must see the same three operands, or their squares would carry different
// scales.
uint32_t f32_len_step(uint32_t a, uint32_t b, uint32_t acc, uint32_t d, uint32_t* out) {
  auto all_ones = [](uint32_t v) { return (v & 0x7f800000) == 0x7f800000; };
  auto top4 = [](uint32_t v) { return (v >> 27) & 15; };
  uint32_t e = all_ones(a) || all_ones(b) || all_ones(d);
  uint32_t f = top4(a);
  if (top4(b) > f) f = top4(b);
  if (top4(d) > f) f = top4(d);
  *out = e * 16 + f;
  // Scaled values that are subnormal are replaced by +0 before squaring.
  uint32_t g = flush32(f32_ldexp_lowsat(a, len_scale_exp32(*out), 2));
  return f32_fma(g, g, acc, 3, 0, 0);
}

uint32_t f32_len_scale(uint32_t a, uint32_t code) { return f32_ldexp_lowsat(a, len_scale_exp32(code), 3); }

uint64_t f64_len_step(uint64_t a, uint64_t b, uint64_t acc, uint64_t d, uint32_t* out) {
  auto all_ones = [](uint64_t v) { return (v & 0x7ff0000000000000) == 0x7ff0000000000000; };
  auto top4 = [](uint64_t v) { return uint32_t(v >> 59) & 15; };
  uint32_t e = all_ones(a) || all_ones(b) || all_ones(d);
  uint32_t f = top4(a);
  if (top4(b) > f) f = top4(b);
  if (top4(d) > f) f = top4(d);
  *out = e * 16 + f;
  uint64_t g = flush64(f64_ldexp_lowsat(a, len_scale_exp64(*out), 2));
  return f64_fma(g, g, acc, 3, 0, 0);
}

uint64_t f64_len_scale(uint64_t a, uint32_t code) { return f64_ldexp_lowsat(a, len_scale_exp64(code), 3); }

namespace {
// For halves the code counts the top three exponent bits, four exponents per unit. A largest
// operand with code 1 to 7 and no special flag lands in [4, 64), so four squares add up to less
// than 2^14, within h16 range.
inline int32_t half_len_exp(uint32_t code) { return (code & 16) ? -16385 : 17 - 4 * int32_t(code & 7); }
}  // namespace

void f16_len_step2(uint16_t a, uint16_t b, uint16_t c, uint16_t d, uint16_t acc0, uint16_t acc1, uint16_t* out0,
                   uint16_t* out1, uint32_t* out2) {
  const uint16_t v[4] = {a, b, c, d};
  uint32_t e = 0, h = 0;
  // All four values set the shared scale, but this step squares just a and b.
  for (uint16_t x : v) {
    if ((x & 0x7c00) == 0x7c00) e = 1;
    uint32_t t = (x >> 12) & 7;
    if (t > h) h = t;
  }
  *out2 = e * 16 + h;
  int32_t n = half_len_exp(*out2);
  uint16_t sa = flush16(f16_ldexp_lowsat(a, n, 2)), sb = flush16(f16_ldexp_lowsat(b, n, 2));
  *out0 = f16_fma(sa, sa, acc0, 3, 0, 0);
  *out1 = f16_fma(sb, sb, acc1, 3, 0, 0);
}

void f16_len_scale2(uint16_t a, uint16_t b, uint32_t code, uint16_t* out0, uint16_t* out1) {
  *out0 = f16_ldexp_lowsat(a, half_len_exp(code), 3);
  *out1 = f16_ldexp_lowsat(b, half_len_exp(code), 3);
}

void f16_len_add_scale(uint16_t a, uint16_t b, uint16_t c, uint32_t code, uint16_t* out0, uint16_t* out1) {
  *out0 = f16_add(a, b, 3, 0);
  *out1 = f16_ldexp_lowsat(c, half_len_exp(code), 3);
}

// The exponent is handed out as a 16-bit two's complement number: code 7 gives -11, or 0xfff5, and
// a special code gives 0xbfff.
void f16_len_add_code(uint16_t a, uint16_t b, uint32_t code, uint16_t* out0, uint16_t* out1) {
  *out0 = f16_add(a, b, 3, 0);
  *out1 = uint16_t(half_len_exp(code));
}

// --- Reciprocal and reciprocal square root seeds ------------------------------------

namespace {

// Linear interpolation over half-segments of the fraction f: words pair an
// even half-segment (after the word's boundary) with the odd one before it.
uint32_t seed_interpolate(uint32_t w, uint32_t f) {
  bool odd = (f >> 18) & 1;
  // The odd half adds twice its slope s because the offset below includes bit 18, worth 4096. With
  // p the position in the half-segment, this leaves (b + s) * 4096 - s * p, which falls to b *
  // 4096 at p = 4096, just where the even half starts.
  int32_t base = (int32_t(w) >> 18) + 0x4000 + (odd ? 2 * int32_t(w & 0x1ff) : 0);
  int32_t slope = int32_t((odd ? w : w >> 9) & 0x1ff);
  int32_t g = base * 4096 - slope * int32_t((f >> 6) & 0x1fff);
  // g is in units of 2^-25: 2^25 encodes 1.0, and 2^26 sets bit 26 and encodes 2.0.
  return ((uint32_t(g) >> 2) & 0x7fffff) + ((g >> 26) & 1 ? 0x40000000u : 0x3f800000u);
}

}  // namespace

uint32_t f32_rcp_seed(uint32_t x) {
  uint32_t sign = x & 0x80000000u, m = x & 0x7fffffff;
  if (m > 0x7f800000) return x | 0x400000;
  if (m == 0x7f800000) return sign;
  if (m == 0) return sign | 0x7f800000;
  uint64_t f;
  int e;
  normalised<s32>(m, &f, &e);
  // Rounds the top five fraction bits to a word index from 0 to 16, so the table needs 17 entries.
  // The exponent of x is not used; the caller has to apply it.
  uint32_t i = ((uint32_t(f) >> 18) + 1) >> 1;
  return sign + seed_interpolate(sfu_rcp_seed_words[i][0], uint32_t(f));
}

uint32_t f32_rsqrt_seed(uint32_t x, uint32_t flag) {
  uint32_t m = x & 0x7fffffff;
  if (m == 0) return (x & 0x80000000u) | 0x7f800000;
  if (m > 0x7f800000) return x | 0x400000;
  if (x == 0x7f800000) return 0;
  // Negative nonzero inputs, -infinity included, give one of two quiet NaNs, chosen by the low
  // byte of flag.
  if (x & 0x80000000u) return (flag & 0xff) ? 0x7fd00000 : 0x7fcc0000;
  uint32_t w = x;
  if (!(x >> 23)) {  // subnormal: normalise, keeping the exponent's parity in bit 23
    int z = __builtin_clz(x);
    // The leading bit sits at 31 - z, so the exponent field would be 9 - z, which is odd exactly
    // when z is even.
    w = ((x << (z - 8)) & 0x7fffff) | ((uint32_t(~z) & 1u) << 23);
  }
  int32_t field = int32_t((w >> 18) & 63);
  // Sign extension places odd exponent fields (-32 to -1) before even ones (0 to 31), so j runs
  // from 0 to 32. Over [0.25, 1), the range of frexp_mant_even, the words are thus read in rising
  // order of x, with word 16 shared at 0.5.
  if (field >= 32) field -= 64;
  uint32_t j = uint32_t(field + 33) >> 1;
  return seed_interpolate(sfu_rsqrt_seed_words[j][0], w & 0x7fffff);
}

uint16_t f16_rcp(uint16_t h) {
  uint32_t s = f16_to_f32(h);
  // With x = m * 2^e, the seed approximates 1/m and the negated exponent restores the scale.
  // Zeros, infinities and NaNs pass through the split unchanged with exponent 0, so f32_rcp_seed
  // decides them.
  return f32_to_f16(f32_ldexp(f32_rcp_seed(f32_frexp_mant(s)), f32_frexp_exp_neg(s), 3), 4);
}

uint16_t f16_rsqrt(uint16_t h, uint32_t flag) {
  uint32_t s = f16_to_f32(h);
  // Uses the split x = m * 4^h, so the power left to apply is 2^-h.
  return f32_to_f16(f32_ldexp(f32_rsqrt_seed(f32_frexp_mant_even(s), flag), f32_frexp_exp_half_neg(s), 3), 4);
}

uint32_t f32_log_reduce_factor(uint32_t x) {
  uint32_t m = x & 0x7fffffff;
  if (m == 0 || (x & 0x80000000u) || m >= 0x7f800000) return 0x3f800000;
  uint64_t f;
  int e;
  normalised<s32>(m, &f, &e);
  unsigned b = unsigned(f >> 17);
  // Buckets 1 and 62 use 63/64 and 65/64, which the byte form below can't express because it moves
  // in steps of 1/32.
  if (b == 1) return 0x3f7c0000;
  if (b == 62) return 0x3f820000;
  uint32_t t = sfu_log_reduce_bytes[b >> 4][b & 15];
  // Bit 4 selects the range and the low four bits the step: 0.5 + n/32 when it is set, otherwise 1
  // + n/32.
  if (t & 16) return (((2 * t) & 0x1f) << 18) | 0x3f000000;
  return (((2 * t) & 0x1f) << 17) | 0x3f800000;
}
