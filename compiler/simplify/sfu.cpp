// Special-function unit emulation: the table kernels and the instruction
// dispatcher vlut_eval. Everything works on 32-bit float patterns with
// integer arithmetic; where the unit rounds like an ordinary float operation
// the library's own bit-exact routines stand in for the host FPU.
#include "simplify/sfu.h"

#include <stdio.h>

#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"
#include "simplify/sfu_tables.h"

namespace {

// These are raw bit patterns (1.0, the two infinities and the sign bit), so signs are flipped with
// XOR and magnitudes are compared as plain integers.
const uint32_t kOne = 0x3f800000, kPosInf = 0x7f800000, kNegInf = 0xff800000, kSign = 0x80000000;

// Setting bit 0 keeps the builtin defined for zero and changes no other answer. Zero therefore
// counts 31 leading zeros, the same as 1; clz64 likewise gives 63.
inline int clz32(uint32_t v) { return __builtin_clz(v | 1); }
inline int clz64(uint64_t v) { return __builtin_clzll(v | 1); }
inline bool is_nan32(uint32_t x) { return gpu_impl::is_nan<gpu_impl::s32>(x); }
inline bool is_inf32(uint32_t x) { return gpu_impl::is_inf<gpu_impl::s32>(x); }
inline bool is_zero32(uint32_t x) { return gpu_impl::is_zero<gpu_impl::s32>(x); }
inline bool is_sub32(uint32_t x) { return gpu_impl::is_sub<gpu_impl::s32>(x); }
inline uint32_t quiet32(uint32_t x) { return uint32_t(gpu_impl::quiet<gpu_impl::s32>(x)); }
inline uint32_t mag32(uint32_t x) { return x & 0x7fffffff; }
inline unsigned biased_exp(uint32_t x) { return (x >> 23) & 0xff; }
// The hidden bit is added only when the exponent field is nonzero. A subnormal returns its bare
// fraction, and its scale is that of exponent 1, not 0.
inline uint32_t mant24(uint32_t x) { return (x & 0x7fffff) | (biased_exp(x) ? 0x800000u : 0); }
inline uint32_t nan_rule(uint32_t a, uint32_t b) { return quiet32(f32_nan_select(a, b)); }
inline uint32_t mul_rte(uint32_t a, uint32_t b) { return f32_mul(a, b, 3, 0); }

// The unit converts its fixed-point results to float with the host's
// round-to-nearest conversion; this is the library's equivalent.
inline uint32_t u64_to_f32_rte(uint64_t v) {
  if (v == 0) return 0;
  // Packs sign 0, exponent 0 and v as an integer significand; mode 3 is round to nearest. Zero is
  // returned earlier because it has no leading bit to normalise.
  return uint32_t(gpu_impl::round_pack<gpu_impl::s32>(0, 0, v, 3));
}

// A positive float word scaled by 2^-k (k > 0), exact unless it underflows.
inline uint32_t scale_down(uint32_t w, int k) {
  if (w == 0) return 0;
  // A 24-bit significand stands for m * 2^(exponent - 150), hence the bias of 150. For w = 1.0 and
  // k = 1 this packs 2^23 * 2^-24 = 0.5. w must be zero or normal, since a subnormal's effective
  // exponent is 1.
  return uint32_t(gpu_impl::round_pack<gpu_impl::s32>(0, int(biased_exp(w)) - 150 - k, mant24(w), 3));
}

}  // namespace

// Evaluates one cubic segment in integers. f is the 20-bit position inside the segment, and the
// square and cube terms use only its top 15 and 10 bits. At f = 0 the result is exactly c[3], so
// the callers' shifts depend on the scale of that coefficient. Rows 0-63 serve the reciprocal,
// 64-127 the inverse root, 128-191 exp2, 192-255 the square root and 256-303 the cube root.
int64_t sfu_segment_eval(uint32_t f, unsigned row) {
  const int64_t* c = sfu_segment_table[row];
  int64_t ff = int64_t(f & 0xfffff);
  int64_t g = ff >> 5, h = ff >> 10;
  // The truncating shifts inside the sum are part of the bit-exact result; reordering or merging
  // them changes low bits. c[3] is scaled by multiplication, which stays defined for a negative
  // coefficient.
  return (c[3] * (int64_t(1) << 18) + (((c[0] * h) >> 5) + 16 * c[1]) * ((g * g) >> 12) + 2 * c[2] * ff) >> 18;
}

// Raises 2 to a fixed-point number with 26 fraction bits. The arithmetic shift gives the floor k,
// the next six bits choose the row and the low 20 bits are the position in it, so negative inputs
// need no separate path.
uint32_t sfu_exp2_fixed(int64_t a) {
  int64_t k = a >> 26;
  if (k >= 128) return kPosInf;
  if (k < -149) return 0;
  int64_t v = sfu_segment_eval(uint32_t(a & 0xfffff), 128 + unsigned((a >> 20) & 63));
  // v >> 5 still contains the hidden bit, which adds one to the exponent field; that is why the
  // bias is 126 and not 127. With k = 0 and v = 2^28 the sum is 0x3f000000 + 0x800000 =
  // 0x3f800000, or 1.0.
  if (k >= -126) return uint32_t(((k + 126) << 23) + (v >> 5));
  // Subnormal results shift the significand further right and truncate it. At k = -127 the shift
  // is 6, one more than in the normal case, and at k = -149 it is 28, which leaves a single bit of
  // v = 2^28.
  return uint32_t(v >> (-k - 121));
}

namespace {

// Same kernel as sfu_exp2_fixed, but the exponent arrives as 32.32 fixed point: hi is the signed
// integer part and lo the fraction, whose lowest six bits are dropped. x is the float the number
// came from and is consulted only for NaN and infinity, which fixed point cannot carry.
uint32_t sfu_expfx(uint32_t lo, uint32_t hi, uint32_t x) {
  if (is_nan32(x)) return quiet32(x);
  if (x == kPosInf) return kPosInf;
  if (x == kNegInf) return 0;
  int32_t k = int32_t(hi);
  if (k > 127) return kPosInf;
  if (k < -149) return 0;
  int64_t v = sfu_segment_eval((lo >> 6) & 0xfffff, 128 + (lo >> 26));
  if (k >= -126) return uint32_t(((int64_t(k) + 126) << 23) + (v >> 5));
  return uint32_t(v >> (-k - 121));
}

uint32_t sfu_exp2(uint32_t x) {
  if (is_nan32(x)) return quiet32(x);
  if (is_zero32(x) || is_sub32(x)) return kOne;
  if (!f32_lt(x, 0x43000000)) return kPosInf;  // 128
  // The comparison is strict, so -149 itself goes on to the kernel and yields a subnormal.
  // Together with the test against 128 it bounds the scaled value well inside 64 bits.
  if (f32_lt(x, 0xc3150000)) return 0;         // -149
  // x * 2^26 is exact; the unit takes it to a 64-bit integer toward zero.
  uint32_t scaled = mul_rte(x, 0x4c800000);
  // Truncation toward zero matters for tiny negative inputs: x = -2^-27 scales to -0.5, becomes 0
  // and returns exactly 1.0, where a floor would have selected the last segment below 1.
  return sfu_exp2_fixed(int64_t(f64_to_i64(f32_to_f64(scaled), 2)));
}

}  // namespace

