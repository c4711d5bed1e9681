// Numeric literals: integer literals with the ES size rules, and exact
// decimal-to-binary conversion of floating-point literals. The conversion
// uses integer arithmetic only, so the host's floating-point environment
// (rounding mode, flush-to-zero) never changes a constant.
#ifndef VORNOC_FRONTEND_LITERALS_H
#define VORNOC_FRONTEND_LITERALS_H

#include <stdint.h>

struct mem_pool;
struct message_log;

// Unsigned arbitrary-precision integer on a scratch pool; limbs are 32-bit,
// least significant first, and the top limb is nonzero (zero has count 0).
struct bignum {
  uint32_t count;
  uint32_t capacity;
  uint32_t* limbs;
};

bignum* bignum_new(mem_pool* pool);
int bignum_set_u64(mem_pool* pool, bignum* n, uint64_t value);
int bignum_mul_small_add(mem_pool* pool, bignum* n, uint32_t factor, uint32_t addend);
int bignum_mul(mem_pool* pool, bignum* out, const bignum* a, const bignum* b);
int bignum_shl(mem_pool* pool, bignum* n, uint32_t bits);
// Shifts right and reports through `sticky` whether a 1 bit was dropped.
void bignum_shr_sticky(bignum* n, uint32_t bits, int* sticky);
uint32_t bignum_bit_length(const bignum* n);  // significant bits, 0 for zero
int bignum_is_zero(const bignum* n);
int bignum_compare(const bignum* a, const bignum* b);

// Scans a literal's text into a mantissa and a decimal exponent. With
// prefixes allowed, 0x hexadecimal and 0 octal forms are read and the
// exponent stays 0.
int literal_scan_digits(mem_pool* scratch, const char* text, uint32_t length, int prefixes,
                        int* negative, bignum* mantissa, int32_t* exponent);

// Nearest double (ties to even) of a decimal text, as bits.
int float_literal_to_double(mem_pool* scratch, const char* text, uint32_t length,
                            uint64_t* out_bits);

// Double bits to the nearest single (ties to even), as bits.
uint32_t literal_double_to_single_bits(uint64_t bits);

int parse_integer_literal(mem_pool* pool, message_log* log, int error_kind,
                          uint32_t language_version, int32_t position, uint32_t* out_value,
                          const char* text, uint32_t length);

int parse_float_literal(mem_pool* pool, message_log* log, int error_kind, int32_t position,
                        const char* text, uint32_t length, float* out_value);

#endif
