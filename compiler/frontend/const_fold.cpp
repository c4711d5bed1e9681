// Constant evaluation on the bit-exact GPU arithmetic. Integer arithmetic
// runs on unsigned 64-bit words so that wrapping is defined; shift counts,
// bit-field positions and exponents are bounded before any host shift.
#include "frontend/const_fold.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "support/message_log.h"
#include "frontend/ast_type.h"
#include "simplify/gpu_float.h"
#include "simplify/sfu.h"

namespace {

// Evaluates operators and built-in functions on constants so that the result agrees with the GPU.
// A constant is held as 64-bit slots: floats as the bits of a double, integers extended to 64
// bits, booleans as 0 or 1. Component operations go through const_fold_component and whole vectors
// or matrices through const_fold_vector_builtin; both compute in wide form and then narrow numeric
// results to the precision of the result type. Special functions run through the table evaluator,
// whose failure sets a flag in the shared evaluation state that stays set.
const unsigned RNE = gpu_round_nearest_even;

struct scalar_info {
  uint32_t kind;
  int32_t precision;
  int32_t is_unsigned;
};

// Reduces a vector, matrix or array type to its scalar. A null type gives an unknown kind and no
// precision, so callers may pass one for an operand they do not have.
scalar_info scalar_of(const ast_type* type) {
  const ast_type* t = type ? ast_type_innermost(type) : nullptr;
  if (!t) return {TYPE_UNKNOWN, PRECISION_NONE, 0};
  return {t->kind, t->precision, t->is_unsigned};
}

uint64_t dbits(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof(b));
  return b;
}

double dval(uint64_t b) {
  double d;
  memcpy(&d, &b, sizeof(d));
  return d;
}

uint32_t single(uint64_t v) { return f64_to_f32(v, RNE); }
uint64_t widen(uint32_t s) { return f32_to_f64(s); }
uint64_t add(uint64_t a, uint64_t b) { return f64_add(a, b, RNE, 0); }
uint64_t mul(uint64_t a, uint64_t b) { return f64_mul(a, b, RNE, 0); }
// Flipping the sign bit also works for zeros, infinities and NaNs: +0.0 becomes -0.0, which a
// subtraction from zero would not give.
uint64_t neg(uint64_t a) { return a ^ (uint64_t(1) << 63); }
// Rounds to single precision but keeps the slot in double form, so the value can go straight into
// the next double operation.
uint64_t to_single(uint64_t v) { return widen(single(v)); }

const uint64_t kZero = 0;                        // +0.0
const uint64_t kOne = 0x3ff0000000000000ull;     // 1.0
const uint64_t kMinusOne = 0xbff0000000000000ull;
const uint64_t kHalf = 0x3fe0000000000000ull;

// Accepts widths from 1 to 64; 64 has its own mask because shifting by the full width is
// undefined. With 16 bits, 0xffff becomes 0x7fff after the exclusive or, and subtracting 0x8000
// leaves -1.
int64_t sext(uint64_t v, unsigned bits) {
  uint64_t sign = uint64_t(1) << (bits - 1);
  uint64_t m = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
  v &= m;
  return int64_t((v ^ sign) - sign);
}

// Runs one special-function instruction; a failure is an internal error.
int sfu(const_eval* e, int code, const uint32_t a[4], const uint32_t b[4], uint32_t v[4]) {
  int status = vlut_eval(code, a, b, v, RNE);
  if (status == VLUT_OK) return 1;
  // Only the first failure of an evaluation is logged. The flag stays set and the lanes become
  // zero, so the caller can finish its formula and the failure is tested once at the end.
  if (!e->failed && e->log) {
    char text[160];
    vlut_failure_text(status, code, a, RNE, text, sizeof(text));
    message_log_error(e->log, MSG_KIND_INTERNAL_ERROR, 0, "%s", text);
  }
  e->failed = 1;
  v[0] = v[1] = v[2] = v[3] = 0;
  return 0;
}

// The lane-0 result of a one-operand special function on a single, widened.
uint64_t sfu1(const_eval* e, int code, uint32_t x) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {0, 0, 0, 0}, v[4];
  sfu(e, code, a, b, v);
  return widen(v[0]);
}

// Multiplies by the GPU's single-precision reciprocal instead of dividing, so the last bits may
// differ from a host division.
uint64_t divide_float(const_eval* e, uint64_t x, uint64_t y) { return mul(x, sfu1(e, VLUT_RCP, single(y))); }

// Runs the two-instruction functions. Lanes 2 and 3 of the first result are multiplied, either as
// floats or as a full 64-bit integer product split over two lanes, and the second instruction
// combines that with the first result. For example, 0x80000000 times 2 gives a low word of 0 and a
// high word of 1.
uint64_t two_step(const_eval* e, int first, uint32_t x, uint32_t y, bool float_product) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {y, 0, 0, 0}, v[4];
  sfu(e, first, a, b, v);
  uint32_t b2[4] = {0, 0, 0, 0};
  if (float_product) {
    b2[0] = single(mul(widen(v[2]), widen(v[3])));
  } else {
    uint64_t p = uint64_t(v[2]) * v[3];
    b2[0] = uint32_t(p);
    b2[1] = uint32_t(p >> 32);
  }
  uint32_t r[4];
  sfu(e, VLUT_FLUT_IT2, v, b2, r);
  return widen(r[0]);
}

