/*
 * Declares the shared types and tables of a software ASTC decoder. A caller runs
 * build_quantization_mode_table once, then passes each 16-byte block through physical_to_symbolic,
 * whose symbolic_compressed_block feeds decompress_symbolic_block, which fills an imageblock. The
 * integer sequence functions turn packed bits into small quantised values, and those into endpoint
 * bytes or weights. Quantisation levels travel between them as plain ints that index tables in
 * enum order.
 */
#pragma once
// ASTC block decoding in three stages: physical_to_symbolic parses one
// 128-bit block, decompress_symbolic_block turns it into the texels of one
// footprint, and the image loop copies them out. Footprint-dependent tables
// are built on first use and kept for the life of the process.
#include <cstdint>

enum astc_decode_mode { DECODE_LDR_SRGB = 0, DECODE_LDR = 1, DECODE_HDR = 2 };

// The enumerator's position is the level number that indexes the layout and unquantisation tables,
// so the order must stay as it is. The name gives the count of distinct values: QUANT_24 is level
// 10, stored as 3 bits and a trit, 8 x 3 = 24.
enum quantization_method {
    QUANT_2 = 0, QUANT_3, QUANT_4, QUANT_5, QUANT_6, QUANT_8, QUANT_10, QUANT_12, QUANT_16, QUANT_20, QUANT_24,
    QUANT_32, QUANT_40, QUANT_48, QUANT_64, QUANT_80, QUANT_96, QUANT_128, QUANT_160, QUANT_192, QUANT_256
};

// Fits the largest footprint, 6x6x6; the largest flat one, 12x12, needs 144.
constexpr int MAX_TEXELS_PER_BLOCK = 216;
constexpr int MAX_WEIGHTS_PER_BLOCK = 64;
constexpr int MAX_DECIMATION_MODES = 121;

template <typename T>
struct vtype4 {
    T x, y, z, w;
};

struct physical_compressed_block {
    uint8_t data[16];
};

// The image loop reuses one uninitialised instance for block after block, so the parser has to set
// whatever the next stage reads.
struct symbolic_compressed_block {
    int is_error_block;
    int block_mode;
    int partition_count;
    int partition_index;
    int endpoint_modes[4];
    int endpoint_values[4][12];
    int endpoint_quant_level;
    uint8_t weights_plane1[MAX_WEIGHTS_PER_BLOCK];
    uint8_t weights_plane2[MAX_WEIGHTS_PER_BLOCK];
    int plane2_component;
    int void_extent_color[4];
};

struct decimation_table {
    int num_texels;
    int num_weights;
    uint8_t texel_num_weights[MAX_TEXELS_PER_BLOCK];
    uint8_t texel_weights[MAX_TEXELS_PER_BLOCK][4];
    uint8_t texel_weight_factors[MAX_TEXELS_PER_BLOCK][4];
};

struct block_mode_info {
    int decimation_mode;
    int quantization_mode;
    int is_dual_plane;
    int permit_decode;
};

struct block_size_descriptor {
    int xdim, ydim, zdim;
    int texel_count;
    int decimation_mode_weight_count[MAX_DECIMATION_MODES];
    decimation_table* decimation_tables[MAX_DECIMATION_MODES];
    block_mode_info block_modes[2048];
};

struct partition_info {
    int partition_count;
    uint8_t partition_of_texel[MAX_TEXELS_PER_BLOCK];
};

// Texels run x first, then y, then z, four floats each, packed to the actual footprint and not to
// the maximum.
struct imageblock {
    float work_data[MAX_TEXELS_PER_BLOCK * 4]; // 16-bit channel values
    float orig_data[MAX_TEXELS_PER_BLOCK * 4]; // resulting float channels
};

// Reads as 0, a valid level, until the builder has run; after that, -1 marks row 0 and bit budgets
// too small for QUANT_2.
extern int quantization_mode_table[17][128];
extern bool astc_const_tables_init;
void build_quantization_mode_table();

void find_number_of_bits_trits_quints(int quantization_level, int* bits, int* trits, int* quints);
int compute_ise_bitcount(int items, quantization_method quant);
void decode_ise(int quantization_level, int elements, const uint8_t* input_data, uint8_t* output_data,
                int bit_offset);
uint8_t bitrev8(uint8_t p);
// Unquantised value of an ISE value: endpoint byte (0..255) or weight (0..64).
int color_unquantize(int quantization_level, int value);
// Takes levels up to QUANT_32 only, since the weight table has 12 rows.
int weight_unquantize(int quantization_level, int value);

const block_size_descriptor* get_block_size_descriptor(int xdim, int ydim, int zdim);
const partition_info* get_partition_table(int xdim, int ydim, int zdim, int partition_count);

void physical_to_symbolic(int xdim, int ydim, int zdim, physical_compressed_block pb,
                          symbolic_compressed_block* res);
void decompress_symbolic_block(astc_decode_mode decode_mode, int xdim, int ydim, int zdim, int xpos, int ypos,
                               int zpos, const symbolic_compressed_block* scb, imageblock* blk);
void unpack_color_endpoints(astc_decode_mode decode_mode, int format, int quantization_level, const int* input,
                            int* rgb_hdr, int* alpha_hdr, vtype4<unsigned short>* output0,
                            vtype4<unsigned short>* output1);
vtype4<unsigned short> lerp_color_int(astc_decode_mode decode_mode, vtype4<unsigned short> color0,
                                      vtype4<unsigned short> color1, int weight, int plane2_weight,
                                      int plane2_color_component);
float unorm16_to_float(unsigned short v);
void astc_codec_internal_error(const char* file, int line);
