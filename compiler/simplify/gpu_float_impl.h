// Shared machinery of the GPU arithmetic routines: format descriptions, the
// one rounding step every operation ends in, and unpacking into an exact
// (sign, significand, exponent) triple. Private to compiler/simplify.
#ifndef VORNOC_SIMPLIFY_GPU_FLOAT_IMPL_H
#define VORNOC_SIMPLIFY_GPU_FLOAT_IMPL_H

#include <stdint.h>

namespace gpu_impl {

typedef unsigned __int128 u128;

template <typename Bits, int ExpBits, int FracBits>
struct format {
  typedef Bits bits;
  static constexpr int width = ExpBits + FracBits + 1;
  static constexpr int frac_bits = FracBits;
  static constexpr int bias = (1 << (ExpBits - 1)) - 1;
  static constexpr int exp_max = (1 << ExpBits) - 1;  // all-ones field
  static constexpr int emin = 1 - bias;               // unbiased, of normals
  static constexpr uint64_t sign_bit = uint64_t(1) << (width - 1);
  static constexpr uint64_t frac_mask = (uint64_t(1) << FracBits) - 1;
  static constexpr uint64_t quiet_bit = uint64_t(1) << (FracBits - 1);
  static constexpr uint64_t inf = uint64_t(exp_max) << FracBits;
  static constexpr uint64_t max_finite = inf - 1;
  static constexpr uint64_t mag_mask = sign_bit - 1;
  static constexpr uint64_t one = uint64_t(bias) << FracBits;
  static constexpr uint64_t qnan = inf | quiet_bit;
};

typedef format<uint16_t, 5, 10> h16;
typedef format<uint32_t, 8, 23> s32;
typedef format<uint64_t, 11, 52> d64;

template <class F> inline bool is_nan(uint64_t x) { return (x & F::mag_mask) > F::inf; }
template <class F> inline bool is_inf(uint64_t x) { return (x & F::mag_mask) == F::inf; }
template <class F> inline bool is_zero(uint64_t x) { return (x & F::mag_mask) == 0; }
template <class F> inline bool is_sub(uint64_t x) {
  uint64_t m = x & F::mag_mask;
  return m != 0 && m <= F::frac_mask;
}
template <class F> inline unsigned sign_of(uint64_t x) { return (x >> (F::width - 1)) & 1; }
template <class F> inline uint64_t quiet(uint64_t x) { return x | F::quiet_bit; }

// Total-order key: the pattern as a signed integer with the magnitude bits
// inverted for negative patterns.
template <class F> inline int64_t key(uint64_t x) {
  int64_t s = int64_t(x << (64 - F::width)) >> (64 - F::width);
  return s < 0 ? (s ^ int64_t(F::mag_mask)) : s;
}

template <class F> inline uint64_t nan_select(uint64_t a, uint64_t b) {
  if (!is_nan<F>(a)) return b;
  if (!is_nan<F>(b)) return a;
  return key<F>(quiet<F>(a)) > key<F>(quiet<F>(b)) ? a : b;
}

// The result of an overflow by mode and sign.
template <class F> inline uint64_t overflow_result(unsigned sign, unsigned mode) {
  bool to_max = (mode == 2) || (mode == 0 && sign) || (mode == 1 && !sign);
  return (sign ? F::sign_bit : 0) | (to_max ? F::max_finite : F::inf);
}

inline int msb128(u128 v) {
  uint64_t hi = uint64_t(v >> 64);
  if (hi) return 127 - __builtin_clzll(hi);
  return 63 - __builtin_clzll(uint64_t(v));
}

// Rounds a magnitude sig * 2^-k to an integer by the mode and sign.
// k may be any non-negative count; returns the rounded integer (which fits
// in 128 bits whenever sig >> k does, plus one).
inline u128 round_shift(u128 sig, int k, unsigned sign, unsigned mode) {
  if (k <= 0) return sig;
  u128 kept, rem, half;
  bool above_half_possible = true;
  if (k >= 129) {
    kept = 0;
    rem = sig;
    half = 0;
    above_half_possible = false;  // sig < 2^128 <= half
  } else if (k == 128) {
    kept = 0;
    rem = sig;
    half = u128(1) << 127;
  } else {
    kept = sig >> k;
    rem = sig & ((u128(1) << k) - 1);
    half = u128(1) << (k - 1);
  }
  if (rem == 0) return kept;
  switch (mode) {
    case 0: return kept + (sign ? 0 : 1);
    case 1: return kept + (sign ? 1 : 0);
    case 3:
      if (!above_half_possible) return kept;
      if (rem > half || (rem == half && (kept & 1))) return kept + 1;
      return kept;
    case 4:
      if (!above_half_possible) return kept;
      return rem >= half ? kept + 1 : kept;
    case 5: return kept | 1;
    default: return kept;
  }
}

// Rounds (-1)^sign * sig * 2^e (sig nonzero, exact) once into format F.
// Callers that fold a sticky bit into bit 0 keep it far below the rounding
// position, so it behaves like the exact tail it stands for.
template <class F>
inline uint64_t round_pack(unsigned sign, int e, u128 sig, unsigned mode) {
  int n = msb128(sig);
  int E = e + n;  // exponent of the leading bit
  int q = E - F::frac_bits;
  if (q < F::emin - F::frac_bits) q = F::emin - F::frac_bits;
  uint64_t sbit = sign ? F::sign_bit : 0;
  if (E + F::bias >= F::exp_max) return overflow_result<F>(sign, mode);
  int k = q - e;
  u128 kept = k <= 0 ? (sig << -k) : round_shift(sig, k, sign, mode);
  uint64_t pat = (uint64_t(q + F::bias + F::frac_bits - 1) << F::frac_bits) + uint64_t(kept);
  if (pat >= F::inf) return overflow_result<F>(sign, mode);
  return sbit | pat;
}

// A finite pattern as sig * 2^e (sig zero for zeros).
struct unpacked {
  unsigned sign;
  int e;
  uint64_t sig;
};

template <class F> inline unpacked unpack(uint64_t x) {
  unpacked u;
  u.sign = sign_of<F>(x);
  int field = int((x & F::mag_mask) >> F::frac_bits);
  uint64_t frac = x & F::frac_mask;
  if (field == 0) {
    u.sig = frac;
    u.e = F::emin - F::frac_bits;
  } else {
    u.sig = frac | (uint64_t(1) << F::frac_bits);
    u.e = field - F::bias - F::frac_bits;
  }
  return u;
}

// NaN of format From moved into format To: payload kept from the top,
// quiet bit set, sign kept.
template <class From, class To> inline uint64_t convert_nan(uint64_t x) {
  uint64_t s = sign_of<From>(x) ? To::sign_bit : 0;
  uint64_t frac = x & From::frac_mask;
  uint64_t f;
  if (To::frac_bits >= From::frac_bits)
    f = frac << (To::frac_bits - From::frac_bits);
  else
    f = frac >> (From::frac_bits - To::frac_bits);
  return s | To::inf | To::quiet_bit | f;
}

// Any pattern of From converted to To with one rounding.
template <class From, class To> inline uint64_t convert(uint64_t x, unsigned mode) {
  if (is_nan<From>(x)) return convert_nan<From, To>(x);
  uint64_t s = sign_of<From>(x) ? To::sign_bit : 0;
  if (is_inf<From>(x)) return s | To::inf;
  if (is_zero<From>(x)) return s;
  unpacked u = unpack<From>(x);
  return round_pack<To>(u.sign, u.e, u.sig, mode);
}

// Sum of two finite operands rounded once into format To (To may be the
// operands' format or a narrower one). Zero-sum rules of the library apply.
// scale multiplies the exact sum by 2^scale before the rounding.
template <class From, class To>
inline uint64_t add_finite(uint64_t a, uint64_t b, unsigned mode, int scale = 0) {
  bool za = is_zero<From>(a), zb = is_zero<From>(b);
  if (za && zb) {
    unsigned sa = sign_of<From>(a), sb = sign_of<From>(b);
    unsigned s = (sa == sb) ? sa : (mode == 1 ? 1u : 0u);
    return s ? To::sign_bit : 0;
  }
  if (za || zb) {
    uint64_t x = za ? b : a;
    if (scale == 0) return convert<From, To>(x, mode);
    unpacked u = unpack<From>(x);
    return round_pack<To>(u.sign, u.e + scale, u.sig, mode);
  }
  unpacked ua = unpack<From>(a), ub = unpack<From>(b);
  // Normalise both so the leading bit sits at bit 125: plenty of guard bits.
  int na = 125 - (63 - __builtin_clzll(ua.sig));
  int nb = 125 - (63 - __builtin_clzll(ub.sig));
  u128 sa = u128(ua.sig) << na, sb = u128(ub.sig) << nb;
  int ea = ua.e - na, eb = ub.e - nb;
  unsigned signa = ua.sign, signb = ub.sign;
  if (ea < eb || (ea == eb && sa < sb)) {
    u128 t = sa; sa = sb; sb = t;
    int te = ea; ea = eb; eb = te;
    unsigned ts = signa; signa = signb; signb = ts;
  }
  int d = ea - eb;
  if (d > 0) {
    if (d >= 127) {
      sb = 1;
    } else {
      bool sticky = (sb & ((u128(1) << d) - 1)) != 0;
      sb = (sb >> d) | (sticky ? 1 : 0);
    }
  }
  u128 sum;
  if (signa == signb) {
    sum = sa + sb;
  } else {
    sum = sa - sb;
    if (sum == 0) return mode == 1 ? To::sign_bit : 0;
  }
  return round_pack<To>(signa, ea + scale, sum, mode);
}

uint64_t f64_fma_finite(uint64_t a, uint64_t b, uint64_t c, int scale, unsigned mode);

}  // namespace gpu_impl

#endif
