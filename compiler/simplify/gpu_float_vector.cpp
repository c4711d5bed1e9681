// The GPU's vector reduction (REDUCE4), normalisation step (DOT3R) and
// dot-product unit. Unlike the rest of the library these flush subnormal
// results and truncate each aligned partial product, as the hardware does.
#include <type_traits>

#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"

using namespace gpu_impl;

namespace {

// Scale factors by the largest magnitude's exponent field, in groups of 32
// (single) or 4 (half); group 0 is applied as two factors.
const uint32_t kScale32[8] = {0, (127u + 126) << 23, (127u + 94) << 23, (127u + 62) << 23,
                              (127u + 30) << 23, (127u - 2) << 23, (127u - 34) << 23, (127u - 66) << 23};
// Group 0 needs 2^158 in total, which is more than a single can hold, hence the two steps 2^100
// and 2^58. With them a field of 31 ends at 189, the same ceiling the other groups reach.
const uint32_t kScale32First = (127u + 100) << 23, kScale32Second = (127u + 58) << 23;
const uint16_t kScale16[8] = {0, (15 + 14) << 10, (15 + 10) << 10, (15 + 6) << 10,
                              (15 + 2) << 10, (15 - 2) << 10, (15 - 6) << 10, (15 - 10) << 10};
const uint16_t kScale16First = (15 + 10) << 10, kScale16Second = (15 + 8) << 10;

inline uint32_t mul32_rtz(uint32_t x, uint32_t s) { return f64_to_f32(f32_mul_to_f64(x, s, 0), 2); }

// A zero exponent field means zero or subnormal; both become a zero that keeps the sign, so
// 0x80000001 gives 0x80000000.
template <class F> inline uint64_t flush(uint64_t r) {
  return (r & (F::inf)) ? r : (r & F::sign_bit);
}

}  // namespace

// One scale serves all four lanes, so their ratios survive apart from truncation and flushing. A
// largest lane that is normal ends with an exponent field of 158 to 189, below 2^63, so the sum of
// its squares stays finite. The maximum is taken before the first write.
void f32_prescale4(const uint32_t in[4], uint32_t out[4]) {
  uint32_t m = f32_max(f32_max(in[2] & 0x7fffffff, in[3] & 0x7fffffff),
                       f32_max(in[0] & 0x7fffffff, in[1] & 0x7fffffff));
  unsigned c = m >> 23;
  for (int i = 0; i < 4; ++i) {
    // For 1.0 the field is 127, group 3, and the scale 2^62 gives field 189. In group 0 the first
    // factor already lifts the least subnormal, 2^-149, to a normal 2^-49, so no bits are lost
    // between the two steps.
    uint32_t r = c < 32 ? mul32_rtz(mul32_rtz(in[i], kScale32First), kScale32Second)
                        : mul32_rtz(in[i], kScale32[c >> 5]);
    // A lane far smaller than the largest can fall below the normal range here: 2^-70 beside a
    // group 7 lane is scaled by 2^-66 and becomes a signed zero.
    out[i] = uint32_t(flush<s32>(r));
  }
}

void f16_prescale4(const uint16_t in[4], uint16_t out[4]) {
  uint16_t m = f16_max(f16_max(in[2] & 0x7fff, in[3] & 0x7fff), f16_max(in[0] & 0x7fff, in[1] & 0x7fff));
  // Fields come in groups of 4 and the largest normal lane ends in 18 to 21, below 2^7. For 1.0
  // the field is 15, group 3, and the scale 2^6 gives 64.
  unsigned d = m >> 10;
  for (int i = 0; i < 4; ++i) {
    uint16_t r = d < 4 ? f16_mul(f16_mul(in[i], kScale16First, 2, 0), kScale16Second, 2, 0)
                       : f16_mul(in[i], kScale16[d >> 2], 2, 0);
    out[i] = uint16_t(flush<h16>(r));
  }
}

namespace {

// Returns true once it has settled the result, and false with out untouched when the lanes are
// finite. n is 3 or 4.
template <class F, class T>
bool reduce_specials(const T* in, int n, T* out) {
  bool any_nan = false, any_inf = false;
  for (int i = 0; i < n; ++i) {
    any_nan |= is_nan<F>(in[i]);
    any_inf |= is_inf<F>(in[i]);
  }
  // NaN has to be tested before infinity, because the infinity branch would turn a NaN lane into a
  // signed zero. All four outputs are written even for n == 3.
  if (any_nan) {
    uint64_t s = nan_select<F>(in[0], in[1]);
    s = nan_select<F>(s, n == 4 ? nan_select<F>(in[2], in[3]) : in[2]);
    for (int i = 0; i < 4; ++i) out[i] = T(quiet<F>(s));
    return true;
  }
  // Infinite lanes become 1 and finite ones 0, each with its own sign. Only n lanes are written,
  // so for n == 3 the caller has to supply out[3].
  if (any_inf) {
    for (int i = 0; i < n; ++i)
      out[i] = T((in[i] & F::sign_bit) | (is_inf<F>(in[i]) ? F::one : 0));
    return true;
  }
  return false;
}

}  // namespace

