// Lane-level evaluators of constant folding.
#include "simplify/lane_eval.h"

#include "simplify/gpu_float.h"
#include "simplify/sfu.h"

namespace {

// Classes 0, 1 and 2 give 8, 16 and 32 bits; anything from 3 up counts as 64.
inline int lane_bits(unsigned size_class) { return size_class >= 3 ? 64 : 8 << size_class; }
// The 64-bit case is separate because shifting a 64-bit value by 64 is undefined.
inline uint64_t lane_mask(int bits) { return bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1; }
inline int64_t sext(uint64_t v, int bits) { return int64_t(v << (64 - bits)) >> (64 - bits); }

typedef __int128 i128;

// Operands are cut to the lane width first, but results may carry stray bits above it, which
// fold_int_lane masks off.
uint64_t int_lane(fold_lane_op op, int bits, uint64_t a, uint64_t b, uint64_t c) {
  const uint64_t m = lane_mask(bits);
  a &= m;
  b &= m;
  c &= m;
  const int64_t sa = sext(a, bits), sb = sext(b, bits);
  const int64_t smax = int64_t(m >> 1), smin = -smax - 1;
  switch (op) {
    // The comparison is signed but the difference wraps, so the result reads as unsigned: for
    // 8-bit -128 and 127, 0x7f - 0x80 masks to 255.
    case FOLD_SABSDIFF: return sb < sa ? a - b : b - a;
    case FOLD_UABSDIFF: return b < a ? a - b : b - a;
    // Averages are formed in 128 bits so no pair of lanes overflows.
    case FOLD_SAVG: { i128 s = i128(sa) + sb; return uint64_t(int64_t(s >> 1)); }
    case FOLD_SAVGR: { i128 s = i128(sa) + sb + 1; return uint64_t(int64_t(s >> 1)); }
    case FOLD_UAVG: return uint64_t(((unsigned __int128)a + b) >> 1);
    case FOLD_UAVGR: return uint64_t(((unsigned __int128)a + b + 1) >> 1);
    case FOLD_SMAX: return sa > sb ? a : b;
    case FOLD_SMIN: return sa < sb ? a : b;
    case FOLD_UMAX: return a > b ? a : b;
    case FOLD_UMIN: return a < b ? a : b;
    case FOLD_SSATADD:
      // The limit is moved to the other side of the comparison, so the test cannot overflow even
      // in 64-bit lanes. For 8-bit 100 + 100, 100 > 127 - 100 holds and the result is 127.
      if (sa >= 0 && sb >= 0 && sa > smax - sb) return uint64_t(smax);
      if (sa < 0 && sb < 0 && sa < smin - sb) return uint64_t(smin);
      return a + b;
    case FOLD_SSATSUB:
      if (sa >= 0 && sb < 0 && sa > smax + sb) return uint64_t(smax);
      if (sa < 0 && sb >= 0 && sa < smin + sb) return uint64_t(smin);
      return a - b;
    // ~a & m is the room left above a: for 8-bit 200 + 100 it is 55, less than 100, so the result
    // saturates at 255.
    case FOLD_USATADD: return ((~a & m) < b) ? m : a + b;
    case FOLD_USATSUB: return b < a ? a - b : 0;
    // Shift counts wrap at the lane width in all three shifts, so a count of 9 shifts an 8-bit
    // lane by 1.
    case FOLD_ASHR: return uint64_t(sa >> (b & uint64_t(bits - 1)));
    case FOLD_LSHR: return a >> (b & uint64_t(bits - 1));
    case FOLD_SHL: return a << (b & uint64_t(bits - 1));
    case FOLD_CLS: {
      uint64_t x = (sa < 0 ? ~a : a) & m;  // leading copies of the sign become zeros
      // Only 0 and -1 get here; the builtin is undefined for zero. Otherwise the count includes
      // the sign bit: 8-bit 0xf0 becomes 0x0f and gives 60 - 56 = 4.
      if (x == 0) return uint64_t(bits);
      return uint64_t(__builtin_clzll(x) - (64 - bits));
    }
    case FOLD_CLZ: return a == 0 ? uint64_t(bits) : uint64_t(__builtin_clzll(a) - (64 - bits));
    case FOLD_POPCNT: return uint64_t(__builtin_popcountll(a));
    // The choice is made bit by bit, not once for the lane.
    case FOLD_MUX: return (c & a) | (~c & b);
    default: return 0;
  }
}

// Float minimum/maximum flavours: none quiets a NaN; ties return a for the
// maxima and b for the others.
template <int W>
uint64_t minmax_lane(fold_lane_op op, uint64_t a, uint64_t b) {
  const uint64_t sign = uint64_t(1) << (W - 1);
  auto isnan = [](uint64_t x) {
    return W == 16 ? f16_is_nan(uint16_t(x)) : W == 32 ? f32_is_nan(uint32_t(x)) : f64_is_nan(x);
  };
  auto lt = [](uint64_t x, uint64_t y) {
    return W == 16 ? f16_lt(uint16_t(x), uint16_t(y)) : W == 32 ? f32_lt(uint32_t(x), uint32_t(y)) : f64_lt(x, y);
  };
  bool nan_wins = op == FOLD_FMAX_NAN || op == FOLD_FMIN_NAN || op == FOLD_FABSMAX_NAN || op == FOLD_FABSMIN_NAN;
  // If both operands are NaN, the _NAN forms return a and the others b, so the result is still a
  // NaN.
  if (isnan(a)) return nan_wins ? a : b;
  if (isnan(b)) return nan_wins ? b : a;
  switch (op) {
    case FOLD_FMAX: case FOLD_FMAX_NAN: return lt(a, b) ? b : a;
    case FOLD_FMIN: case FOLD_FMIN_NAN: return lt(a, b) ? a : b;
    // Only the comparison ignores the sign; the chosen operand is returned with its own. Equal
    // magnitudes give b.
    case FOLD_FABSMAX: case FOLD_FABSMAX_NAN: return lt(b & ~sign, a & ~sign) ? a : b;
    default: return lt(a & ~sign, b & ~sign) ? a : b;
  }
}

}  // namespace

