// Integer sequence encoding: bit/trit/quint layouts, bit counts, the
// quantisation-mode table and the unquantisation of endpoints and weights.
#include "gles/algorithms/decoders/ASTC/AstcBlockDecoder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

int quantization_mode_table[17][128];
bool astc_const_tables_init = false;

namespace {

// Digits of one group, indexed by the bits the group shares: 8 bits hold five trits, 7 bits hold
// three quints.
uint8_t trits_of_integer[256][5];
uint8_t quints_of_integer[128][3];
uint8_t color_unquantization_tables[21][256];
uint8_t quant_and_xfer_tables[12][32];
std::once_flag ise_tables_built; // decoders on two threads may ask at once

inline int bit(int v, int n) { return (v >> n) & 1; }

// Five trits have 243 combinations, so some of the 256 codes repeat a row. Certain bit patterns
// mark trits of 2 and leave the other bits to the remaining trits. For t = 0x1C, bits 2 to 4 are
// all set, so t4 = t3 = 2 and c = 0, which gives the row 0, 0, 0, 2, 2.
void buildTritTable() {
    for (int t = 0; t < 256; ++t) {
        int c, t4, t3, t2, t1, t0;
        if (((t >> 2) & 7) == 7) {
            c = ((t >> 5) & 7) << 2 | (t & 3);
            t4 = t3 = 2;
        } else {
            c = t & 0x1F;
            if (((t >> 5) & 3) == 3) {
                t4 = 2;
                t3 = bit(t, 7);
            } else {
                t4 = bit(t, 7);
                t3 = (t >> 5) & 3;
            }
        }
        if ((c & 3) == 3) {
            t2 = 2;
            t1 = bit(c, 4);
            // The low bit is masked off when the high bit is set, so the digit is 0, 1 or 2 and
            // never 3.
            t0 = bit(c, 3) << 1 | (bit(c, 2) & ~bit(c, 3) & 1);
        } else if (((c >> 2) & 3) == 3) {
            t2 = 2;
            t1 = 2;
            t0 = c & 3;
        } else {
            t2 = bit(c, 4);
            t1 = (c >> 2) & 3;
            t0 = bit(c, 1) << 1 | (bit(c, 0) & ~bit(c, 1) & 1);
        }
        const uint8_t row[5] = {uint8_t(t0), uint8_t(t1), uint8_t(t2), uint8_t(t3), uint8_t(t4)};
        std::memcpy(trits_of_integer[t], row, 5);
    }
}

// Three quints have 125 combinations in 128 codes. For q = 6, bits 1 and 2 are set and bits 5 and
// 6 clear, so q0 = q1 = 4 and q2 = 0.
void buildQuintTable() {
    for (int q = 0; q < 128; ++q) {
        int q2, q1, q0;
        if (((q >> 1) & 3) == 3 && ((q >> 5) & 3) == 0) {
            q2 = bit(q, 0) << 2 | (bit(q, 4) & ~bit(q, 0) & 1) << 1 | (bit(q, 3) & ~bit(q, 0) & 1);
            q1 = q0 = 4;
        } else {
            int c;
            if (((q >> 1) & 3) == 3) {
                q2 = 4;
                c = ((q >> 3) & 3) << 3 | ((~q >> 5) & 3) << 1 | bit(q, 0);
            } else {
                q2 = (q >> 5) & 3;
                c = q & 0x1F;
            }
            // The low three bits of c are never 6 or 7 here, because the branches above divert the
            // codes that would give them. That leaves 5 as the one pattern that is no quint digit,
            // and it stands for q1 = 4.
            if ((c & 7) == 5) {
                q1 = 4;
                q0 = (c >> 3) & 3;
            } else {
                q1 = (c >> 3) & 3;
                q0 = c & 7;
            }
        }
        quints_of_integer[q][0] = uint8_t(q0);
        quints_of_integer[q][1] = uint8_t(q1);
        quints_of_integer[q][2] = uint8_t(q2);
    }
}

// Trit/quint unquantisation: D x C + B, xor with the replicated low bit.
int unquantizeTritQuint(int d, int low, int bitsCount, bool trit, bool weight) {
    // A set low bit mirrors the result. For a QUANT_6 endpoint, value 4 has d = 2 and low = 0, so
    // t = 408 and the result is 102. Value 5 has low = 1, so t becomes 408 ^ 511 = 103 and the
    // result is 128 | 25 = 153, which is 255 - 102.
    const int a = low & 1;
    const int x = low;
    int b = 0, c = 0;
    if (!weight) {
        if (trit) {
            static const int cs[7] = {0, 204, 93, 44, 22, 11, 5};
            c = cs[bitsCount];
            // B copies the bits above the lowest one into a nine-bit pattern; the lowest bit takes
            // part only through the mask. With one plain bit there is nothing to copy and B stays
            // 0.
            switch (bitsCount) {
            case 2: { int bb = bit(x, 1); b = bb << 8 | bb << 4 | bb << 2 | bb << 1; break; }
            case 3: b = bit(x, 2) << 8 | bit(x, 1) << 7 | bit(x, 2) << 3 | bit(x, 1) << 2 | bit(x, 2) << 1 | bit(x, 1); break;
            case 4: { int dcb = x >> 1; b = dcb << 6 | dcb; break; }
            case 5: b = (x >> 1) << 5 | (x >> 3); break;
            case 6: b = (x >> 1) << 4 | (x >> 5); break;
            default: break;
            }
        } else {
            static const int cs[6] = {0, 113, 54, 26, 13, 6};
            c = cs[bitsCount];
            switch (bitsCount) {
            case 2: { int bb = bit(x, 1); b = bb << 8 | bb << 3 | bb << 2; break; }
            case 3: { int cb = x >> 1; b = cb << 7 | cb << 1 | (cb >> 1); break; }
            case 4: b = (x >> 1) << 6 | (x >> 2); break;
            case 5: b = (x >> 1) << 5 | (x >> 4); break;
            default: break;
            }
        }
        const int aMask = a ? 0x1FF : 0;
        int t = d * c + b;
        t ^= aMask;
        return (aMask & 0x80) | (t >> 2);
    }
    if (trit) {
        static const int cs[4] = {0, 50, 23, 11};
        c = cs[bitsCount];
        if (bitsCount == 2) { int bb = bit(x, 1); b = bb << 6 | bb << 2 | bb; }
        if (bitsCount == 3) { int cb = x >> 1; b = cb << 5 | cb; }
    } else {
        static const int cs[3] = {0, 28, 13};
        c = cs[bitsCount];
        if (bitsCount == 2) { int bb = bit(x, 1); b = bb << 6 | bb << 1; }
    }
    const int aMask = a ? 0x7F : 0;
    int t = d * c + b;
    t ^= aMask;
    t = (aMask & 0x20) | (t >> 2);
    // Stretches 0..63 to 0..64, so that full weight is exactly 64; 33 is never produced. QUANT_6
    // value 5 gives t = 100 ^ 127 = 27, then 32 | 6 = 38, then 39.
    return t > 32 ? t + 1 : t;
}

// Repeats the pattern from its top bit until `to` bits are filled, cutting the last copy short:
// 101 widened from 3 to 8 bits is 10110110, or 182. `from` must be above 0, or the loop would not
// end.
int replicate(int v, int from, int to) {
    int out = 0;
    int filled = 0;
    while (filled < to) {
        const int take = from < to - filled ? from : to - filled;
        out = out << take | (v >> (from - take));
        filled += take;
    }
    return out;
}

void buildUnquantizationTables() {
    for (int level = 0; level <= 20; ++level) {
        int bits, trits, quints;
        find_number_of_bits_trits_quints(level, &bits, &trits, &quints);
        const int range = (trits ? 3 : quints ? 5 : 1) << bits;
        for (int v = 0; v < range; ++v) {
            // A value holds its digit above its plain bits, the packing decode_ise writes.
            // QUANT_24 has range 3 << 3 = 24, and value 23 splits into d = 2 and low = 7.
            const int d = v >> bits, low = v & ((1 << bits) - 1);
            int value;
            if (!trits && !quints)
                value = replicate(v, bits, 8);
            else if (bits == 0)
                value = trits ? (d * 255 + 1) / 2 : (d == 3 ? 191 : d * 64 - (d == 4 ? 1 : 0));
            else
                value = unquantizeTritQuint(d, low, bits, trits != 0, false);
            color_unquantization_tables[level][v] = uint8_t(value);
        }
        if (level > QUANT_32)
            continue;
        for (int v = 0; v < range; ++v) {
            const int d = v >> bits, low = v & ((1 << bits) - 1);
            int value;
            if (!trits && !quints) {
                value = replicate(v, bits, 6);
                if (value > 32)
                    ++value;
            } else if (bits == 0) {
                value = trits ? d * 32 : d * 16;
            } else {
                value = unquantizeTritQuint(d, low, bits, trits != 0, true);
            }
            quant_and_xfer_tables[level][v] = uint8_t(value);
        }
    }
}

// The public functions that read these tables call this first, so they work even when
// build_quantization_mode_table has not run.
void buildIseTables() {
    std::call_once(ise_tables_built, [] {
        buildTritTable();
        buildQuintTable();
        buildUnquantizationTables();
    });
}

// The 128 bits of a block as one number; bits at or past `limit` read as 0.
struct BitReader {
    unsigned __int128 bits;
    int limit;
    BitReader(const uint8_t* data, int limit_) : bits(0), limit(limit_) {
        // Loading from the last byte down puts data[0] in the lowest bits, so positions count from
        // the low bit of the first byte.
        for (int i = 15; i >= 0; --i)
            bits = bits << 8 | data[i];
    }
    int read(int pos, int count) const {
        if (count == 0 || pos >= limit || pos >= 128)
            return 0;
        const int usable = std::min(count, limit - pos);
        return static_cast<int>((bits >> pos) & ((static_cast<unsigned __int128>(1) << usable) - 1));
    }
};

} // namespace

