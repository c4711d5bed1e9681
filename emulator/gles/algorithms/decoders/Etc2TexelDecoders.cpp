// Per-block decoders of the ETC1/ETC2 colour, the ETC2 alpha and the EAC
// R11/RG11 formats. Bit numbers refer to the block read as one big-endian
// 64-bit word (bit 63 is the top bit of byte 0).
#include "gles/algorithms/decoders/AlgEngine.h"

#include <algorithm>

namespace {

// EAC modifiers for the R11 and RG11 channels. The block's 4-bit index picks the row and a pixel's
// 3-bit index the column; columns 0 to 3 are negative, 4 to 7 zero or positive.
const short ModifierTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Holds the same values as ModifierTable but serves the ETC2 alpha pass, so a change to one does
// not reach the other.
const signed char Alpha_CodeWordModifierTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Each row ascending: -b, -a, +a, +b.
const short CodeWordModifierTable[8][4] = {
    {-8, -2, 2, 8},       {-17, -5, 5, 17},     {-29, -9, 9, 29},     {-42, -13, 13, 42},
    {-60, -18, 18, 60},   {-80, -24, 24, 80},   {-106, -33, 33, 106}, {-183, -47, 47, 183},
};

// Pixel index (msb * 2 + lsb) to the position in an ascending row.
const int modifier_table[4] = {2, 3, 1, 0};

// Colour offsets of the T and H modes, indexed by three bits gathered from separate places.
const int DistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// Scratch colours of the block being decoded (process-wide, so the decoders
// are not reentrant).
unsigned char subBlock1_PaintColors[12];
// In T and H modes this is a copy of the first palette, so the pixel loop can choose by sub-block
// without knowing the mode.
unsigned char subBlock2_PaintColors[12];
// Three RGB triples in the order origin, horizontal, vertical, as the planar interpolation reads
// them.
unsigned char planarColors[9];

enum { MODE_INDIVIDUAL = 0, MODE_DIFFERENTIAL = 1, MODE_T = 2, MODE_H = 3, MODE_PLANAR = 4 };

// Takes count bits, the topmost being bit high, and shifts them down: bits(word, 63, 5) is bits 63
// to 59 as a number from 0 to 31.
inline unsigned bits(uint64_t word, unsigned high, unsigned count) {
    return static_cast<unsigned>((word >> (high + 1 - count)) & ((uint64_t(1) << count) - 1));
}

inline unsigned char clamp255(int v) {
    return static_cast<unsigned char>(std::min(255, std::max(0, v)));
}

// These four widen a channel to 8 bits by repeating its top bits at the bottom, so 0 stays 0 and
// the maximum becomes 255: extend5(31) is 248 | 7 = 255 and extend5(16) is 128 | 4 = 132.
inline unsigned extend4(unsigned v) { return (v << 4) | v; }
inline unsigned extend5(unsigned v) { return (v << 3) | (v >> 2); }
inline unsigned extend6(unsigned v) { return (v << 2) | (v >> 4); }
inline unsigned extend7(unsigned v) { return (v << 1) | (v >> 6); }

// Reads three bits as two's complement, from -4 to 3: 5 becomes -3.
inline int signed3(unsigned v) { return (v & 4) ? static_cast<int>(v) - 8 : static_cast<int>(v); }

bool isPunchthrough(alg_compression_format format) {
    return format == ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2 ||
           format == ALG_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2;
}

// Colour index of pixel k, with its high bit at 16 + k and its low bit at k. Pixels are numbered
// down the columns, so k = 6 is column 1, row 2.
inline unsigned pixelIndex(uint64_t word, unsigned k) {
    return static_cast<unsigned>(((word >> (16 + k)) & 1) << 1 | ((word >> k) & 1));
}

// Blocks run left to right, then down, over the padded image. With width 8, block 3 gives first =
// 12, so x0 = 4 and y0 = 4. A zero width returns null, which also avoids a division by zero.
unsigned char* blockTopLeft(_alg_decompressed_data* record, unsigned block_index, unsigned pixelBytes) {
    const unsigned paddedWidth = record->width;
    if (paddedWidth == 0)
        return nullptr;
    // Widened first, because four times a large block index can exceed 32 bits.
    const uint64_t first = uint64_t(4) * block_index;
    const uint64_t x0 = first % paddedWidth;
    const uint64_t y0 = 4 * (first / paddedWidth);
    return static_cast<unsigned char*>(record->pixels) + (y0 * paddedWidth + x0) * pixelBytes;
}

// Takes signed channels because a colour plus or minus an offset may leave 0 to 255: 250 + 47 is
// stored as 255, 10 - 47 as 0.
void setPaint(unsigned char* paint, unsigned slot, int r, int g, int b) {
    paint[slot * 3 + 0] = clamp255(r);
    paint[slot * 3 + 1] = clamp255(g);
    paint[slot * 3 + 2] = clamp255(b);
}

// Individual/differential: the four modified colours of one sub-block.
void fillSubBlockColours(unsigned char* paint, unsigned r, unsigned g, unsigned b, unsigned codeword,
                         bool zeroMiddle) {
    // Through modifier_table the indices 0 to 3 mean +a, +b, -a, -b. With codeword 0 and a channel
    // of 100 they give 102, 108, 98 and 92.
    for (unsigned idx = 0; idx < 4; ++idx) {
        int modifier = CodeWordModifierTable[codeword][modifier_table[idx]];
        // In a punch-through block with bit 33 clear, indices 0 and 2 take the base colour
        // unchanged; the alpha pass later blanks the pixels with index 2.
        if (zeroMiddle && (idx == 0 || idx == 2))
            modifier = 0;
        setPaint(paint, idx, static_cast<int>(r) + modifier, static_cast<int>(g) + modifier,
                 static_cast<int>(b) + modifier);
    }
}

} // namespace

