// Products, sums and fused multiply-adds, each rounded once.
#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"

using namespace gpu_impl;

namespace {

// The product of two From operands in format To when either is a NaN, an
// infinity or a zero; false when both are finite and nonzero.
template <class From, class To> inline bool mul_special(uint64_t a, uint64_t b, uint64_t dnan, uint64_t* out) {
  // NaNs are dealt with first, so the sign and class tests below see only numbers and infinities.
  if (is_nan<From>(a) || is_nan<From>(b)) {
    *out = convert_nan<From, To>(nan_select<From>(a, b));
    return true;
  }
  uint64_t sbit = (sign_of<From>(a) ^ sign_of<From>(b)) ? To::sign_bit : 0;
  bool ia = is_inf<From>(a), ib = is_inf<From>(b);
  bool za = is_zero<From>(a), zb = is_zero<From>(b);
  // An invalid product keeps the XOR of the operand signs on top of dnan; the fused operations
  // clear that sign before their addition.
  if ((ia && zb) || (ib && za)) *out = dnan | To::qnan | sbit;
  else if (ia || ib) *out = sbit | To::inf;
  else if (za || zb) *out = sbit;
  else return false;
  return true;
}

// The exact product of two From operands in the wider format To.
template <class From, class To> inline uint64_t mul_exact(uint64_t a, uint64_t b, uint64_t dnan) {
  uint64_t r;
  if (mul_special<From, To>(a, b, dnan, &r)) return r;
  unpacked ua = unpack<From>(a), ub = unpack<From>(b);
  // The mode has no effect because nothing is lost: two 11-bit significands give at most 22 bits
  // for single's 24, and two 24-bit ones give 48 for double's 53. The wider exponent range also
  // holds products of subnormals.
  return round_pack<To>(ua.sign ^ ub.sign, ua.e + ub.e, u128(ua.sig) * ub.sig, 3);
}

}  // namespace

uint32_t f16_mul_to_f32(uint16_t a, uint16_t b, uint32_t dnan) {
  return uint32_t(mul_exact<h16, s32>(a, b, dnan));
}
uint64_t f32_mul_to_f64(uint32_t a, uint32_t b, uint64_t dnan) {
  return mul_exact<s32, d64>(a, b, dnan);
}
// The wide product is exact, so the narrowing is the only rounding. The shift by 13 is the
// difference between the 23 and 10 fraction bits and lines dnan's payload up with single's.
uint16_t f16_mul(uint16_t a, uint16_t b, unsigned mode, uint16_t dnan) {
  return f32_to_f16(f16_mul_to_f32(a, b, uint32_t(dnan) << 13), mode);
}
// The same scheme through double, where the shift is 52 - 23 = 29.
uint32_t f32_mul(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan) {
  return f64_to_f32(f32_mul_to_f64(a, b, uint64_t(dnan) << 29), mode);
}

uint64_t f64_mul(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan) {
  uint64_t r;
  if (mul_special<d64, d64>(a, b, dnan, &r)) return r;
  unpacked ua = unpack<d64>(a), ub = unpack<d64>(b);
  unsigned s = ua.sign ^ ub.sign;
  u128 p = u128(ua.sig) * ub.sig;
  int e = ua.e + ub.e;
  // Round-to-odd gives zero below 2^-1076 rather than the smallest
  // subnormal: the hardware's subnormal shifter runs out of bits there.
  if (mode == 5 && e + msb128(p) < -1076) return s ? d64::sign_bit : 0;
  return round_pack<d64>(s, e, p, mode);
}

namespace {

// Only finite operands, zeros included, reach add_finite. Infinities of opposite sign are invalid,
// while equal ones return a.
template <class F> inline uint64_t add(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan) {
  if (is_nan<F>(a) || is_nan<F>(b)) return quiet<F>(nan_select<F>(a, b));
  bool ia = is_inf<F>(a), ib = is_inf<F>(b);
  if (ia && ib) return sign_of<F>(a) != sign_of<F>(b) ? (dnan | F::qnan) : a;
  if (ia) return a;
  if (ib) return b;
  return add_finite<F, F>(a, b, mode);
}

// Rounds the sum straight into N, since rounding in W first could round twice. For (1 + 2^-11) +
// 2^-30, nearest-even in single drops the small term and leaves a half-precision tie that goes to
// 1; one rounding gives 1 + 2^-10.
template <class W, class N> inline uint64_t add_narrow(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan) {
  if (is_nan<W>(a) || is_nan<W>(b)) return convert_nan<W, N>(nan_select<W>(a, b));
  bool ia = is_inf<W>(a), ib = is_inf<W>(b);
  if (ia && ib && sign_of<W>(a) != sign_of<W>(b)) return dnan | N::qnan;
  if (ia) return convert<W, N>(a, mode);
  if (ib) return convert<W, N>(b, mode);
  return add_finite<W, N>(a, b, mode);
}

}  // namespace