const uint64_t kLog2e = dbits(1.4426950408889634);
const uint64_t kLn2 = dbits(0.6931471805599453);
const uint64_t kInvPi = dbits(0.3183098861837907);

// The exponential is taken as 2 to the power x times log2(e), and the logarithm below as ln(2)
// times log2(x), since the table functions work in base 2.
uint64_t exp_of(const_eval* e, uint64_t x) { return sfu1(e, VLUT_EXP2, single(mul(kLog2e, x))); }
uint64_t ln_of(const_eval* e, uint64_t x) { return to_single(mul(kLn2, sfu1(e, VLUT_LOG2, single(x)))); }

uint64_t transcendental(const_eval* e, const ast_type* result, uint32_t op, uint64_t x, uint64_t y) {
  switch (op) {
    // The table functions take their angle in units of pi, so an input of pi/2 arrives as 0.5.
    case 77: return sfu1(e, VLUT_SINPI, single(mul(x, kInvPi)));
    case 78: return sfu1(e, VLUT_COSPI, single(mul(x, kInvPi)));
    case 79: {
      uint32_t t = single(mul(x, kInvPi));
      // The tangent is the sine times the reciprocal of the cosine, both from the same rounded
      // angle.
      uint64_t s = sfu1(e, VLUT_SINPI, t), c = sfu1(e, VLUT_COSPI, t);
      return mul(s, sfu1(e, VLUT_RCP, single(c)));
    }
    case 80: return sfu1(e, VLUT_ASIN, single(x));
    case 81: return sfu1(e, VLUT_ACOS, single(x));
    // The one-argument arc tangent is the two-argument one with a second operand of 1.
    case 82: return two_step(e, VLUT_FATAN2_IT1, single(x), single(kOne), true);
    case 83: return two_step(e, VLUT_FATAN2_IT1, single(x), single(y), true);
    case 84: {
      uint32_t base = single(x);
      // A base with its sign bit set, including -0.0, counts as +0.0; the square root below does
      // the same with its operand.
      if (base & 0x80000000u) base = 0;
      return two_step(e, VLUT_FPOW_IT1, base, single(y), false);
    }
    case 85: return exp_of(e, x);
    case 87: return sfu1(e, VLUT_EXP2, single(x));
    case 89: return sfu1(e, VLUT_LOG2, single(x));
    case 86: return ln_of(e, x);
    case 91: {
      uint32_t s = single(x);
      if (s & 0x80000000u) s = 0;
      return sfu1(e, VLUT_SQRT_FAST, s);
    }
    case 92: return sfu1(e, VLUT_RSQ, single(x));
    case 100: {
      // Computes x - y * floor(x / y) with the reciprocal and the quotient each rounded to the
      // result's precision before the floor. For x = -1 and y = 3 the quotient is about -0.33, its
      // floor -1, and the result 2.
      uint64_t r = const_round_float_to_precision(dbits(1.0 / dval(y)), result);
      uint64_t q = const_round_float_to_precision(mul(x, r), result);
      q = f64_round_to_int(q, gpu_round_down);
      return add(x, neg(mul(y, q)));
    }
    case 162: case 163: case 164: {
      // The hyperbolic functions are built from the exponentials of x and -x: half the difference,
      // half the sum, or the difference over the sum.
      uint64_t ep = exp_of(e, x), en = exp_of(e, neg(x));
      if (op == 162) return mul(add(ep, neg(en)), kHalf);
      if (op == 163) return mul(add(ep, en), kHalf);
      return mul(add(ep, neg(en)), f64_rcp_approx(add(ep, en)));
    }
    case 165: case 166: {
      uint64_t v = x;
      // Raising the operand to at least 1 keeps the value under the square root from going
      // negative. At 1 the root is 0 and the logarithm of 1 gives 0.
      if (op == 166 && f64_lt(v, kOne)) v = kOne;
      uint64_t u = to_single(add(mul(v, v), op == 165 ? kOne : kMinusOne));
      uint64_t r = sfu1(e, VLUT_SQRT_FAST, single(u));
      uint64_t w = to_single(add(v, r));
      return ln_of(e, w);
    }
    case 167: {
      uint64_t v = x;
      if (f64_lt(kOne, v)) v = widen(single(dbits(1.0 - 1e-7)));
      else if (f64_le(v, kMinusOne)) v = widen(single(dbits(-1.0 + 1e-7)));
      // Half the logarithm of (1 + v) / (1 - v): for v = 0.5 the quotient is 3 and the result
      // about 0.549.
      uint64_t w = to_single(mul(add(kOne, v), f64_rcp_approx(add(kOne, neg(v)))));
      return mul(ln_of(e, w), kHalf);
    }
    default: return 0;
  }
}

