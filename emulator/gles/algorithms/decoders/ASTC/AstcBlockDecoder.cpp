// ASTC block parsing and texel reconstruction, with the per-footprint block
// mode, weight infill and partition tables built on first use.
#include "gles/algorithms/decoders/ASTC/AstcBlockDecoder.h"

#include "gles/LoggingManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// One slot per footprint, indexed by footprintIndex and filled on first use. Nothing here frees
// the tables, so pointers handed out stay good.
block_size_descriptor* bsd_pointers[4096];
partition_info* partition_tables[4096];
// Two threads may decode the same footprint at once: each entry is built once.
std::once_flag bsd_built[4096];
std::once_flag partition_tables_built[4096];

// Unique as long as each dimension is below 16, which also keeps it within the 4096 slots: 8x5x1
// gives 8 + 80 + 256 = 344.
inline int footprintIndex(int xdim, int ydim, int zdim) { return xdim + 16 * ydim + 256 * zdim; }

inline unsigned __int128 blockBits(const uint8_t* data) {
    unsigned __int128 bits = 0;
    // Starts at the last byte so that byte 0 ends up in the lowest bits.
    for (int i = 15; i >= 0; --i)
        bits = bits << 8 | data[i];
    return bits;
}

// A position outside the block or an empty count gives 0, and bits past 127 read as 0.
inline int readBits(unsigned __int128 bits, int pos, int count) {
    if (pos < 0 || pos >= 128 || count <= 0)
        return 0;
    return static_cast<int>((bits >> pos) & ((static_cast<unsigned __int128>(1) << count) - 1));
}

// Grid size, weight level and dual-plane flag of a 2D block mode; false for
// reserved layouts.
bool decodeBlockMode2d(int mode, int* xWeights, int* yWeights, int* dual, int* quant) {
    int r = (mode >> 4) & 1;
    int h = (mode >> 9) & 1;
    int d = (mode >> 10) & 1;
    const int a = (mode >> 5) & 3;
    // The two bits shifted into r are never both zero in either branch, so r is 2 to 7 and the
    // level r - 2 cannot go negative. Mode 0x53 has r = 7, a = 2 and b = 0, which gives a 4x4
    // grid, one plane and level 5.
    if ((mode & 3) != 0) {
        r |= (mode & 3) << 1;
        int b = (mode >> 7) & 3;
        switch ((mode >> 2) & 3) {
        case 0: *xWeights = b + 4; *yWeights = a + 2; break;
        case 1: *xWeights = b + 8; *yWeights = a + 2; break;
        case 2: *xWeights = a + 2; *yWeights = b + 8; break;
        default:
            b &= 1;
            if (mode & 0x100) { *xWeights = b + 2; *yWeights = a + 2; }
            else { *xWeights = a + 2; *yWeights = b + 6; }
            break;
        }
    } else {
        r |= ((mode >> 2) & 3) << 1;
        if (((mode >> 2) & 3) == 0)
            return false;
        const int b = (mode >> 9) & 3;
        switch ((mode >> 7) & 3) {
        case 0: *xWeights = 12; *yWeights = a + 2; break;
        case 1: *xWeights = a + 2; *yWeights = 12; break;
        // Bits 9 and 10 are part of the grid height in this layout, so they cannot also select the
        // upper levels and the second plane.
        case 2: *xWeights = a + 6; *yWeights = b + 6; d = 0; h = 0; break;
        default:
            if (((mode >> 5) & 3) == 0) { *xWeights = 6; *yWeights = 10; }
            else if (((mode >> 5) & 3) == 1) { *xWeights = 10; *yWeights = 6; }
            else return false;
            break;
        }
    }
    *dual = d;
    *quant = (r - 2) + 6 * h;
    return true;
}

// Numbers the grids from 2x2 to 12x12 as 0 to 120; a 4x4 grid is 24.
inline int decimationModeOf(int xWeights, int yWeights) { return (xWeights - 2) * 11 + (yWeights - 2); }