void find_number_of_bits_trits_quints(int quantization_level, int* bits, int* trits, int* quints) {
    static const int table[21][3] = {
        {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {0, 0, 1}, {1, 1, 0}, {3, 0, 0}, {1, 0, 1}, {2, 1, 0}, {4, 0, 0},
        {2, 0, 1}, {3, 1, 0}, {5, 0, 0}, {3, 0, 1}, {4, 1, 0}, {6, 0, 0}, {4, 0, 1}, {5, 1, 0}, {7, 0, 0},
        {5, 0, 1}, {6, 1, 0}, {8, 0, 0},
    };
    *bits = table[quantization_level][0];
    *trits = table[quantization_level][1];
    *quints = table[quantization_level][2];
}

// Rounds the shared bits up for a partial group. Five QUANT_6 values take 5 + 8 = 13 bits; two
// take 2 + 20 / 5 = 6.
int compute_ise_bitcount(int items, quantization_method quant) {
    int bits, trits, quints;
    find_number_of_bits_trits_quints(quant, &bits, &trits, &quints);
    int count = bits * items;
    if (trits)
        count += (8 * items + 4) / 5;
    if (quints)
        count += (7 * items + 2) / 3;
    return count;
}

// The row is half the number of values, the column the bits available, and the entry the finest
// level that fits.
void build_quantization_mode_table() {
    for (auto& row : quantization_mode_table)
        for (int& entry : row)
            entry = -1;
    // Levels go upwards so that the finer one wins a tie: two values take 16 bits at both
    // QUANT_192 (12 + 4) and QUANT_256, and row 1 keeps 20 in column 16.
    for (int level = 0; level <= 20; ++level)
        for (int n = 1; n <= 16; ++n) {
            const int bits = compute_ise_bitcount(2 * n, quantization_method(level));
            if (bits <= 127)
                quantization_mode_table[n][bits] = level;
        }
    // Carries the best level rightwards, since spare bits can be left unused: row 1 holds 20 from
    // column 16 on, and -1 in columns 0 and 1.
    for (auto& row : quantization_mode_table) {
        int largest = -1;
        for (int& entry : row) {
            if (entry > largest)
                largest = entry;
            entry = largest;
        }
    }
    buildIseTables();
}

// Swaps nibbles, then pairs, then single bits: 0x01 becomes 0x10, 0x40, 0x80.
uint8_t bitrev8(uint8_t p) {
    p = uint8_t((p & 0x0F) << 4 | (p >> 4));
    p = uint8_t((p & 0x33) << 2 | (p >> 2 & 0x33));
    p = uint8_t((p & 0x55) << 1 | (p >> 1 & 0x55));
    return p;
}

// Loads 16 bytes of input however short the sequence is, and writes one byte per element, still
// quantised.
void decode_ise(int quantization_level, int elements, const uint8_t* input_data, uint8_t* output_data,
                int bit_offset) {
    buildIseTables();
    int bits, trits, quints;
    find_number_of_bits_trits_quints(quantization_level, &bits, &trits, &quints);
    // Bits past the sequence read as zero, as the last partial group needs.
    const BitReader reader(input_data, bit_offset + compute_ise_bitcount(elements, quantization_method(quantization_level)));
    int pos = bit_offset;
    if (trits) {
        // The 8 shared bits sit between the plain bits of the five values in pieces of 2, 2, 1, 2
        // and 1, lowest first, so t can be looked up only after the whole group has been read.
        static const int tbits[5] = {2, 2, 1, 2, 1};
        for (int group = 0; group < elements; group += 5) {
            int low[5], t = 0, shift = 0;
            for (int i = 0; i < 5; ++i) {
                low[i] = reader.read(pos, bits);
                pos += bits;
                t |= reader.read(pos, tbits[i]) << shift;
                pos += tbits[i];
                shift += tbits[i];
            }
            // The last group may be partial; its surplus digits are decoded but not written, so
            // the output needs room for just `elements` bytes.
            for (int i = 0; i < 5 && group + i < elements; ++i)
                output_data[group + i] = uint8_t(trits_of_integer[t][i] << bits | low[i]);
        }
    } else if (quints) {
        static const int qbits[3] = {3, 2, 2};
        for (int group = 0; group < elements; group += 3) {
            int low[3], q = 0, shift = 0;
            for (int i = 0; i < 3; ++i) {
                low[i] = reader.read(pos, bits);
                pos += bits;
                q |= reader.read(pos, qbits[i]) << shift;
                pos += qbits[i];
                shift += qbits[i];
            }
            for (int i = 0; i < 3 && group + i < elements; ++i)
                output_data[group + i] = uint8_t(quints_of_integer[q][i] << bits | low[i]);
        }
    } else {
        for (int i = 0; i < elements; ++i, pos += bits)
            output_data[i] = uint8_t(reader.read(pos, bits));
    }
}

int color_unquantize(int quantization_level, int value) {
    buildIseTables();
    return color_unquantization_tables[quantization_level][value & 0xFF];
}

int weight_unquantize(int quantization_level, int value) {
    buildIseTables();
    // The mask keeps the column within the 32 entries, but the level is used as given and must not
    // exceed QUANT_32.
    return quant_and_xfer_tables[quantization_level][value & 0x1F];
}
