// The compiler's output container: a tree of little-endian tagged blocks
// (four-character tag, 32-bit payload size, payload padded to 4 bytes)
// rooted at one "QTK2" block. One plain record per block kind; the writer
// computes every size from the records and emits the bytes into a growable
// stream, the reader parses the same bytes back into the same records.
//
// Record conventions: a scalar field is widened to 32 bits where the block
// checks a maximum; a string is a qtk2_string; a raw byte array a
// qtk2_bytes; a child block is a pointer to its record (null: absent, for
// optional children); repeated children are a count and an array of record
// pointers (null slots are written as nothing); a union is one nullable
// pointer per alternative, exactly one of them set.
#pragma once

#include <cstdint>

enum {
    QTK2_OK = 0,
    QTK2_OUT_OF_MEMORY = 2,
    QTK2_BAD_DATA = 3,
};

struct qtk2_stream;

typedef void *(*qtk2_alloc_fn)(void *user, uint32_t size);
typedef void (*qtk2_release_fn)(void *user, void *ptr);
typedef void (*qtk2_error_fn)(qtk2_stream *stream, uint32_t code, const char *message);

struct qtk2_stream {
    qtk2_alloc_fn alloc;
    qtk2_release_fn release;   // may be null
    qtk2_error_fn error;
    void *user;                // handed to alloc and release
    uint8_t *buffer;
    uint32_t capacity;
    uint32_t size;             // bytes valid (for a reader: the end of the current block)
    uint32_t position;         // next byte to write or read
};

struct qtk2_string {
    uint32_t length;           // without terminator
    const char *text;
};

struct qtk2_bytes {
    uint32_t length;
    const uint8_t *data;
};

// ---- type descriptions ----

struct qtk2_tpac;
struct qtk2_tpar;
struct qtk2_tpge;
struct qtk2_tpib;
struct qtk2_tpma;
struct qtk2_tppo;
struct qtk2_tpsa;
struct qtk2_tpst;

// The union block_type: exactly one alternative set.
struct qtk2_type {
    qtk2_tpac *tpac;
    qtk2_tpar *tpar;
    qtk2_tpge *tpge;
    qtk2_tpib *tpib;
    qtk2_tpma *tpma;
    qtk2_tppo *tppo;
    qtk2_tpsa *tpsa;
    qtk2_tpst *tpst;
};

struct qtk2_tpge {
    uint32_t scalar_type;      // max 4
    uint32_t vector_size;
    uint32_t scalar_size;      // max 3
    uint32_t precision;        // max 3
    uint32_t stride;
    uint32_t aux_qualifier;    // max 63
};

struct qtk2_tpar {
    uint32_t array_size;
    qtk2_type element;
};

// A member of a struct or interface block (TPSE).
struct qtk2_member {
    qtk2_string name;
    uint32_t offset;
    uint32_t flags;            // symbol flags, max 15
    uint16_t location;         // 0xFFFF when unset
    uint32_t semantics;
    qtk2_type type;
};

struct qtk2_tpst {
    uint32_t stride;
    uint32_t nof_members;
    qtk2_member *members;
};

struct qtk2_tpib {
    uint32_t layout;           // max 15
    uint32_t kind;             // max 3
    uint32_t stride;
    uint32_t nof_members;
    qtk2_member *members;
    qtk2_string *instance_name; // optional
};

struct qtk2_tpma {
    uint8_t nof_columns;
    uint32_t is_row_major;     // max 1
    uint32_t major_stride;
    qtk2_tpge column;
};

struct qtk2_tppo {
    uint8_t scalar_size;
    uint32_t address_space;    // max 3
    qtk2_type pointee;
};

struct qtk2_tpsa {
    uint32_t kind;
};

struct qtk2_tpac {
    uint32_t offset;
};

// ---- symbols and buffers ----

struct qtk2_rloc {
    uint32_t symbol_offset;
    uint32_t register_address;
    uint32_t byte_count;
};

struct qtk2_relo {
    uint32_t kind;             // max 12
    uint32_t offset;
    uint8_t entry_index;
};

struct qtk2_sini {
    uint32_t count;
    uint32_t *values;
};

struct qtk2_symb {
    qtk2_string name;
    uint32_t flags;            // max 15
    uint32_t semantics;        // max 73
    uint32_t address;          // 0xFFFFFFFF: none
    uint16_t binding;
    uint16_t location;
    qtk2_type type;
    uint32_t rloc_count;
    qtk2_rloc **rlocs;
    uint32_t relo_count;
    qtk2_relo **relos;
    qtk2_sini *sini;           // optional
};