// Works out for each texel which grid weights it blends and with what factors, in sixteenths. Both
// footprint dimensions must be at least 2, because the scales divide by the dimension minus 1.
decimation_table* initialize_decimation_table_2d(int xdim, int ydim, int xWeights, int yWeights) {
    decimation_table* dt = new decimation_table();
    dt->num_texels = xdim * ydim;
    dt->num_weights = xWeights * yWeights;
    for (int t = 0; t < ydim; ++t)
        for (int s = 0; s < xdim; ++s) {
            const int texel = t * xdim + s;
            // Fixed-point scale from texel to grid position. With 8 texels and 4 weights across,
            // ds = 1028 / 7 = 146, and texel 3 gets gs = (146 * 3 * 3 + 32) >> 6 = 21, that is
            // column 1 plus 5/16.
            const int ds = (1024 + xdim / 2) / (xdim - 1);
            const int dtv = (1024 + ydim / 2) / (ydim - 1);
            const int gs = (ds * s * (xWeights - 1) + 32) >> 6;
            const int gt = (dtv * t * (yWeights - 1) + 32) >> 6;
            const int js = gs >> 4, fs = gs & 15;
            const int jt = gt >> 4, ft = gt & 15;
            const int v0 = js + jt * xWeights;
            const int w11 = (fs * ft + 8) >> 4;
            // The four bilinear factors sum to 16 whatever the rounding of w11, since it is added
            // twice and taken off twice.
            const int factors[4] = {16 - fs - ft + w11, fs - w11, ft - w11, w11};
            const int weights[4] = {v0, v0 + 1, v0 + xWeights, v0 + xWeights + 1};
            int n = 0;
            for (int i = 0; i < 4; ++i) {
                // Dropping zero factors shortens the blend, and at the last column or row it keeps
                // neighbours beyond the grid out of the table.
                if (factors[i] == 0)
                    continue;
                dt->texel_weights[texel][n] = uint8_t(weights[i]);
                dt->texel_weight_factors[texel][n] = uint8_t(factors[i]);
                ++n;
            }
            dt->texel_num_weights[texel] = uint8_t(n);
        }
    return dt;
}

block_size_descriptor* construct_block_size_descriptor_2d(int xdim, int ydim) {
    block_size_descriptor* bsd = new block_size_descriptor();
    bsd->xdim = xdim;
    bsd->ydim = ydim;
    bsd->zdim = 1;
    bsd->texel_count = xdim * ydim;
    for (int x = 2; x <= 12; ++x)
        for (int y = 2; y <= 12; ++y) {
            const int mode = decimationModeOf(x, y);
            bsd->decimation_mode_weight_count[mode] = x * y;
            // Grids with too many weights get a null table; the modes that use them are not
            // permitted below, so the decoder never reaches it.
            bsd->decimation_tables[mode] =
                x * y <= MAX_WEIGHTS_PER_BLOCK ? initialize_decimation_table_2d(xdim, ydim, x, y) : nullptr;
        }
    for (int mode = 0; mode < 2048; ++mode) {
        block_mode_info& info = bsd->block_modes[mode];
        int xw = 0, yw = 0, dual = 0, quant = 0;
        if (!decodeBlockMode2d(mode, &xw, &yw, &dual, &quant)) {
            info.permit_decode = 0;
            continue;
        }
        const int count = xw * yw * (dual + 1);
        info.decimation_mode = decimationModeOf(xw, yw);
        info.quantization_mode = quant;
        info.is_dual_plane = dual;
        const int bits = count <= MAX_WEIGHTS_PER_BLOCK ? compute_ise_bitcount(count, quantization_method(quant)) : 0;
        // A mode also needs 24 to 96 bits of weight data and a grid no larger than the footprint.
        // The count includes both planes: a 6x6 grid in two planes has 72 weights, not 36.
        info.permit_decode = count <= MAX_WEIGHTS_PER_BLOCK && bits >= 24 && bits <= 96 && xw <= xdim && yw <= ydim;
    }
    return bsd;
}

// Relies on unsigned 32-bit wraparound. The partition patterns depend on the exact result, so the
// steps and their order must stay as they are.
uint32_t hash52(uint32_t p) {
    p ^= p >> 15;
    p -= p << 17;
    p += p << 7;
    p += p << 4;
    p ^= p >> 5;
    p += p << 16;
    p ^= p >> 7;
    p ^= p >> 3;
    p ^= p << 6;
    p ^= p >> 17;
    return p;
}

