/*
 * Works on raw bit patterns. A one-step function settles NaN, infinity, zero and out-of-range
 * operands first, then splits the reduced operand into a table row and a fraction, evaluates a
 * polynomial in fixed point and adds the exponent on top. The first steps of division and square
 * root leave a selector in lane 0 with a finished result or the operands behind it, and the
 * FLUT_IT2 step acts on that selector. No state is kept between calls.
 */
#include "sim_sfu.h"

#include "simplify/gpu_float.h"
#include "simplify/sfu_tables.h"

namespace sim_sfu {
namespace {

const uint32_t kSign = 0x80000000u, kInf = 0x7f800000u;

bool is_nan(uint32_t x) { return (x & ~kSign) > kInf; }
uint32_t quiet(uint32_t x) { return x | 0x400000u; }
bool is_subnormal(uint32_t x) { return (x & ~kSign) != 0 && (x & ~kSign) < 0x800000u; }
// Counts leading zeros. The forced low bit ends the loop for 0, which counts 31 just as 1 does.
uint32_t clz(uint32_t v) {
  v |= 1;
  uint32_t n = 0;
  while (!(v & 0x80000000u)) v <<= 1, ++n;
  return n;
}

// One row's cubic in the 20-bit fraction f, all in signed 64-bit steps.
int64_t segment(uint32_t f, unsigned row) {
  const int64_t *c = sfu_segment_table[row];
  // At F = 0 only c[3] remains, shifted up and back down unchanged. The higher terms use F
  // shortened by 5 and 10 bits, so the truncations are part of the result and the shifts can't be
  // merged or reordered.
  int64_t F = f & 0xfffff, g = F >> 5, h = F >> 10;
  return ((c[3] << 18) + (((c[0] * h) >> 5) + 16 * c[1]) * ((g * g) >> 12) + 2 * c[2] * F) >> 18;
}

// 2^(a / 2^26) for a signed fixed-point a.
uint32_t exp2_fixed(int64_t a) {
  // The shift floors, so a negative a still leaves a positive fraction: -0.5 is a = -2^25, which
  // gives k = -1, row 128 + 32 and f = 0.
  int32_t k = int32_t(a >> 26);
  if (k >= 128) return kInf;
  if (k < -149) return 0;
  int64_t v = segment(uint32_t(a) & 0xfffff, 128 + unsigned((a >> 20) & 63));
  // The leading one of v sits at bit 28, so v >> 5 adds one to the exponent field; hence 126 and
  // not 127. k = 0 with v = 2^28 gives 0x3f800000.
  if (k >= -126) return uint32_t((uint32_t(k + 126) << 23) + uint32_t(v >> 5));
  // Below 2^-126 the leading one becomes an ordinary subnormal bit: k = -127 shifts by 6, k = -149
  // by 28. Bits shifted out are dropped, not rounded.
  return uint32_t(v >> (-k - 121));
}

// For the root kernels: the word with a subnormal normalised, its biased
// exponent d and the correction e.
uint32_t root_operand(uint32_t x, int32_t *d, int32_t *e) {
  // Expects x positive, finite and nonzero. Bit 23 of the returned word is the parity of the
  // exponent, which the callers use as the top bit of their row index.
  if (!is_subnormal(x)) {
    *d = int32_t(x >> 23);
    *e = 0;
    return x;
  }
  uint32_t z = clz(x);
  uint32_t w = (x << (z - 8)) & 0x7fffffu;
  // A subnormal's exponent counts as 9 - z, odd just when z is even. d and e both hold its
  // negative, so (378 - d) / 2 + e in rsqrt comes to (378 + d) / 2.
  w |= (~z & 1u) << 23;
  *d = *e = int32_t(z) - 9;
  return w;
}

}  // namespace

uint32_t rcp(uint32_t x) {
  uint32_t sign = x & kSign, mag = x & ~kSign;
  if (mag == 0) return sign | kInf;
  if (mag == kInf) return sign;
  if (is_nan(x)) return quiet(x);
  // For 2^-128 and below the reciprocal is at least 2^128, past the largest float.
  if (mag <= 0x200000u) return sign | kInf;
  int32_t d;
  uint32_t e;
  if (mag < 0x800000u) {
    uint32_t z = clz(mag);
    e = mag << (z - 8);
    d = z == 9 ? 252 : 253;
  } else {
    e = x;
    d = 252 - int32_t(mag >> 23);
  }
  uint32_t exponent = uint32_t(d) << 23, shift = 0;
  // Just above 2^126 the reciprocal turns subnormal and d would be -1 or -2. The exponent field
  // stays 0 and the significand moves right instead, by 1 for a biased exponent of 253 and by 2
  // for 254.
  if (mag >= 0x7e800001u) {
    exponent = 0;
    shift = mag < 0x7f000000u ? 1 : 2;
  }
  // The complement walks the rows backwards, as 1/m falls while m grows: mantissa 0x7fffff reads
  // row 0 at f = 0, mantissa 0 reads the end of row 63.
  int64_t v = segment((~e * 8u) & 0xfffff, (~e >> 17) & 63);
  return sign + exponent + (uint32_t(v >> 5) >> shift);
}

uint32_t rsqrt(uint32_t x) {
  if (is_nan(x)) return quiet(x);
  if (x == 0) return kInf;
  if (x == kSign) return kSign | kInf;
  if (x & kSign) return 0x7fd00000u;
  if (x == kInf) return 0;
  int32_t d, e;
  uint32_t w = root_operand(x, &d, &e);
  // The parity bit and five mantissa bits pick one of 64 rows; the 18 bits below them, times 4,
  // fill the 20-bit fraction.
  int64_t v = segment((w * 4u) & 0xfffff, 64 + ((w >> 18) & 63));
  return uint32_t(v >> 4) + (uint32_t(((378 - d) >> 1) + e) << 23);
}

uint32_t sqrt(uint32_t x) {
  if (is_nan(x)) return quiet(x);
  if ((x & ~kSign) == 0) return x;
  if (x & kSign) return 0x7fcc0000u;
  if (x == kInf) return kInf;
  int32_t d, e;
  uint32_t w = root_operand(x, &d, &e);
  int64_t v = segment((w * 4u) & 0xfffff, 192 + ((w >> 18) & 63));
  // For x = 4, d is 129 and the field is (129 + 125) / 2 = 127; the leading one in v >> 4 lifts it
  // to 128, the exponent of 2.0.
  return uint32_t(v >> 4) + (uint32_t(((d + 125) >> 1) - e) << 23);
}

uint32_t exp2(uint32_t x) {
  uint32_t mag = x & ~kSign;
  if (mag < 0x800000u) return 0x3f800000u;  // zeros and subnormals
  if (is_nan(x)) return quiet(x);
  bool negative = x & kSign;
  if (!negative && mag >= 0x43000000u) return kInf;        // 128 and up
  if (negative && mag > 0x43150000u) return 0;             // below -149
  // x * 2^26 is exact here; its integer part toward zero.
  int32_t exponent = int32_t(mag >> 23) - 127 + 26;
  uint64_t m = (mag & 0x7fffffu) | 0x800000u;
  // x = 1 has exponent 26 and m = 2^23, so a = 2^26. An exponent of -1 already shifts all of m
  // out; stopping there keeps the shift count below 64 for tiny operands.
  int64_t a = exponent >= 23 ? int64_t(m << (exponent - 23)) : exponent > -2 ? int64_t(m >> (23 - exponent)) : 0;
  return exp2_fixed(negative ? -a : a);
}

uint32_t log2(uint32_t x) {
  if (x == 0x3f800000u) return 0;
  if ((x & ~kSign) == 0) return kSign | kInf;
  if (is_nan(x)) return quiet(x);
  if (x & kSign) return 0x7fd80000u;
  if (x == kInf) return kInf;
  int64_t k;
  uint32_t m;
  if (x < 0x800000u) {
    uint32_t z = clz(x);
    k = -118 - int64_t(z);
    m = (x << (z - 8)) & 0x7fffffu;
  } else {
    k = int64_t(x >> 23) - 127;
    m = x & 0x7fffffu;
  }
  uint32_t row, shift;
  int64_t d;
  bool complement = false;
  uint32_t neg = (0u - m);
  // Rows are 0x2000 wide near the ends of the mantissa range, then 0x8000, and 0x20000 in the
  // middle. d stretches each offset to 19 bits so that one formula serves them all. The last two
  // branches measure down from the top: m = 0x7fffff has a distance of 1.
  if (m < 0x8000u) row = m >> 13, d = int64_t(m & 0x1fff) << 6, shift = 4;
  else if (m < 0x1a0000u) row = 4 + (m >> 15), d = int64_t(m & 0x7fff) << 4, shift = 2;
  else if (m < 0x760000u) row = 44 + (m >> 17), d = int64_t(m & 0x1ffff) << 2, shift = 0;
  else if (m < 0x7f8000u) row = 92 + ((m >> 15) & 31), d = int64_t(m & 0x7fff) << 4, shift = 2;
  else if (m < 0x7fd000u) row = 124 + ((m >> 13) & 3), d = int64_t(m & 0x1fff) << 6, shift = 4;
  else if (m < 0x7ffe01u) row = 4, d = int64_t(neg & 0x3fff) << 5, shift = 4, complement = true;
  else row = 56, d = int64_t(neg & 0x1ff) << 10, shift = 9, complement = true;
  const sfu_log_row &c = sfu_log_table[row];
  int64_t e = ((d * c.c2 + ((((d * d) >> 10) * (((d * c.c0) >> 18) - c.c1)) >> 12)) >> shift) + 4 * c.c3;
  const uint64_t low = (uint64_t(1) << 55) - 1;
  // k takes the nine bits above 55 fraction bits. With complement set, e is the distance below the
  // next integer, and flipping the low bits turns it into a fraction counted up from k.
  uint64_t L = (uint64_t(k) << 55) | ((uint64_t(e) ^ (complement ? low : 0)) & low);
  return [](float f) {
    uint32_t w;
    __builtin_memcpy(&w, &f, 4);
    return w;
  }(float(double(int64_t(L)) * 0x1p-55));
}

uint32_t cbrt(uint32_t x) {
  uint32_t sign = x & kSign, mag = x & ~kSign;
  if (mag == 0) return x;
  if (is_nan(x)) return quiet(x);
  if (mag == kInf) return x;
  int32_t E = int32_t(mag >> 23), z = 0;
  uint32_t m = mag & 0x7fffffu;
  if (E == 0) {
    z = int32_t(clz(m)) - 9;
    // The subnormal's exponent is -z. 2z has the same remainder by 3 without being negative, but
    // is 3z higher, so the return takes z off the quotient.
    E = 2 * z;
    m = (mag << (z + 1)) & 0x7fffffu;
  }
  static const unsigned kBase[3] = {0, 32, 16};
  int64_t v = segment((m * 2u) & 0xfffff, 256 + kBase[E % 3] + (m >> 19));
  return sign | ((uint32_t(v) >> 4) + (uint32_t(83 + (E + 2) / 3 - z) << 23));
}

uint64_t rcp64(uint64_t x) {
  const uint64_t sign = x & 0x8000000000000000ull, mag = x & ~0x8000000000000000ull, inf = 0x7ff0000000000000ull;
  if (mag == 0) return sign | inf;
  if (mag == inf) return sign;
  if (mag > inf) return x | 0x8000000000000ull;
  // With these operands and the subnormals gone, E lies in 1 to 2044 and 2044 - E can't go
  // negative.
  if (mag >= 0x7fd0000000000000ull) return sign;
  if (mag < 0x10000000000000ull) return sign | inf;
  uint64_t E = mag >> 52;
  int64_t v = segment(uint32_t(~(x >> 29) * 8) & 0xfffff, unsigned(((x >> 46) & 63) ^ 63));
  return sign | ((uint64_t(v >> 5) << 29) + ((2044 - E) << 52));
}

namespace {

uint32_t mantissa(uint32_t x) { return (x & 0x7fffffu) | ((x & 0x7f800000u) ? 0x800000u : 0); }

// The square root's second step: the estimate c of sqrt(x) corrected to
// the root rounded to nearest even.
uint32_t sqrt_round(uint32_t x, uint32_t c) {
  uint64_t B;
  if (x < 0x200000u) B = x >> 21;
  else if (x < 0x800000u) B = (uint64_t(x) << 25) & 0x6000000u;
  else if (x & 0x800000u) B = uint64_t(x & 15) << 23;
  else B = (uint64_t(x) << 24) & 0x7000000u;
  uint64_t e = mantissa(c), f = e;
  uint32_t q = c;
  // Tests the operand against the halfway points on both sides of c. Bit 26 is the sign of a
  // difference taken modulo 2^27, so c must lie within about a unit of the root. For x = c =
  // 0x3f800000, e is 2^23 and B is 0: the first difference is negative, the second is not, and c
  // stays.
  if (!(((e * e - f - B) >> 26) & 1)) q = c - 1;
  else if (((e * e + f - B) >> 26) & 1) q = c + 1;
  return is_nan(q) ? quiet(q) : q;
}

void all(uint32_t v[4], uint32_t x) { v[0] = v[1] = v[2] = v[3] = x; }

// A NaN of two operands: the two-operand NaN rule, quietened.
uint32_t nan_of(uint32_t a, uint32_t b) { return quiet(f32_nan_select(a, b)); }

}  // namespace

// When it returns false, v is left untouched.
bool step(int code, const uint32_t a[4], const uint32_t b[4], uint32_t v[4]) {
  uint32_t x = a[0], y = b[0];
  switch (code) {
    case 14: {  // EXPFX: F in a's lanes 0 and 1, the special cases from b's lane 0
      uint32_t lo = a[0];
      int32_t k = int32_t(a[1]);
      uint32_t r;
      if (is_nan(y)) r = quiet(y);
      else if (y == kInf) r = kInf;
      else if (y == (kSign | kInf)) r = 0;
      else if (k > 127) r = kInf;
      else if (k < -149) r = 0;
      else {
        // The fraction has 32 bits here: the top 6 pick the row, the next 20 are f and the last 6
        // are dropped.
        int64_t val = segment((lo >> 6) & 0xfffff, 128 + (lo >> 26));
        r = k >= -126 ? uint32_t((uint32_t(k + 126) << 23) + uint32_t(val >> 5)) : uint32_t(val >> (-k - 121));
      }
      all(v, r);
      return true;
    }
    case 20: {  // FDIV_IT1
      uint32_t sign = (x ^ y) & kSign, ma = x & ~kSign, mb = y & ~kSign;
      v[0] = v[2] = v[3] = 0;
      if (is_nan(x) || is_nan(y)) return v[1] = nan_of(x, y), true;
      // Inf/inf and 0/0 must be tested before the single operands, whose tests would return an
      // infinity for both.
      if (ma == kInf && mb == kInf) return v[1] = 0x7fe40000u, true;
      if (ma == 0 && mb == 0) return v[1] = 0x7fd40000u, true;
      if (ma == kInf || mb == 0) return v[1] = sign | kInf, true;
      if (ma == 0 || mb == kInf) return v[1] = sign, true;
      int32_t ea = int32_t(ma >> 23), eb = int32_t(mb >> 23);
      uint32_t fa = ma & 0x7fffffu, fb = mb & 0x7fffffu;
      if (ea == 0) {
        uint32_t z = clz(fa) - 8;
        fa = (fa << z) & 0x7fffffu, ea = 1 - int32_t(z);
      }
      if (eb == 0) {
        uint32_t z = clz(fb) - 8;
        fb = (fb << z) & 0x7fffffu, eb = 1 - int32_t(z);
      }
      uint32_t a2 = x, b2 = y;
      // Exponents 200 and 230 become 97 and 127, with the same quotient. With 250 and 5 the
      // dividend would reach 372, so both operands go on as they were.
      if (!(ea == int32_t(ma >> 23) && eb == int32_t(mb >> 23) && ea >= 17 && ea <= 223 && eb >= 17 && eb <= 223)) {
        // Both moved by one amount that puts the divisor at 2^0.
        int32_t shift = 127 - eb;
        if (ea + shift >= 1 && ea + shift <= 254) {
          a2 = (x & kSign) | (uint32_t(ea + shift) << 23) | fa;
          b2 = (y & kSign) | (127u << 23) | fb;
        }
      }
      v[0] = 1, v[1] = a2, v[2] = b2, v[3] = rcp(b2);
      return true;
    }
    case 31: {  // FSQRT_IT1
      v[0] = v[1] = v[2] = v[3] = 0;
      // Selector 2 has the second step round this estimate. Other operands are finished here under
      // selector 0, and -0 stays -0.
      if (!(x & kSign) && x != 0 && x < kInf) {
        v[0] = 2, v[1] = x, v[2] = sqrt(x);
        return true;
      }
      v[1] = is_nan(x) ? quiet(x) : (x & ~kSign) == 0 ? x : (x & kSign) ? 0x7fcc0000u : kInf;
      return true;
    }
    case 32: {  // FLUT_IT2
      uint32_t s = a[0], a1 = a[1], a2 = a[2];
      uint64_t B = uint64_t(b[0]) | (uint64_t(b[1]) << 32);
      // Dropping 29 bits leaves the 26 fraction bits exp2_fixed takes, so B carries 55. The shift
      // is unsigned and c can't be negative; codes 33 and 35 negate it.
      int64_t c = int64_t(B >> 29);
      uint32_t r;
      switch (s) {
        case 0: r = a1; break;
        case 1: r = f32_div(a1, a2, 3, 0x7fc00000u); break;  // the quotient, rounded once
        case 2: r = sqrt_round(a1, a2); break;
        case 32: r = exp2_fixed(c); break;
        case 33: r = exp2_fixed(-c); break;
        case 34: r = exp2_fixed(c) ^ kSign; break;
        case 35: r = exp2_fixed(-c) ^ kSign; break;
        case 43: r = f32_mul(a1, a1, 3, 0x7fc00000u); break;
        case 44: r = sqrt(a1); break;
        case 45: r = rcp(a1); break;
        case 46: r = rsqrt(a1); break;
        default: return false;
      }
      all(v, r);
      return true;
    }
    default: return false;
  }
}

}  // namespace sim_sfu