// Approximates 1/x from the table. The segment is indexed by the complement of the mantissa, so a
// growing index goes with a growing reciprocal. The result is truncated and not corrected;
// division repairs it later in div_round.
uint32_t sfu_rcp(uint32_t x) {
  uint32_t sign = x & kSign, m = mag32(x);
  if (m == 0) return sign | kPosInf;
  if (m == kPosInf) return sign;
  if (is_nan32(x)) return quiet32(x);
  // 0x200000 is the subnormal 2^-128, whose reciprocal 2^128 is already out of range. Subnormals
  // above it have their top bit at position 22 or 21, so only z = 9 and z = 10 reach the branch
  // below.
  if (m <= 0x200000) return sign | kPosInf;
  uint32_t d, e;
  if (m <= 0x7fffff) {
    int z = clz32(m);
    e = m << (z - 8);
    // Normal inputs use 252 minus the exponent field. After normalising, z = 9 corresponds to
    // field 0 and z = 10 to field -1, giving 252 and 253.
    d = z == 9 ? 252 : 253;
  } else {
    d = 252 - biased_exp(x);
    e = x;
  }
  uint32_t exp_part = d << 23;
  int shift = 0;
  // Inputs above 2^126 have subnormal reciprocals, so the exponent is dropped and the significand
  // shifted by 1 or 2. 2^126 itself stays outside: d is -1, exp_part wraps to 0xff800000, and a
  // significand carrying to 2^24 wraps the sum back to 0x00800000, the smallest normal.
  if (m >= 0x7e800001) {  // results below the normal range
    exp_part = 0;
    shift = m < 0x7f000000 ? 1 : 2;
  }
  uint32_t ne = ~e;
  int64_t v = sfu_segment_eval((ne * 8) & 0xfffff, (ne >> 17) & 63);
  return sign + exp_part + (uint32_t(v >> 5) >> shift);
}

namespace {

// Normalised operand of the root kernels: the word whose bits 18-23 select
// the row, the biased exponent d and the subnormal correction e.
struct root_arg {
  uint32_t w;
  int d, e;
};
// Bit 23 of w is the parity of the exponent, because halving an odd exponent leaves a factor of
// sqrt(2) for the table. Half of the 64 rows therefore serve each parity, with five mantissa bits
// choosing among 32.
root_arg root_normalise(uint32_t x) {
  root_arg r;
  if (biased_exp(x) != 0) {
    r.w = x;
    r.d = int(biased_exp(x));
    r.e = 0;
  } else {
    int z = clz32(x);
    // Moves the leading one to bit 23, clears it and puts the parity there instead. The effective
    // exponent field is 9 - z, which is odd exactly when z is even, hence the inverted low bit of
    // z.
    r.w = ((x << (z - 8)) & 0x7fffff) | ((uint32_t(~z) & 1u) << 23);
    // d holds the negated exponent, and e undoes that after halving. In the inverse root, ((378 -
    // d) >> 1) + d equals (378 + d) >> 1, the value for the true exponent -d; the square root
    // subtracts e for the same reason.
    r.d = r.e = z - 9;
  }
  return r;
}

}  // namespace

uint32_t sfu_rsqrt(uint32_t x) {
  if (is_nan32(x)) return quiet32(x);
  // Both zeros must be tested before the sign: -0 gives negative infinity, while other negative
  // inputs give a NaN. The invalid cases of the different functions return different quiet NaN
  // patterns, so these constants are not interchangeable.
  if (x == 0) return kPosInf;
  if (x == kSign) return kNegInf;
  if (x & kSign) return 0x7fd00000;
  if (x == kPosInf) return 0;
  root_arg r = root_normalise(x);
  int64_t v = sfu_segment_eval((r.w * 4) & 0xfffff, 64 + ((r.w >> 18) & 63));
  // v >> 4 includes the hidden bit, so the exponent added here is one too low on purpose. For x =
  // 1.0 it is (378 - 127) >> 1 = 125, and a significand that reaches 2^24 carries it to 127.
  return uint32_t(v >> 4) + uint32_t((((378 - r.d) >> 1) + r.e) << 23);
}

uint32_t sfu_sqrt(uint32_t x) {
  if (is_nan32(x)) return quiet32(x);
  if (is_zero32(x)) return x;
  if (x & kSign) return 0x7fcc0000;
  if (x == kPosInf) return kPosInf;
  root_arg r = root_normalise(x);
  int64_t v = sfu_segment_eval((r.w * 4) & 0xfffff, 192 + ((r.w >> 18) & 63));
  return uint32_t(v >> 4) + uint32_t((((r.d + 125) >> 1) - r.e) << 23);
}

namespace {

// Second step of the square root: corrects the estimate c of sqrt(x) to the
// root rounded with the mode from the low bits of c*c against x.
uint32_t sfu_sqrt_round(unsigned mode, uint32_t x, uint32_t c) {
  uint32_t B;
  // B is x in the units of e * e, reduced to its low 27 bits. An odd exponent field aligns the
  // mantissa at bit 23 and an even one at bit 24, so only four or three low bits of x remain.
  // Below 0x200000 nothing remains and the shift yields 0.
  if (x < 0x200000) B = x >> 21;
  else if (x < 0x800000) B = (x << 25) & (3u << 25);
  else if (x & 0x800000) B = (x & 15) << 23;
  else B = (x << 24) & (7u << 24);
  uint32_t e = mant24(c);
  // f is the comparison margin. Directed modes 0 to 2 use 1, which turns the sign test into an
  // exact comparison of c*c with x. Modes 3 and 4 use e, because (e +/- 1/2)^2 is e*e +/- e + 1/4,
  // the square of the midpoint to the neighbouring float.
  uint32_t f = mode <= 2 ? 1 : mode <= 4 ? e : 0;
  uint32_t sq = e * e;  // only the low bits matter
  uint32_t r;
  // Bit 26 serves as the sign of a difference taken modulo 2^27. That holds only while the true
  // difference stays under 2^26, so c must already be within about one unit of the root. Mode 0
  // rounds up and so does not step down.
  if (!((sq - f - B) & (1u << 26)) && mode != 0) {
    r = c - 1;
  } else if ((sq + f - B) & (1u << 26)) {
    r = (mode == 1 || mode == 2) ? c : c + 1;
  } else {
    r = c;
  }
  return is_nan32(r) ? quiet32(r) : r;
}

uint32_t sfu_cbrt(uint32_t x) {
  if (is_zero32(x)) return x;
  if (is_nan32(x)) return quiet32(x);
  if (is_inf32(x)) return x;
  int E = int(biased_exp(x));
  uint32_t m = x & 0x7fffff;
  int z = 0;
  if (E == 0) {
    int n = clz32(mag32(x));
    z = n - 9;
    // A subnormal's true exponent field is -z. 2z is congruent to it modulo 3 but not negative, so
    // the remainder below picks the right group. The quotient then comes out z too large, which
    // the final line subtracts.
    E = 2 * z;
    m = (x << (z + 1)) & 0x7fffff;
  }
  static const unsigned kGroup[3] = {0, 32, 16};
  // Each residue of the exponent modulo 3 has 16 rows, chosen by four mantissa bits. Residue 1 is
  // the group where the true exponent is a multiple of three: 1.0 has field 127 and uses rows 288
  // to 303.
  unsigned row = 256 + kGroup[E % 3] + (m >> 19);
  int64_t v = sfu_segment_eval((m * 2) & 0xfffff, row);
  int q = E + 2 >= 0 ? (E + 2) / 3 : -((-(E + 2) + 2) / 3);
  // For x = 1.0, q is 129 / 3 = 43 and the field is 83 + 43 = 126, which the hidden bit in v >> 4
  // raises to 127. The cube root is odd, so the sign is copied over.
  return (x & kSign) | (uint32_t(v >> 4) + (uint32_t(83 + q - z) << 23));
}

}  // namespace