// Computes the partition of one texel from a hash of the pattern number; the result is below
// partitionCount.
int select_partition(int seed, int x, int y, int z, int partitionCount, bool smallBlock) {
    if (smallBlock) {
        x <<= 1;
        y <<= 1;
        z <<= 1;
    }
    // Gives each partition count its own range of seeds: pattern 5 with 3 partitions becomes 2053.
    seed += (partitionCount - 1) * 1024;
    const uint32_t rnum = hash52(uint32_t(seed));
    int s[12];
    s[0] = rnum & 0xF;
    s[1] = (rnum >> 4) & 0xF;
    s[2] = (rnum >> 8) & 0xF;
    s[3] = (rnum >> 12) & 0xF;
    s[4] = (rnum >> 16) & 0xF;
    s[5] = (rnum >> 20) & 0xF;
    s[6] = (rnum >> 24) & 0xF;
    s[7] = (rnum >> 28) & 0xF;
    s[8] = (rnum >> 18) & 0xF;
    s[9] = (rnum >> 22) & 0xF;
    s[10] = (rnum >> 26) & 0xF;
    s[11] = ((rnum >> 30) | (rnum << 2)) & 0xF;
    // The squares run from 0 to 225, and the shifts below bring them down to 14 at most.
    for (int& v : s)
        v *= v;
    int sh1, sh2;
    // Seed 2053 has bit 0 set and bits 1 and 4 clear, so with three partitions sh1 = 5, sh2 = 6
    // and sh3 = sh2 = 6.
    if (seed & 1) {
        sh1 = (seed & 2) ? 4 : 5;
        sh2 = partitionCount == 3 ? 6 : 5;
    } else {
        sh1 = partitionCount == 3 ? 6 : 5;
        sh2 = (seed & 2) ? 4 : 5;
    }
    const int sh3 = (seed & 0x10) ? sh1 : sh2;
    for (int i = 0; i < 8; ++i)
        s[i] >>= (i & 1) ? sh2 : sh1;
    for (int i = 8; i < 12; ++i)
        s[i] >>= sh3;
    int a = s[0] * x + s[1] * y + s[10] * z + int(rnum >> 14);
    int b = s[2] * x + s[3] * y + s[11] * z + int(rnum >> 10);
    int c = s[4] * x + s[5] * y + s[8] * z + int(rnum >> 6);
    int d = s[6] * x + s[7] * y + s[9] * z + int(rnum >> 2);
    a &= 0x3F;
    b &= 0x3F;
    c &= 0x3F;
    d &= 0x3F;
    // A zeroed value cannot win, because ties go to the lower number; this keeps the result below
    // partitionCount.
    if (partitionCount < 4)
        d = 0;
    if (partitionCount < 3)
        c = 0;
    if (a >= b && a >= c && a >= d)
        return 0;
    if (b >= c && b >= d)
        return 1;
    if (c >= d)
        return 2;
    return 3;
}

// Record 0 is the single partition, followed by 1024 records each for 2, 3 and 4 partitions:
// pattern 7 with 3 partitions is at 1 + 1024 + 7 = 1032. get_partition_table relies on this
// layout.
partition_info* buildPartitionTables(int xdim, int ydim, int zdim) {
    partition_info* records = new partition_info[1 + 3 * 1024];
    const int texels = xdim * ydim * zdim;
    // Small footprints get doubled coordinates in select_partition: 5x5 with 25 texels does, 6x6
    // with 36 does not.
    const bool small = texels < 32;
    records[0].partition_count = 1;
    std::memset(records[0].partition_of_texel, 0, sizeof(records[0].partition_of_texel));
    for (int count = 2; count <= 4; ++count)
        for (int index = 0; index < 1024; ++index) {
            partition_info& info = records[1 + (count - 2) * 1024 + index];
            info.partition_count = count;
            std::memset(info.partition_of_texel, 0, sizeof(info.partition_of_texel));
            // Counts with x fastest, then y, then z, the order in which decompress_symbolic_block
            // numbers its texels.
            int texel = 0;
            for (int z = 0; z < zdim; ++z)
                for (int y = 0; y < ydim; ++y)
                    for (int x = 0; x < xdim; ++x)
                        info.partition_of_texel[texel++] = uint8_t(select_partition(index, x, y, z, count, small));
        }
    return records;
}

// Fixed endpoints in place of the HDR endpoint modes.
bool isHdrEndpointMode(int mode) {
    return mode == 2 || mode == 3 || mode == 7 || mode == 11 || mode == 14 || mode == 15;
}