// T, H and planar have no field of their own: a base plus delta outside 0 to 31 signals them, so
// red 30 with delta 3 gives 33 and means T. Red, green and blue must be tested in this order,
// since a T block's green and blue bits hold other data and may overflow too.
int rgb8_etc2_getCompressionMode(uint64_t word, alg_compression_format format) {
    // A clear bit 33 means individual mode, except in the punch-through formats, where the bit
    // marks opaque blocks instead and individual mode does not exist.
    if (((word >> 33) & 1) == 0 && !isPunchthrough(format))
        return MODE_INDIVIDUAL;
    const int r = static_cast<int>(bits(word, 63, 5)) + signed3(bits(word, 58, 3));
    if (r < 0 || r > 31)
        return MODE_T;
    const int g = static_cast<int>(bits(word, 55, 5)) + signed3(bits(word, 50, 3));
    if (g < 0 || g > 31)
        return MODE_H;
    const int b = static_cast<int>(bits(word, 47, 5)) + signed3(bits(word, 42, 3));
    if (b < 0 || b > 31)
        return MODE_PLANAR;
    return MODE_DIFFERENTIAL;
}

// Writes the RGB bytes of one block and returns the address of its top left pixel, or null when
// the record's width is zero. In 4-byte pixels the fourth byte stays unwritten until the alpha
// pass.
unsigned char* rgb8_etc2_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index) {
    const alg_compression_format format = record->compression_format;
    const unsigned pixelBytes = static_cast<unsigned>(alg_getFormatPixelSize(format));
    unsigned char* topLeft = blockTopLeft(record, block_index, pixelBytes);
    if (topLeft == nullptr)
        return nullptr;
    const uint64_t word = alg_read_block_word(block);
    const int mode = rgb8_etc2_getCompressionMode(word, format);
    const bool transparentMiddle = isPunchthrough(format) && ((word >> 33) & 1) == 0;
    const unsigned rowBytes = record->width * pixelBytes;

    // Planar blocks have no pixel indices; their low bits hold colour, so they are finished here
    // and skip the palette loop below.
    if (mode == MODE_PLANAR) {
        planarColors[0] = static_cast<unsigned char>(extend6(bits(word, 62, 6)));
        // Fields are split around the bits that force the blue overflow and are joined again here:
        // green's top bit is bit 56, its lower six are bits 54 to 49.
        planarColors[1] = static_cast<unsigned char>(extend7(bits(word, 56, 1) << 6 | bits(word, 54, 6)));
        planarColors[2] = static_cast<unsigned char>(
            extend6(bits(word, 48, 1) << 5 | bits(word, 44, 2) << 3 | bits(word, 41, 3)));
        planarColors[3] = static_cast<unsigned char>(extend6(bits(word, 38, 5) << 1 | bits(word, 32, 1)));
        planarColors[4] = static_cast<unsigned char>(extend7(bits(word, 31, 7)));
        planarColors[5] = static_cast<unsigned char>(extend6(bits(word, 24, 6)));
        planarColors[6] = static_cast<unsigned char>(extend6(bits(word, 18, 6)));
        planarColors[7] = static_cast<unsigned char>(extend7(bits(word, 12, 7)));
        planarColors[8] = static_cast<unsigned char>(extend6(bits(word, 5, 6)));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                unsigned char* px = topLeft + y * rowBytes + x * pixelBytes;
                for (int c = 0; c < 3; ++c) {
                    const int o = planarColors[c], h = planarColors[3 + c], v = planarColors[6 + c];
                    // Interpolates from o at the block's corner towards h at x = 4 and v at y = 4,
                    // with + 2 to round. For o = 100, h = 200, v = 100, x = 1 and y = 0 this is
                    // (100 + 400 + 2) >> 2 = 125. Steep slopes can pass 0 or 255, hence the clamp.
                    px[c] = clamp255((x * (h - o) + y * (v - o) + 4 * o + 2) >> 2);
                }
            }
        return topLeft;
    }

    bool flip = false;
    if (mode == MODE_INDIVIDUAL || mode == MODE_DIFFERENTIAL) {
        unsigned r1, g1, b1, r2, g2, b2;
        if (mode == MODE_INDIVIDUAL) {
            r1 = extend4(bits(word, 63, 4)); r2 = extend4(bits(word, 59, 4));
            g1 = extend4(bits(word, 55, 4)); g2 = extend4(bits(word, 51, 4));
            b1 = extend4(bits(word, 47, 4)); b2 = extend4(bits(word, 43, 4));
        } else {
            const unsigned r = bits(word, 63, 5), g = bits(word, 55, 5), b = bits(word, 47, 5);
            r1 = extend5(r); g1 = extend5(g); b1 = extend5(b);
            // The sums cannot leave 0 to 31, because the mode test reports differential only after
            // checking all three.
            r2 = extend5(static_cast<unsigned>(static_cast<int>(r) + signed3(bits(word, 58, 3))));
            g2 = extend5(static_cast<unsigned>(static_cast<int>(g) + signed3(bits(word, 50, 3))));
            b2 = extend5(static_cast<unsigned>(static_cast<int>(b) + signed3(bits(word, 42, 3))));
        }
        fillSubBlockColours(subBlock1_PaintColors, r1, g1, b1, bits(word, 39, 3), transparentMiddle);
        fillSubBlockColours(subBlock2_PaintColors, r2, g2, b2, bits(word, 36, 3), transparentMiddle);
        flip = (word >> 32) & 1;
    } else {
        unsigned c1[3], c2[3];
        int distance;
        if (mode == MODE_T) {
            // Red is split around bit 58, which, like bits 63 to 61, only serves to push the red
            // sum out of range.
            c1[0] = extend4(bits(word, 60, 2) << 2 | bits(word, 57, 2));
            c1[1] = extend4(bits(word, 55, 4));
            c1[2] = extend4(bits(word, 51, 4));
            c2[0] = extend4(bits(word, 47, 4));
            c2[1] = extend4(bits(word, 43, 4));
            c2[2] = extend4(bits(word, 39, 4));
            distance = DistanceTable[bits(word, 35, 2) << 1 | bits(word, 32, 1)];
            setPaint(subBlock1_PaintColors, 0, c1[0], c1[1], c1[2]);
            // The T palette is the first colour alone plus three shades of the second: brighter,
            // plain and darker.
            setPaint(subBlock1_PaintColors, 1, c2[0] + distance, c2[1] + distance, c2[2] + distance);
            setPaint(subBlock1_PaintColors, 2, c2[0], c2[1], c2[2]);
            setPaint(subBlock1_PaintColors, 3, c2[0] - distance, c2[1] - distance, c2[2] - distance);
        } else {
            c1[0] = extend4(bits(word, 62, 4));
            c1[1] = extend4(bits(word, 58, 3) << 1 | bits(word, 52, 1));
            c1[2] = extend4(bits(word, 51, 1) << 3 | bits(word, 49, 3));
            c2[0] = extend4(bits(word, 46, 4));
            c2[1] = extend4(bits(word, 42, 4));
            c2[2] = extend4(bits(word, 38, 4));
            // H mode stores only two distance bits; the lowest comes from comparing the two
            // colours as 24-bit numbers, with equal colours giving 1. Stored bits 1 and 0 thus
            // select entry 4 or 5, a distance of 23 or 32.
            const unsigned first = c1[0] << 16 | c1[1] << 8 | c1[2];
            const unsigned second = c2[0] << 16 | c2[1] << 8 | c2[2];
            distance = DistanceTable[bits(word, 34, 1) << 2 | bits(word, 32, 1) << 1 | (first >= second ? 1 : 0)];
            setPaint(subBlock1_PaintColors, 0, c1[0] + distance, c1[1] + distance, c1[2] + distance);
            setPaint(subBlock1_PaintColors, 1, c1[0] - distance, c1[1] - distance, c1[2] - distance);
            setPaint(subBlock1_PaintColors, 2, c2[0] + distance, c2[1] + distance, c2[2] + distance);
            setPaint(subBlock1_PaintColors, 3, c2[0] - distance, c2[1] - distance, c2[2] - distance);
        }
        std::copy(subBlock1_PaintColors, subBlock1_PaintColors + 12, subBlock2_PaintColors);
    }

    for (unsigned k = 0; k < 16; ++k) {
        const unsigned column = k / 4, row = k % 4;
        // With flip clear the sub-blocks are the left and right halves, with flip set the upper
        // and lower ones.
        const bool second = flip ? row >= 2 : column >= 2;
        const unsigned char* paint = (second ? subBlock2_PaintColors : subBlock1_PaintColors) + 3 * pixelIndex(word, k);
        unsigned char* px = topLeft + row * rowBytes + column * pixelBytes;
        px[0] = paint[0];
        px[1] = paint[1];
        px[2] = paint[2];
    }
    return topLeft;
}

