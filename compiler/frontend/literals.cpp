#include "frontend/literals.h"

#include <string.h>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/message_kinds.h"

// ---------------------------------------------------------------------------
// bignum

static int bignum_reserve(mem_pool* pool, bignum* n, uint32_t limbs) {
  if (limbs <= n->capacity) return 1;
  uint32_t cap = n->capacity ? n->capacity : 2;
  while (cap < limbs) cap *= 2;
  uint32_t* fresh = static_cast<uint32_t*>(pool_alloc(pool, uint64_t(cap) * 4));
  if (!fresh) return 0;
  if (n->count) memcpy(fresh, n->limbs, uint64_t(n->count) * 4);
  n->limbs = fresh;
  n->capacity = cap;
  return 1;
}

static void bignum_normalise(bignum* n) {
  while (n->count && n->limbs[n->count - 1] == 0) n->count--;
}

bignum* bignum_new(mem_pool* pool) {
  bignum* n = static_cast<bignum*>(pool_alloc(pool, sizeof(bignum)));
  if (!n || !bignum_reserve(pool, n, 2)) return nullptr;
  return n;
}

int bignum_set_u64(mem_pool* pool, bignum* n, uint64_t value) {
  if (!bignum_reserve(pool, n, 2)) return 0;
  n->limbs[0] = uint32_t(value);
  n->limbs[1] = uint32_t(value >> 32);
  n->count = 2;
  bignum_normalise(n);
  return 1;
}

int bignum_mul_small_add(mem_pool* pool, bignum* n, uint32_t factor, uint32_t addend) {
  uint64_t carry = addend;
  for (uint32_t i = 0; i < n->count; ++i) {
    uint64_t v = uint64_t(n->limbs[i]) * factor + carry;
    n->limbs[i] = uint32_t(v);
    carry = v >> 32;
  }
  if (carry) {
    if (!bignum_reserve(pool, n, n->count + 1)) return 0;
    n->limbs[n->count++] = uint32_t(carry);
  }
  return 1;
}

int bignum_mul(mem_pool* pool, bignum* out, const bignum* a, const bignum* b) {
  if (bignum_is_zero(a) || bignum_is_zero(b)) {
    out->count = 0;
    return 1;
  }
  uint32_t total = a->count + b->count;
  uint32_t* r = static_cast<uint32_t*>(pool_alloc(pool, uint64_t(total) * 4));
  if (!r) return 0;
  for (uint32_t i = 0; i < a->count; ++i) {
    uint64_t carry = 0;
    for (uint32_t j = 0; j < b->count; ++j) {
      uint64_t v = uint64_t(a->limbs[i]) * b->limbs[j] + r[i + j] + carry;
      r[i + j] = uint32_t(v);
      carry = v >> 32;
    }
    r[i + b->count] = uint32_t(carry);
  }
  out->limbs = r;
  out->capacity = total;
  out->count = total;
  bignum_normalise(out);
  return 1;
}

int bignum_shl(mem_pool* pool, bignum* n, uint32_t bits) {
  if (bignum_is_zero(n) || bits == 0) return 1;
  uint32_t whole = bits / 32, part = bits % 32;
  uint32_t old = n->count;
  if (!bignum_reserve(pool, n, old + whole + 1)) return 0;
  n->limbs[old + whole] = 0;
  for (uint32_t i = old; i-- > 0;) {
    uint32_t v = n->limbs[i];
    if (part) {
      n->limbs[i + whole + 1] |= v >> (32 - part);
      n->limbs[i + whole] = v << part;
    } else {
      n->limbs[i + whole] = v;
    }
  }
  for (uint32_t i = 0; i < whole; ++i) n->limbs[i] = 0;
  n->count = old + whole + 1;
  bignum_normalise(n);
  return 1;
}

void bignum_shr_sticky(bignum* n, uint32_t bits, int* sticky) {
  uint32_t whole = bits / 32, part = bits % 32;
  int lost = 0;
  if (whole >= n->count) {
    lost = !bignum_is_zero(n);
    n->count = 0;
  } else {
    for (uint32_t i = 0; i < whole; ++i) lost |= n->limbs[i] != 0;
    if (part) lost |= (n->limbs[whole] & ((1u << part) - 1)) != 0;
    uint32_t count = n->count - whole;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t lo = n->limbs[i + whole] >> part;
      uint32_t hi = (part && i + whole + 1 < n->count) ? n->limbs[i + whole + 1] << (32 - part) : 0;
      n->limbs[i] = lo | hi;
    }
    n->count = count;
    bignum_normalise(n);
  }
  if (sticky) *sticky |= lost;
}

