// Constant tables of the special-function unit emulation (generated data in
// sfu_tables.cpp; see tools/gen_sfu_tables.py).
#ifndef VORNOC_SIMPLIFY_SFU_TABLES_H
#define VORNOC_SIMPLIFY_SFU_TABLES_H

#include <stdint.h>

struct sfu_log_row {
  int32_t c0, c1, c2;
  int64_t c3;
};

// Rows 0-63 reciprocal, 64-127 reciprocal square root, 128-191 2^x,
// 192-255 square root, 256-303 cube root; (c0, c1, c2, c3) per row.
extern const int64_t sfu_segment_table[304][4];
extern const sfu_log_row sfu_log_table[128];
// Quarter-wave sine rows (p0, p1, p2, p3).
extern const int64_t sfu_sine_table[64][4];
// Arctangent rows (p0, p1, p2, p3): [0] radians, [1] units of pi.
extern const int64_t sfu_atan_table[2][38][4];
// Bits of 2/pi per biased exponent: w0, w1, w2 (least significant first), 0.
extern const uint32_t sfu_two_over_pi_table[256][4];

// 2^(k/16) as the nearest single and the single nearest to what it misses.
extern const uint32_t sfu_exp2_sixteenths[16][2];
// Arctangent buckets: the ratio 2^-5 * (1, 1.5, 2, 3, ...) as a half
// pattern and its arctangent as the nearest single.
extern const uint32_t sfu_atan_buckets[17][2];
// Interpolation words of the reciprocal and reciprocal square root seeds:
// signed base in bits 18-31, slope after the base in bits 9-17, slope before
// it in bits 0-8.
extern const uint32_t sfu_rcp_seed_words[17][1];
extern const uint32_t sfu_rsqrt_seed_words[33][1];
// Logarithm reduction indices by the top six fraction bits (4 rows of 16).
extern const uint8_t sfu_log_reduce_bytes[4][16];

#endif
