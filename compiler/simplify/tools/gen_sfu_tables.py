#!/usr/bin/env python3
"""Generates the coefficient tables of the special-function unit emulation.

The logarithm, quarter-wave and arctangent tables hold, per segment, the cubic
that interpolates the tabulated function at the four equally spaced points 0,
1/3, 2/3 and 1 of the segment, scaled to the fixed-point format its kernel
evaluates and rounded to the nearest integer. The segment table's narrow
coefficients are fitted one at a time (see segment_row), except for the rows
read from the unit itself (UNIT_SEGMENT_ROWS). The 2/pi table holds truncated
windows of the binary expansion of 2/pi. Run with no arguments to print the C++ source to stdout:

    python3 gen_sfu_tables.py > ../sfu_tables.cpp

Needs mpmath (Debian python3-mpmath).
"""
import sys

from mpmath import mp, mpf, matrix, lu_solve, log, sqrt, cbrt, sin, atan, pi, floor

mp.prec = 600
TWO = mpf(2)
NODES = [mpf(0), mpf(1) / 3, mpf(2) / 3, mpf(1)]


def interpolate(fn):
    """Coefficients a0..a3 of the cubic through fn at the four nodes."""
    a = matrix(4, 4)
    b = matrix(4, 1)
    for i, x in enumerate(NODES):
        for j in range(4):
            a[i, j] = x ** j
        b[i] = fn(x)
    s = lu_solve(a, b)
    return [s[j] for j in range(4)]


def nearest(v):
    return int(floor(v + mpf(1) / 2))


# --- Segment table: 304 rows (c0, c1, c2, c3) -----------------------------
# The evaluator computes about c3 + 8 c2 x + 16 c1 x^2 + 32 c0 x^3 for the
# segment position x in [0, 1). The coefficients are small integers, so they
# are fixed one at a time from the highest order down, each later one
# refitted to what the rounded earlier ones left; c3 finally centres the
# error of the integer evaluator itself over the segment. Half a unit of the
# kernel's final shift is added so that its truncation rounds to nearest.
def segment_eval(c, f):
    c0, c1, c2, c3 = c
    g, h = f >> 5, f >> 10
    return ((c3 << 18) + (((c0 * h) >> 5) + 16 * c1) * ((g * g) >> 12) + 2 * c2 * f) >> 18


def segment_row(fn, bias):
    target = lambda x: fn(x) + bias
    a = interpolate(target)
    c0 = nearest(a[3] / 32)
    # Quadratic through 0, 1/2, 1 of what the cubic term leaves.
    r1 = lambda x: target(x) - 32 * c0 * x ** 3
    y0, y1, y2 = r1(mpf(0)), r1(mpf(1) / 2), r1(mpf(1))
    q2 = 2 * y2 - 4 * y1 + 2 * y0
    c1 = nearest(q2 / 16)
    r2 = lambda x: r1(x) - 16 * c1 * x ** 2
    c2 = nearest((r2(mpf(1)) - r2(mpf(0))) / 8)
    c3 = nearest(r2(mpf(0)))
    samples = [k * (1 << 12) for k in range(256)] + [(1 << 20) - 8]
    errs = [segment_eval([c0, c1, c2, c3], f) - target(mpf(f) / TWO ** 20) for f in samples]
    c3 -= nearest((max(errs) + min(errs)) / 2)
    return [c0, c1, c2, c3]


def segment_table():
    rows = []
    for r in range(64):  # reciprocal: mantissa bits complemented, 2^29 / m
        rows.append(segment_row(lambda x, r=r: TWO ** 29 / (2 - (r + x) / 64 - TWO ** -23), 16))
    for r in range(64):  # reciprocal square root: exponent parity, then 5 mantissa bits
        k, odd = r % 32, r >= 32
        if odd:
            fn = lambda x, k=k: TWO ** 28 / sqrt(1 + (k + x) / 32)
        else:
            fn = lambda x, k=k: TWO ** 27 * sqrt(2 / (1 + (k + x) / 32))
        rows.append(segment_row(fn, 8))
    for r in range(64):  # 2^x over 64 segments of the fraction
        rows.append(segment_row(lambda x, r=r: TWO ** 28 * TWO ** ((r + x) / 64), 16))
    for r in range(64):  # square root: exponent parity, then 5 mantissa bits
        k, odd = r % 32, r >= 32
        if odd:
            fn = lambda x, k=k: TWO ** 27 * sqrt(1 + (k + x) / 32)
        else:
            fn = lambda x, k=k: TWO ** 27 * sqrt(2 * (1 + (k + x) / 32))
        rows.append(segment_row(fn, 8))
    # Cube root: three groups of 16 by the exponent modulo 3 (0, 2, 1).
    for scale in (4, 2, 1):
        for k in range(16):
            rows.append(segment_row(lambda x, k=k, s=scale: TWO ** 27 * cbrt(s * (1 + (k + x) / 16)), 8))
    for r, row in UNIT_SEGMENT_ROWS.items():
        rows[r] = list(row)
    return rows