uint32_t bignum_bit_length(const bignum* n) {
  if (n->count == 0) return 0;
  return (n->count - 1) * 32 + (32 - uint32_t(__builtin_clz(n->limbs[n->count - 1])));
}

int bignum_is_zero(const bignum* n) { return n->count == 0; }

int bignum_compare(const bignum* a, const bignum* b) {
  if (a->count != b->count) return a->count < b->count ? -1 : 1;
  for (uint32_t i = a->count; i-- > 0;) {
    if (a->limbs[i] != b->limbs[i]) return a->limbs[i] < b->limbs[i] ? -1 : 1;
  }
  return 0;
}

// a -= b, with a >= b.
static void bignum_sub_in_place(bignum* a, const bignum* b) {
  int64_t borrow = 0;
  for (uint32_t i = 0; i < a->count; ++i) {
    int64_t v = int64_t(a->limbs[i]) - (i < b->count ? b->limbs[i] : 0) - borrow;
    borrow = v < 0;
    a->limbs[i] = uint32_t(v + (borrow << 32));
  }
  bignum_normalise(a);
}

static int bignum_copy(mem_pool* pool, bignum* to, const bignum* from) {
  if (!bignum_reserve(pool, to, from->count ? from->count : 1)) return 0;
  if (from->count) memcpy(to->limbs, from->limbs, uint64_t(from->count) * 4);
  to->count = from->count;
  return 1;
}

static unsigned __int128 bignum_low_128(const bignum* n) {
  unsigned __int128 v = 0;
  for (uint32_t i = n->count; i-- > 0;) v = v << 32 | n->limbs[i];
  return v;
}

// Quotient of num / den into q (at most 64 bits are ever needed here), the
// remainder left in num.
static int bignum_divide_u64(mem_pool* pool, bignum* num, const bignum* den, uint64_t* q) {
  *q = 0;
  if (bignum_compare(num, den) < 0) return 1;
  uint32_t shift = bignum_bit_length(num) - bignum_bit_length(den);
  if (shift >= 64) return 0;
  // A literal of a few digits divides numbers of at most four limbs: one
  // machine division instead of a subtraction per quotient bit.
  if (num->count <= 4) {
    unsigned __int128 n = bignum_low_128(num), d = bignum_low_128(den);
    unsigned __int128 r = n % d;
    *q = uint64_t(n / d);
    // The remainder is below num, so it fits num's limbs.
    num->count = 0;
    for (uint32_t i = 0; r; ++i, r >>= 32) num->limbs[num->count++] = uint32_t(r);
    return 1;
  }
  bignum* d = bignum_new(pool);
  if (!d || !bignum_copy(pool, d, den) || !bignum_shl(pool, d, shift)) return 0;
  for (uint32_t i = shift + 1; i-- > 0;) {
    if (bignum_compare(num, d) >= 0) {
      bignum_sub_in_place(num, d);
      *q |= uint64_t(1) << i;
    }
    int ignored = 0;
    bignum_shr_sticky(d, 1, &ignored);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// scanning

static int is_space(char c) {
  return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

static int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int literal_scan_digits(mem_pool* scratch, const char* text, uint32_t length, int prefixes,
                        int* negative, bignum* mantissa, int32_t* exponent) {
  uint32_t i = 0;
  *negative = 0;
  *exponent = 0;
  mantissa->count = 0;
  while (i < length && is_space(text[i])) ++i;
  if (i == length) return 0;
  if (text[i] == '+' || text[i] == '-') {
    *negative = text[i] == '-';
    if (++i == length) return 0;
  }
  if (prefixes && text[i] == '0') {
    ++i;
    int base = 0;
    uint32_t bits = 0;
    if (i < length && (text[i] == 'x' || text[i] == 'X')) {
      base = 16, bits = 4, ++i;
      if (i == length || digit_value(text[i]) < 0) return 0;  // "0x" alone
    } else if (i < length && text[i] >= '0' && text[i] <= '7') {
      base = 8, bits = 3;
    }
    if (base) {
      for (; i < length; ++i) {
        int d = digit_value(text[i]);
        if (d < 0 || d >= base) break;
        // Past 64 bits the value only has to stay too large.
        if (bignum_bit_length(mantissa) > 64) continue;
        if (!bignum_shl(scratch, mantissa, bits) || !bignum_mul_small_add(scratch, mantissa, 1, d))
          return 0;
      }
    }
    if (i < length && (text[i] == 'u' || text[i] == 'U')) ++i;
    return i == length;
  }
  int seen_digit = 0, in_fraction = 0;
  if (text[i] == '.') {
    in_fraction = 1;
    ++i;
    if (i == length || !(digit_value(text[i]) >= 0 && text[i] <= '9') &&
                           text[i] != 'e' && text[i] != 'E')
      return 0;
  }
  // Digits are gathered nine at a time so that long literals stay linear in
  // the number of limbs per step.
  uint32_t chunk = 0, chunk_scale = 1;
  auto flush = [&]() -> int {
    if (chunk_scale == 1) return 1;
    int ok = bignum_mul_small_add(scratch, mantissa, chunk_scale, chunk);
    chunk = 0;
    chunk_scale = 1;
    return ok;
  };
  // Only the first kLiteralDigitLimit significant digits are multiplied in;
  // later ones count in the exponent and a nonzero one is kept as a sticky
  // digit, which decides rounding exactly as all of them would (a double's
  // halfway points need fewer than 800 digits). Hostile literals of
  // megabytes of digits thus cost linear time.
  const uint32_t kLiteralDigitLimit = 800;
  uint32_t significant = 0;
  int dropped_nonzero = 0;
  auto sticky_digit = [&](int nonzero) -> int {
    if (!nonzero) return 1;
    --*exponent;
    return bignum_mul_small_add(scratch, mantissa, 10, 1);
  };
  for (; i < length; ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      seen_digit = 1;
      if (significant == 0 && c == '0') {
        if (in_fraction) --*exponent;
        continue;
      }
      if (significant >= kLiteralDigitLimit) {
        dropped_nonzero |= c != '0';
        if (!in_fraction) ++*exponent;
        continue;
      }
      ++significant;
      chunk = chunk * 10 + uint32_t(c - '0');
      chunk_scale *= 10;
      if (chunk_scale == 1000000000u && !flush()) return 0;
      if (in_fraction) --*exponent;
    } else if (c == '.') {
      if (in_fraction) break;
      in_fraction = 1;
    } else if (c == 'e' || c == 'E') {
      ++i;
      int minus = 0;
      if (i < length && (text[i] == '+' || text[i] == '-')) minus = text[i++] == '-';
      int32_t value = 0;
      if (i == length || text[i] < '0' || text[i] > '9') return 0;  // "5e" and "5e+" are no numbers
      for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 325) value = value * 10 + (text[i] - '0');
      }
      *exponent += minus ? -value : value;
      return flush() && sticky_digit(dropped_nonzero);
    } else {
      break;
    }
  }
  if (!flush() || !sticky_digit(dropped_nonzero)) return 0;
  return seen_digit;
}