uint16_t f16_add(uint16_t a, uint16_t b, unsigned mode, uint16_t dnan) {
  return uint16_t(add<h16>(a, b, mode, dnan));
}
uint32_t f32_add(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan) {
  return uint32_t(add<s32>(a, b, mode, dnan));
}
uint64_t f64_add(uint64_t a, uint64_t b, unsigned mode, uint64_t dnan) {
  return add<d64>(a, b, mode, dnan);
}
uint16_t f32_add_to_f16(uint32_t a, uint32_t b, unsigned mode, uint16_t dnan) {
  return uint16_t(add_narrow<s32, h16>(a, b, mode, dnan));
}
uint32_t f64_add_to_f32(uint64_t a, uint64_t b, unsigned mode, uint32_t dnan) {
  return uint32_t(add_narrow<d64, s32>(a, b, mode, dnan));
}

namespace gpu_impl {

// a * b + c for finite nonzero a, b, c, times 2^scale, rounded once.
uint64_t f64_fma_finite(uint64_t a, uint64_t b, uint64_t c, int scale, unsigned mode) {
  unpacked ua = unpack<d64>(a), ub = unpack<d64>(b), uc = unpack<d64>(c);
  unsigned sp = ua.sign ^ ub.sign;
  // Product (at most 106 bits) and c, both with the leading bit at 125.
  u128 p = u128(ua.sig) * ub.sig;
  // Lowering the exponent by the shift keeps the value unchanged. A leading bit at 125 leaves room
  // for the carry of a sum, and a product of at most 106 bits has at least 20 zero bits below it.
  // The bit searches need nonzero significands.
  int np = 125 - msb128(p);
  p <<= np;
  int ep = ua.e + ub.e - np;
  int nc = 125 - (63 - __builtin_clzll(uc.sig));
  u128 q = u128(uc.sig) << nc;
  int eq = uc.e - nc;
  unsigned sq = uc.sign;
  // With leading bits aligned, comparing exponents and then significands orders the magnitudes.
  // The larger goes into p, so the subtraction cannot go negative and sp is the sign of the
  // result.
  if (ep < eq || (ep == eq && p < q)) {
    u128 t = p; p = q; q = t;
    int te = ep; ep = eq; eq = te;
    unsigned ts = sp; sp = sq; sq = ts;
  }
  int d = ep - eq;
  if (d > 0) {
    // All of q lies below p's last bit at this distance, so just a sticky 1 is left. The branch
    // also keeps the shifts under 128, where they would be undefined.
    if (d >= 127) {
      q = 1;
    } else {
      // Bits shifted out survive as a 1 in bit 0, so rounding still sees that the value is
      // inexact: 1011 moved by 2 becomes 10, then 11.
      bool sticky = (q & ((u128(1) << d) - 1)) != 0;
      q = (q >> d) | (sticky ? 1 : 0);
    }
  }
  u128 r;
  if (sp == sq) {
    r = p + q;
  } else {
    r = p - q;
    // Exact cancellation gives +0, except toward -inf, where it gives -0.
    if (r == 0) return mode == 1 ? d64::sign_bit : 0;
  }
  return round_pack<d64>(sp, ep + scale, r, mode);
}

}  // namespace gpu_impl