// Reuses the single-precision table for a double. Only the top 23 mantissa bits take part and the
// low 29 bits of a finite nonzero result are zero, so callers needing full precision must refine
// it. Subnormals count as zeros and give a signed infinity.
uint64_t f64_rsqrt_approx(uint64_t x) {
  const uint64_t inf = 0x7ff0000000000000, sign = 0x8000000000000000;
  uint64_t m = x & ~sign;
  if (m > inf) return x | 0x0008000000000000;
  if (m <= 0x000fffffffffffff) return (x & sign) | inf;
  if (x & sign) return 0x7ffa000000000000;
  if (x == inf) return 0;
  int64_t E = int64_t(x >> 52);
  int64_t v = sfu_segment_eval(uint32_t(((x >> 29) * 4) & 0xfffff), 64 + unsigned((x >> 47) & 63));
  return (uint64_t((3066 - E) >> 1) << 52) + (uint64_t(v >> 4) << 29);
}

uint64_t f64_rcp_approx(uint64_t x) {
  const uint64_t inf = 0x7ff0000000000000, sign = 0x8000000000000000;
  uint64_t s = x & sign, m = x & ~sign;
  if (m == 0) return s | inf;
  if (m == inf) return s;
  if (m > inf) return x | 0x0008000000000000;
  // From exponent field 2045 up, 2044 - E would be negative and borrow from the sign, so these
  // results become signed zero. E = 2044 still works: the hidden bit raises field 0 to 1.
  if (m >= 0x7fd0000000000000) return s;
  if (m <= 0x000fffffffffffff) return s | inf;
  uint64_t E = m >> 52;
  int64_t v = sfu_segment_eval(uint32_t((~(x >> 29) * 8) & 0xfffff), unsigned(((x >> 46) & 63) ^ 63));
  return s | ((uint64_t(v >> 5) << 29) + ((2044 - E) << 52));
}

// Returns log2 of |x| with 55 fraction bits, as the floor k plus a fraction that is not negative;
// 0.75 gives k = -1 and about 0.585. The sign of x is ignored, and zero, infinity and NaN must be
// handled by the caller.
int64_t sfu_log2_fixed(uint32_t x) {
  int64_t k;
  uint32_t m;
  if (biased_exp(x) == 0) {
    int z = clz32(mag32(x));
    k = -118 - z;
    m = (x << (z - 8)) & 0x7fffff;
  } else {
    k = int64_t(biased_exp(x)) - 127;
    m = x & 0x7fffff;
  }
  unsigned row;
  int64_t d;
  int s;
  bool complement = false;
  // Segments narrow toward both ends of the mantissa range, where the logarithm comes close to an
  // integer. In each branch d is the position within the segment scaled to 19 bits, and s
  // compensates for the segment width.
  if (m < 0x8000) {
    row = m >> 13; d = int64_t(m & 0x1fff) << 6; s = 4;
  } else if (m < 0x1a0000) {
    row = 4 + (m >> 15); d = int64_t(m & 0x7fff) << 4; s = 2;
  } else if (m < 0x760000) {
    row = 44 + (m >> 17); d = int64_t(m & 0x1ffff) << 2; s = 0;
  } else if (m < 0x7f8000) {
    row = 92 + ((m >> 15) & 31); d = int64_t(m & 0x7fff) << 4; s = 2;
  } else if (m < 0x7fd000) {
    row = 124 + ((m >> 13) & 3); d = int64_t(m & 0x1fff) << 6; s = 4;
  } else if (m < 0x7ffe01) {
    // Just below the next power of two, d measures the distance down from it and the table gives
    // the distance of the logarithm from the next integer. Rows 4 and 56 are free for this, as the
    // ordinary branches skip them.
    row = 4; d = int64_t((0u - m) & 0x3fff) << 5; s = 4; complement = true;
  } else {
    row = 56; d = int64_t((0u - m) & 0x1ff) << 10; s = 9; complement = true;
  }
  const sfu_log_row& c = sfu_log_table[row];
  int64_t e = ((d * c.c2 + ((((d * d) >> 10) * (((d * c.c0) >> 18) - c.c1)) >> 12)) >> s) + 4 * c.c3;
  const uint64_t frac_mask = (uint64_t(1) << 55) - 1;
  // XOR with the mask turns a distance e into 2^55 - 1 - e, a fraction just under 1. The mask also
  // keeps the fraction from spilling into the integer part that is ORed in next.
  uint64_t frac = (uint64_t(e) ^ (complement ? frac_mask : 0)) & frac_mask;
  return int64_t(uint64_t(k) << 55) | int64_t(frac);
}

namespace {

uint32_t sfu_log2(uint32_t x) {
  if (x == kOne) return 0;
  // Tested before the sign so that -0 gives negative infinity. NaN also comes before the sign
  // test, so a NaN with its sign bit set keeps its payload.
  if (is_zero32(x)) return kNegInf;
  if (is_nan32(x)) return quiet32(x);
  if (x & kSign) return 0x7fd80000;
  if (x == kPosInf) return kPosInf;
  // The unit converts L * 2^-55 to a double and then to float, both rounded
  // to nearest (two roundings, as the hardware does).
  uint64_t d = i64_to_f64(uint64_t(sfu_log2_fixed(x)), 3);
  // Divides by 2^55 by lowering the exponent field directly. Zero must be skipped, since its field
  // would wrap into a huge value.
  if ((d & 0x7fffffffffffffff) != 0) d -= uint64_t(55) << 52;
  return f64_to_f32(d, 3);
}

}  // namespace

// --- Sine and cosine ---------------------------------------------------------

int64_t sfu_wave_eval(const int64_t p[4], int64_t a) {
  // Coefficients may be negative: scale by multiplying, not shifting.
  return a * p[2] + p[3] * (int64_t(1) << 19) + (((((a * a) >> 23) * ((p[1] * (int64_t(1) << 23) + a * p[0]) >> 18))) >> 10);
}

// Multiplies x by 2/pi and keeps the result modulo one full turn: the top two bits are the
// quadrant and the other 62 the position in it. Tiny, infinite and NaN inputs return as the
// original 32-bit word, which sincos_it2 recognises by the empty upper half.
uint64_t sfu_sincos_reduce(uint32_t x) {
  if (is_inf32(x) || is_nan32(x) || mag32(x) < 0x39800000) return x;  // below 2^-12 passes through
  uint64_t m = mant24(x);
  const uint32_t* w = sfu_two_over_pi_table[biased_exp(x)];
  // One quarter turn is 2^62, so whatever overflows 64 bits is whole turns and can be lost. The
  // table row depends on the exponent and supplies the bits of 2/pi that still matter at that
  // magnitude.
  uint64_t r = m * w[1] + ((m * w[0]) >> 32) + ((m * w[2]) << 32);
  // The complement is -r - 1, the negated angle to within one unit of the last place.
  return (x & kSign) ? ~r : r;
}