// Returns results that may be wider than the type; const_fold_component cuts them afterwards. The
// largest 32-bit int plus 1 leaves here as 2147483648 and becomes -2147483648 there.
uint64_t fold_int(const ast_type* result, uint32_t op, uint64_t x, uint64_t y, const scalar_info& r) {
  bool is_unsigned = r.is_unsigned != 0;
  switch (op) {
    case 10: return 0 - x;
    case 11: return x;
    case 12: return x + y;
    case 13: return x - y;
    case 14: return x * y;
    case 15:
      // Division by zero gives all ones, which reads as -1 in a signed type and as the largest
      // value in an unsigned one.
      if (y == 0) return ~uint64_t(0);
      if (is_unsigned) return x / y;
      // This one quotient does not fit in 64 bits, and the host division would be undefined.
      if (int64_t(x) == INT64_MIN && int64_t(y) == -1) return uint64_t(INT64_MAX);
      return uint64_t(int64_t(x) / int64_t(y));
    case 16:
      if (y == 0) return ~uint64_t(0);
      if (r.precision != PRECISION_NONE && is_unsigned) return x % y;
      if (int64_t(y) == -1) return int64_t(x) == INT64_MIN ? uint64_t(INT64_MAX) : 0;
      return uint64_t(int64_t(x) % int64_t(y));
    case 54: return x & y;
    case 55: return x | y;
    case 56: return x ^ y;
    case 57: return ~x;
    case 58: case 59: {
      // The count wraps at the operand's width: a shift by 17 becomes 1 at mediump, and a shift by
      // 33 becomes 1 at 32 bits.
      unsigned count = unsigned(y & (r.precision == PRECISION_MEDIUMP ? 15 : 31));
      if (op == 58) return x << count;
      if (is_unsigned) return x >> count;
      int64_t s = int64_t(x);
      // Shifts a negative value arithmetically without relying on the host's signed shift: -8 >> 1
      // complements to 7, shifts to 3 and complements back to -4.
      return s < 0 ? ~(~uint64_t(s) >> count) : uint64_t(s) >> count;
    }
    case 93: return int64_t(x) < 0 ? 0 - x : x;
    case 96: return int64_t(x) < 0 ? ~uint64_t(0) : x ? 1 : 0;
    case 101: case 102: {
      unsigned bits = r.precision == PRECISION_MEDIUMP ? 16 : 32;
      bool less = is_unsigned ? (x & ((uint64_t(1) << bits) - 1)) < (y & ((uint64_t(1) << bits) - 1))
                              : sext(x, bits) < sext(y, bits);
      // One comparison serves both operations. With x = 3 and y = 5, 101 returns x because x is
      // less, and 102 returns y for the same reason.
      return (op == 101) == less ? x : y;
    }
    default: (void)result; return 0;
  }
}

}  // namespace

uint64_t const_bits_from_double(double d) { return dbits(d); }
uint64_t const_bits_from_int(int64_t v) { return uint64_t(v); }
uint64_t const_bits_from_bool(int b) { return b ? 1 : 0; }
uint64_t const_f32_bits_to_f64(uint32_t f) { return f32_to_f64(f); }
double const_bits_as_double(uint64_t slot) { return dval(slot); }

int const_bits_is_true(const ast_type* type, uint64_t slot) {
  // Floats are compared as values because -0.0 has a nonzero bit pattern yet counts as false.
  if (scalar_of(type).kind == TYPE_FLOAT) return dval(slot) != 0.0;
  return slot != 0;
}

int64_t const_bits_to_integer(const ast_type* type, uint64_t slot) {
  if (scalar_of(type).kind == TYPE_FLOAT) return int64_t(f64_to_i64(slot, gpu_round_zero));
  return int64_t(slot);
}

// Unlike const_round_to_precision, this leaves a float without a precision unrounded; lowp stays
// as it is in both.
uint64_t const_round_float_to_precision(uint64_t bits, const ast_type* type) {
  int32_t p = scalar_of(type).precision;
  if (p == PRECISION_MEDIUMP) return widen(f16_to_f32(f64_to_f16(bits, RNE)));
  if (p == PRECISION_HIGHP) return to_single(bits);
  return bits;
}

// The last step of most folds. Integers wrap to 16 bits at mediump and to 32 otherwise, so a
// signed mediump 40000 becomes -25536. Booleans pass through.
uint64_t const_round_to_precision(uint64_t slot, const ast_type* type) {
  scalar_info s = scalar_of(type);
  if (s.kind == TYPE_INT) {
    unsigned bits = s.precision == PRECISION_MEDIUMP ? 16 : 32;
    if (s.is_unsigned) return slot & ((uint64_t(1) << bits) - 1);
    return uint64_t(sext(slot, bits));
  }
  if (s.kind == TYPE_FLOAT) {
    if (s.precision == PRECISION_MEDIUMP) return widen(f16_to_f32(f64_to_f16(slot, RNE)));
    if (s.precision == PRECISION_LOWP) return slot;
    return to_single(slot);
  }
  return slot;
}