void f32_reduce4(const uint32_t in[4], uint32_t out[4]) {
  if (!reduce_specials<s32>(in, 4, out)) f32_prescale4(in, out);
}
void f16_reduce4(const uint16_t in[4], uint16_t out[4]) {
  if (!reduce_specials<h16>(in, 4, out)) f16_prescale4(in, out);
}

namespace {

// Leaves the scaled vector in out[0..2] and its squared length in out[3]. The input is read again
// after out has been written, so the two arrays must not overlap.
template <class F, class T, class AddFn, class Prescale, class Dot>
void dot3r(const T in[3], T out[4], AddFn add_fn, Prescale prescale, Dot dot) {
  if (reduce_specials<F>(in, 3, out)) {
    bool any_nan = is_nan<F>(in[0]) || is_nan<F>(in[1]) || is_nan<F>(in[2]);
    if (!any_nan) {
      // The squared length of a vector of signed ones and zeros is the number of ones: (inf, 2,
      // -inf) gives (1, 0, -1) and 2.
      T count = 0;
      for (int i = 0; i < 3; ++i)
        if (is_inf<F>(in[i])) count = add_fn(count, T(F::one), 3, 0);
      out[3] = count;
    }
    return;
  }
  // A zero vector keeps the signs of its lanes and reports length 1 instead of 0, so dividing by
  // it stays possible.
  if (is_zero<F>(in[0]) && is_zero<F>(in[1]) && is_zero<F>(in[2])) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    out[3] = T(F::one);
    return;
  }
  T v[4] = {in[0], in[1], in[2], 0}, s[4];
  prescale(v, s);
  for (int i = 0; i < 3; ++i) out[i] = s[i];
  T sq[4] = {s[0], s[1], s[2], 0};
  out[3] = dot(sq, sq);
}