struct qtk2_ssym {
    uint32_t count;
    qtk2_symb **symbols;
};

struct qtk2_uboi {
    uint32_t size;
    uint32_t flags;            // max 3
};

struct qtk2_ubuf {
    uint32_t count;
    qtk2_uboi **buffers;
};

// ---- entry-point binaries ----

struct qtk2_epta {
    qtk2_string name;
    uint32_t value;
    qtk2_string link_name;
    uint32_t link_value;
};

struct qtk2_fsha {
    uint32_t data_area_size;
    uint32_t data_size;
    uint32_t work_registers;
    uint32_t uniform_registers;
    uint32_t flags;            // max 0x7FFFF7FF
};

struct qtk2_grel {
    uint32_t count;
    qtk2_relo **relos;
};

struct qtk2_spdc {
    uint32_t preload_compute;  // max 32640
};

struct qtk2_spdv {
    uint32_t preload_vertex;   // max 27648
};

struct qtk2_spdf {
    uint8_t mode;
    uint32_t flags;            // max 1
    uint32_t preload_fragment; // max 11968
    uint32_t count;
    uint8_t *rt_index;
    uint8_t *size;
    uint8_t *type;
    uint32_t *values;
};

struct qtk2_dsec {
    uint32_t first;
    uint32_t second;
};

struct qtk2_bfre {
    qtk2_spdc *spdc;           // union: one of the three
    qtk2_spdf *spdf;
    qtk2_spdv *spdv;
    uint32_t dsec_count;
    qtk2_dsec **dsecs;
};

struct qtk2_fd3d {
    uint32_t output_type;      // max 3
    uint32_t shader_modifies_coverage; // max 1
};

struct qtk2_xptr {
    uint32_t values[5];
    uint8_t bytes[4];
    qtk2_string *name;         // optional
};

struct qtk2_xptl {
    qtk2_string name;
    uint32_t value;
    uint32_t count;
    qtk2_xptr **refs;
};

struct qtk2_xpta {
    uint32_t count;
    qtk2_xptl **lists;
};

struct qtk2_ebin {
    uint32_t render_target;
    uint32_t epta_count;
    qtk2_epta **eptas;
    qtk2_fsha *fsha;
    qtk2_string *entry_name;   // optional
    qtk2_bytes *dbug;          // optional
    qtk2_grel *grel;           // optional
    qtk2_bfre *bfre;           // optional
    qtk2_fd3d *fd3d;           // optional
    qtk2_xpta *xpta;           // optional
    qtk2_bytes objc;
};

// ---- stage-specific blocks ----

struct qtk2_vela {
    uint32_t lang;             // max 6
};

struct qtk2_kpar {
    qtk2_string name;
    qtk2_string type_name;
    uint32_t flags;            // max 1
};

struct qtk2_kwgs {
    uint32_t x;
    uint32_t y;
    uint32_t z;
};

struct qtk2_kern {
    qtk2_string name;
    uint32_t kpar_count;
    qtk2_kpar **params;
    uint32_t local_storage_size;
    uint16_t kernel_attribute;
    qtk2_kwgs *kwgs;           // optional
};

struct qtk2_coma {
    qtk2_ssym *inputs;
    qtk2_ssym *outputs;
};

struct qtk2_gpos {
    uint32_t kind;             // max 1
    qtk2_string position_symbol_a;
    qtk2_string position_symbol_b;
};

struct qtk2_vmvw {
    uint8_t views;
};

struct qtk2_outv {
    qtk2_string name;
    qtk2_type type;
    uint16_t first_render_target;
    uint16_t render_target_count;
};

struct qtk2_fotv {
    uint8_t count;
    qtk2_outv **outputs;
};

struct qtk2_lcal {
    uint8_t local_storage_size;
};

struct qtk2_bldm {
    uint32_t flags;            // max 0x7FFF
};

struct qtk2_achn {
    qtk2_string first_name;
    qtk2_string second_name;
    uint32_t kind;             // max 6
    uint8_t render_target;
    uint8_t first_value;
    uint8_t second_value;
};

struct qtk2_ainf {
    uint32_t count;
    qtk2_achn **channels;
};