// Moves the top bit of a into b and leaves a as a signed offset from -32 to 31: a = 0xC4 and b =
// 0x51 become a = -30 and b = 168.
void bit_transfer_signed(int& a, int& b) {
    b >>= 1;
    b |= a & 0x80;
    a >>= 1;
    a &= 0x3F;
    if (a & 0x20)
        a -= 0x40;
}

inline int clamp255(int v) { return std::min(255, std::max(0, v)); }

struct Rgba8 {
    int r, g, b, a;
};

// Pulls red and green halfway towards blue: (100, 60, 40) becomes (70, 50, 40).
Rgba8 blue_contract(int r, int g, int b, int a) { return {(r + b) >> 1, (g + b) >> 1, b, a}; }

} // namespace

const block_size_descriptor* get_block_size_descriptor(int xdim, int ydim, int zdim) {
    const int index = footprintIndex(xdim, ydim, zdim);
    // A second thread asking for the same footprint waits here until the table is complete, so the
    // pointer read afterwards is set.
    std::call_once(bsd_built[index], [&] { bsd_pointers[index] = construct_block_size_descriptor_2d(xdim, ydim); });
    return bsd_pointers[index];
}

const partition_info* get_partition_table(int xdim, int ydim, int zdim, int partition_count) {
    const int index = footprintIndex(xdim, ydim, zdim);
    std::call_once(partition_tables_built[index],
                   [&] { partition_tables[index] = buildPartitionTables(xdim, ydim, zdim); });
    // Points at the first record for this partition count; the caller adds the pattern number,
    // which is 0 for a single partition.
    return partition_count == 1 ? partition_tables[index] : partition_tables[index] + 1 + (partition_count - 2) * 1024;
}

void astc_codec_internal_error(const char* file, int line) {
    VORN_FATAL(LOG_GLES, "GLES: (%s %i) ASTC internal error:[%s:%d]", "astc_codec_internal_error", __LINE__, file,
               line);
}