uint64_t const_slot_convert(const ast_type* destination, uint64_t slot, const ast_type* source) {
  scalar_info d = scalar_of(destination), s = scalar_of(source);
  if (d.kind == TYPE_FLOAT) {
    uint64_t v;
    if (s.kind == TYPE_BOOL) v = slot ? kOne : kZero;
    else if (s.kind == TYPE_INT) v = s.is_unsigned ? u64_to_f64(slot, RNE) : i64_to_f64(slot, RNE);
    else v = slot;
    // The value is rounded to single before half, so this can differ from the direct rounding in
    // const_round_to_precision.
    if (d.precision == PRECISION_MEDIUMP) return widen(f16_to_f32(f32_to_f16(single(v), RNE)));
    if (d.precision == PRECISION_HIGHP) return to_single(v);
    return v;
  }
  if (d.kind == TYPE_BOOL) return s.kind == TYPE_FLOAT ? dval(slot) != 0.0 : slot != 0;
  if (d.kind != TYPE_INT) return slot;
  if (s.kind == TYPE_FLOAT) {
    if (d.precision == PRECISION_MEDIUMP || d.precision == PRECISION_HIGHP) {
      // The narrowing to single truncates, because rounding to nearest could lift a value just
      // below 3 up to 3 and change the integer part.
      int64_t v = int32_t(f32_to_i32(f64_to_f32(slot, gpu_round_zero), gpu_round_zero));
      if (d.precision == PRECISION_MEDIUMP) {
        // A mediump integer saturates here instead of wrapping: as unsigned, 70000 becomes 65535
        // and -5 becomes 0.
        if (d.is_unsigned) return uint64_t(v < 0 ? 0 : v > 65535 ? 65535 : v);
        return uint64_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
      }
      if (d.is_unsigned) return v < 0 ? 0 : uint64_t(v);
      return uint64_t(v);
    }
    return f64_to_i64(slot, gpu_round_zero);
  }
  // Integer or bool source: to the source's own width, then the destination's.
  unsigned sbits = s.precision == PRECISION_MEDIUMP ? 16 : 32;
  // The source is cut to its own width first, so stray high bits do not reach the destination. A
  // highp -1 becomes 65535 as a mediump unsigned value.
  uint64_t v = s.is_unsigned ? slot & ((uint64_t(1) << sbits) - 1) : uint64_t(sext(slot, sbits));
  if (s.kind == TYPE_BOOL) v = slot != 0;
  unsigned dbits_ = d.precision == PRECISION_MEDIUMP ? 16 : 32;
  return d.is_unsigned ? v & ((uint64_t(1) << dbits_) - 1) : uint64_t(sext(v, dbits_));
}

// Folds one component. A comparison's result is boolean, so the operand kind has to come from the
// operator itself: 25 to 28 compare signed integers, 29 to 32 unsigned ones and 33 to 38 floats. A
// special function may fail and still return a value, so the caller must test the failed flag.
uint64_t const_fold_component(const_eval* e, const ast_type* result, uint32_t op, uint64_t x, uint64_t y,
                              uint64_t z, const ast_type* type_x, const ast_type* type_z) {
  scalar_info r = scalar_of(result);
  bool is_float = r.kind == TYPE_FLOAT;
  uint64_t v = 0;
  switch (op) {
    case 5: v = !x; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 54: case 55: case 56: case 57: case 58: case 59:
    case 93: case 101: case 102:
      // The operators in this group are shared between integers and floats, and the result type
      // picks the arithmetic.
      if (!is_float) {
        v = fold_int(result, op, x, y, r);
        break;
      }
      switch (op) {
        case 10: v = neg(x); break;
        case 11: v = x; break;
        case 12: v = add(x, y); break;
        case 13: v = add(x, neg(y)); break;
        case 14: v = mul(x, y); break;
        case 101: v = f64_min(x, y); break;
        case 102: v = f64_max(x, y); break;
        default: v = 0; break;
      }
      break;
    case 15:
      v = is_float ? divide_float(e, x, y) : fold_int(result, op, x, y, r);
      break;
    case 23: v = x == y; break;
    case 24: v = x != y; break;
    case 25: v = int64_t(x) < int64_t(y); break;
    case 26: v = int64_t(x) <= int64_t(y); break;
    case 27: v = int64_t(x) >= int64_t(y); break;
    case 28: v = int64_t(x) > int64_t(y); break;
    case 29: v = x < y; break;
    case 30: v = x <= y; break;
    case 31: v = x >= y; break;
    case 32: v = x > y; break;
    case 33: v = f64_lt(x, y); break;
    case 34: v = f64_le(x, y); break;
    case 35: v = f64_eq(x, y); break;
    case 36: v = !f64_eq(x, y); break;
    // Greater-or-equal is made from the negated less-than, so NaN has to be excluded explicitly;
    // otherwise a comparison with NaN would come out true.
    case 37: v = !f64_lt(x, y) && !f64_is_nan(x) && !f64_is_nan(y); break;
    case 38: v = !f64_le(x, y) && !f64_is_nan(x) && !f64_is_nan(y); break;
    case 51: v = x && y; break;
    case 52: v = x || y; break;
    case 53: v = (x != 0) != (y != 0); break;
    case 75: v = mul(x, dbits(M_PI / 180.0)); break;
    case 76: v = mul(x, dbits(180.0 / M_PI)); break;
    case 95: v = x & ~(uint64_t(1) << 63); break;
    case 96:
      if (!is_float) v = fold_int(result, op, x, y, r);
      else v = f64_lt(x, kZero) ? kMinusOne : f64_lt(kZero, x) ? kOne : kZero;
      break;
    case 97: v = f64_round_to_int(x, gpu_round_down); break;
    case 98: v = f64_round_to_int(x, gpu_round_up); break;
    case 190: v = f64_round_to_int(x, gpu_round_zero); break;
    // The two roundings differ on ties: 2.5 becomes 2 here and 3 in the next case.
    case 168: v = f64_round_to_int(x, gpu_round_nearest_even); break;
    case 108: v = f64_round_to_int(x, gpu_round_nearest_away); break;
    case 99:
      // An infinity minus its own floor would be NaN, so it is answered with zero. For -0.25 the
      // floor is -1 and the result 0.75.
      if ((x & ~(uint64_t(1) << 63)) == 0x7ff0000000000000ull) v = kZero;
      else v = add(x, neg(f64_round_to_int(x, gpu_round_down)));
      break;
    case 103:
      if (is_float) {
        // The lower bound is tested first, so it wins if the bounds are reversed.
        v = f64_lt(x, y) ? y : f64_lt(z, x) ? z : x;
      } else if (r.is_unsigned) {
        v = x < y ? y : z < x ? z : x;
      } else {
        v = int64_t(x) < int64_t(y) ? y : int64_t(z) < int64_t(x) ? z : x;
      }
      break;
    case 104:
      // With a boolean third operand this selects a whole value; otherwise it blends, so 2 and 4
      // at 0.25 give 2.5.
      if (scalar_of(type_z).kind == TYPE_BOOL) v = z ? y : x;
      else v = dbits((1.0 - dval(z)) * dval(x) + dval(y) * dval(z));
      break;
    case 105: v = f64_lt(y, x) ? kZero : kOne; break;
    case 106: {
      double t = (dval(z) - dval(x)) / (dval(y) - dval(x));
      // The negated test also catches the NaN that equal edges can produce, and sends it to zero.
      // With edges 0 and 2 and a value of 1, t is 0.5 and the curve gives 0.5.
      if (!(t >= 0.0)) v = kZero;
      else if (t > 1.0) v = kOne;
      else v = dbits(t * t * (3.0 - 2.0 * t));
      break;
    }
    case 170: v = f64_is_nan(x) != 0; break;
    case 171: v = (x & ~(uint64_t(1) << 63)) == 0x7ff0000000000000ull; break;
    // Reads the single-precision bits as an integer: 1.0 gives 1065353216. The sign extension
    // matches the slot form of a signed integer.
    case 172: v = uint64_t(int64_t(int32_t(single(x)))); break;
    case 173: v = single(x); break;
    case 174: case 175: v = widen(uint32_t(x)); break;
    case 191: case 192: case 193: v = kZero; break;
    case 77: case 78: case 79: case 80: case 81: case 82: case 83: case 84: case 85: case 86: case 87: case 89:
    case 91: case 92: case 100: case 162: case 163: case 164: case 165: case 166: case 167:
      v = transcendental(e, result, op, x, y);
      break;
    default: v = 0; break;
  }
  (void)type_x;
  // Wrapped integers and double-width floats are brought to their declared size here, so the cases
  // above need not do it.
  return const_round_to_precision(v, result);
}