// ---------------------------------------------------------------------------
// conversion

namespace {

// The double nearest sig * 2^-shift (ties to even), sig in [2^54, 2^55)
// holding 53 significand bits, a round bit and a sticky bit, and `sticky`
// telling whether anything below was dropped.
uint64_t double_bits_from_55(uint64_t sig, int32_t shift, int sticky, uint64_t sign) {
  // Value = sig * 2^-shift with sig in [2^54, 2^55): unbiased exponent is
  // 54 - shift.
  int64_t biased = int64_t(54) - shift + 1023;
  if (biased > 2046) {
    return sign | (uint64_t(0x7ff) << 52);
  }
  if (biased < -54) {
    return sign;
  }
  if (biased <= 0) {
    uint32_t extra = uint32_t(1 - biased);
    if (sig & ((uint64_t(1) << extra) - 1)) sticky = 1;
    sig >>= extra;
    biased = 0;
  }
  uint64_t round = (sig >> 1) & 1;
  uint64_t low = (sig & 1) | uint64_t(sticky);
  uint64_t kept = sig >> 2;  // 53 bits for normals, fewer for subnormals
  if (round && (low || (kept & 1))) ++kept;
  // A normal number's leading bit sits at bit 52 and merges with the
  // exponent field; a carry out of the significand raises the exponent as
  // IEEE encoding does.
  uint64_t bits;
  if (biased == 0) {
    bits = kept;  // subnormal (or the smallest normal after a carry)
  } else {
    bits = (uint64_t(biased - 1) << 52) + kept;
  }
  return sign | bits;
}

uint32_t bit_length_128(unsigned __int128 v) {
  uint64_t high = uint64_t(v >> 64), low = uint64_t(v);
  if (high) return 128 - uint32_t(__builtin_clzll(high));
  return low ? 64 - uint32_t(__builtin_clzll(low)) : 0;
}

// The slow path's steps for a mantissa below 2^64 and 10^|E| below 2^64,
// in 128-bit integers instead of bignums: the literals of nearly every
// shader. Same quotient, same sticky bit, same rounding.
uint64_t small_literal_bits(uint64_t mantissa, int32_t e10, uint64_t sign) {
  static const uint64_t kPowers[20] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                       100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                       1000000000000ull, 10000000000000ull, 100000000000000ull,
                                       1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                       1000000000000000000ull, 10000000000000000000ull};
  const uint64_t power = kPowers[e10 < 0 ? -e10 : e10];
  unsigned __int128 v = mantissa;
  int32_t shift = 0;
  int sticky = 0;
  if (e10 > 0) {
    v = (unsigned __int128)mantissa * power;
  } else if (e10 < 0) {
    int32_t s = int32_t(bit_length_128(power)) - int32_t(bit_length_128(mantissa)) + 56;
    unsigned __int128 num = mantissa, den = power;
    if (s >= 0)
      num <<= s;
    else
      den <<= -s;
    v = num / den;
    sticky = num % den != 0;
    shift = s;
  }
  int32_t len = int32_t(bit_length_128(v));
  if (len > 55) {
    uint32_t k = uint32_t(len - 55);
    if (v & ((((unsigned __int128)1) << k) - 1)) sticky = 1;
    v >>= k;
    shift -= int32_t(k);
  } else if (len < 55) {
    v <<= 55 - len;
    shift += 55 - len;
  }
  return double_bits_from_55(uint64_t(v), shift, sticky, sign);
}

}  // namespace