struct qtk2_mtsc {
    uint32_t output_patch_vertices;
    uint32_t local_storage_size;
    uint32_t max_tessellation_factor;
    uint8_t input_patch_vertices;
    uint32_t has_control_point_phase; // max 1
};

struct qtk2_mtse {
    uint32_t primitive_mode;   // max 3
    uint32_t vertex_spacing;   // max 4
    uint32_t ordering;         // max 2
    uint32_t point_mode;       // max 1
    uint8_t input_patch_vertices;
};

struct qtk2_mgeo {
    uint16_t invocations;
    uint16_t max_vertices;
    uint32_t layered_rendering;     // max 1
    uint32_t input_primitive_mode;  // max 7
    uint32_t output_primitive_mode; // max 3
    uint8_t stream_mask;
    uint8_t rasterizer_position_slot;
    uint8_t patch_vertices;
};

struct qtk2_gsvc {
    uint16_t count;
    uint32_t *values;
    uint32_t first;
    uint32_t second;
};

struct qtk2_cver {
    qtk2_vela *vela;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *inputs;
    qtk2_ssym *outputs;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_gpos *gpos;           // optional
    qtk2_vmvw *vmvw;           // optional
    qtk2_bytes *psir;          // optional
};

struct qtk2_cfra {
    qtk2_vela *vela;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *inputs;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_fotv *fotv;           // optional
    qtk2_ssym *outputs;        // optional
    qtk2_lcal *lcal;           // optional
    qtk2_bldm *bldm;           // optional
    qtk2_ainf *ainf;           // optional
    qtk2_bytes *psir;          // optional
};

struct qtk2_cble {
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *outputs;
    qtk2_ebin *ebin;
};

struct qtk2_ccom {
    qtk2_vela *vela;
    qtk2_kern *kern;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_coma *coma;           // optional
    qtk2_bytes *psir;          // optional
};

struct qtk2_ctsc {
    qtk2_vela *vela;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *inputs;
    qtk2_ssym *per_vertex_outputs;
    qtk2_ssym *per_patch_outputs;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_mtsc *mtsc;
    qtk2_mtse *mtse;           // optional
};

struct qtk2_ctse {
    qtk2_vela *vela;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *per_vertex_inputs;
    qtk2_ssym *outputs;
    qtk2_ssym *per_patch_inputs;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_mtse *mtse;
};

struct qtk2_cgeo {
    qtk2_vela *vela;
    qtk2_ssym *uniforms;
    qtk2_ubuf *ubuf;
    qtk2_ssym *inputs;
    qtk2_ssym *outputs;
    qtk2_ssym *images;
    qtk2_ssym *samplers;
    qtk2_ssym *storage_blocks;
    uint32_t ebin_count;
    qtk2_ebin **ebins;
    qtk2_mgeo *mgeo;
    qtk2_gsvc *gsvc;           // optional
};

// ---- root ----

struct qtk2_vehw {
    uint32_t core;             // max 11
    int32_t revision_major;
    int32_t revision_minor;
};

struct qtk2_ssrc {
    uint32_t source_kind;
    qtk2_string source_text;
    qtk2_string *source_entry; // optional
};

struct qtk2_fmt0 {
    qtk2_vehw *vehw;
    qtk2_cble *cble;           // union block_fmt0: one of the seven stages
    qtk2_ccom *ccom;
    qtk2_cfra *cfra;
    qtk2_cver *cver;
    qtk2_ctsc *ctsc;
    qtk2_ctse *ctse;
    qtk2_cgeo *cgeo;
    qtk2_ssrc *ssrc;           // optional
    qtk2_bytes *d3ds;          // optional
};

struct qtk2_block {
    uint32_t count;
    qtk2_fmt0 **formats;
};

// ---- streams and primitives ----

int32_t qtk2_stream_init_writer(qtk2_stream *stream, qtk2_alloc_fn alloc, qtk2_release_fn release,
                                qtk2_error_fn error);
void qtk2_stream_init_reader(qtk2_stream *stream, qtk2_alloc_fn alloc, qtk2_release_fn release,
                             qtk2_error_fn error, const uint8_t *bytes, uint32_t length);
int32_t qtk2_put_u8(qtk2_stream *stream, uint8_t value);
int32_t qtk2_put_u16(qtk2_stream *stream, uint16_t value);
int32_t qtk2_put_u32(qtk2_stream *stream, uint32_t value);
int32_t qtk2_get_u8(qtk2_stream *stream, uint8_t *value);
int32_t qtk2_get_u16(qtk2_stream *stream, uint16_t *value);
int32_t qtk2_get_u32(qtk2_stream *stream, uint32_t *value);