// The dot-product unit: specials first, then per-lane exact products,
// aligned to the largest exponent with each aligned product truncated,
// summed in a fixed-width integer and rounded once to nearest even.
template <class F, class T, class Acc>
T dot4(const T a[4], const T b[4], uint64_t invalid_nan, uint64_t mixed_inf_nan, int pre_shift, int clear_bits,
       int max_align, int bias_adj) {
  constexpr int W = int(sizeof(Acc) * 8);
  bool invalid = false, any_nan = false, any_inf = false, inf_pos = false, inf_neg = false;
  for (int i = 0; i < 4; ++i) {
    bool n = is_nan<F>(a[i]) || is_nan<F>(b[i]);
    bool ia = is_inf<F>(a[i]), ib = is_inf<F>(b[i]);
    bool z = is_zero<F>(a[i]) || is_zero<F>(b[i]);
    any_nan |= n;
    // Infinity times zero counts as invalid just like a NaN operand, and it outranks any infinity
    // found in another lane.
    if (n || ((ia || ib) && z)) {
      invalid = true;
    } else if (ia || ib) {
      any_inf = true;
      if ((a[i] ^ b[i]) & F::sign_bit) inf_neg = true; else inf_pos = true;
    }
  }
  if (invalid) {
    if (!any_nan) return T(invalid_nan);
    // With several NaNs the pick depends on order: the lanes of a are folded first, then those of
    // b.
    const T* all[8] = {&a[0], &a[1], &a[2], &a[3], &b[0], &b[1], &b[2], &b[3]};
    bool have = false;
    uint64_t pick = 0;
    for (const T* p : all) {
      if (!is_nan<F>(*p)) continue;
      pick = have ? nan_select<F>(pick, *p) : *p;
      have = true;
    }
    return T(quiet<F>(pick));
  }
  if (any_inf) {
    if (inf_pos && inf_neg) return T(mixed_inf_nan);
    return T(inf_neg ? (F::sign_bit | F::inf) : F::inf);
  }
  uint64_t prod[4];
  int ex[4];
  bool neg[4], part[4];
  int emax = 0;
  int all_neg = 1;
  bool anyp = false;
  for (int i = 0; i < 4; ++i) {
    int fa = int((a[i] & F::mag_mask) >> F::frac_bits), fb = int((b[i] & F::mag_mask) >> F::frac_bits);
    // The hidden bit is added only for a nonzero field, and a zero field counts as exponent 1
    // below, so subnormal inputs enter with their exact value.
    uint64_t sa = (a[i] & F::frac_mask) | (fa ? (uint64_t(1) << F::frac_bits) : 0);
    uint64_t sb = (b[i] & F::frac_mask) | (fb ? (uint64_t(1) << F::frac_bits) : 0);
    prod[i] = sa * sb;
    ex[i] = (fa ? fa : 1) + (fb ? fb : 1);
    neg[i] = ((a[i] ^ b[i]) & F::sign_bit) != 0;
    all_neg &= neg[i];
    // Zero products stay out of emax. Otherwise 0 times a huge number would raise it and push the
    // bits of the real products out of range.
    part[i] = prod[i] != 0;
    if (part[i] && (!anyp || ex[i] > emax)) emax = ex[i];
    anyp |= part[i];
  }
  // The result is -0 only if each of the four products is negative.
  if (!anyp) return T(all_neg ? F::sign_bit : 0);
  typedef typename std::make_signed<Acc>::type SAcc;
  SAcc sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (!part[i]) continue;
    int sh = emax - ex[i];
    // The cap keeps the shift below the accumulator width, where it would be undefined.
    if (sh > max_align) sh = max_align;
    // A 48-bit single product shifted by 13 stays below 2^61, so four of them fit a signed 64-bit
    // sum; for half it is 22 + 7 bits in 32.
    Acc v = Acc(Acc(prod[i]) << pre_shift) >> sh;
    // Clearing works on the magnitude before the sign is applied, so it truncates toward zero. Two
    // bits below the product's last bit survive, so alignments of up to 2 are exact.
    v &= ~Acc((Acc(1) << clear_bits) - 1);
    sum += neg[i] ? -SAcc(v) : SAcc(v);
  }
  if (sum == 0) return 0;
  uint64_t sbit = sum < 0 ? F::sign_bit : 0;
  Acc mag = sum < 0 ? Acc(0) - Acc(sum) : Acc(sum);
  int z = W == 64 ? __builtin_clzll(uint64_t(mag)) : __builtin_clz(uint32_t(mag));
  // This is the biased result exponent. For a lone 1.0 * 1.0 in single, emax is 254 and the top
  // bit is 59, so z is 4 and q is 254 - 4 - 123 = 127.
  int q = emax - z - bias_adj;
  if (q > int(F::exp_max) - 1) return T(sbit | F::inf);
  // Such a sum is less than half the least subnormal and rounds to a signed zero.
  if (q < -int(F::frac_bits)) return T(sbit);
  const int keep_shift = W - 1 - F::frac_bits - 1;  // 39 for single, 20 for half
  Acc v;
  uint64_t exp_part;
  if (q >= 1) {
    v = Acc(mag << z) >> 1;
    // The leading one of v lands on the lowest exponent bit after the final shift and adds 1 to
    // the field, hence q - 1.
    exp_part = uint64_t(q - 1) << F::frac_bits;
  } else {
    // Subnormal: place the sum at the fixed subnormal scale, keeping a
    // sticky bit just below the truncated region.
    const int anchor = W == 64 ? 124 : 12;
    if (emax >= anchor) {
      // q <= 0 implies z > emax - anchor, so no set bit is shifted out.
      v = mag << (emax - anchor);
    } else {
      int r = anchor - emax;
      int lost = r + clear_bits;
      bool sticky = lost >= W ? mag != 0 : (mag & ((Acc(1) << lost) - 1)) != 0;
      v = r >= W ? 0 : (mag >> r);
      v &= ~Acc((Acc(1) << clear_bits) - 1);
      // Without this bit a value slightly above a halfway point would look like an exact tie and
      // might round down.
      if (sticky) v |= Acc(1) << clear_bits;
    }
    v >>= 1;
    exp_part = 0;
  }
  v += Acc(1) << (keep_shift - 1);
  // Adding half leaves a zero remainder only for an exact tie; clearing the last kept bit then
  // picks the even neighbour: 2.5 becomes 3.0, then 2.
  if ((v & ((Acc(1) << keep_shift) - 1)) == 0) v &= ~(Acc(1) << keep_shift);
  // The parts are added, not ORed, so a rounding carry moves into the exponent field.
  return T(sbit + exp_part + uint64_t(v >> keep_shift));
}

}  // namespace

uint32_t f32_dot4(const uint32_t a[4], const uint32_t b[4]) {
  return dot4<s32, uint32_t, uint64_t>(a, b, 0x7fc40000, 0x7fc80000, 13, 11, 63, 123);
}
uint16_t f16_dot4(const uint16_t a[4], const uint16_t b[4]) {
  return dot4<h16, uint16_t, uint32_t>(a, b, 0x7e20, 0x7e40, 7, 5, 31, 11);
}
uint32_t f32_dot3(const uint32_t a[3], const uint32_t b[3]) {
  // The padding product is +0, so a three-lane sum of zeros is never -0.
  const uint32_t a4[4] = {a[0], a[1], a[2], 0}, b4[4] = {b[0], b[1], b[2], 0};
  return f32_dot4(a4, b4);
}
uint16_t f16_dot3(const uint16_t a[3], const uint16_t b[3]) {
  const uint16_t a4[4] = {a[0], a[1], a[2], 0}, b4[4] = {b[0], b[1], b[2], 0};
  return f16_dot4(a4, b4);
}

void f32_dot3r(const uint32_t in[3], uint32_t out[4]) {
  dot3r<s32>(in, out, f32_add, f32_prescale4, f32_dot4);
}
void f16_dot3r(const uint16_t in[3], uint16_t out[4]) {
  dot3r<h16>(in, out, f16_add, f16_prescale4, f16_dot4);
}