// Sine over the first quarter turn, with u from 0 to 2^62 - 1. Small angles use a linear formula,
// middle ones four rows per power of two (rows 0-39), and those from 2^60 up evenly spaced rows of
// width 2^57 (rows 40-63).
uint32_t sfu_sin_quarter(uint64_t u) {
  uint64_t b = u & ~uint64_t(0x3ff);
  int n = clz64(b);
  uint64_t c = b << n;
  if (b < (uint64_t(1) << 50)) {
    // sin(t) is taken as t here; 52707179 is pi/2 in units of 2^-25. The float is too large by
    // 2^(n + 49), which is removed from its exponent field. Zero must not be adjusted, as the
    // subtraction would wrap.
    uint32_t f = u64_to_f32_rte((c >> 38) * 52707179u);
    return f ? f - (uint32_t(n + 49) << 23) : 0;
  }
  unsigned row;
  int64_t r;
  uint32_t sub;
  if (b >= (uint64_t(1) << 60)) {
    row = 32 + unsigned((b >> 57) & 31);
    r = int64_t((b >> 34) & 0x7fffff);
    sub = 0x1a800000;
  } else {
    row = unsigned((c >> 61) & 3) + 4 * unsigned(13 - n);
    r = int64_t((c >> 38) & 0x7fffff);
    sub = uint32_t(n + 49) << 23;
  }
  return u64_to_f32_rte(uint64_t(sfu_wave_eval(sfu_sine_table[row], r))) - sub;
}

