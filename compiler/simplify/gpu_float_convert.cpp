// Conversions between the three formats, between floats and integers, and
// rounding to integral values.
#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"

using namespace gpu_impl;

// Widening does not round: the smallest h16 subnormal, 2^-24, is already a normal s32, so
// round_pack shifts left and the mode passed here has no effect. A NaN still gets its quiet bit
// set.
uint32_t f16_to_f32(uint16_t h) { return uint32_t(convert<h16, s32>(h, 3)); }
uint64_t f32_to_f64(uint32_t s) { return convert<s32, d64>(s, 3); }
// Narrowing rounds once by the mode. 0x3f801000 (1 + 2^-11) is a tie: mode 3 gives 0x3c00, mode 4
// gives 0x3c01.
uint16_t f32_to_f16(uint32_t s, unsigned mode) { return uint16_t(convert<s32, h16>(s, mode)); }
uint32_t f64_to_f32(uint64_t d, unsigned mode) { return uint32_t(convert<d64, s32>(d, mode)); }
uint16_t f64_to_f16(uint64_t d, unsigned mode) { return uint16_t(convert<d64, h16>(d, mode)); }

namespace {

// Float to W-bit signed integer: NaN 0, saturation by sign from 2^(W-1) up.
template <class F, int W> inline uint64_t to_signed(uint64_t x, unsigned mode) {
  const uint64_t wmask = W == 64 ? ~uint64_t(0) : (uint64_t(1) << W) - 1;
  if (is_nan<F>(x)) return 0;
  unsigned s = sign_of<F>(x);
  uint64_t max_pos = (uint64_t(1) << (W - 1)) - 1;
  if (is_inf<F>(x)) return s ? (max_pos + 1) & wmask : max_pos;
  if (is_zero<F>(x)) return 0;
  unpacked u = unpack<F>(x);
  int lead = u.e + (63 - __builtin_clzll(u.sig));
  // In the format and width pairs used here, a magnitude with its leading bit at W-2 has no
  // fraction bits, so the rounding below can't climb to 2^(W-1) and testing before it is enough.
  // The exact value -2^(W-1) also leaves here, with its correct pattern.
  if (lead >= W - 1) return s ? (max_pos + 1) & wmask : max_pos;
  // The sign goes to round_shift because modes 0 and 1 act on the signed value: -1.5 becomes -1 in
  // mode 0 and -2 in mode 1.
  uint64_t mag = uint64_t(u.e >= 0 ? u128(u.sig) << u.e : round_shift(u.sig, -u.e, s, mode));
  return (s ? uint64_t(0) - mag : mag) & wmask;
}

// Float to W-bit unsigned integer: NaN and every negative input 0, all ones
// from 2^W up.
template <class F, int W> inline uint64_t to_unsigned(uint64_t x, unsigned mode) {
  const uint64_t wmask = W == 64 ? ~uint64_t(0) : (uint64_t(1) << W) - 1;
  if (is_nan<F>(x) || sign_of<F>(x)) return 0;
  if (is_inf<F>(x)) return wmask;
  if (is_zero<F>(x)) return 0;
  unpacked u = unpack<F>(x);
  int lead = u.e + (63 - __builtin_clzll(u.sig));
  if (lead >= W) return wmask;
  return uint64_t(u.e >= 0 ? u128(u.sig) << u.e : round_shift(u.sig, -u.e, 0, mode)) & wmask;
}

template <class F> inline uint64_t from_int(unsigned sign, uint64_t mag, unsigned mode) {
  // round_pack needs a nonzero magnitude, since its leading-bit count is undefined for zero.
  if (mag == 0) return 0;
  return round_pack<F>(sign, 0, mag, mode);
}

template <class F> inline uint64_t round_to_int(uint64_t x, unsigned mode) {
  if (is_nan<F>(x)) return quiet<F>(x);
  if (is_inf<F>(x) || is_zero<F>(x)) return x;
  unpacked u = unpack<F>(x);
  if (u.e >= 0) return x;
  uint64_t r = uint64_t(round_shift(u.sig, -u.e, u.sign, mode));
  uint64_t s = u.sign ? F::sign_bit : 0;
  // A value that rounds away keeps its sign: -0.25 in mode 3 gives -0.
  if (r == 0) return s;
  return round_pack<F>(u.sign, 0, r, 3);  // exact
}

}  // namespace

uint16_t f16_to_i16(uint16_t x, unsigned mode) { return uint16_t(to_signed<h16, 16>(x, mode)); }
uint32_t f32_to_i32(uint32_t x, unsigned mode) { return uint32_t(to_signed<s32, 32>(x, mode)); }
uint64_t f64_to_i64(uint64_t x, unsigned mode) { return to_signed<d64, 64>(x, mode); }
uint16_t f16_to_u16(uint16_t x, unsigned mode) { return uint16_t(to_unsigned<h16, 16>(x, mode)); }
uint32_t f32_to_u32(uint32_t x, unsigned mode) { return uint32_t(to_unsigned<s32, 32>(x, mode)); }
uint64_t f64_to_u64(uint64_t x, unsigned mode) { return to_unsigned<d64, 64>(x, mode); }

// 65535 needs 16 significant bits and h16 holds 11, so mode 3 rounds it past the largest finite
// value to infinity, while mode 2 stops at 0x7bff (65504).
uint16_t u16_to_f16(uint16_t v, unsigned mode) { return uint16_t(from_int<h16>(0, v, mode)); }
uint16_t i16_to_f16(uint16_t v, unsigned mode) {
  int16_t s = int16_t(v);
  return uint16_t(from_int<h16>(s < 0, s < 0 ? uint64_t(-int32_t(s)) : uint64_t(s), mode));
}
uint32_t u32_to_f32(uint32_t v, unsigned mode) { return uint32_t(from_int<s32>(0, v, mode)); }
uint32_t i32_to_f32(uint32_t v, unsigned mode) {
  int32_t s = int32_t(v);
  // Negating in unsigned 64-bit arithmetic gives 2^31 for INT32_MIN without signed overflow.
  return uint32_t(from_int<s32>(s < 0, s < 0 ? uint64_t(0) - uint64_t(int64_t(s)) : uint64_t(s), mode));
}
uint64_t u64_to_f64(uint64_t v, unsigned mode) { return from_int<d64>(0, v, mode); }
uint64_t i64_to_f64(uint64_t v, unsigned mode) {
  bool neg = (v >> 63) != 0;
  // For the pattern 2^63 the negation yields 2^63 again, which is the right magnitude.
  return from_int<d64>(neg, neg ? uint64_t(0) - v : v, mode);
}

uint16_t f16_round_to_int(uint16_t x, unsigned mode) { return uint16_t(round_to_int<h16>(x, mode)); }
uint32_t f32_round_to_int(uint32_t x, unsigned mode) { return uint32_t(round_to_int<s32>(x, mode)); }
uint64_t f64_round_to_int(uint64_t x, unsigned mode) { return round_to_int<d64>(x, mode); }