# Rows read from the unit itself. They are kept as they are: no fit of the
# tabulated functions gives them back (the cubic term of row 191 is 6 where
# every fit of 2^x over that segment gives 3.5, that of row 128 is 1 where the
# fits give 1.8), so the unit's own coefficients came from a procedure that
# cannot be recovered. Every other row is fitted by segment_row; both kinds
# stay within the truncating kernels' faithful window.
UNIT_SEGMENT_ROWS = {
    0: (4, 1024, 262144, 268435489),
    1: (4, 1049, 266288, 270549154),
    63: (63, 7815, 1016563, 528611439),
    64: (-54, 4342, -370727, 189812541),
    128: (1, 986, 363408, 268435472),
    191: (6, 1940, 718993, 531087761),
    192: (12, -1451, 370730, 189812538),
    256: (92, -5768, 554831, 213057373),
    303: (11, -1210, 224898, 167323575),
}


# --- Logarithm table: 128 rows (c0, c1, c2, c3) ---------------------------
# Row r covers mantissas from m0 over a span; the kernel argument d runs over
# [0, 2^19) and e = 4 c3 + (c2 d - c1 d^2 / 2^22 + c0 d^3 / 2^40) / 2^s.
def log_row(base_fn, s):
    base = base_fn(mpf(0))
    a = interpolate(lambda x: base_fn(x) - base)
    c2 = a[1] * TWO ** s / TWO ** 19
    c1 = -a[2] * TWO ** (22 + s) / TWO ** 38
    c0 = a[3] * TWO ** (40 + s) / TWO ** 57
    return [nearest(c0), nearest(c1), nearest(c2), nearest(base / 4)]


def log_table():
    rows = [[0, 0, 0, 0] for _ in range(128)]
    l2 = lambda m: TWO ** 55 * log(m, 2)

    def direct(r, first_mant, span_bits, s):
        rows[r] = log_row(lambda x: l2(1 + (first_mant + x * TWO ** span_bits) / TWO ** 23), s)

    for r in range(4):
        direct(r, r * 2 ** 13, 13, 4)
    for r in range(5, 56):
        direct(r, (r - 4) * 2 ** 15, 15, 2)
    for r in range(57, 103):
        direct(r, (r - 44) * 2 ** 17, 17, 0)
    for r in range(104, 123):
        direct(r, (r - 92 + 224) * 2 ** 15, 15, 2)
    for r in range(124, 127):
        direct(r, (r - 124 + 0x3fc) * 2 ** 13, 13, 4)
    # Mantissas just below 2 are read complemented: e = -log2(1 - n / 2^24)
    # scaled, minus one, with n = 2^23 - m.
    rows[4] = log_row(lambda x: -TWO ** 55 * log(1 - x * TWO ** 14 / TWO ** 24, 2) - 1, 4)
    rows[56] = log_row(lambda x: -TWO ** 55 * log(1 - x * TWO ** 9 / TWO ** 24, 2) - 1, 9)
    return rows


# --- Quarter-wave and arctangent rows (p0, p1, p2, p3) ----------------------
# value = p3 2^19 + p2 2^23 X + p1 2^18 X^2 + p0 2^18 X^3, X in [0, 1).
def wave_row(fn):
    a = interpolate(fn)
    return [nearest(a[3] / TWO ** 18), nearest(a[2] / TWO ** 18), nearest(a[1] / TWO ** 23),
            nearest(a[0] / TWO ** 19)]