namespace {

const uint64_t kQuarterMask = (uint64_t(1) << 62) - 1;
// Odd quadrants run backwards, and XOR with the mask reflects the position. Cosine uses the
// opposite masks because it is the sine of the complementary angle. The sign tables then negate
// quadrants 2 and 3 for sine, 1 and 2 for cosine.
const uint64_t kSinMask[4] = {0, kQuarterMask, 0, kQuarterMask};
const uint32_t kSinSign[4] = {kOne, kOne, 0xbf800000, 0xbf800000};
const uint64_t kCosMask[4] = {kQuarterMask, 0, kQuarterMask, 0};
const uint32_t kCosSign[4] = {kOne, 0xbf800000, 0xbf800000, kOne};

uint32_t sincos_it2(uint64_t v, bool cosine) {
  // An empty upper half marks an input the reduction passed through. Sine returns a small angle
  // unchanged and cosine returns 1; infinity becomes a NaN particular to the function.
  if (v >> 32 == 0) {
    uint32_t a = uint32_t(v);
    if (!cosine) {
      if (is_inf32(a)) return 0x7fdc0000;
      return is_nan32(a) ? quiet32(a) : a;
    }
    if (mag32(a) < 0x39800000) return kOne;
    if (is_inf32(a)) return 0x7fe00000;
    return quiet32(a);
  }
  unsigned q = unsigned(v >> 62);
  const uint64_t* mask = cosine ? kCosMask : kSinMask;
  const uint32_t* sign = cosine ? kCosSign : kSinSign;
  return mul_rte(sfu_sin_quarter((v & kQuarterMask) ^ mask[q]), sign[q]);
}

uint32_t sincos_pi(uint32_t x, bool cosine) {
  if (is_nan32(x)) return quiet32(x);
  uint32_t m = mag32(x);
  // From 2^23 up a float has no fraction, so the sine is a zero with the sign of x. Cosine needs
  // the higher limit 2^24, because odd integers below it still give -1.
  if (!cosine && m >= 0x4b000000) return is_inf32(x) ? 0x7fdc0000 : (x & kSign);
  if (cosine && m >= 0x4b800000) return is_inf32(x) ? 0x7fe00000 : kOne;
  if (m < 0x38800000) return cosine ? kOne : mul_rte(x, 0x40490fdb);  // below 2^-14
  // Places x so that 2^64 is a full turn: 0.5 becomes 2^62, quadrant 1, and 1.0 becomes 2^63,
  // quadrant 2. For larger x the bits shifted out are whole turns.
  uint64_t c = uint64_t(mant24(x)) << (biased_exp(x) - 87);
  unsigned q = unsigned(c >> 62);
  uint64_t frac = c & kQuarterMask;
  const uint64_t* mask = cosine ? kCosMask : kSinMask;
  uint32_t sign = cosine ? kCosSign[q] : (kSinSign[q] ^ (x & kSign));
  // Exact zeros are returned before the sign multiplication. sin(pi * 1) lies in quadrant 2, whose
  // factor of -1 would otherwise turn the +0 into -0.
  if (frac == mask[q]) return cosine ? 0 : (x & kSign);
  return mul_rte(sfu_sin_quarter(frac ^ mask[q]), sign);
}

// --- Arctangent --------------------------------------------------------------

void atan2_it1(uint32_t p, uint32_t q, bool units, uint32_t v[4]) {
  // Bit 0 is the sign of p, bit 1 the sign of q and bit 2 says that |p| is the larger. The angle
  // is that of p over q, and atan_finish rebuilds the octant from these bits alone.
  unsigned k = (p >> 31) | ((q >> 31) << 1) | (mag32(q) < mag32(p) ? 4u : 0u);
  uint32_t mp = mag32(p), mq = mag32(q);
  // When both magnitudes are below 2, both are scaled by 2^32, which leaves the ratio alone but
  // lifts small operands away from the subnormal range. The other branch lowers both exponents by
  // 32 when either is large, so the reciprocal does not become subnormal.
  if (!(p & 0x40000000) && !(q & 0x40000000)) {
    mp = mul_rte(mp, 0x4f800000);  // 2^32
    mq = mul_rte(mq, 0x4f800000);
  } else if ((((p & 0x60000000) == 0x60000000) || ((q & 0x60000000) == 0x60000000)) && !is_nan32(p) &&
             !is_nan32(q)) {
    auto lower = [](uint32_t w) {
      if (is_inf32(w)) return w;
      unsigned e = biased_exp(w);
      return (w & 0x7fffff) | (e < 32 ? 0u : (e - 32) << 23);
    };
    mp = lower(mp);
    mq = lower(mq);
  }
  v[0] = (units ? 16 : 8) + k;
  v[1] = 0;
  // Equal magnitudes skip the reciprocal: two infinities would multiply 0 by infinity, and two
  // zeros the reverse. The ratio is set to 1, or to 0 for two zeros.
  if (mp == mq) {
    v[2] = mp == 0 ? 0 : kOne;
    v[3] = kOne;
    return;
  }
  uint32_t larger = (k & 4) ? mp : mq, smaller = (k & 4) ? mq : mp;
  v[2] = sfu_rcp(larger);
  v[3] = smaller;
}

// Turns the ratio t into an angle in fixed point, 53 fraction bits for radians and 55 for units of
// pi, then adds the octant offset. k 2-3 means pi - atan(t), 4-5 pi/2 - atan(t) and 6-7 pi/2 +
// atan(t); below 2 there is no offset.
uint32_t atan_finish(unsigned k, unsigned units, uint32_t t) {
  static const int64_t kOffsetRad[3] = {28296951009116160, 14148475504558080, 14148475504558080};
  static const int64_t kOffsetPi[3] = {int64_t(1) << 55, int64_t(1) << 54, int64_t(1) << 54};
  static const int kComplement[3] = {1, 1, 0};
  int64_t O = 0;
  int F = 0;
  if (k >= 2) {
    int j = int(k >> 1) - 1;
    O = units ? kOffsetPi[j] : kOffsetRad[j];
    F = kComplement[j];
  }
  const int scale = units ? 55 : 53;
  uint32_t mag;
  uint32_t mt = mag32(t);
  // The ratio is smaller over larger, so 1 is its upper end, reached by equality or rounding. It
  // lies outside the table, so an eighth of a turn is supplied as a constant.
  if (!is_nan32(t) && mt >= kOne) {
    if (k < 2) {
      mag = units ? 0x3e800000 : 0x3f490fdb;
    } else {
      int64_t edge = units ? (int64_t(1) << 53) : int64_t(0x1921fb54480000);
      mag = scale_down(u64_to_f32_rte(uint64_t(F ? O - edge - (units ? 0 : 1) : O + edge)), scale);
    }
  } else if (is_nan32(t)) {
    return quiet32(t);
  } else if (k < 2 && mt < 0x39800000) {
    mag = units ? mul_rte(mt, 0x3ea2f983) : mt;
  } else {
    int g = int(biased_exp(mt));
    int64_t m = mant24(mt);
    int64_t v;
    if (mt < 0x39800000) {
      // n is t with 31 fraction bits; the shift is guarded because a tiny t would move all 32 bits
      // out. It matters only next to an offset, as octants 0 and 1 returned early.
      int64_t n = (127 - g) <= 31 ? ((m * 256) >> (127 - g)) : 0;
      v = units ? n * 5340353 : n << 22;
    } else if (mt < 0x3d800000) {
      // Below 1/16 there is one row per power of two, rows 0 to 7. From 1/16 up the rows are
      // evenly spaced at 1/32, so t = 0.5 gives l >> 23 = 16 and row 22.
      v = sfu_wave_eval(sfu_atan_table[units][g - 115], m & 0x7fffff);
    } else {
      int64_t l = m << (g - 122);
      v = sfu_wave_eval(sfu_atan_table[units][(l >> 23) + 6], l & 0x7fffff);
    }
    // O + ~v is O - v - 1, the subtraction done by complement; the extra 1 affects the exact
    // rounding.
    int64_t total = F ? O + ~v : O + v;
    mag = scale_down(u64_to_f32_rte(uint64_t(total)), scale);
  }
  return (k & 1) ? (mag ^ kSign) : mag;
}

// --- Division -----------------------------------------------------------------

void fdiv_it1(uint32_t a, uint32_t b, uint32_t v[4]) {
  // Lane 0 tells the second step what to do. Code 0 means lane 1 is already the final quotient;
  // code 1 passes a, b and an approximate 1/b for rounding.
  v[0] = v[2] = v[3] = 0;
  uint32_t qs = (a ^ b) & kSign;
  if (is_nan32(a) || is_nan32(b)) { v[1] = nan_rule(a, b); return; }
  if (is_inf32(a) && is_inf32(b)) { v[1] = 0x7fe40000; return; }
  if (is_zero32(a) && is_zero32(b)) { v[1] = 0x7fd40000; return; }
  if (is_inf32(a) || is_zero32(b)) { v[1] = qs | kPosInf; return; }
  if (is_zero32(a) || is_inf32(b)) { v[1] = qs; return; }
  int ea = int(biased_exp(a)), eb = int(biased_exp(b));
  if (ea >= 17 && ea <= 223 && eb >= 17 && eb <= 223) {
    v[0] = 1;
    v[1] = a;
    v[2] = b;
    v[3] = sfu_rcp(b);
    return;
  }
  // Normalise subnormals and move both exponents by the same amount so that
  // both are normal near 1 and the quotient is unchanged; a quotient out of
  // range keeps an exponent difference that still overflows or underflows.
  auto norm = [](uint32_t w, int* e) {
    if (biased_exp(w) == 0) {
      int z = clz32(mag32(w));
      *e = 9 - z;
      return (mag32(w) << (z - 8)) & 0x7fffff;
    }
    *e = int(biased_exp(w));
    return w & 0x7fffff;
  };
  int na, nb;
  uint32_t fa = norm(a, &na), fb = norm(b, &nb);
  int diff = na - nb, fa_e, fb_e;
  // Example: a difference of 5 becomes exponents 130 and 125, and -5 becomes 124 and 129. Beyond
  // 250 in either direction the pair 254 and 1 is used; its difference of 253 still drives
  // div_round to overflow or to underflow.
  if (diff > 250) {
    fa_e = 254; fb_e = 1;
  } else if (diff < -250) {
    fa_e = 1; fb_e = 254;
  } else {
    fa_e = 127 + (diff - diff / 2);
    fb_e = 127 - diff / 2;
  }
  uint32_t a2 = (a & kSign) | (uint32_t(fa_e) << 23) | fa;
  uint32_t b2 = (b & kSign) | (uint32_t(fb_e) << 23) | fb;
  v[0] = 1;
  v[1] = a2;
  v[2] = b2;
  v[3] = sfu_rcp(b2);
}

uint32_t div_round(unsigned mode, uint32_t a, uint32_t b, uint32_t c) {
  // Both tables are indexed by rounding mode and by the sign of the quotient: mode 0 rounds up, 1
  // down, 2 toward zero, 3 and 4 to nearest. Rounding away from zero on underflow gives the
  // smallest subnormal, and toward zero on overflow the largest finite value.
  static const uint32_t kUnder[5][2] = {{0x00000001, 0x80000000}, {0, 0x80000001}, {0, 0x80000000},
                                        {0, 0x80000000}, {0, 0x80000000}};
  static const uint32_t kOver[5][2] = {{kPosInf, 0xff7fffff}, {0x7f7fffff, kNegInf}, {0x7f7fffff, 0xff7fffff},
                                       {kPosInf, kNegInf}, {kPosInf, kNegInf}};
  uint32_t f = mant24(a), g = mant24(b);
  int ea = int(biased_exp(a)), eb = int(biased_exp(b));
  // h is the exact binary exponent of |a/b|: the exponent difference, less one when a's mantissa
  // is the smaller. It relies on both operands being normal, which fdiv_it1 arranges.
  int h = (ea - eb) - (f < g ? 1 : 0);
  int l = h + 127;
  bool cneg = (c & kSign) != 0;
  uint32_t r;
  switch (mode) {
    // r biases the remainder by three units in the last place (6 * g), plus half a unit for
    // nearest or a whole one when rounding away from zero. This keeps the sums below positive even
    // if the estimate was slightly high.
    case 0: r = cneg ? 6 * g : 8 * g; break;
    case 1: r = cneg ? 8 * g : 6 * g; break;
    case 2: r = 6 * g; break;
    case 3: case 4: r = 7 * g; break;
    default: r = 0; break;
  }
  if (mode <= 4) {
    if (h >= 128) return kOver[mode][cneg];
    if (h < -150) return kUnder[mode][cneg];
  }
  int t = int(biased_exp(c));
  uint32_t u;
  if (h < -126 || t == l) {
    l = t ? t : 1;
    u = t ? mant24(c) : (c & 0x7fffff);
  } else if (l < t) {
    // The estimate rounded up into the next binade: the top of the
    // quotient's binade stands in for it.
    c = ((c & 0x807fffff) | (uint32_t(l & 0xff) << 23)) + 0x7fffff;
    u = mant24(c);
  } else {
    // The estimate fell just below the quotient's binade (a reciprocal a
    // little under 1/b); moving only its exponent would double it, so the
    // bottom of the quotient's binade stands in for it.
    c = (c & kSign) | (uint32_t(l & 0xff) << 23);
    u = mant24(c);
  }
  uint32_t f1, f2;
  switch (mode) {
    // f1 and f2 decide whether hitting a threshold exactly counts. Mode 3 sets them from the low
    // bit of c, so a tie lands on the even neighbour.
    case 0: f1 = f2 = cneg; break;
    case 1: f1 = f2 = !cneg; break;
    case 3: f1 = c & 1; f2 = !(c & 1); break;
    default: f1 = f2 = mode <= 4 ? 1 : 0; break;
  }
  int s = (ea - eb) - l + 151;
  // E is the bias plus twice the remainder a - c * b, where one unit in the last place of c is
  // worth 2 * g. The products wrap modulo 2^32, but the wraps cancel because the true result is
  // small.
  uint32_t E = r + (s >= 0 && s < 32 ? f << s : 0) - u * 2 * g;
  uint32_t w = (12 * g < E + f1) ? 3 : (8 * g < E + f1) ? 2 : (4 * g < E + f1) ? 1 : 0;
  uint32_t C = (10 * g < E + f2) ? 3 : (6 * g < E + f2) ? 2 : (2 * g < E + f2) ? 1 : 0;
  // w and C together count how many multiples of 2 * g, from 2 to 12, lie below E; subtracting the
  // bias of 3 gives the correction. In mode 3, a quotient 2.25 units above c has E = 11.5 * g, so
  // w = 2, C = 3 and the result is c + 2.
  uint32_t res = c + w + C - 3;
  return is_nan32(res) ? quiet32(res) : res;
}

// --- Powers -------------------------------------------------------------------

void set_final(uint32_t v[4], uint32_t value) {
  v[0] = 0;
  v[1] = value;
  v[2] = v[3] = 0;
}

// Prepares 2^(y * log2 x) as two 32-bit factors for the second step. y's mantissa in lane 2 times
// G in lane 3 is |y * log2 x| with 55 fraction bits, which flut_it2 cuts to the 26 that
// sfu_exp2_fixed expects.
void pow_fixed(bool neg, uint32_t x, uint32_t y, uint32_t v[4]) {
  int64_t L = sfu_log2_fixed(x);
  // Absolute value by complement: a negative L becomes -L - 1, one unit below its true magnitude.
  uint64_t F = uint64_t(L ^ (L >> 63));
  int D = int(biased_exp(y));
  bool positive = (L > 0 && !(y & kSign)) || (L < 0 && (y & kSign));
  uint64_t G;
  if (D > 125) {
    int sh = D - 126;
    // Any bit shifted out means |log2 x| is at least 2^(9 - sh) while |y| is at least 2^(sh - 1).
    // Their product is then at least 256, so the result is certainly infinity or zero.
    if (sh >= 64 ? F != 0 : (sh > 0 && (F >> (64 - sh)) != 0)) {
      uint32_t r = positive ? kPosInf : 0;
      set_final(v, neg ? r ^ kSign : r);
      return;
    }
    G = (sh >= 64 ? 0 : F << sh) >> 32;
  } else {
    int sh = 126 - D;
    G = (sh >= 64 ? 0 : F >> sh) >> 32;
  }
  // Codes 32 to 35 encode two flags: bit 0 for a negative exponent and bit 1 for a negated result.
  v[0] = (positive ? 32 : 33) + (neg ? 2 : 0);
  v[1] = y;
  v[2] = mant24(y) << 8;
  v[3] = uint32_t(G);
}

// Exponents 2, 1/2, -1 and -1/2 go to their own second-step codes instead of
// through the logarithm.
bool power_by_code(uint32_t x, uint32_t y, uint32_t v[4]) {
  unsigned code = y == 0x40000000 ? 43 : y == 0x3f000000 ? 44 : y == 0xbf800000 ? 45 : y == 0xbf000000 ? 46 : 0;
  if (!code) return false;
  v[0] = code;
  v[1] = x;
  v[2] = v[3] = 0;
  return true;
}

// y integral (exponent from 127 up, no fraction bit) and odd (units bit).
void classify_integral(uint32_t y, bool* integral, bool* odd) {
  int E = int(biased_exp(y));
  *integral = *odd = false;
  // An infinite exponent counts as an even integer, so a negative base raised to it is not
  // rejected as invalid.
  if (E < 127 || is_inf32(y) || is_nan32(y)) {
    *integral = is_inf32(y);
    return;
  }
  *integral = true;
  // From 2^24 up floats are even integers, so odd stays false. For y = 3, E is 128, fb is 22 and
  // the mantissa shifted by 22 is 3, whose low bit marks it odd.
  if (E > 150) return;
  uint32_t m = mant24(y);
  int fb = 150 - E;
  if (fb > 0 && (m & ((1u << fb) - 1))) { *integral = false; return; }
  *odd = ((m >> fb) & 1) != 0;
}

void fpow_it1(uint32_t x, uint32_t y, uint32_t v[4]) {
  // Must precede the NaN test: 1 to any power and anything to the power 0 are 1, even when the
  // other operand is NaN.
  if (x == kOne || is_zero32(y)) return set_final(v, kOne);
  if (is_nan32(x) || is_nan32(y)) return set_final(v, nan_rule(x, y));
  bool integral, odd;
  classify_integral(y, &integral, &odd);
  bool ypos = !(y & kSign);
  if (is_zero32(x)) {
    if (ypos) return set_final(v, odd ? x : 0);
    return set_final(v, odd ? ((x & kSign) | kPosInf) : kPosInf);
  }
  if (is_inf32(x)) {
    if (ypos) return set_final(v, odd ? x : kPosInf);
    return set_final(v, odd ? (x & kSign) : 0);
  }
  // Such a y is an even integer or infinite. Even the closest neighbour of 1, 1 - 2^-24, has a
  // logarithm that times 2^31 is about -184, so a magnitude other than 1 ends at infinity or zero.
  if (mag32(y) > 0x4f000000) {  // beyond 2^31
    if (mag32(x) == kOne) return set_final(v, kOne);
    bool above = mag32(x) > kOne;
    return set_final(v, above == ypos ? kPosInf : 0);
  }
  if (x & kSign) {
    if (!integral) return set_final(v, 0x7fe80000);
    if (x == 0xbf800000) return set_final(v, odd ? 0xbf800000 : kOne);
  }
  // |log2 x| is at most 149, so the exponent stays below 149 * 2^-32 and the power rounds to 1.
  if (mag32(y) < 0x2f800000) return set_final(v, kOne);  // below 2^-32
  if (power_by_code(x, y, v)) return;
  pow_fixed(odd && (x & kSign), mag32(x), y, v);
}

// Unlike fpow_it1, treats the indeterminate forms 0^0, inf^0 and 1^inf as invalid, along with any
// negative nonzero base. The order of the tests decides which rule wins, for example a NaN in y
// over x = 1.
void fpowr_it1(uint32_t x, uint32_t y, uint32_t v[4]) {
  const uint32_t kInvalid = 0x7fe80000;
  if (is_nan32(x)) return set_final(v, x);
  if ((x & kSign) && !is_zero32(x)) return set_final(v, kInvalid);
  if (is_nan32(y)) return set_final(v, y);
  bool ypos = !(y & kSign), yzero = is_zero32(y);
  if (is_zero32(x)) return set_final(v, yzero ? kInvalid : ypos ? 0 : kPosInf);
  if (is_inf32(x)) return set_final(v, yzero ? kInvalid : ypos ? kPosInf : 0);
  if (x == kOne) return set_final(v, is_inf32(y) ? kInvalid : kOne);
  if (mag32(y) < 0x2f800000) return set_final(v, kOne);
  if (mag32(y) >= 0x4f000000) return set_final(v, ((x > kOne) == ypos) ? kPosInf : 0);
  if (power_by_code(x, y, v)) return;
  pow_fixed(false, x, y, v);
}

void fpown_it1(uint32_t x, int32_t n, uint32_t v[4]) {
  bool odd = (n & 1) != 0;
  if (x == kOne || n == 0) return set_final(v, kOne);
  if (x == 0xbf800000) return set_final(v, odd ? 0xbf800000 : kOne);
  if (is_nan32(x)) return set_final(v, quiet32(x));
  if (is_zero32(x)) {
    if (n >= 1) return set_final(v, odd ? x : 0);
    return set_final(v, odd ? ((x & kSign) | kPosInf) : kPosInf);
  }
  if (is_inf32(x)) {
    if (n < 0) return set_final(v, 0);
    return set_final(v, odd ? x : kPosInf);
  }
  bool neg = (x & kSign) && odd;
  int64_t L = sfu_log2_fixed(mag32(x));
  uint64_t F = uint64_t(L ^ (L >> 63));
  // Negation is done unsigned so that the most negative n gives 2^31 without signed overflow.
  uint32_t an = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
  int lz = clz32(an);
  uint64_t G = F >> lz;
  bool positive = (L > 0) == (n > 0) && L != 0;
  // an << lz is at least 2^31, so a G of 2^32 or more makes the product at least 2^63, or 256 with
  // 55 fraction bits: certain overflow or underflow. Smaller values fit lane 3.
  if (G >> 32) {
    uint32_t r = positive ? kPosInf : 0;
    return set_final(v, neg ? r ^ kSign : r);
  }
  v[0] = (positive ? 32 : 33) + (neg ? 2 : 0);
  v[1] = x;
  v[2] = an << lz;
  v[3] = uint32_t(G);
}

// --- Second step ------------------------------------------------------------

bool secondary_known(uint32_t s) {
  return s <= 2 || (s >= 8 && s <= 23) || (s >= 32 && s <= 35) || (s >= 43 && s <= 46);
}

// FLUT_IT2 for secondary code s; y is the ratio or estimate, B the 64-bit
// operand of the exponential codes.
int flut_it2(uint32_t s, uint32_t a1, uint32_t a2, uint32_t y, uint64_t B, unsigned mode, uint32_t* out) {
  // Drops the 64-bit product from 55 to 26 fraction bits, the scale of sfu_exp2_fixed.
  int64_t c = int64_t(B >> 29);
  switch (s) {
    case 0: *out = a1; return 1;
    case 1: *out = div_round(mode, a1, a2, y); return 1;
    case 2: *out = sfu_sqrt_round(mode, a1, a2); return 1;
    case 32: *out = sfu_exp2_fixed(c); return 1;
    case 33: *out = sfu_exp2_fixed(-c); return 1;
    case 34: *out = sfu_exp2_fixed(c) ^ kSign; return 1;
    case 35: *out = sfu_exp2_fixed(-c) ^ kSign; return 1;
    case 43: *out = mul_rte(a1, a1); return 1;
    case 44: *out = sfu_sqrt(a1); return 1;
    case 45: *out = sfu_rcp(a1); return 1;
    case 46: *out = sfu_rsqrt(a1); return 1;
    default:
      if (s >= 8 && s <= 23) {
        *out = atan_finish(s & 7, (s >> 4) & 1, y);
        return 1;
      }
      return 0;
  }
}

void broadcast(uint32_t v[4], uint32_t x) { v[0] = v[1] = v[2] = v[3] = x; }

// Finishes a first step whose result r holds a secondary code, with the
// product of its lanes 2 and 3 as the ratio.
uint32_t finish_with_ratio(const uint32_t r[4]) {
  uint32_t out = r[1];
  uint32_t t = mul_rte(r[2], r[3]);
  flut_it2(r[0], r[1], r[2], t, 0, 3, &out);
  return out;
}

uint32_t exp_by_constant(uint32_t x, uint64_t k) {
  // k is log2 of the base times 2^32, so the rounded product is the 32.32 number sfu_expfx takes.
  // The product is formed in double to keep the fraction bits a float would lose.
  uint64_t t = f64_round_to_int(f64_mul(f32_to_f64(x), k, 3, 1), 3);
  uint64_t F = f64_to_i64(t, 3);
  return sfu_expfx(uint32_t(F), uint32_t(F >> 32), x);
}

}  // namespace

