// NaN selection, comparisons, minimum and maximum on bit patterns.
#include "simplify/gpu_float.h"
#include "simplify/gpu_float_impl.h"

using namespace gpu_impl;

namespace {

// (|a| + m) | (|b| + m) as a signed value: m when both are zeros, above m
// when neither is a NaN and not both are zeros, negative when either is a
// NaN (m is the largest subnormal magnitude, so only a NaN magnitude carries
// into the sign bit).
template <class F> inline int64_t zero_nan_probe(uint64_t a, uint64_t b) {
  const uint64_t m = F::frac_mask;
  uint64_t v = ((a & F::mag_mask) + m) | ((b & F::mag_mask) + m);
  return int64_t(v << (64 - F::width)) >> (64 - F::width);
}

template <class F> inline int eq(uint64_t a, uint64_t b) {
  int64_t p = zero_nan_probe<F>(a, b);
  if (p < 0) return 0;
  return p == int64_t(F::frac_mask) || a == b;
}
template <class F> inline int lt(uint64_t a, uint64_t b) {
  int64_t p = zero_nan_probe<F>(a, b);
  if (p <= int64_t(F::frac_mask)) return 0;
  return key<F>(a) < key<F>(b);
}
template <class F> inline int le(uint64_t a, uint64_t b) {
  int64_t p = zero_nan_probe<F>(a, b);
  if (p < 0) return 0;
  return p == int64_t(F::frac_mask) || key<F>(a) <= key<F>(b);
}
template <class F> inline int same(uint64_t a, uint64_t b) {
  return a == b || (is_nan<F>(a) && is_nan<F>(b));
}

// Minimum/maximum: non-NaN pairs by key (equal keys give b); NaN handling by
// flavour: nan_wins propagates a single NaN, otherwise the other operand is
// returned unchanged. Two NaNs always give the quieted selection.
template <class F> inline uint64_t minmax(uint64_t a, uint64_t b, bool is_max, bool nan_wins) {
  bool na = is_nan<F>(a), nb = is_nan<F>(b);
  if (na && nb) return quiet<F>(nan_select<F>(a, b));
  if (na) return nan_wins ? quiet<F>(a) : b;
  if (nb) return nan_wins ? quiet<F>(b) : a;
  if (is_max) return key<F>(b) < key<F>(a) ? a : b;
  return key<F>(a) < key<F>(b) ? a : b;
}

}  // namespace

int f16_is_nan(uint16_t x) { return is_nan<h16>(x); }
int f32_is_nan(uint32_t x) { return is_nan<s32>(x); }
int f64_is_nan(uint64_t x) { return is_nan<d64>(x); }

uint16_t f16_nan_select(uint16_t a, uint16_t b) { return uint16_t(nan_select<h16>(a, b)); }
uint32_t f32_nan_select(uint32_t a, uint32_t b) { return uint32_t(nan_select<s32>(a, b)); }
uint64_t f64_nan_select(uint64_t a, uint64_t b) { return nan_select<d64>(a, b); }

namespace {
template <class F> inline uint64_t nan_select_b(uint64_t a, uint64_t b) {
  if (!is_nan<F>(b)) return is_nan<F>(a) ? a : b;
  if (!is_nan<F>(a)) return b;
  return key<F>(quiet<F>(b)) >= key<F>(quiet<F>(a)) ? b : a;
}
}  // namespace

uint16_t f16_nan_select_b(uint16_t a, uint16_t b) { return uint16_t(nan_select_b<h16>(a, b)); }
uint32_t f32_nan_select_b(uint32_t a, uint32_t b) { return uint32_t(nan_select_b<s32>(a, b)); }
uint64_t f64_nan_select_b(uint64_t a, uint64_t b) { return nan_select_b<d64>(a, b); }

int f16_eq(uint16_t a, uint16_t b) { return eq<h16>(a, b); }
int f32_eq(uint32_t a, uint32_t b) { return eq<s32>(a, b); }
int f64_eq(uint64_t a, uint64_t b) { return eq<d64>(a, b); }
int f16_lt(uint16_t a, uint16_t b) { return lt<h16>(a, b); }
int f32_lt(uint32_t a, uint32_t b) { return lt<s32>(a, b); }
int f64_lt(uint64_t a, uint64_t b) { return lt<d64>(a, b); }
int f16_le(uint16_t a, uint16_t b) { return le<h16>(a, b); }
int f32_le(uint32_t a, uint32_t b) { return le<s32>(a, b); }
int f64_le(uint64_t a, uint64_t b) { return le<d64>(a, b); }
int f16_key_le(uint16_t a, uint16_t b) { return key<h16>(a) <= key<h16>(b); }
int f32_key_le(uint32_t a, uint32_t b) { return key<s32>(a) <= key<s32>(b); }
int f64_key_le(uint64_t a, uint64_t b) { return key<d64>(a) <= key<d64>(b); }
int f16_same(uint16_t a, uint16_t b) { return same<h16>(a, b); }
int f32_same(uint32_t a, uint32_t b) { return same<s32>(a, b); }
int f64_same(uint64_t a, uint64_t b) { return same<d64>(a, b); }

uint16_t f16_min_nan(uint16_t a, uint16_t b) { return uint16_t(minmax<h16>(a, b, false, true)); }
uint32_t f32_min_nan(uint32_t a, uint32_t b) { return uint32_t(minmax<s32>(a, b, false, true)); }
uint64_t f64_min_nan(uint64_t a, uint64_t b) { return minmax<d64>(a, b, false, true); }
uint16_t f16_max_nan(uint16_t a, uint16_t b) { return uint16_t(minmax<h16>(a, b, true, true)); }
uint32_t f32_max_nan(uint32_t a, uint32_t b) { return uint32_t(minmax<s32>(a, b, true, true)); }
uint64_t f64_max_nan(uint64_t a, uint64_t b) { return minmax<d64>(a, b, true, true); }
uint16_t f16_min(uint16_t a, uint16_t b) { return uint16_t(minmax<h16>(a, b, false, false)); }
uint32_t f32_min(uint32_t a, uint32_t b) { return uint32_t(minmax<s32>(a, b, false, false)); }
uint64_t f64_min(uint64_t a, uint64_t b) { return minmax<d64>(a, b, false, false); }
uint16_t f16_max(uint16_t a, uint16_t b) { return uint16_t(minmax<h16>(a, b, true, false)); }
uint32_t f32_max(uint32_t a, uint32_t b) { return uint32_t(minmax<s32>(a, b, true, false)); }
uint64_t f64_max(uint64_t a, uint64_t b) { return minmax<d64>(a, b, true, false); }