uint64_t f64_fma(uint64_t a, uint64_t b, uint64_t c, unsigned mode, uint64_t dnan_mul,
                 uint64_t dnan_add) {
  if (is_nan<d64>(a) || is_nan<d64>(b) || is_nan<d64>(c))
    return quiet<d64>(nan_select<d64>(nan_select<d64>(a, b), c));
  bool ia = is_inf<d64>(a), ib = is_inf<d64>(b), ic = is_inf<d64>(c);
  // Returned before multiplying, because a finite product that overflowed to infinity could meet
  // an opposite c and turn into a NaN.
  if (ic && !ia && !ib) return c;
  bool za = is_zero<d64>(a), zb = is_zero<d64>(b), zc = is_zero<d64>(c);
  if (!ia && !ib && !ic && !za && !zb && !zc) return f64_fma_finite(a, b, c, 0, mode);
  uint64_t p = f64_mul(a, b, mode, dnan_mul);
  // A product of nonzero factors that underflowed keeps its own sign. Adding -0 to a c of +0 would
  // give +0 under nearest-even, though the exact result is slightly negative.
  if (!is_nan<d64>(p) && is_zero<d64>(p) && zc && !za && !zb)
    return (sign_of<d64>(a) ^ sign_of<d64>(b)) ? d64::sign_bit : 0;
  // Operand NaNs have already returned, so this one comes from zero times infinity; its sign is
  // cleared before the addition passes it on.
  if (is_nan<d64>(p)) p &= ~d64::sign_bit;
  return f64_add(p, c, mode, dnan_add);
}

uint32_t f32_fma(uint32_t a, uint32_t b, uint32_t c, unsigned mode, uint32_t dnan_mul,
                 uint32_t dnan_add) {
  if (is_nan<s32>(a) || is_nan<s32>(b) || is_nan<s32>(c))
    return uint32_t(quiet<s32>(nan_select<s32>(nan_select<s32>(a, b), c)));
  // The product is exact in double, so the addition that narrows to single performs the only
  // rounding.
  uint64_t p = f32_mul_to_f64(a, b, uint64_t(dnan_mul) << 29);
  if (is_nan<d64>(p)) p &= ~d64::sign_bit;
  return f64_add_to_f32(p, f32_to_f64(c), mode, dnan_add);
}

uint16_t f16_fma(uint16_t a, uint16_t b, uint16_t c, unsigned mode, uint16_t dnan_mul,
                 uint16_t dnan_add) {
  if (is_nan<h16>(a) || is_nan<h16>(b) || is_nan<h16>(c))
    return uint16_t(quiet<h16>(nan_select<h16>(nan_select<h16>(a, b), c)));
  // Half follows the same path with an exact product in single.
  uint32_t p = f16_mul_to_f32(a, b, uint32_t(dnan_mul) << 13);
  if (is_nan<s32>(p)) p &= ~uint32_t(s32::sign_bit);
  return f32_add_to_f16(p, f16_to_f32(c), mode, dnan_add);
}

uint32_t f32_div(uint32_t a, uint32_t b, unsigned mode, uint32_t dnan) {
  if (is_nan<s32>(a) || is_nan<s32>(b)) return uint32_t(quiet<s32>(nan_select<s32>(a, b)));
  unsigned s = sign_of<s32>(a) ^ sign_of<s32>(b);
  uint32_t sbit = s ? uint32_t(s32::sign_bit) : 0;
  bool ia = is_inf<s32>(a), ib = is_inf<s32>(b), za = is_zero<s32>(a), zb = is_zero<s32>(b);
  // These tests depend on their order: with the invalid pairs gone, an infinite a or zero b means
  // infinity, and a zero a or infinite b means zero.
  if ((ia && ib) || (za && zb)) return dnan | uint32_t(s32::qnan);
  if (ia || zb) return sbit | uint32_t(s32::inf);
  if (za || ib) return sbit;
  unpacked ua = unpack<s32>(a), ub = unpack<s32>(b);
  // A quotient of at least 40 bits with the remainder folded into bit 0 as a
  // sticky bit, far below the 24 bits kept.
  u128 num = u128(ua.sig) << 64;
  u128 q = num / ub.sig;
  if (num % ub.sig) q |= 1;
  // Subtracting 64 undoes the shift of the numerator. For significands 1 and 3 the quotient is
  // 2^64 / 3 cut to an integer, and the remainder of 1 sets bit 0, so the result cannot be
  // mistaken for exact or for a tie.
  return uint32_t(round_pack<s32>(s, ua.e - ub.e - 64, q, mode));
}