// Runs one instruction on four-lane operands and returns a status. Two-step functions write a
// secondary code to v[0] and its operands to the other lanes, which the caller feeds back through
// one of the FLUT_IT2 codes. The modifier is the rounding mode of the plain multiply, division and
// square root; most other codes round to nearest regardless.
int vlut_eval(int code, const uint32_t a[4], const uint32_t b[4], uint32_t v[4], unsigned modifier) {
  if (modifier > 3) return VLUT_BAD_MODIFIER;
  const uint32_t x = a[0], y = b[0];
  switch (code) {
    // These codes succeed without writing v, so the caller's previous contents stay in place.
    case 0: case 1: return VLUT_OK;
    case 2: broadcast(v, 0); return VLUT_OK;
    case 3: for (int i = 0; i < 4; ++i) v[i] = f32_mul(a[i], b[i], modifier, 0); return VLUT_OK;
    case 4: case 5: for (int i = 0; i < 4; ++i) v[i] = mul_rte(a[i], b[i]); return VLUT_OK;
    case 6:
      // A zero operand wins over infinity and NaN: 0 times infinity gives +0 here.
      for (int i = 0; i < 4; ++i) v[i] = (f32_eq(a[i], 0) || f32_eq(b[i], 0)) ? 0 : mul_rte(a[i], b[i]);
      return VLUT_OK;
    case VLUT_EXPFX: broadcast(v, sfu_expfx(a[0], a[1], y)); return VLUT_OK;
    case VLUT_FATAN2_IT1: atan2_it1(x, y, false, v); return VLUT_OK;
    case VLUT_FATAN2PI_IT1: atan2_it1(x, y, true, v); return VLUT_OK;
    case VLUT_LOG2: broadcast(v, sfu_log2(x)); return VLUT_OK;
    case VLUT_COSPI: broadcast(v, sincos_pi(x, true)); return VLUT_OK;
    case VLUT_SINPI: broadcast(v, sincos_pi(x, false)); return VLUT_OK;
    case VLUT_FSINCOS_IT1: case VLUT_FSINCOS_IT1_B: {
      uint64_t r = sfu_sincos_reduce(x);
      v[0] = uint32_t(r);
      v[1] = uint32_t(r >> 32);
      v[2] = v[3] = 0;
      return VLUT_OK;
    }
    case VLUT_FCOS_IT2: broadcast(v, sincos_it2(uint64_t(a[0]) | (uint64_t(a[1]) << 32), true)); return VLUT_OK;
    case VLUT_FSIN_IT2: broadcast(v, sincos_it2(uint64_t(a[0]) | (uint64_t(a[1]) << 32), false)); return VLUT_OK;
    case VLUT_FDIV_IT1: fdiv_it1(x, y, v); return VLUT_OK;
    case VLUT_EXP2: broadcast(v, sfu_exp2(x)); return VLUT_OK;
    case VLUT_FMA: broadcast(v, f32_fma(a[0], a[1], y, 3, 0, 0)); return VLUT_OK;
    case VLUT_FPOW_IT1: fpow_it1(x, y, v); return VLUT_OK;
    case VLUT_FPOWR_IT1: fpowr_it1(x, y, v); return VLUT_OK;
    case VLUT_FPOWN_IT1: fpown_it1(x, int32_t(y), v); return VLUT_OK;
    case VLUT_RCP: broadcast(v, sfu_rcp(x)); return VLUT_OK;
    case VLUT_RSQ: broadcast(v, sfu_rsqrt(x)); return VLUT_OK;
    case VLUT_FRCP_C: broadcast(v, sfu_reciprocal_clamped(x, y)); return VLUT_OK;
    case VLUT_SQRT_FAST: broadcast(v, sfu_sqrt(x)); return VLUT_OK;
    case VLUT_FSQRT_IT1:
      // The unsigned comparison excludes infinity and NaN at once. What is left is positive and
      // finite and goes to code 2 with the estimate in lane 2; the rest is finished here.
      if (!(x & kSign) && !is_zero32(x) && x < kPosInf) {
        v[0] = 2; v[1] = x; v[2] = sfu_sqrt(x); v[3] = 0;
      } else {
        set_final(v, is_nan32(x) ? quiet32(x) : is_zero32(x) ? x : (x & kSign) ? 0x7fcc0000 : kPosInf);
      }
      return VLUT_OK;
    case VLUT_CBRT: broadcast(v, sfu_cbrt(x)); return VLUT_OK;
    case VLUT_FLUT_IT2: {
      uint32_t out;
      // b[0] serves two purposes: the ratio or estimate for division and arctangent, and the low
      // half of the product for the exponential codes.
      uint64_t B = uint64_t(b[0]) | (uint64_t(b[1]) << 32);
      if (!flut_it2(a[0], a[1], a[2], y, B, modifier, &out)) return VLUT_BAD_SECONDARY;
      broadcast(v, out);
      return VLUT_OK;
    }
    case VLUT_FLUT_IT2_MUL: {
      uint32_t s = a[0], out;
      // This variant multiplies the first step's lanes itself instead of taking the product from
      // b. Code 2 is refused because the square root needs no product.
      if (!secondary_known(s) || s == 2) return VLUT_BAD_SECONDARY_MUL;
      uint64_t B = uint64_t(a[2]) * a[3];
      if (s == 0) {
        out = 0;
      } else if (s == 1) {
        out = div_round(modifier, a[1], a[2], mul_rte(a[1], a[3]));
      } else if (s >= 8 && s <= 23) {
        out = atan_finish(s & 7, (s >> 4) & 1, mul_rte(a[2], a[3]));
      } else {
        // Only the codes 32-35 and 43-46 arrive here. They do not read the ratio, so 0 is passed
        // for it.
        flut_it2(s, a[1], a[2], 0, B, modifier, &out);
      }
      broadcast(v, out);
      return VLUT_OK;
    }
    case VLUT_EXP_E: broadcast(v, exp_by_constant(x, 0x41f71547652b82fe)); return VLUT_OK;
    case VLUT_EXP_10: broadcast(v, exp_by_constant(x, 0x420a934f0979a371)); return VLUT_OK;
    case VLUT_TAN: {
      uint64_t r = sfu_sincos_reduce(x);
      uint32_t s = sincos_it2(r, false), c = sincos_it2(r, true);
      broadcast(v, f32_div(s, c, 3, 0));
      return VLUT_OK;
    }
    case VLUT_TANPI: broadcast(v, f32_div(sincos_pi(x, false), sincos_pi(x, true), 3, 0)); return VLUT_OK;
    case VLUT_ASINPI: case VLUT_ACOSPI: case VLUT_ASIN: case VLUT_ACOS: {
      bool units = code == VLUT_ASINPI || code == VLUT_ACOSPI;
      bool cosine = code == VLUT_ACOSPI || code == VLUT_ACOS;
      uint32_t r;
      if (units) {
        uint32_t ax = mag32(x);
        // Computes 1 - x*x as u + |x| * u with u = 1 - |x|, while the radian forms subtract the
        // square directly. The two round differently, so they cannot be merged. For |x| above 1
        // the value is negative and the root yields a NaN.
        uint32_t u = f32_add(kOne, ax ^ kSign, 3, 0);
        r = f32_add(u, mul_rte(ax, u), 3, 0);
      } else {
        r = f32_add(kOne, mul_rte(x, x) ^ kSign, 3, 0);
      }
      uint32_t s = sfu_sqrt(r), step[4];
      // With s = sqrt(1 - x*x), the arccosine is the angle of s over x and the arcsine that of x
      // over s; only the operand order differs.
      if (cosine) atan2_it1(s, x, units, step);
      else atan2_it1(x, s, units, step);
      broadcast(v, finish_with_ratio(step));
      return VLUT_OK;
    }
    default:
      return VLUT_BAD_FUNCTION;
  }
}