int float_literal_to_double(mem_pool* scratch, const char* text, uint32_t length,
                            uint64_t* out_bits) {
  int negative = 0;
  int32_t e10 = 0;
  bignum* m = bignum_new(scratch);
  if (!m || !literal_scan_digits(scratch, text, length, 0, &negative, m, &e10)) return 0;
  uint64_t sign = uint64_t(negative) << 63;
  if (bignum_is_zero(m)) {
    *out_bits = sign;
    return 1;
  }
  // The mantissa has at most 801 digits, so beyond these exponents the
  // result is certainly infinite or zero; stopping here keeps 10^|E| small.
  if (e10 > 400) {
    *out_bits = sign | (uint64_t(0x7ff) << 52);
    return 1;
  }
  if (e10 < -1300) {
    *out_bits = sign;
    return 1;
  }
  if (m->count <= 2 && e10 >= -19 && e10 <= 19) {
    const uint64_t mantissa = uint64_t(m->limbs[0]) | (m->count > 1 ? uint64_t(m->limbs[1]) << 32 : 0);
    *out_bits = small_literal_bits(mantissa, e10, sign);
    return 1;
  }
  uint32_t mag = uint32_t(e10 < 0 ? -int64_t(e10) : e10);
  bignum* p = bignum_new(scratch);
  bignum* base = bignum_new(scratch);
  if (!p || !base || !bignum_set_u64(scratch, p, 1) || !bignum_set_u64(scratch, base, 10)) return 0;
  for (uint32_t bits = mag; bits; bits >>= 1) {
    if (bits & 1) {
      bignum* t = bignum_new(scratch);
      if (!t || !bignum_mul(scratch, t, p, base)) return 0;
      p = t;
    }
    if (bits > 1) {
      bignum* t = bignum_new(scratch);
      if (!t || !bignum_mul(scratch, t, base, base)) return 0;
      base = t;
    }
  }
  int sticky = 0;
  int32_t shift = 0;  // value = m * 2^-shift (+ sticky)
  uint64_t sig = 0;
  if (e10 > 0) {
    bignum* t = bignum_new(scratch);
    if (!t || !bignum_mul(scratch, t, m, p)) return 0;
    m = t;
  } else if (e10 < 0) {
    // Scale so that the quotient has 56 or 57 bits: the numerator up, or
    // the divisor up when the mantissa is much longer than 10^|E|.
    int32_t s = int32_t(bignum_bit_length(p)) - int32_t(bignum_bit_length(m)) + 56;
    if (s >= 0) {
      if (!bignum_shl(scratch, m, uint32_t(s))) return 0;
    } else if (!bignum_shl(scratch, p, uint32_t(-s))) {
      return 0;
    }
    uint64_t q = 0;
    if (!bignum_divide_u64(scratch, m, p, &q)) return 0;
    sticky = !bignum_is_zero(m);
    if (!bignum_set_u64(scratch, m, q)) return 0;
    shift = s;
  }
  // Keep 55 significant bits: 53 for the significand, a round bit and a
  // sticky bit.
  int32_t len = int32_t(bignum_bit_length(m));
  if (len > 55) {
    bignum_shr_sticky(m, uint32_t(len - 55), &sticky);
    shift -= len - 55;
  } else if (len < 55) {
    if (!bignum_shl(scratch, m, uint32_t(55 - len))) return 0;
    shift += 55 - len;
  }
  sig = uint64_t(m->limbs[0]) | (m->count > 1 ? uint64_t(m->limbs[1]) << 32 : 0);
  *out_bits = double_bits_from_55(sig, shift, sticky, sign);
  return 1;
}