// Splits the 128 bits into modes, weights and endpoint values. Weights run from the top of the
// block down and endpoint values from the bottom up, so the size of the weights must be known
// before the fields below them can be found. An early return with is_error_block set leaves later
// fields unwritten, so a reader must test that flag first.
void physical_to_symbolic(int xdim, int ydim, int zdim, physical_compressed_block pb, symbolic_compressed_block* res) {
    res->is_error_block = 0;
    const block_size_descriptor* bsd = get_block_size_descriptor(xdim, ydim, zdim);
    const uint8_t* data = pb.data;
    const unsigned __int128 bits = blockBits(data);

    // A block of one constant colour, marked by a negative block_mode: -2 when bit 9 is clear, -1
    // when it is set. The colour is four little-endian 16-bit values in the upper eight bytes.
    if (readBits(bits, 0, 9) == 0x1FC) {
        res->partition_count = 0;
        res->block_mode = readBits(bits, 9, 1) ? -1 : -2;
        for (int i = 0; i < 4; ++i)
            res->void_extent_color[i] = data[8 + 2 * i] | data[9 + 2 * i] << 8;
        if (zdim == 1) {
            if (readBits(bits, 10, 2) != 3)
                res->is_error_block = 1;
            const int sLow = readBits(bits, 12, 13), sHigh = readBits(bits, 25, 13);
            const int tLow = readBits(bits, 38, 13), tHigh = readBits(bits, 51, 13);
            // All ones in the four coordinates mean that no extent is given; otherwise each low
            // must be below its high.
            const bool allOnes = sLow == 0x1FFF && sHigh == 0x1FFF && tLow == 0x1FFF && tHigh == 0x1FFF;
            if (!allOnes && !(tLow < tHigh && sLow < sHigh))
                res->is_error_block = 1;
        }
        return;
    }

    const int blockMode = readBits(bits, 0, 11);
    res->block_mode = blockMode;
    const block_mode_info& mode = bsd->block_modes[blockMode];
    if (!mode.permit_decode) {
        res->is_error_block = 1;
        return;
    }
    const int weightCount = bsd->decimation_mode_weight_count[mode.decimation_mode];
    const int realWeightCount = weightCount * (mode.is_dual_plane ? 2 : 1);
    const int weightBits = compute_ise_bitcount(realWeightCount, quantization_method(mode.quantization_mode));
    res->partition_count = readBits(bits, 11, 2) + 1;

    uint8_t reversed[16];
    // The weights are stored mirrored from bit 127 downwards; reversing both the bytes and their
    // bits lets decode_ise read them forwards from offset 0.
    for (int i = 0; i < 16; ++i)
        reversed[i] = bitrev8(data[15 - i]);
    uint8_t weights[MAX_WEIGHTS_PER_BLOCK];
    decode_ise(mode.quantization_mode, realWeightCount, reversed, weights, 0);
    for (int i = 0; i < weightCount; ++i) {
        if (mode.is_dual_plane) {
            // The two planes are interleaved: values 0, 2, 4 belong to the first and 1, 3, 5 to
            // the second.
            res->weights_plane1[i] = weights[2 * i];
            res->weights_plane2[i] = weights[2 * i + 1];
        } else {
            res->weights_plane1[i] = weights[i];
        }
    }
    if (mode.is_dual_plane && res->partition_count == 4) {
        res->is_error_block = 1;
        return;
    }

    const int partitions = res->partition_count;
    int extraModeBits = 0;
    if (partitions == 1) {
        res->partition_index = 0;
        res->endpoint_modes[0] = readBits(bits, 13, 4);
    } else {
        res->partition_index = readBits(bits, 13, 10);
        int encoded = readBits(bits, 23, 6);
        // With the low two bits clear, all partitions share the mode in the upper four.
        if ((encoded & 3) == 0) {
            for (int p = 0; p < partitions; ++p)
                res->endpoint_modes[p] = encoded >> 2;
        } else {
            // Besides the 2-bit base class, each partition needs one class bit and two low bits.
            // Two partitions make 8 bits, of which 6 are already read, so 2 more sit just below
            // the weights; four partitions make 14, so 8 more.
            extraModeBits = 3 * partitions - 4;
            encoded |= readBits(bits, 128 - weightBits - extraModeBits, extraModeBits) << 6;
            const int baseClass = (encoded & 3) - 1;
            for (int p = 0; p < partitions; ++p) {
                const int classOffset = (encoded >> (2 + p)) & 1;
                const int low = (encoded >> (2 + partitions + 2 * p)) & 3;
                res->endpoint_modes[p] = (baseClass + classOffset) << 2 | low;
            }
        }
    }

    int integerCount = 0;
    for (int p = 0; p < partitions; ++p)
        integerCount += ((res->endpoint_modes[p] >> 2) + 1) * 2;
    // A mode takes 2, 4, 6 or 8 values. Three partitions of mode 8 need 18 and just fit the values
    // array; three of mode 12 would need 24.
    if (integerCount > 18) {
        res->is_error_block = 1;
        return;
    }

    // The fields read so far end at bit 17 with one partition and at bit 29 with more, which
    // leaves 111 or 99 bits before the weights, extra mode bits and plane selector come off.
    int endpointBits = (partitions == 1 ? 111 : 99) - weightBits - extraModeBits - (mode.is_dual_plane ? 2 : 0);
    if (endpointBits < 0)
        endpointBits = 0;
    // The block does not store this level: it follows from the number of values and the bits left
    // for them, so an error in either count would garble all endpoints.
    const int level = quantization_mode_table[integerCount / 2][std::min(endpointBits, 127)];
    res->endpoint_quant_level = level;
    if (level < QUANT_6) {
        res->is_error_block = 1;
        return;
    }
    uint8_t values[18];
    decode_ise(level, integerCount, data, values, partitions == 1 ? 17 : 29);
    int next = 0;
    for (int p = 0; p < partitions; ++p) {
        const int n = ((res->endpoint_modes[p] >> 2) + 1) * 2;
        for (int i = 0; i < n; ++i)
            res->endpoint_values[p][i] = values[next++];
    }
    if (mode.is_dual_plane)
        res->plane2_component = readBits(bits, 128 - weightBits - extraModeBits - 2, 2);
}

