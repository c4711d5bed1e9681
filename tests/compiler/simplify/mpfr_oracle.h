// MPFR as an independent oracle: exact intermediate values rounded into an
// IEEE format (precision 11/24/53 with gradual underflow) under any of the
// library's rounding codes, including ties-away (4) and round-to-odd (5).
#ifndef VORN_TESTS_SIMPLIFY_MPFR_ORACLE_H
#define VORN_TESTS_SIMPLIFY_MPFR_ORACLE_H

#include <math.h>
#include <mpfr.h>
#include <stdint.h>

#include "float_test_support.h"

namespace ftest {

struct mpfr_fmt {
  const fmt_info& f;
  int prec() const { return f.frac_bits + 1; }
  int bias() const { return int(f.exp_max() >> 1); }
  // MPFR exponents put the significand in [0.5, 1).
  mpfr_exp_t emax() const { return bias() + 1; }
  mpfr_exp_t emin() const { return 1 - bias() - f.frac_bits + 1; }
};

class mpfr_value {
 public:
  explicit mpfr_value(mpfr_prec_t prec = 4400) { mpfr_init2(v_, prec); }
  ~mpfr_value() { mpfr_clear(v_); }
  mpfr_value(const mpfr_value&) = delete;
  mpfr_value& operator=(const mpfr_value&) = delete;
  mpfr_ptr get() { return v_; }
  mpfr_srcptr get() const { return v_; }

 private:
  mpfr_t v_;
};

// A finite or infinite pattern of format f as an exact MPFR value.
inline void mpfr_from_pattern(mpfr_ptr out, const fmt_info& f, uint64_t x) {
  unsigned s = unsigned(x >> (f.width - 1)) & 1;
  uint64_t e = f.mag(x) >> f.frac_bits, fr = x & f.frac_mask();
  if (e == f.exp_max()) {
    mpfr_set_inf(out, s ? -1 : 1);
    return;
  }
  int bias = int(f.exp_max() >> 1);
  uint64_t sig = e ? (fr | (uint64_t(1) << f.frac_bits)) : fr;
  long ex = e ? long(e) - bias - f.frac_bits : 1 - bias - f.frac_bits;
  mpfr_set_ui_2exp(out, 0, 0, MPFR_RNDN);
  mpfr_set_uj_2exp(out, sig, ex, MPFR_RNDN);
  if (s) mpfr_neg(out, out, MPFR_RNDN);
  if (sig == 0 && s) mpfr_setsign(out, out, 1, MPFR_RNDN);
}

// An MPFR value already representable in f as its pattern.
inline uint64_t pattern_from_exact(const fmt_info& f, mpfr_srcptr v) {
  uint64_t s = mpfr_signbit(v) ? f.sign_bit() : 0;
  if (mpfr_inf_p(v)) return s | f.inf();
  if (mpfr_zero_p(v)) return s;
  int bias = int(f.exp_max() >> 1);
  mpfr_exp_t e = mpfr_get_exp(v) - 1;  // exponent of the leading bit
  mpfr_value t(f.frac_bits + 64);
  mpfr_abs(t.get(), v, MPFR_RNDN);
  if (e >= 1 - bias) {
    mpfr_mul_2si(t.get(), t.get(), long(f.frac_bits) - long(e), MPFR_RNDN);
    uint64_t sig = mpfr_get_uj(t.get(), MPFR_RNDN);
    return s | (uint64_t(e + bias) << f.frac_bits) | (sig & f.frac_mask());
  }
  mpfr_mul_2si(t.get(), t.get(), long(f.frac_bits) + bias - 1, MPFR_RNDN);
  return s | mpfr_get_uj(t.get(), MPFR_RNDN);
}

// Rounds an exact value into format f by rounding code 0-5. Code 5 is
// truncation with the last bit set when inexact; beyond the largest binade it
// overflows to infinity.
inline uint64_t mpfr_round_to(const fmt_info& fi, mpfr_srcptr exact, unsigned mode) {
  if (mpfr_nan_p(exact)) return fi.inf() | (uint64_t(1) << (fi.frac_bits - 1));
  if (mpfr_inf_p(exact) || mpfr_zero_p(exact)) return pattern_from_exact(fi, exact);
  mpfr_fmt f{fi};
  auto round_with = [&](mpfr_rnd_t rnd, int* inexact) {
    mpfr_exp_t old_min = mpfr_get_emin(), old_max = mpfr_get_emax();
    mpfr_set_emin(f.emin());
    mpfr_set_emax(f.emax());
    mpfr_value r(f.prec());
    int t = mpfr_set(r.get(), exact, rnd);
    t = mpfr_check_range(r.get(), t, rnd);
    t = mpfr_subnormalize(r.get(), t, rnd);
    mpfr_set_emin(old_min);
    mpfr_set_emax(old_max);
    if (inexact) *inexact = t;
    return pattern_from_exact(fi, r.get());
  };
  switch (mode) {
    case 0: return round_with(MPFR_RNDU, nullptr);
    case 1: return round_with(MPFR_RNDD, nullptr);
    case 2: return round_with(MPFR_RNDZ, nullptr);
    case 3: return round_with(MPFR_RNDN, nullptr);
    case 4: {
      int tz = 0;
      uint64_t z = round_with(MPFR_RNDZ, &tz);
      if (tz == 0) return z;
      uint64_t a = round_with(MPFR_RNDA, nullptr);
      if ((a & ~fi.sign_bit()) == fi.inf()) return round_with(MPFR_RNDN, nullptr);
      // A tie is exactly halfway between the two neighbours.
      mpfr_value lo(2400), hi(2400), mid(2400);
      mpfr_from_pattern(lo.get(), fi, z);
      mpfr_from_pattern(hi.get(), fi, a);
      mpfr_add(mid.get(), lo.get(), hi.get(), MPFR_RNDN);
      mpfr_div_2ui(mid.get(), mid.get(), 1, MPFR_RNDN);
      return mpfr_equal_p(mid.get(), exact) ? a : round_with(MPFR_RNDN, nullptr);
    }
    default: {
      mpfr_value lim(64);
      mpfr_set_ui_2exp(lim.get(), 1, f.emax(), MPFR_RNDN);
      if (mpfr_cmpabs(exact, lim.get()) >= 0) return (mpfr_signbit(exact) ? fi.sign_bit() : 0) | fi.inf();
      int tz = 0;
      uint64_t z = round_with(MPFR_RNDZ, &tz);
      return tz ? (z | 1) : z;
    }
  }
}

}  // namespace ftest

#endif