// Returns snprintf's count, which may exceed size when the text was cut. a is read only for the
// two secondary-code statuses.
int vlut_failure_text(int status, int code, const uint32_t a[4], unsigned modifier, char* buf, size_t size) {
  switch (status) {
    case VLUT_BAD_MODIFIER: return snprintf(buf, size, "Unsupported modifier\n");
    case VLUT_BAD_SECONDARY:
      return snprintf(buf, size, "Unknown FLUT_IT2 secondary function code \"%02X\".\n", a[0]);
    case VLUT_BAD_SECONDARY_MUL:
      return snprintf(buf, size, "Unknown FLUT_IT2 secondary function code (with mul) \"%02X\".\n", a[0]);
    case VLUT_BAD_FUNCTION:
      return snprintf(buf, size, "Unknown VLUT function code \"%02X\" (%d).\n", unsigned(code), code);
    default:
      (void)modifier;
      return snprintf(buf, size, "%s", "");
  }
}

// The status is dropped: a code that fails leaves r as initialised, so the result is 0. Two-step
// codes return only their lane 0, the secondary code.
uint32_t sfu_eval_unary(int code, uint32_t x) {
  uint32_t a[4] = {x, 0, 0, 0}, b[4] = {0, 0, 0, 0}, r[4] = {0, 0, 0, 0};
  vlut_eval(code, a, b, r, 3);
  return r[0];
}