// Turns the stored values of one partition into two 16-bit RGBA endpoints. With a format outside 0
// to 15 it reports an error and leaves both outputs unwritten.
void unpack_color_endpoints(astc_decode_mode decode_mode, int format, int quantization_level, const int* input,
                            int* rgb_hdr, int* alpha_hdr, vtype4<unsigned short>* output0,
                            vtype4<unsigned short>* output1) {
    *rgb_hdr = 0;
    *alpha_hdr = 0;
    if (format < 0 || format > 15) {
        astc_codec_internal_error(__FILE__, __LINE__);
        return;
    }
    if (isHdrEndpointMode(format)) {
        *rgb_hdr = 1;
        *alpha_hdr = 1;
        // Both endpoints are equal, so the weights have no effect: sRGB decoding gives magenta,
        // since 0xFF00 is cut to 255 and widened to 0xFFFF later, and other modes give white.
        const vtype4<unsigned short> fixed = decode_mode == DECODE_LDR_SRGB
                                                 ? vtype4<unsigned short>{0xFF00, 0, 0xFF00, 0xFF00}
                                                 : vtype4<unsigned short>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        *output0 = fixed;
        *output1 = fixed;
        return;
    }
    int v[8] = {};
    const int count = ((format >> 2) + 1) * 2;
    for (int i = 0; i < count; ++i)
        v[i] = color_unquantize(quantization_level, input[i]);
    Rgba8 e0{}, e1{};
    switch (format) {
    case 0: // luminance, direct
        e0 = {v[0], v[0], v[0], 255};
        e1 = {v[1], v[1], v[1], 255};
        break;
    case 1: { // luminance, base + offset
        // The base takes its top two bits from v[1]: v[0] = 0x80 and v[1] = 0x45 give l0 = 0x20 |
        // 0x40 = 96 and l1 = 96 + 5 = 101.
        const int l0 = (v[0] >> 2) | (v[1] & 0xC0);
        const int l1 = std::min(255, l0 + (v[1] & 0x3F));
        e0 = {l0, l0, l0, 255};
        e1 = {l1, l1, l1, 255};
        break;
    }
    case 4: // luminance-alpha, direct
        e0 = {v[0], v[0], v[0], v[2]};
        e1 = {v[1], v[1], v[1], v[3]};
        break;
    case 5: // luminance-alpha, base + offset
        // Must come before the sums: until then v[1] and v[3] still carry the top bits of the
        // bases.
        bit_transfer_signed(v[1], v[0]);
        bit_transfer_signed(v[3], v[2]);
        e0 = {v[0], v[0], v[0], v[2]};
        e1 = {v[0] + v[1], v[0] + v[1], v[0] + v[1], v[2] + v[3]};
        break;
    case 6: // RGB base + scale
        e0 = {(v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, 255};
        e1 = {v[0], v[1], v[2], 255};
        break;
    case 8:
    case 12: { // RGB(A), direct
        const int a0 = format == 12 ? v[6] : 255, a1 = format == 12 ? v[7] : 255;
        // The order of the two colours carries one more bit: if the second has the smaller sum,
        // the endpoints are swapped, alpha included, and blue contraction applies. Equal sums
        // count as the plain case.
        if (v[1] + v[3] + v[5] >= v[0] + v[2] + v[4]) {
            e0 = {v[0], v[2], v[4], a0};
            e1 = {v[1], v[3], v[5], a1};
        } else {
            e0 = blue_contract(v[1], v[3], v[5], a1);
            e1 = blue_contract(v[0], v[2], v[4], a0);
        }
        break;
    }
    case 9:
    case 13: { // RGB(A), base + offset
        bit_transfer_signed(v[1], v[0]);
        bit_transfer_signed(v[3], v[2]);
        bit_transfer_signed(v[5], v[4]);
        int a0 = 255, a1 = 255;
        if (format == 13) {
            bit_transfer_signed(v[7], v[6]);
            a0 = v[6];
            a1 = v[6] + v[7];
        }
        // The offsets are signed by now; a negative total selects the swapped, blue-contracted
        // form, as the order of the sums does in the direct formats.
        if (v[1] + v[3] + v[5] >= 0) {
            e0 = {v[0], v[2], v[4], a0};
            e1 = {v[0] + v[1], v[2] + v[3], v[4] + v[5], a1};
        } else {
            e0 = blue_contract(v[0] + v[1], v[2] + v[3], v[4] + v[5], a1);
            e1 = blue_contract(v[0], v[2], v[4], a0);
        }
        break;
    }
    case 10: // RGB base + scale, two alphas
        e0 = {(v[0] * v[3]) >> 8, (v[1] * v[3]) >> 8, (v[2] * v[3]) >> 8, v[4]};
        e1 = {v[0], v[1], v[2], v[5]};
        break;
    default:
        break;
    }
    // Base plus offset can leave 0 to 255, hence the clamp. Multiplying by 257 repeats the byte,
    // so 0x12 becomes 0x1212 and 255 becomes 65535.
    auto widen = [](const Rgba8& c) {
        return vtype4<unsigned short>{static_cast<unsigned short>(clamp255(c.r) * 257),
                                      static_cast<unsigned short>(clamp255(c.g) * 257),
                                      static_cast<unsigned short>(clamp255(c.b) * 257),
                                      static_cast<unsigned short>(clamp255(c.a) * 257)};
    };
    *output0 = widen(e0);
    *output1 = widen(e1);
}

// Mixes two endpoints with weights from 0 to 64; one channel can follow the second plane's weight,
// and a component of -1 means none does.
vtype4<unsigned short> lerp_color_int(astc_decode_mode decode_mode, vtype4<unsigned short> color0,
                                      vtype4<unsigned short> color1, int weight, int plane2_weight,
                                      int plane2_color_component) {
    const int e0[4] = {color0.x, color0.y, color0.z, color0.w};
    const int e1[4] = {color1.x, color1.y, color1.z, color1.w};
    unsigned short out[4];
    for (int c = 0; c < 4; ++c) {
        const int w = c == plane2_color_component ? plane2_weight : weight;
        if (decode_mode == DECODE_LDR_SRGB) {
            // Interpolates the top bytes only, then widens: bytes 10 and 20 with weight 16 give
            // (480 + 320 + 32) >> 6 = 13, stored as 13 * 257 = 3341.
            const int t = ((e0[c] >> 8) * (64 - w) + (e1[c] >> 8) * w + 32) >> 6;
            out[c] = static_cast<unsigned short>(t * 257);
        } else {
            out[c] = static_cast<unsigned short>((e0[c] * (64 - w) + e1[c] * w + 32) >> 6);
        }
    }
    return {out[0], out[1], out[2], out[3]};
}

namespace {

// Scales by 65536 and not 65535, so 0x8000 becomes exactly 0.5 (0x3800), and 0xFFFF is singled out
// to reach 1.0. Surplus mantissa bits are cut off, not rounded.
uint16_t unorm16_to_sf16(unsigned short v) {
    if (v == 0xFFFF)
        return 0x3C00;
    // These values are subnormal as half floats, in units of 2^-24: 1 stands for 2^-16, or 256
    // units. The branch also keeps 0 away from __builtin_clz, which is undefined for it.
    if (v <= 3)
        return static_cast<uint16_t>(v << 8);
    const int leadingZeros = __builtin_clz(v) - 16;
    const int exponent = 14 - leadingZeros;
    const uint32_t mantissa = (static_cast<uint32_t>(v) << (leadingZeros + 1)) & 0xFFFF; // bits after the leading one
    return static_cast<uint16_t>(exponent << 10 | (mantissa >> 6));
}

float sf16_to_float(uint16_t h) {
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000) << 16;
    const int exponent = (h >> 10) & 0x1F;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Shifts the leading one up to bit 10 and counts the steps: 0x100 takes two, so e = 1
            // and the float exponent field is 111, that is 2^-16.
            int e = -1;
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400) == 0);
            bits = sign | static_cast<uint32_t>(127 - 15 - e) << 23 | (mantissa & 0x3FF) << 13;
        }
    } else if (exponent == 31) {
        bits = sign | 0x7F800000u | mantissa << 13;
    } else {
        bits = sign | static_cast<uint32_t>(exponent - 15 + 127) << 23 | mantissa << 13;
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Every 16-bit value's float, computed once: the conversion runs for every
// channel of every texel.
const float* unorm16FloatTable() {
    // A function-local static: built once even when two threads ask first.
    static const float* const table = [] {
        float* values = new float[65536];
        for (unsigned v = 0; v < 65536; ++v)
            values[v] = sf16_to_float(unorm16_to_sf16(static_cast<unsigned short>(v)));
        return values;
    }();
    return table;
}

void imageblock_initialize_orig_from_work(imageblock* blk, int texels) {
    const float* table = unorm16FloatTable();
    for (int i = 0; i < texels * 4; ++i)
        blk->orig_data[i] = table[static_cast<unsigned short>(blk->work_data[i])];
}

void fillConstant(imageblock* blk, int texels, const float rgba[4]) {
    for (int i = 0; i < texels; ++i)
        std::memcpy(&blk->orig_data[4 * i], rgba, sizeof(float) * 4);
}

} // namespace