uint64_t fold_int_lane(fold_lane_op op, unsigned size_class, uint64_t a, uint64_t b, uint64_t c) {
  int bits = lane_bits(size_class);
  return int_lane(op, bits, a, b, c) & lane_mask(bits);
}

// lane_count must not be zero.
unsigned fold_index_element(unsigned lane_count, uint64_t index, unsigned size_class) {
  index &= lane_mask(lane_bits(size_class));
  // With three lanes only the low two index bits count, so both 3 and 4 select lane 0, whereas 4 %
  // 3 would select lane 1.
  if (lane_count == 3) return unsigned((index & 3) % 3);
  return unsigned(index % lane_count);
}

namespace {

// A width other than 16 or 32 is treated as double, so 8-bit lanes must be turned away earlier, as
// fold_float_lane does.
uint64_t fadd_lane(int bits, uint64_t a, uint64_t b) {
  if (bits == 16) return f16_add(uint16_t(a), uint16_t(b), 3, 0);
  if (bits == 32) return f32_add(uint32_t(a), uint32_t(b), 3, 0);
  return f64_add(a, b, 3, 0);
}

uint64_t fmul_lane(int bits, uint64_t a, uint64_t b) {
  if (bits == 16) return f16_mul(uint16_t(a), uint16_t(b), 3, 0);
  if (bits == 32) return f32_mul(uint32_t(a), uint32_t(b), 3, 0);
  return f64_mul(a, b, 3, 0);
}

// A zero operand wins over an infinity or a NaN in the other one.
uint64_t fmuln_lane(int bits, uint64_t a, uint64_t b) {
  const uint64_t sign = uint64_t(1) << (bits - 1), mag = sign - 1;
  const uint64_t inf = bits == 16 ? 0x7c00 : bits == 32 ? 0x7f800000 : 0x7ff0000000000000;
  bool za = (a & mag) == 0, zb = (b & mag) == 0;
  // With the sign removed, any pattern above infinity is a NaN, so an integer comparison is
  // enough.
  bool na = (a & mag) > inf, nb = (b & mag) > inf;
  bool ia = (a & mag) == inf, ib = (b & mag) == inf;
  // Against a NaN the zero operand comes back with its own sign; against an infinity the zero
  // takes the sign of the product.
  if (na && zb) return b;
  if (za && nb) return a;
  if ((za && ib) || (ia && zb)) return (a ^ b) & sign;
  return fmul_lane(bits, a, b);
}

uint64_t clamp_lane(fold_lane_op op, int bits, uint64_t x) {
  const uint64_t one = bits == 16 ? 0x3c00 : bits == 32 ? 0x3f800000 : 0x3ff0000000000000;
  const uint64_t minus_one = one | (uint64_t(1) << (bits - 1));
  auto mx = [bits](uint64_t p, uint64_t q) {
    return bits == 16 ? f16_max_nan(uint16_t(p), uint16_t(q)) : bits == 32 ? f32_max_nan(uint32_t(p), uint32_t(q)) : f64_max_nan(p, q);
  };
  auto mn = [bits](uint64_t p, uint64_t q) {
    return bits == 16 ? f16_min_nan(uint16_t(p), uint16_t(q)) : bits == 32 ? f32_min_nan(uint32_t(p), uint32_t(q)) : f64_min_nan(p, q);
  };
  switch (op) {
    case FOLD_FCLAMP_0_INF: return mx(x, 0);
    // The lower bound is applied before the upper one: 3.0 passes the first step unchanged and
    // becomes 1 in the second.
    case FOLD_FCLAMP_0_1: return mn(mx(x, 0), one);
    default: return mn(mx(x, minus_one), one);
  }
}

// Each width goes through the single-precision unit. Half operands are widened and the result is
// narrowed again; double operands are narrowed first, so a 64-bit result has no more than single
// precision.
uint64_t frcp_c_lane(int bits, uint64_t a, uint64_t b) {
  if (bits == 32) return sfu_reciprocal_clamped(uint32_t(a), uint32_t(b));
  if (bits == 16) return f32_to_f16(sfu_reciprocal_clamped(f16_to_f32(uint16_t(a)), f16_to_f32(uint16_t(b))), 3);
  return f32_to_f64(sfu_reciprocal_clamped(f64_to_f32(a, 3), f64_to_f32(b, 3)));
}

}  // namespace

