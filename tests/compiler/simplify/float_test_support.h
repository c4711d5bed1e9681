// Helpers shared by the GPU arithmetic tests: bit casts, seeded pattern
// generators that favour the interesting corners of each format.
#ifndef VORN_TESTS_SIMPLIFY_FLOAT_TEST_SUPPORT_H
#define VORN_TESTS_SIMPLIFY_FLOAT_TEST_SUPPORT_H

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

namespace ftest {

inline float as_f32(uint32_t b) { float f; memcpy(&f, &b, 4); return f; }
inline double as_f64(uint64_t b) { double d; memcpy(&d, &b, 8); return d; }
inline uint32_t bits32(float f) { uint32_t b; memcpy(&b, &f, 4); return b; }
inline uint64_t bits64(double d) { uint64_t b; memcpy(&b, &d, 8); return b; }

struct fmt_info {
  int width, exp_bits, frac_bits;
  uint64_t sign_bit() const { return uint64_t(1) << (width - 1); }
  uint64_t frac_mask() const { return (uint64_t(1) << frac_bits) - 1; }
  uint64_t exp_max() const { return (uint64_t(1) << exp_bits) - 1; }
  uint64_t inf() const { return exp_max() << frac_bits; }
  uint64_t mag(uint64_t x) const { return x & (sign_bit() - 1); }
  bool is_nan(uint64_t x) const { return mag(x) > inf(); }
  uint64_t make(unsigned s, uint64_t e, uint64_t f) const {
    return (uint64_t(s) << (width - 1)) | (e << frac_bits) | (f & frac_mask());
  }
};
constexpr fmt_info kHalf{16, 5, 10};
constexpr fmt_info kSingle{32, 8, 23};
constexpr fmt_info kDouble{64, 11, 52};

// Patterns every test of a format should meet: zeros, extremes of the
// subnormal and normal ranges, one and its neighbours, infinities, NaNs.
inline std::vector<uint64_t> boundary_patterns(const fmt_info& f) {
  uint64_t one = (f.exp_max() >> 1) << f.frac_bits;
  std::vector<uint64_t> mags = {0, 1, 2, 3, f.frac_mask() - 1, f.frac_mask(), f.frac_mask() + 1,
                                f.frac_mask() + 2, one - 1, one, one + 1, one + (uint64_t(1) << f.frac_bits),
                                one + (uint64_t(1) << (f.frac_bits - 1)), one - (uint64_t(1) << f.frac_bits),
                                f.inf() - 2, f.inf() - 1, f.inf(), f.inf() + 1,
                                f.inf() | (uint64_t(1) << (f.frac_bits - 1)), f.inf() | f.frac_mask()};
  std::vector<uint64_t> out;
  for (uint64_t m : mags) {
    out.push_back(m);
    out.push_back(m | f.sign_bit());
  }
  return out;
}

// Random patterns: mostly finite, with exponents spread over the whole range
// and concentrated near the ends and near one, fractions dense or sparse.
class pattern_gen {
 public:
  explicit pattern_gen(uint64_t seed) : rng_(seed) {}
  uint64_t bits(int n) { return n >= 64 ? rng_() : rng_() & ((uint64_t(1) << n) - 1); }
  uint64_t frac(const fmt_info& f) {
    switch (rng_() % 4) {
      case 0: return bits(f.frac_bits);
      case 1: return uint64_t(1) << (rng_() % f.frac_bits);
      case 2: return f.frac_mask() ^ (uint64_t(1) << (rng_() % f.frac_bits));
      default: return bits(f.frac_bits) & ~bits(f.frac_bits);
    }
  }
  uint64_t exponent(const fmt_info& f) {
    uint64_t emax = f.exp_max();
    switch (rng_() % 8) {
      case 0: return rng_() % 4;                     // zero/subnormal and the lowest binades
      case 1: return emax - 1 - rng_() % 3;          // largest binades
      case 2: return (emax >> 1) - 4 + rng_() % 8;   // around one
      case 3: return rng_() % 64 == 0 ? emax : rng_() % emax;
      default: return 1 + rng_() % (emax - 1);
    }
  }
  uint64_t any(const fmt_info& f) { return f.make(rng_() & 1, exponent(f), frac(f)); }
  // A partner close to x in exponent, so sums cancel and products straddle.
  uint64_t near(const fmt_info& f, uint64_t x) {
    int64_t e = int64_t((f.mag(x) >> f.frac_bits)) + int64_t(rng_() % 7) - 3;
    if (e < 0) e = 0;
    if (e > int64_t(f.exp_max()) - 1) e = int64_t(f.exp_max()) - 1;
    uint64_t fr = (rng_() & 1) ? (x & f.frac_mask()) ^ bits(4) : frac(f);
    return f.make(rng_() & 1, uint64_t(e), fr);
  }
  std::mt19937_64& rng() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

}  // namespace ftest

#endif