// Gives the same result as the table, for single values.
float unorm16_to_float(unsigned short v) {
    return sf16_to_float(unorm16_to_sf16(v));
}

// Blends the grid weights for each texel, mixes the endpoints of the texel's partition with them
// and stores 16-bit values, which the last step converts to float. The block must have been parsed
// for the same footprint, because the mode and partition tables are looked up by it.
void decompress_symbolic_block(astc_decode_mode decode_mode, int xdim, int ydim, int zdim, int /*xpos*/,
                               int /*ypos*/, int /*zpos*/, const symbolic_compressed_block* scb, imageblock* blk) {
    const int texels = xdim * ydim * zdim;
    static const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
    static const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float* errorColour = decode_mode == DECODE_LDR_SRGB ? magenta : zero;
    if (scb->is_error_block || scb->block_mode == -1) {
        fillConstant(blk, texels, errorColour);
        return;
    }
    if (scb->block_mode == -2) {
        // For sRGB only the top byte of each channel counts: 0x80FF is read as 0x8000.
        const int mask = decode_mode == DECODE_LDR_SRGB ? 0xFF00 : 0xFFFF;
        float colour[4];
        for (int c = 0; c < 4; ++c)
            colour[c] = unorm16_to_float(static_cast<unsigned short>(scb->void_extent_color[c] & mask));
        fillConstant(blk, texels, colour);
        return;
    }

    const block_size_descriptor* bsd = get_block_size_descriptor(xdim, ydim, zdim);
    const block_mode_info& mode = bsd->block_modes[scb->block_mode];
    const decimation_table* dt = bsd->decimation_tables[mode.decimation_mode];
    const partition_info* pt = get_partition_table(xdim, ydim, zdim, scb->partition_count) + scb->partition_index;

    vtype4<unsigned short> endpoints[4][2];
    for (int p = 0; p < scb->partition_count; ++p) {
        int rgbHdr, alphaHdr;
        unpack_color_endpoints(decode_mode, scb->endpoint_modes[p], scb->endpoint_quant_level,
                               scb->endpoint_values[p], &rgbHdr, &alphaHdr, &endpoints[p][0], &endpoints[p][1]);
    }

    int uq1[MAX_WEIGHTS_PER_BLOCK], uq2[MAX_WEIGHTS_PER_BLOCK];
    for (int i = 0; i < dt->num_weights; ++i) {
        uq1[i] = weight_unquantize(mode.quantization_mode, scb->weights_plane1[i]);
        // A single-plane block has no second set of weights, so zeros keep the second sum defined;
        // it is then unused, as component -1 matches no channel.
        uq2[i] = mode.is_dual_plane ? weight_unquantize(mode.quantization_mode, scb->weights_plane2[i]) : 0;
    }
    const int plane2Component = mode.is_dual_plane ? scb->plane2_component : -1;
    for (int i = 0; i < texels; ++i) {
        // Starting at 8 rounds the later division by 16, which is the sum of the factors: a full
        // weight of 64 gives (1024 + 8) >> 4 = 64.
        int sum1 = 8, sum2 = 8;
        for (int j = 0; j < dt->texel_num_weights[i]; ++j) {
            sum1 += dt->texel_weight_factors[i][j] * uq1[dt->texel_weights[i][j]];
            sum2 += dt->texel_weight_factors[i][j] * uq2[dt->texel_weights[i][j]];
        }
        const int partition = pt->partition_of_texel[i];
        const vtype4<unsigned short> c = lerp_color_int(decode_mode, endpoints[partition][0], endpoints[partition][1],
                                                        sum1 >> 4, sum2 >> 4, plane2Component);
        blk->work_data[4 * i + 0] = c.x;
        blk->work_data[4 * i + 1] = c.y;
        blk->work_data[4 * i + 2] = c.z;
        blk->work_data[4 * i + 3] = c.w;
    }
    imageblock_initialize_orig_from_work(blk, texels);
}