def sine_table():
    rows = []
    for r in range(40):  # leading-zero count n from 13 down to 4, then two more bits
        n, q = 13 - r // 4, r % 4
        rows.append(wave_row(lambda x, n=n, q=q: TWO ** (n + 49) * sin(pi / 2 * TWO ** (1 - n) * (1 + (q + x) / 4))))
    for r in range(40, 64):  # the top eighth of the quarter wave and above, by 1/32 turns
        rows.append(wave_row(lambda x, j=r - 32: TWO ** 53 * sin(pi / 2 * (j + x) / 32)))
    return rows


def atan_table(units):
    scale = TWO ** 55 / pi if units else TWO ** 53
    rows = []
    for r in range(8):  # t in [2^-12, 2^-4) by binade
        rows.append(wave_row(lambda x, g=115 + r: scale * atan(TWO ** (g - 127) * (1 + x))))
    for r in range(8, 38):  # t in [1/16, 1) by 1/32
        rows.append(wave_row(lambda x, r=r: scale * atan((r - 6 + x) / 32)))
    return rows


# --- 2/pi windows: w0, w1, w2 (least significant first) and a zero word ------
def two_over_pi_table():
    rows = []
    for e in range(256):
        w = int(floor(2 / pi * TWO ** (e - 56))) % (1 << 96)
        rows.append([w & 0xffffffff, (w >> 32) & 0xffffffff, (w >> 64) & 0xffffffff, 0])
    return rows


# --- Single-precision constants of the seed steps -----------------------------
def single_pattern(v):
    """Nearest single to a positive value in the normal range, as a pattern."""
    e = int(floor(log(v, 2)))
    m = v / TWO ** e
    if m >= 2:
        m, e = m / 2, e + 1
    sig = nearest(m * TWO ** 23)
    if sig == 1 << 24:
        sig, e = 1 << 23, e + 1
    return ((e + 127) << 23) | (sig - (1 << 23))


def single_value(p):
    return (1 + mpf(p & 0x7fffff) / TWO ** 23) * TWO ** (((p >> 23) & 0xff) - 127)


def exp2_rows():
    rows = []
    for k in range(16):
        v = TWO ** (mpf(k) / 16)
        hi = single_pattern(v)
        low = v - single_value(hi)
        lo = 0 if low == 0 else (single_pattern(abs(low)) | (0x80000000 if low < 0 else 0))
        rows.append([hi, lo])
    return rows


ATAN_BUCKET_RATIOS = [1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256]


def single_pattern_even(v):
    """Nearest single to a positive normal value, ties to even."""
    e = int(floor(log(v, 2)))
    if TWO ** e > v:
        e -= 1
    elif TWO ** (e + 1) <= v:
        e += 1
    scaled = v / TWO ** e * TWO ** 23
    sig = int(floor(scaled))
    rest = scaled - sig
    if rest > mpf(1) / 2 or (rest == mpf(1) / 2 and sig & 1):
        sig += 1
    if sig == 1 << 24:
        sig, e = 1 << 23, e + 1
    return ((e + 127) << 23) | (sig - (1 << 23))


# The angle of a ratio above 1 is formed as the unit forms it: pi/2 and the
# arctangent of the reciprocal ratio, each a single, subtracted in single
# precision (nearest even). Ratios up to 1 take the nearest single directly.
def atan_bucket_angle(ratio):
    if ratio <= 1:
        return single_pattern_even(atan(ratio))
    half_pi = single_value(single_pattern_even(pi / 2))
    rest = single_value(single_pattern_even(atan(1 / ratio)))
    return single_pattern_even(half_pi - rest)


def atan_bucket_rows():
    rows = []
    for r in ATAN_BUCKET_RATIOS:
        ratio = mpf(r) / 32
        e = int(floor(log(ratio, 2)))
        half = ((e + 15) << 10) | int((ratio / TWO ** e - 1) * 1024)
        rows.append([half, atan_bucket_angle(ratio)])
    return rows