// ---------------------------------------------------------------------------
// vector-level operations

namespace {

// Vectors and scalars count as a single column, which lets the matrix code treat both operand
// forms alike.
uint32_t rows_of(const ast_type* t) { return t->kind == TYPE_MATRIX ? ast_type_rows(t) : ast_type_vector_size(t); }
uint32_t columns_of(const ast_type* t) { return t->kind == TYPE_MATRIX ? ast_type_columns(t) : 1; }

// Adds from the first element on and rounds at each step; changing the order could change the last
// bits.
uint64_t sum_of_products(const uint64_t* a, const uint64_t* b, uint32_t n) {
  uint64_t s = kZero;
  for (uint32_t i = 0; i < n; ++i) s = add(s, mul(a[i], b[i]));
  return s;
}

uint64_t length_of(const_eval* e, const uint64_t* a, uint32_t n) {
  return sfu1(e, VLUT_SQRT_FAST, single(sum_of_products(a, a, n)));
}

// Copies the matrix without one column and one row, still column by column, and takes its
// determinant. The buffer holds nine values, so n may be at most 4. For n = 3 without column 0 and
// row 1 it takes elements 3, 5, 6 and 8.
uint64_t minor_determinant(const uint64_t* m, uint32_t n, uint32_t skip_col, uint32_t skip_row) {
  uint64_t sub[9];
  uint32_t k = 0;
  for (uint32_t c = 0; c < n; ++c) {
    if (c == skip_col) continue;
    for (uint32_t r = 0; r < n; ++r)
      if (r != skip_row) sub[k++] = m[c * n + r];
  }
  return const_determinant(sub, n - 1);
}

uint64_t snorm_pack(uint64_t x, double scale, bool is_signed) {
  uint64_t c = is_signed ? f64_clamp_m1_1(x) : (f64_lt(x, kZero) ? kZero : f64_lt(kOne, x) ? kOne : x);
  // NaN is replaced after the clamp, since the comparisons there may let it through and it has no
  // integer value.
  if (f64_is_nan(c)) c = kZero;
  // Ties round away from zero: 0.5 at a scale of 255 is 127.5 and packs as 128.
  uint64_t r = f64_round_to_int(mul(c, dbits(scale)), gpu_round_nearest_away);
  return is_signed ? f64_to_i64(r, gpu_round_zero) : f64_to_u64(r, gpu_round_zero);
}

uint32_t f32_clamp(uint32_t v, bool is_signed) {
  if (f32_is_nan(v)) return v;
  uint32_t lo = is_signed ? 0xbf800000u : 0, hi = 0x3f800000u;
  if (f32_lt(v, lo)) return lo;
  if (f32_lt(hi, v)) return hi;
  return v;
}

}  // namespace