void rgb8_punchthrough_alpha1_etc2_decompressAlpha(unsigned char* top_left, const uint64_t* block_word,
                                                   unsigned row_width) {
    const uint64_t word = *block_word;
    const bool opaque = (word >> 33) & 1;
    // A planar block stays opaque even with bit 33 clear, since the bits pixelIndex would read are
    // part of its colours.
    const bool planar = rgb8_etc2_getCompressionMode(word, ALG_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2) == MODE_PLANAR;
    for (unsigned k = 0; k < 16; ++k) {
        unsigned char* px = top_left + (static_cast<size_t>(k % 4) * row_width + k / 4) * 4;
        // Index 2 marks a transparent pixel, and its RGB is cleared along with alpha, so the
        // colour pass must already have run.
        if (!opaque && !planar && pixelIndex(word, k) == 2) {
            px[0] = px[1] = px[2] = px[3] = 0;
        } else {
            px[3] = 255;
        }
    }
}

// Writes only the fourth byte of each pixel. Base 100, multiplier 2 and modifier -15 give 70. A
// zero multiplier leaves all sixteen pixels at the base, unlike the R11 formats, which then add
// the bare modifier.
void rgba8_etc2_decompressAlpha(unsigned char* top_left, const uint64_t* block_word, unsigned row_width) {
    const uint64_t word = *block_word;
    const int base = static_cast<int>(bits(word, 63, 8));
    const int multiplier = static_cast<int>(bits(word, 55, 4));
    const signed char* row = Alpha_CodeWordModifierTable[bits(word, 51, 4)];
    for (unsigned k = 0; k < 16; ++k) {
        // The 3-bit indices fill bits 47 to 0 from the top: k = 0 reads bits 47 to 45, k = 15 bits
        // 2 to 0.
        const int modifier = row[bits(word, 47 - 3 * k, 3)];
        top_left[(static_cast<size_t>(k % 4) * row_width + k / 4) * 4 + 3] = clamp255(base + modifier * multiplier);
    }
}