uint32_t literal_double_to_single_bits(uint64_t bits) {
  uint32_t sign = uint32_t(bits >> 32) & 0x80000000u;
  int32_t exp = int32_t((bits >> 52) & 0x7ff);
  uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  if (exp == 0x7ff) {
    if (frac == 0) return sign | 0x7f800000u;
    return sign | 0x7fc00000u | uint32_t(frac >> 29);
  }
  if (exp == 0 && frac == 0) return sign;
  // Full significand with the implicit bit, and the single's biased exponent.
  uint64_t sig = exp ? (frac | (uint64_t(1) << 52)) : frac;
  int32_t e = exp ? exp - 1023 + 127 : 1 - 1023 + 127;
  // A single keeps 24 significant bits: drop 29 bits for normal results,
  // more for subnormal ones.
  uint32_t drop = 29;
  if (e <= 0) {
    int64_t more = int64_t(1) - e;
    // Below half the smallest subnormal single: the significand (under
    // 2^53) is less than half of what one dropped unit is worth.
    if (more > 24) return sign;
    drop += uint32_t(more);
    e = 0;
  }
  uint64_t kept = sig >> drop;
  uint64_t rest = sig & ((uint64_t(1) << drop) - 1);
  uint64_t half = uint64_t(1) << (drop - 1);
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  if (e == 0) return sign | uint32_t(kept);  // a carry lands in the exponent field
  uint64_t result = (uint64_t(e - 1) << 23) + kept;
  if (result >= 0x7f800000u) return sign | 0x7f800000u;
  return sign | uint32_t(result);
}

int parse_integer_literal(mem_pool* pool, message_log* log, int error_kind,
                          uint32_t language_version, int32_t position, uint32_t* out_value,
                          const char* text, uint32_t length) {
  if (out_value) *out_value = 0;
  mem_pool scratch;
  if (!pool_init(&scratch, 0, pool_root(pool))) {
    message_log_set_out_of_memory(log);
    return 0;
  }
  int negative = 0, ok = 0;
  int32_t e10 = 0;
  bignum* m = bignum_new(&scratch);
  if (!m || !literal_scan_digits(&scratch, text, length, 1, &negative, m, &e10)) {
    const char* quoted = pool_strndup(pool, text, length);
    message_log_error(log, error_kind, position, "Error while parsing integer literal '%s'\n",
                      quoted ? quoted : "");
  } else if (bignum_bit_length(m) > 32) {
    if (language_version > 1) {
      const char* quoted = pool_strndup(pool, text, length);
      message_log_error(log, MSG_L0005, position, "Integer literal '%s' is too long\n",
                        quoted ? quoted : "");
    } else {
      if (out_value) *out_value = 0xffffffffu;
      ok = 1;
    }
  } else {
    uint32_t v = m->count ? m->limbs[0] : 0;
    if (negative) v = 0u - v;
    if (out_value) *out_value = v;
    ok = 1;
  }
  pool_release(&scratch);
  return ok;
}

int parse_float_literal(mem_pool* pool, message_log* log, int error_kind, int32_t position,
                        const char* text, uint32_t length, float* out_value) {
  mem_pool scratch;
  if (!pool_init(&scratch, 0, pool_root(pool))) {
    message_log_set_out_of_memory(log);
    return 0;
  }
  uint64_t bits = 0;
  int ok = float_literal_to_double(&scratch, text, length, &bits);
  pool_release(&scratch);
  if (!ok) {
    const char* quoted = pool_strndup(pool, text, length);
    message_log_error(log, error_kind, position, "Error while parsing floating point literal '%s'\n",
                      quoted ? quoted : "");
    return 0;
  }
  uint32_t single = literal_double_to_single_bits(bits);
  if (out_value) memcpy(out_value, &single, 4);
  return 1;
}
