// The block layouts of the output container as data: one schema per block
// kind listing its payload fields in order. The writer, the size functions
// and the reader all walk these tables, so the three cannot drift apart.
#pragma once

#include <cstdint>

enum qtk2_field_kind : uint8_t {
    QF_SCALAR,        // little-endian number of `payload_width` bytes
    QF_RESERVED,      // `payload_width` zero bytes
    QF_STRING,        // STRI block; qtk2_string in the record
    QF_STRING_OPT,    // optional STRI; qtk2_string* in the record
    QF_BYTES,         // raw byte block `tag`; qtk2_bytes in the record
    QF_BYTES_OPT,     // optional raw byte block; qtk2_bytes*
    QF_BLOCK,         // child block; record pointer
    QF_BLOCK_OPT,     // optional child block; nullable record pointer
    QF_BLOCK_INLINE,  // child block whose record is embedded in the parent's
    QF_BLOCK_ARRAY,   // `count` child blocks; array of record pointers
    QF_RECORD_ARRAY,  // `count` child blocks; array of records
    QF_UNION,         // exactly one of the alternatives, as a child block
    QF_BYTE_ARRAY,    // `count` bytes, zero-padded to a multiple of 4
    QF_WORD_ARRAY,    // `count` 32-bit values
};

struct qtk2_schema;

struct qtk2_alternative {
    const qtk2_schema *schema;
    uint16_t offset;              // of the alternative's pointer in the record
};

struct qtk2_field {
    uint8_t kind;
    uint8_t payload_width;        // scalars and reserved fields
    uint8_t record_width;         // scalars: width of the record field
    uint16_t offset;              // of the field in the record
    uint16_t count_offset;        // arrays: the record field holding the count
    uint8_t count_width;
    uint32_t max;                 // 0: no maximum
    const char *name;             // field name in messages
    const char *limit;            // limit name in messages
    const char *tag;              // raw byte blocks
    const qtk2_schema *child;
    const qtk2_alternative *alternatives;
    uint8_t alternative_count;
};

struct qtk2_schema {
    const char *tag;
    uint32_t record_size;
    const qtk2_field *fields;
    uint32_t field_count;
    const char *union_name;       // blocks holding a union
    bool union_checked_first;     // the union is checked before the size is written
};

extern const qtk2_schema QTK2_SCHEMA_QTK2;
extern const qtk2_schema QTK2_SCHEMA_FMT0;
extern const qtk2_schema QTK2_SCHEMA_TYPE;
extern const qtk2_schema QTK2_SCHEMA_TPSE;
extern const qtk2_schema QTK2_SCHEMA_TPGE;
extern const qtk2_schema QTK2_SCHEMA_RELO;
extern const qtk2_schema QTK2_SCHEMA_VELA;
extern const qtk2_schema QTK2_SCHEMA_UBUF;
extern const qtk2_schema QTK2_SCHEMA_SSYM;
extern const qtk2_schema QTK2_SCHEMA_SYMB;
extern const qtk2_schema QTK2_SCHEMA_EBIN;
extern const qtk2_schema QTK2_SCHEMA_CVER;
extern const qtk2_schema QTK2_SCHEMA_CFRA;
extern const qtk2_schema QTK2_SCHEMA_CCOM;
extern const qtk2_schema QTK2_SCHEMA_CTSC;
extern const qtk2_schema QTK2_SCHEMA_CTSE;
extern const qtk2_schema QTK2_SCHEMA_CGEO;
extern const qtk2_schema QTK2_SCHEMA_MTSE;

// Every schema, for lookups by tag.
extern const qtk2_schema *const QTK2_ALL_SCHEMAS[];
extern const uint32_t QTK2_SCHEMA_COUNT;

uint32_t qtk2_schema_min_size(const qtk2_schema *schema);
uint32_t qtk2_schema_payload_size(const qtk2_schema *schema, const void *record);

// Shared by writer and reader; inline, as the writer loads every number
// field and every block tag through them.
inline uint32_t qtk2_tag_of(const char *four)
{
    return (uint32_t)(uint8_t)four[0] | (uint32_t)(uint8_t)four[1] << 8 | (uint32_t)(uint8_t)four[2] << 16 |
           (uint32_t)(uint8_t)four[3] << 24;
}

inline uint64_t qtk2_load_field(const void *record, uint16_t offset, uint8_t width)
{
    const uint8_t *p = (const uint8_t *)record + offset;
    switch (width) {
    case 1:
        return *p;
    case 2:
        return *(const uint16_t *)p;
    default:
        return *(const uint32_t *)p;
    }
}

void qtk2_store_field(void *record, uint16_t offset, uint8_t width, uint64_t value);
void qtk2_report(struct qtk2_stream *stream, uint32_t code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