// Computes in 11 bits and widens to 16. Base 100, multiplier 2 and modifier -3 give 804 - 48 =
// 756, stored as 24192 | 11 = 24203. A zero multiplier adds the modifier unscaled, in steps finer
// than the usual eight.
uint16_t get_r11_color(unsigned char base, unsigned char multiplier, short modifier) {
    int v = multiplier != 0 ? base * 8 + 4 + modifier * multiplier * 8 : base * 8 + 4 + modifier;
    v = std::min(2047, std::max(0, v));
    // Repeating the top bits makes 2047 come out as 65535; the later shift by 5 recovers the
    // 11-bit value exactly.
    return static_cast<uint16_t>((v << 5) | (v >> 6));
}

int16_t get_r11_signed_color(signed char base, unsigned char multiplier, short modifier) {
    // Folding -128 into -127 keeps the signed range symmetric around zero.
    const int b = base == -128 ? -127 : base;
    const int v = multiplier != 0 ? b * 8 + modifier * multiplier * 8 : b * 8 + modifier;
    if (v < -1023)
        return -32767;
    if (v > 1023)
        return 32767;
    // Widens the magnitude and keeps the sign, so opposite inputs give opposite results: 100
    // becomes 3200 + 3 = 3203 and -100 becomes -3203.
    return static_cast<int16_t>(v >= 0 ? v * 32 + (v >> 5) : v * 32 - ((-v) >> 5));
}