# --- Interpolation words of the reciprocal and reciprocal square root seeds ---
# A word holds a 14-bit signed base (value at a boundary between two
# half-segments, in units of 2^-13, less 0x4000) in bits 18-31, the slope of
# the half-segment after the boundary in bits 9-17 and the slope of the one
# before it in bits 0-8 (both in base units over the half-segment).
def seed_word(before, at, after):
    base = nearest(at)
    s_after = 0 if after is None else base - nearest(after)
    s_before = 0 if before is None else nearest(before) - base
    assert 0 <= s_after < 512 and 0 <= s_before < 512
    return (((base - 0x4000) << 18) | (s_after << 9) | s_before) & 0xffffffff


def rcp_seed_words():
    v = lambda k: TWO ** 14 / (1 + mpf(k) / 32)  # 2^13 * (2 / m) at boundary k
    return [[seed_word(v(2 * i - 1) if i > 0 else None, v(2 * i), v(2 * i + 1) if i < 16 else None)]
            for i in range(17)]


def rsqrt_seed_words():
    # Boundaries 0-32 for x in [0.25, 0.5), then 32-64 for x in [0.5, 1).
    def v(k):
        x = (1 + mpf(k) / 32) / 4 if k <= 32 else (1 + mpf(k - 32) / 32) / 2
        return TWO ** 13 / sqrt(x)
    words = []
    for j in range(33):
        k = 2 * j if j <= 16 else 32 + 2 * (j - 16)
        before = v(k - 1) if j > 0 else None
        after = v(k + 1) if j < 32 else None
        if j == 16:
            before, after = v(31), v(33)
        words.append([seed_word(before, v(k), after)])
    return words


# --- Logarithm reduction indices ------------------------------------------------
# Entry b (the top six fraction bits of x) encodes the reduction factor r: the
# multiple of 1/32 nearest to 1/m at the middle of the b-th sixty-fourth,
# stored as 32 r (bit 4 set, r in [0.5, 1)). Entry 0 stands for r = 1.0;
# entries 1 and 62 are never read (their factors are special-cased), entry 1
# keeps the unit's own value.
def log_reduce_bytes():
    out = [0, 20]
    for b in range(2, 64):
        r = nearest(32 / (1 + (b + mpf(1) / 2) / 64))
        assert 16 <= r <= 31
        out.append(r)
    return [out[i:i + 16] for i in range(0, 64, 16)]


def emit(out):
    out.write("// Coefficient tables of the special-function unit emulation.\n")
    out.write("// Generated by compiler/simplify/tools/gen_sfu_tables.py; edit the script, not this file.\n")
    out.write('#include "simplify/sfu_tables.h"\n\n')

    def table(decl, rows, fmt):
        out.write(decl + " = {\n")
        for row in rows:
            out.write("    {" + ", ".join(fmt(v) for v in row) + "},\n")
        out.write("};\n\n")

    i64 = lambda v: "INT64_C(%d)" % v
    table("const int64_t sfu_segment_table[304][4]", segment_table(), i64)
    out.write("const sfu_log_row sfu_log_table[128] = {\n")
    for c0, c1, c2, c3 in log_table():
        out.write("    {%d, %d, %d, INT64_C(%d)},\n" % (c0, c1, c2, c3))
    out.write("};\n\n")
    table("const int64_t sfu_sine_table[64][4]", sine_table(), i64)
    out.write("const int64_t sfu_atan_table[2][38][4] = {\n")
    for units in (0, 1):
        out.write("  {\n")
        for row in atan_table(units):
            out.write("    {" + ", ".join(i64(v) for v in row) + "},\n")
        out.write("  },\n")
    out.write("};\n\n")
    table("const uint32_t sfu_two_over_pi_table[256][4]", two_over_pi_table(), lambda v: "0x%08xu" % v)
    hexw = lambda v: "0x%08xu" % v
    table("const uint32_t sfu_exp2_sixteenths[16][2]", exp2_rows(), hexw)
    table("const uint32_t sfu_atan_buckets[17][2]", atan_bucket_rows(), hexw)
    table("const uint32_t sfu_rcp_seed_words[17][1]", rcp_seed_words(), hexw)
    table("const uint32_t sfu_rsqrt_seed_words[33][1]", rsqrt_seed_words(), hexw)
    table("const uint8_t sfu_log_reduce_bytes[4][16]", log_reduce_bytes(), str)


if __name__ == "__main__":
    emit(sys.stdout)