// The 32-bit number of a four-character tag as it is stored.
uint32_t qtk2_tag(const char *four);

// ---- writer ----

int32_t qtk2_write(qtk2_stream *stream, const qtk2_block *root);
int32_t qtk2_write_string(qtk2_stream *stream, const qtk2_string *string);
int32_t qtk2_write_type(qtk2_stream *stream, const qtk2_type *type);
int32_t qtk2_write_member(qtk2_stream *stream, const qtk2_member *member);
int32_t qtk2_write_tpge(qtk2_stream *stream, const qtk2_tpge *tpge);
int32_t qtk2_write_relo(qtk2_stream *stream, const qtk2_relo *relo);
int32_t qtk2_write_vela(qtk2_stream *stream, const qtk2_vela *vela);
int32_t qtk2_write_ubuf(qtk2_stream *stream, const qtk2_ubuf *ubuf);
int32_t qtk2_write_ssym(qtk2_stream *stream, const qtk2_ssym *ssym);
int32_t qtk2_write_ebin(qtk2_stream *stream, const qtk2_ebin *ebin);
int32_t qtk2_write_ccom(qtk2_stream *stream, const qtk2_ccom *ccom);
int32_t qtk2_write_psir(qtk2_stream *stream, const qtk2_bytes *psir);
int32_t qtk2_write_mtse(qtk2_stream *stream, const qtk2_mtse *mtse);

// Payload sizes, computed from the records without writing.
uint32_t qtk2_type_size(const qtk2_type *type); // of the member block inside TYPE
uint32_t qtk2_symbols_size(const qtk2_ssym *ssym); // sum of the SYMB payloads
uint32_t qtk2_ebin_size(const qtk2_ebin *ebin);
uint32_t qtk2_cver_size(const qtk2_cver *cver);
uint32_t qtk2_cfra_size(const qtk2_cfra *cfra);
uint32_t qtk2_ctsc_size(const qtk2_ctsc *ctsc);
uint32_t qtk2_ctse_size(const qtk2_ctse *ctse);
uint32_t qtk2_cgeo_size(const qtk2_cgeo *cgeo);

// ---- reader ----

int32_t qtk2_read(qtk2_stream *stream, qtk2_block **root);
int32_t qtk2_read_header(qtk2_stream *stream, uint32_t *tag, uint32_t *size);
int32_t qtk2_read_string(qtk2_stream *stream, qtk2_string *out, uint32_t size);
int32_t qtk2_get_bytes(qtk2_stream *stream, uint32_t length, const uint8_t **out);
int32_t qtk2_read_type(qtk2_stream *stream, qtk2_type *out);
int32_t qtk2_read_member(qtk2_stream *stream, qtk2_member *out);
int32_t qtk2_read_relo(qtk2_stream *stream, qtk2_relo *out);
// Block readers: the stream is positioned after the block header.
int32_t qtk2_read_vela(qtk2_stream *stream, qtk2_vela *out, uint32_t size);
int32_t qtk2_read_mtse(qtk2_stream *stream, qtk2_mtse *out, uint32_t size);
int32_t qtk2_read_tpge(qtk2_stream *stream, qtk2_tpge *out, uint32_t size);
int32_t qtk2_read_symbols(qtk2_stream *stream, qtk2_ssym *out, uint32_t size);
int32_t qtk2_read_ubuf(qtk2_stream *stream, qtk2_ubuf *out, uint32_t size);
int32_t qtk2_read_ebin(qtk2_stream *stream, qtk2_ebin *out, uint32_t size);
// A 32-bit count and that many EBIN blocks, from the stream's position.
int32_t qtk2_read_ebin_list(qtk2_stream *stream, uint32_t *count, qtk2_ebin ***ebins);
int32_t qtk2_read_cfra(qtk2_stream *stream, qtk2_cfra *out, uint32_t size);
int32_t qtk2_read_ccom(qtk2_stream *stream, qtk2_ccom *out, uint32_t size);
int32_t qtk2_read_cgeo(qtk2_stream *stream, qtk2_cgeo *out, uint32_t size);

// The fixed part of a block's payload: the smallest size the reader
// accepts. 0 for a tag it does not know and for STRI and raw byte blocks.
uint32_t qtk2_min_size(uint32_t tag);