uint32_t sfu_divide(uint32_t p, uint32_t q) {
  uint32_t a[4] = {p, 0, 0, 0}, b[4] = {q, 0, 0, 0}, r1[4] = {0, 0, 0, 0}, r2[4] = {0, 0, 0, 0};
  vlut_eval(VLUT_FDIV_IT1, a, b, r1, 3);
  // The estimate a * (1/b) for the second step. When the first step already finished (code 0),
  // this product is meaningless but ignored, because that code returns lane 1 unchanged.
  uint32_t m[4] = {mul_rte(r1[1], r1[3]), 0, 0, 0};
  vlut_eval(VLUT_FLUT_IT2, r1, m, r2, 3);
  return r2[0];
}

// Divides in single precision, so the quotient is rounded twice, first to float and then to half.
uint16_t sfu_divide_half(uint16_t p, uint16_t q) {
  return f32_to_f16(sfu_divide(f16_to_f32(p), f16_to_f32(q)), 3);
}

uint32_t sfu_reciprocal(uint32_t x) { return sfu_eval_unary(VLUT_RCP, x); }

// Limits the reciprocal to the range from -|q| to |q|. With p = 0 and q the largest finite float,
// the infinite reciprocal becomes that finite limit.
uint32_t sfu_reciprocal_clamped(uint32_t p, uint32_t q) {
  uint32_t r = sfu_rcp(p), lim = mag32(q);
  if (f32_lt(r, lim ^ kSign)) return lim ^ kSign;
  if (f32_lt(lim, r)) return lim;
  return r;
}

uint64_t f64_reciprocal(uint64_t x) { return f64_rcp_approx(x); }