namespace {

// One EAC channel of a block into every `stride`-th 16-bit value.
template <bool Signed>
void decodeEacChannel(const void* half, uint16_t* topLeft, unsigned rowValues, unsigned stride) {
    const uint64_t word = alg_read_block_word(half);
    const unsigned multiplier = bits(word, 55, 4);
    const short* row = ModifierTable[bits(word, 51, 4)];
    for (unsigned k = 0; k < 16; ++k) {
        const short modifier = row[bits(word, 47 - 3 * k, 3)];
        uint16_t value;
        if (Signed)
            value = static_cast<uint16_t>(get_r11_signed_color(static_cast<signed char>(bits(word, 63, 8)),
                                                               static_cast<unsigned char>(multiplier), modifier));
        else
            value = get_r11_color(static_cast<unsigned char>(bits(word, 63, 8)),
                                  static_cast<unsigned char>(multiplier), modifier);
        // The row width counts pixels, and stride steps over the other channel: in RG data red
        // lands on even values and green on odd ones, as topLeft already starts at the channel's
        // own value.
        topLeft[(static_cast<size_t>(k % 4) * rowValues + k / 4) * stride] = value;
    }
}

template <bool Signed, unsigned Channels>
unsigned char* eacTexel(const void* block, _alg_decompressed_data* record, unsigned block_index) {
    // Two bytes per channel, which has to agree with pixelBytes in blockFormats, by which the
    // buffer was sized.
    unsigned char* topLeft = blockTopLeft(record, block_index, 2 * Channels);
    if (topLeft == nullptr)
        return nullptr;
    uint16_t* values = reinterpret_cast<uint16_t*>(topLeft);
    // An RG11 block is two independent 8-byte halves, red then green, each with its own base,
    // multiplier and indices.
    for (unsigned c = 0; c < Channels; ++c)
        decodeEacChannel<Signed>(static_cast<const unsigned char*>(block) + 8 * c, values + c,
                                 record->width, Channels);
    return topLeft;
}

} // namespace

unsigned char* r11_eac_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index) {
    return eacTexel<false, 1>(block, record, block_index);
}

unsigned char* signed_r11_eac_decompressTexel(const void* block, _alg_decompressed_data* record,
                                              unsigned block_index) {
    return eacTexel<true, 1>(block, record, block_index);
}

unsigned char* rg11_eac_decompressTexel(const void* block, _alg_decompressed_data* record, unsigned block_index) {
    return eacTexel<false, 2>(block, record, block_index);
}

unsigned char* signed_rg11_eac_decompressTexel(const void* block, _alg_decompressed_data* record,
                                               unsigned block_index) {
    return eacTexel<true, 2>(block, record, block_index);
}