// Expands along the first column with signs alternating by row, calling minor_determinant, which
// calls back with a smaller size until 2 or 1 ends it. The elements 1, 2, 3, 4 are two columns and
// give 4 - 6 = -2.
uint64_t const_determinant(const uint64_t* m, uint32_t n) {
  if (n == 1) return m[0];
  if (n == 2) return add(mul(m[0], m[3]), neg(mul(m[2], m[1])));
  uint64_t sum = kZero;
  for (uint32_t r = 0; r < n; ++r) {
    uint64_t term = mul(m[r], minor_determinant(m, n, 0, r));
    sum = add(sum, (r & 1) ? neg(term) : term);
  }
  return sum;
}

// Returns 1 with the result in out, or 0 when the call must stay unfolded: an unknown operator,
// bit positions out of range, or a failed special function. On 0, out may already be partly
// written and must not be used.
int const_fold_vector_builtin(const_eval* e, const ast_type* result, uint32_t op, uint64_t* out, uint32_t count,
                              const uint64_t* x, const uint64_t* y, const uint64_t* z, const uint64_t* w,
                              const ast_type* type_x, const ast_type* type_y) {
  scalar_info sx = scalar_of(type_x);
  uint32_t nx = type_x ? uint32_t(ast_type_component_count(type_x)) : 0;
  uint32_t ny = type_y ? uint32_t(ast_type_component_count(type_y)) : 0;
  switch (op) {
    case 39: case 42: case 40: case 44: case 41: case 43: case 47: case 48: {
      bool equal = true;
      for (uint32_t i = 0; i < nx; ++i)
        if (sx.kind == TYPE_FLOAT ? !f64_eq(x[i], y[i]) : x[i] != y[i]) equal = false;
      bool inequality = op == 39 || op == 40 || op == 44 || op == 48;
      // These operators reduce the whole operand to one boolean, so they return at once without
      // the final rounding. One NaN component is enough to make the operands unequal.
      out[0] = inequality ? !equal : equal;
      return 1;
    }
    case 128: case 129: {
      bool any = false, all = true;
      for (uint32_t i = 0; i < nx; ++i) {
        bool t = const_bits_is_true(type_x, x[i]);
        any = any || t;
        all = all && t;
      }
      out[0] = op == 128 ? any : all;
      return 1;
    }
    case 176: case 178:
      // The first component goes into the low half. The mask cuts the sign extension of a negative
      // value, which would otherwise overwrite the upper half.
      out[0] = (snorm_pack(x[0], op == 176 ? 32767.0 : 65535.0, op == 176) & 0xffff) |
               ((snorm_pack(x[1], op == 176 ? 32767.0 : 65535.0, op == 176) & 0xffff) << 16);
      break;
    case 182: case 184: {
      uint64_t v = 0;
      for (uint32_t i = 0; i < 4; ++i)
        v |= (snorm_pack(x[i], op == 182 ? 127.0 : 255.0, op == 182) & 0xff) << (8 * i);
      out[0] = v;
      break;
    }
    case 177: case 179:
      for (uint32_t i = 0; i < 2; ++i) {
        uint32_t half = uint32_t(x[0] >> (16 * i)) & 0xffff;
        uint32_t f = op == 177 ? i32_to_f32(uint32_t(int32_t(int16_t(half))), RNE) : u32_to_f32(half, RNE);
        uint32_t scale = op == 177 ? single(dbits(1.0 / 32767.0)) : single(dbits(1.0 / 65535.0));
        // The scale is a rounded reciprocal, and -32768 times it lies just below -1, so the signed
        // form needs the clamp that follows.
        uint32_t v = single(f32_mul_to_f64(f, scale, 0));
        out[i] = widen(op == 177 ? f32_clamp(v, true) : v);
      }
      break;
    case 183: case 185:
      for (uint32_t i = 0; i < 4; ++i) {
        uint32_t byte = uint32_t(x[0] >> (8 * i)) & 0xff;
        uint32_t f = op == 183 ? i32_to_f32(uint32_t(int32_t(int8_t(byte))), RNE) : u32_to_f32(byte, RNE);
        uint32_t scale = op == 183 ? single(dbits(1.0 / 127.0)) : single(dbits(1.0 / 255.0));
        uint32_t v = single(f32_mul_to_f64(f, scale, 0));
        out[i] = widen(op == 183 ? f32_clamp(v, true) : v);
      }
      break;
    case 180:
      out[0] = uint64_t(f32_to_f16(single(x[0]), RNE)) | (uint64_t(f32_to_f16(single(x[1]), RNE)) << 16);
      break;
    case 181:
      out[0] = widen(f16_to_f32(uint16_t(x[0])));
      out[1] = widen(f16_to_f32(uint16_t(x[0] >> 16)));
      break;
    case 215: case 216: {
      // Positions outside the 32 bits are undefined in the language: such a
      // call is left for the GPU rather than folded with host shifts.
      for (uint32_t i = 0; i < count; ++i) {
        // Position and width are read once from component 0 and apply to all components.
        int64_t offset = int64_t(op == 215 ? y[0] : z[0]);
        int64_t bits = int64_t(op == 215 ? z[0] : w[0]);
        if (offset < 0 || bits < 0 || offset + bits > 32) return 0;
        uint64_t base = x[i] & 0xffffffffu;
        if (op == 215) {
          // A width of zero would need a 32-bit shift of a 32-bit value below, which is undefined.
          if (bits == 0) {
            out[i] = 0;
          } else {
            // Moves the field to the top of the word and back down, so the second shift extends
            // it. Offset 4 and width 8 in 0xabcd give 0xbc: 188 unsigned, or -68 signed.
            uint32_t shifted = uint32_t(base << (32 - offset - bits));
            out[i] = sx.is_unsigned ? uint64_t(shifted >> (32 - bits))
                                    : uint64_t(int64_t(int32_t(shifted)) >> (32 - bits));
          }
        } else {
          // The mask is built in 64 bits so that a width of 32 still works.
          uint64_t mask = ((uint64_t(1) << bits) - 1) << offset;
          out[i] = ((base & ~mask) | ((y[i] << offset) & mask)) & 0xffffffffu;
        }
      }
      break;
    }
    case 217: case 218: case 219: case 220:
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t v = uint32_t(x[i]);
        int64_t r = 0;
        if (op == 217) {
          uint32_t rev = 0;
          for (int b = 0; b < 32; ++b) rev |= ((v >> b) & 1u) << (31 - b);
          r = int64_t(rev);
        } else if (op == 218) {
          r = __builtin_popcount(v);
        } else if (op == 219) {
          // The host's bit scans are undefined on zero, so zero is answered with -1 here and in
          // the next case.
          r = v ? __builtin_ctz(v) : -1;
        } else {
          // For a negative signed value the highest zero bit is wanted, so it is complemented
          // first: -8 becomes 7 and gives 2, while -1 becomes 0 and gives -1.
          uint32_t m = (!sx.is_unsigned && (v >> 31)) ? ~v : v;
          r = m ? 31 - __builtin_clz(m) : -1;
        }
        out[i] = uint64_t(r);
      }
      break;
    case 222:
      for (uint32_t i = 0; i < count; ++i) {
        uint32_t s = single(x[i]);
        uint32_t exponent = (s >> 23) & 0xff;
        // When there are fewer exponents than values, the last one is reused, so a single exponent
        // scales the whole vector.
        int64_t n = sext(y[i < ny ? i : ny - 1], 32);
        // Zeros, infinities and NaNs do not change under scaling, and the exponent arithmetic
        // below would corrupt them.
        if ((s & 0x7fffffffu) == 0 || exponent == 255) {
          out[i] = widen(s);
          continue;
        }
        if (exponent == 0) {
          // A denormal input scales through the host-free GPU path.
          out[i] = widen(f32_ldexp(s, int32_t(n < -1000 ? -1000 : n > 1000 ? 1000 : n), gpu_round_zero));
          continue;
        }
        int64_t e2 = int64_t(exponent) + n;
        uint32_t sign = s & 0x80000000u;
        uint32_t r;
        if (e2 >= 255) {
          r = sign | 0x7f800000u;
        } else if (e2 > 0) {
          r = sign | (uint32_t(e2) << 23) | (s & 0x7fffffu);
        } else {
          // The result is denormal: the implicit leading bit is made explicit and the mantissa
          // shifted down, dropping the lost bits. For 1.0 scaled by -127 the shift is 1 and the
          // mantissa 0x400000. The cap keeps the shift defined and still leaves zero.
          int64_t shift = 1 - e2;
          if (shift > 31) shift = 31;
          r = sign | (((s & 0x7fffffu) | 0x800000u) >> shift);
        }
        out[i] = widen(r);
      }
      break;
    case 14: {
      const ast_type* tb = type_y;
      // Matrices are stored column by column, so each result component is the vector times one
      // column.
      if (type_x->kind != TYPE_MATRIX) {  // vector x matrix
        uint32_t rows = rows_of(tb), cols = columns_of(tb);
        for (uint32_t j = 0; j < cols && j < count; ++j) {
          double s = 0.0;
          for (uint32_t i = 0; i < rows; ++i) s += dval(y[j * rows + i]) * dval(x[i]);
          out[j] = dbits(s);
        }
      } else {
        uint32_t ar = rows_of(type_x), ac = columns_of(type_x);
        uint32_t bc = tb->kind == TYPE_MATRIX ? columns_of(tb) : 1;
        for (uint32_t j = 0; j < bc; ++j)
          for (uint32_t i = 0; i < ar; ++i) {
            double s = 0.0;
            // Sums over the left matrix's columns, so the right operand must have ac rows; that is
            // why its columns are ac elements apart.
            for (uint32_t k = 0; k < ac; ++k) s += dval(x[k * ar + i]) * dval(y[j * ac + k]);
            if (j * ar + i < count) out[j * ar + i] = dbits(s);
          }
      }
      break;
    }
    case 112: out[0] = length_of(e, x, nx); break;
    case 113: {
      uint64_t d[4];
      for (uint32_t i = 0; i < nx && i < 4; ++i) d[i] = add(x[i], neg(y[i]));
      out[0] = length_of(e, d, nx < 4 ? nx : 4);
      break;
    }
    case 114: out[0] = sum_of_products(x, y, nx); break;
    case 115: {
      double a[3], b[3];
      for (int i = 0; i < 3; ++i) a[i] = dval(x[i]), b[i] = dval(y[i]);
      out[0] = dbits(a[1] * b[2] - a[2] * b[1]);
      out[1] = dbits(a[2] * b[0] - a[0] * b[2]);
      out[2] = dbits(a[0] * b[1] - a[1] * b[0]);
      break;
    }
    case 116: {
      // The length comes from the GPU's square root, but the division is done in host doubles.
      double l = dval(length_of(e, x, nx));
      for (uint32_t i = 0; i < nx && i < count; ++i) out[i] = dbits(dval(x[i]) / l);
      break;
    }
    case 117: {
      // The sign of the product of the third and second operands decides whether the first is
      // returned as it is or negated.
      uint64_t d = sum_of_products(z, y, nx);
      for (uint32_t i = 0; i < nx && i < count; ++i) out[i] = f64_lt(d, kZero) ? x[i] : neg(x[i]);
      break;
    }
    case 118: {
      double d = 0.0;
      for (uint32_t i = 0; i < nx; ++i) d += dval(y[i]) * dval(x[i]);
      // With x = (1, -1) and y = (0, 1) the product d is -1 and the result (1, 1). The formula
      // does not normalize y.
      for (uint32_t i = 0; i < nx && i < count; ++i) out[i] = dbits(dval(x[i]) - 2.0 * d * dval(y[i]));
      break;
    }
    case 119: {
      double d = 0.0, eta = dval(z[0]);
      for (uint32_t i = 0; i < nx; ++i) d += dval(y[i]) * dval(x[i]);
      double k = 1.0 - eta * eta * (1.0 - d * d);
      // A negative k has no real root: no refracted direction exists, and the result is the zero
      // vector.
      if (k < 0.0) {
        for (uint32_t i = 0; i < count; ++i) out[i] = kZero;
        break;
      }
      double root = dval(sfu1(e, VLUT_SQRT_FAST, single(dbits(k))));
      for (uint32_t i = 0; i < nx && i < count; ++i) out[i] = dbits(eta * dval(x[i]) - (eta * d + root) * dval(y[i]));
      break;
    }
    case 120:
      for (uint32_t i = 0; i < count; ++i) out[i] = f64_mul(x[i], y[i], RNE, 1);
      break;
    case 186: {
      uint32_t rows = nx, cols = ny;
      for (uint32_t j = 0; j < cols; ++j)
        for (uint32_t i = 0; i < rows; ++i)
          if (j * rows + i < count) out[j * rows + i] = mul(x[i], y[j]);
      break;
    }
    case 187: {
      uint32_t rows = rows_of(type_x), cols = columns_of(type_x);
      // The result has as many rows as the source has columns. In a source of 2 columns and 3
      // rows, element 3 (column 1, row 0) moves to position 1.
      for (uint32_t j = 0; j < cols; ++j)
        for (uint32_t i = 0; i < rows; ++i)
          if (i * cols + j < count) out[i * cols + j] = x[j * rows + i];
      break;
    }
    case 188: out[0] = const_determinant(x, columns_of(type_x)); break;
    case 189: {
      uint32_t n = columns_of(type_x);
      uint64_t r = f64_rcp_approx(const_determinant(x, n));
      for (uint32_t c = 0; c < n; ++c)
        for (uint32_t rr = 0; rr < n; ++rr) {
          // A one-by-one matrix has no minor, and asking for one would call the determinant with
          // size zero, so its cofactor is 1.
          uint64_t cof = n == 1 ? kOne : minor_determinant(x, n, c, rr);
          if ((c + rr) & 1) cof = neg(cof);
          // The adjugate: the cofactor of (column c, row rr) goes to (column rr, row c).
          if (rr * n + c < count) out[rr * n + c] = mul(cof, r);
        }
      break;
    }
    default: return 0;
  }
  // A failed special function left zeros in its lanes, so the result is dropped before it can look
  // valid.
  if (e->failed) return 0;
  for (uint32_t i = 0; i < count; ++i) out[i] = const_round_to_precision(out[i], result);
  return 1;
}

// Adapts the component fold to a plain function pointer; context must point to a const_eval. No
// type is passed for the third operand, so operator 104 takes its blending form on this route.
uint64_t const_fold_component_callback(void* context, const ast_type* result, uint32_t op, uint64_t a, uint64_t b,
                                       uint64_t c, const ast_type* operand) {
  return const_fold_component(static_cast<const_eval*>(context), result, op, a, b, c, operand, nullptr);
}

// Passes no third or fourth operand, so operators that read them, such as 117, 119, 215 and 216,
// must not come through here.
int const_fold_matrix_callback(void* context, const ast_type* result, uint32_t op, uint64_t* out, uint32_t count,
                               const uint64_t* a, const uint64_t* b, const ast_type* ta, const ast_type* tb) {
  const_eval* e = static_cast<const_eval*>(context);
  return const_fold_vector_builtin(e, result, op, out, count, a, b, nullptr, nullptr, ta, tb);
}