uint64_t fold_dot(unsigned size_class, unsigned lanes, const uint64_t* a, const uint64_t* b) {
  const int bits = lane_bits(size_class);
  uint64_t s = 0;
  // Each product and each sum is rounded separately, from lane 0 upward, so the order affects the
  // result. f32_dot4 instead rounds one combined sum. Zero lanes give +0.
  for (unsigned i = 0; i < lanes; ++i) s = fadd_lane(bits, s, fmul_lane(bits, a[i], b[i]));
  return s;
}

// Returns 1 with *out filled, or 0 with *out untouched when the size has no divide routine here.
int fold_movd_lane(unsigned size_class, uint64_t x, uint64_t divisor, uint64_t* out) {
  if (size_class == 2) {
    *out = sfu_divide(uint32_t(x), uint32_t(divisor));
    return 1;
  }
  if (size_class == 1) {
    *out = sfu_divide_half(uint16_t(x), uint16_t(divisor));
    return 1;
  }
  return 0;
}

// Returns 1 when *out holds the folded lane. A return of 0 means the operation or width is not
// folded and *out was not written, so callers must check it first.
int fold_float_lane(fold_lane_op op, unsigned size_class, uint64_t a, uint64_t b, uint64_t* out) {
  const int bits = lane_bits(size_class);
  if (bits < 16) return 0;
  const uint64_t m = lane_mask(bits);
  a &= m;
  b &= m;
  switch (op) {
    case FOLD_FADD:
      *out = fadd_lane(bits, a, b);
      return 1;
    case FOLD_FDIV:
      // Division is folded for 32-bit lanes only; the reciprocal below also takes 64-bit ones.
      if (bits != 32) return 0;
      *out = sfu_divide(uint32_t(a), uint32_t(b));
      return 1;
    case FOLD_FRCP:
      if (bits == 16) return 0;
      *out = bits == 32 ? uint64_t(sfu_reciprocal(uint32_t(a))) : f64_reciprocal(a);
      return 1;
    case FOLD_FABS:
      *out = a & (m >> 1);
      return 1;
    case FOLD_FMUL:
      *out = fmul_lane(bits, a, b);
      return 1;
    case FOLD_FMULN:
      *out = fmuln_lane(bits, a, b);
      return 1;
    case FOLD_FCLAMP_0_INF: case FOLD_FCLAMP_0_1: case FOLD_FCLAMP_M1_1:
      *out = clamp_lane(op, bits, a);
      return 1;
    case FOLD_FRCP_C:
      *out = frcp_c_lane(bits, a, b);
      return 1;
    case FOLD_FMAX: case FOLD_FMAX_NAN: case FOLD_FMIN: case FOLD_FMIN_NAN:
    case FOLD_FABSMAX: case FOLD_FABSMAX_NAN: case FOLD_FABSMIN: case FOLD_FABSMIN_NAN:
      *out = bits == 16 ? minmax_lane<16>(op, a, b) : bits == 32 ? minmax_lane<32>(op, a, b) : minmax_lane<64>(op, a, b);
      return 1;
    default:
      return 0;
  }
}

namespace {
template <class T, class Eq, class Lt, class Le, class IsNan>
T lane_test(unsigned cond, T a, T b, Eq eq, Lt lt, Le le, IsNan isnan) {
  // Conditions 12 and 13 are negated comparisons. Without this gate a NaN operand, for which
  // less-than is false, would make them true.
  bool ordered = !isnan(a) && !isnan(b);
  bool r;
  switch (cond) {
    case 10: r = eq(a, b); break;
    case 11: r = !eq(a, b); break;
    case 12: r = ordered && !lt(a, b); break;
    case 13: r = ordered && !le(a, b); break;
    case 14: r = le(a, b); break;
    case 15: r = lt(a, b); break;
    // Any code outside 10 to 15 asks only whether neither operand is a NaN.
    default: r = ordered; break;
  }
  // The outer cast matters for 16-bit lanes: ~ promotes to int, and the cast brings the value back
  // to 0xffff.
  return r ? T(~T(0)) : T(0);
}
}  // namespace

// The result is a lane mask, not a 0 or 1: condition 15 with 1.0 and 2.0 gives 0xffff.
uint16_t f16_lane_test(unsigned cond, uint16_t a, uint16_t b) {
  return lane_test<uint16_t>(cond, a, b, f16_eq, f16_lt, f16_le, f16_is_nan);
}
uint32_t f32_lane_test(unsigned cond, uint32_t a, uint32_t b) {
  return lane_test<uint32_t>(cond, a, b, f32_eq, f32_lt, f32_le, f32_is_nan);
}
uint64_t f64_lane_test(unsigned cond, uint64_t a, uint64_t b) {
  return lane_test<uint64_t>(cond, a, b, f64_eq, f64_lt, f64_le, f64_is_nan);
}
