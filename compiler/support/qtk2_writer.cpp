// Container writer: walks the block schemas over the records, computing
// each block's size first and then emitting tag, size and payload.
#include <cstring>

#include "support/qtk2.h"
#include "support/qtk2_schema.h"

namespace {

// The starting capacity must not be zero, because growth multiplies the current capacity by four:
// 256, 1024, 4096 and so on.
const uint32_t FIRST_BUFFER = 256;

// Reads a record field by its schema offset. T has to be the type the field's kind implies, as
// nothing here checks it; copying the bytes avoids forming a T pointer into the record.
template <typename T>
T field_at(const void *record, uint16_t offset)
{
    T value;
    memcpy(&value, (const uint8_t *)record + offset, sizeof(T));
    return value;
}

// Rounds up to a multiple of 4 with room for at least one zero after the text: length 3 gives 4,
// length 4 gives 8, and an empty string still takes 4.
uint32_t string_payload(uint32_t length)
{
    return (length + 4) & ~3u;
}

// Unlike strings, raw bytes get no terminator: length 4 stays 4, length 5 becomes 8, and length 0
// takes no payload.
uint32_t bytes_payload(uint32_t length)
{
    return (length + 3) & ~3u;
}

uint32_t padded4(uint32_t n)
{
    return (n + 3) & ~3u;
}

uint32_t count_of(const void *record, const qtk2_field &f)
{
    return (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
}

// The set alternative of a union (the first one when several are set) and
// how many are set.
const void *union_member(const void *record, const qtk2_field &f, const qtk2_schema **schema, uint32_t *set)
{
    const void *chosen = nullptr;
    *set = 0;
    // With no alternative set, *schema is left untouched, so callers initialise it to null
    // themselves.
    for (uint32_t a = 0; a < f.alternative_count; ++a) {
        const void *p = field_at<const void *>(record, f.alternatives[a].offset);
        if (p) {
            if (!chosen) {
                chosen = p;
                *schema = f.alternatives[a].schema;
            }
            *set += 1;
        }
    }
    return chosen;
}

// A field's payload size, with `block` giving the payload size of each
// nested block.
template <typename BlockSize>
uint32_t field_size_by(const qtk2_field &f, const void *record, BlockSize &&block)
{
    // These cases have to agree with write_field byte for byte. A block's size goes out before its
    // payload, so a kind sized one way and written another would put the following blocks where a
    // reader does not expect them.
    switch (f.kind) {
    case QF_SCALAR:
    case QF_RESERVED:
        return f.payload_width;
    case QF_STRING:
        // The 8 is the nested block's own header, tag and size of four bytes each. A string of
        // length 5 therefore takes 8 + 8 = 16 bytes of its parent's payload.
        return 8 + string_payload(field_at<qtk2_string>(record, f.offset).length);
    case QF_STRING_OPT: {
        const qtk2_string *s = field_at<const qtk2_string *>(record, f.offset);
        return s ? 8 + string_payload(s->length) : 0;
    }
    case QF_BYTES:
        return 8 + bytes_payload(field_at<qtk2_bytes>(record, f.offset).length);
    case QF_BYTES_OPT: {
        const qtk2_bytes *b = field_at<const qtk2_bytes *>(record, f.offset);
        return b ? 8 + bytes_payload(b->length) : 0;
    }
    case QF_BLOCK:
    case QF_BLOCK_OPT: {
        const void *child = field_at<const void *>(record, f.offset);
        // A null child takes no room at all, not even a header, matching write_block, which emits
        // nothing for a null record.
        return child ? 8 + block(f.child, child) : 0;
    }
    case QF_BLOCK_INLINE:
        return 8 + block(f.child, (const uint8_t *)record + f.offset);
    case QF_BLOCK_ARRAY: {
        const void *const *items = field_at<const void *const *>(record, f.offset);
        uint32_t n = count_of(record, f);
        uint32_t size = 0;
        for (uint32_t i = 0; items && i < n; ++i)
            if (items[i])
                size += 8 + block(f.child, items[i]);
        return size;
    }
    case QF_RECORD_ARRAY: {
        const uint8_t *items = field_at<const uint8_t *>(record, f.offset);
        uint32_t n = count_of(record, f);
        uint32_t size = 0;
        // The index is widened before the multiplication so that the byte offset of a late record
        // cannot wrap at 32 bits.
        for (uint32_t i = 0; items && i < n; ++i)
            size += 8 + block(f.child, items + (uint64_t)i * f.child->record_size);
        return size;
    }
    case QF_UNION: {
        const qtk2_schema *schema = nullptr;
        uint32_t set;
        // With several alternatives set this sizes the first one; check_union rejects such a
        // record before the union's payload is written.
        const void *member = union_member(record, f, &schema, &set);
        return member ? 8 + block(schema, member) : 0;
    }
    case QF_BYTE_ARRAY:
        // Arrays of bytes and words lie directly in the parent's payload, so no 8-byte header is
        // added. Five bytes take 8 with their padding.
        return padded4(count_of(record, f));
    case QF_WORD_ARRAY:
        return 4 * count_of(record, f);
    }
    return 0;
}

uint32_t field_size(const qtk2_field &f, const void *record)
{
    return field_size_by(f, record, qtk2_schema_payload_size);
}

// The payload sizes of the blocks one write emits, in the order it emits
// them, found in one walk before the first byte: the size rules applied
// afresh at each block would walk every nested block again at each level
// above it. A tree of more blocks than there is room for is sized block by
// block as it is written.
struct size_plan {
    enum { ROOM = 1024 };
    // Left uninitialised; only the entries below `count` hold sizes once planning is done.
    uint32_t sizes[ROOM];
    uint32_t count = 0;
    // Index of the next size to hand out, advanced by write_block once for each block it emits.
    uint32_t next = 0;
    bool complete = true;
};

// Declared ahead because plan_field and plan_block call each other, one level of nesting at a
// time.
uint32_t plan_block(size_plan &plan, const qtk2_schema *schema, const void *record);

// field_size, with every block's size also entered in the plan.
uint32_t plan_field(size_plan &plan, const qtk2_field &f, const void *record)
{
    // Only blocks with a schema reach this callback. String and raw byte blocks get no plan entry,
    // as their writers work the size out from the length.
    return field_size_by(f, record,
                         [&plan](const qtk2_schema *schema, const void *item) { return plan_block(plan, schema, item); });
}

uint32_t plan_block(size_plan &plan, const qtk2_schema *schema, const void *record)
{
    // The slot is taken before the nested blocks are visited, so a parent comes before its
    // children, the order in which write_block asks for sizes. For A holding B and D, with C
    // inside B, the slots run A 0, B 1, C 2, D 3, although C's size is known first.
    uint32_t index = plan.count;
    if (index < size_plan::ROOM)
        plan.count += 1;
    else
        plan.complete = false;
    uint32_t size = 0;
    for (uint32_t i = 0; i < schema->field_count; ++i) {
        // Most fields are numbers, whose size is their width: no call.
        const qtk2_field &f = schema->fields[i];
        size += f.kind == QF_SCALAR || f.kind == QF_RESERVED ? f.payload_width : plan_field(plan, f, record);
    }
    // A block that found the plan full has index 1024 and no slot. Its size is still returned, so
    // the totals of the blocks above it stay right.
    if (index < size_plan::ROOM)
        plan.sizes[index] = size;
    return size;
}

// The number puts. The in-buffer case is inline, as the writer puts every
// number field and block header through them; growing is out of line.
int32_t grow_and_put_u8(qtk2_stream *stream, uint8_t value)
{
    // The capacity is a 32-bit count: quadrupling must not wrap.
    uint8_t *grown =
        stream->capacity <= UINT32_MAX / 4 ? (uint8_t *)stream->alloc(stream->user, stream->capacity * 4) : nullptr;
    // Starting from 256, the capacity can reach 1073741824; the next step would exceed 32 bits and
    // is refused like a failed allocation. The stream keeps its old buffer and contents in both
    // cases.
    if (!grown) {
        if (stream->error)
            stream->error(stream, QTK2_OUT_OF_MEMORY, "Could not expand memory buffer");
        return QTK2_OUT_OF_MEMORY;
    }
    // The copy has to come before the release. put_u8 comes here only when the buffer is full, so
    // the whole capacity is copied.
    memcpy(grown, stream->buffer, stream->capacity);
    // Release is optional; without it the old block is simply left to whoever supplied the
    // allocator. Pointers into the old buffer must not be kept across a put.
    if (stream->release)
        stream->release(stream->user, stream->buffer);
    stream->buffer = grown;
    stream->capacity *= 4;
    stream->buffer[stream->position++] = value;
    stream->size = stream->position;
    return QTK2_OK;
}

inline int32_t put_u8(qtk2_stream *stream, uint8_t value)
{
    // Testing for equality is enough because position never passes capacity.
    if (stream->position == stream->capacity)
        return grow_and_put_u8(stream, value);
    stream->buffer[stream->position++] = value;
    stream->size = stream->position;
    return QTK2_OK;
}

// A number of WIDTH bytes, least significant first. Only the last bytes
// before a growth go the byte-wise way.
template <unsigned WIDTH>
inline int32_t put_le(qtk2_stream *stream, uint32_t value)
{
    // Written as a subtraction because position + WIDTH could wrap, while capacity - position
    // cannot as long as position stays within capacity.
    if (stream->capacity - stream->position >= WIDTH) {
        // Storing single bytes keeps the output independent of the host's byte order and of
        // alignment: 0x11223344 goes out as 44 33 22 11.
        uint8_t *at = stream->buffer + stream->position;
#pragma GCC unroll 4
        for (unsigned i = 0; i < WIDTH; ++i)
            at[i] = (uint8_t)(value >> (8 * i));
        stream->position += WIDTH;
        stream->size = stream->position;
        return QTK2_OK;
    }
#pragma GCC unroll 4
    // Reached with fewer than WIDTH bytes left. At position 254 of 256, a 32-bit number puts two
    // bytes, the third grows the buffer to 1024, and the fourth ends at position 258. If growing
    // fails, the first two bytes stay in the stream.
    for (unsigned i = 0; i < WIDTH; ++i) {
        if (int32_t code = put_u8(stream, (uint8_t)(value >> (8 * i))))
            return code;
    }
    return QTK2_OK;
}

inline int32_t put_u16(qtk2_stream *stream, uint16_t value) { return put_le<2>(stream, value); }
inline int32_t put_u32(qtk2_stream *stream, uint32_t value) { return put_le<4>(stream, value); }

// A null `bytes` stands for n zero bytes, which put_zeros relies on and which also covers records
// whose data pointer is null.
int32_t put_bytes(qtk2_stream *stream, const uint8_t *bytes, uint32_t n)
{
    // What fits goes at once; growing is left to the byte-wise path.
    if (n == 0)
        return QTK2_OK;
    if (n <= stream->capacity - stream->position) {
        if (bytes)
            memcpy(stream->buffer + stream->position, bytes, n);
        else
            memset(stream->buffer + stream->position, 0, n);
        stream->position += n;
        stream->size = stream->position;
        return QTK2_OK;
    }
    // Growth happens whenever the buffer fills, so a run longer than one quadrupling still fits,
    // given memory.
    for (uint32_t i = 0; i < n; ++i) {
        int32_t code = put_u8(stream, bytes ? bytes[i] : 0);
        if (code)
            return code;
    }
    return QTK2_OK;
}

int32_t put_zeros(qtk2_stream *stream, uint32_t n)
{
    return put_bytes(stream, nullptr, n);
}

// The tag is packed with its first character in the lowest byte, so the little-endian put emits
// the four characters in reading order. `size` counts the payload only, without these 8 bytes.
int32_t put_header(qtk2_stream *stream, const char *tag, uint32_t size)
{
    int32_t code = put_u32(stream, qtk2_tag_of(tag));
    return code ? code : put_u32(stream, size);
}

int32_t write_string_block(qtk2_stream *stream, const qtk2_string &s)
{
    uint32_t size = string_payload(s.length);
    int32_t code = put_header(stream, "STRI", size);
    if (!code)
        code = put_bytes(stream, (const uint8_t *)s.text, s.length);
    // One to four zeros follow the text: length 3 gets one, length 4 gets four.
    return code ? code : put_zeros(stream, size - s.length);
}

int32_t write_bytes_block(qtk2_stream *stream, const char *tag, const qtk2_bytes &b)
{
    uint32_t size = bytes_payload(b.length);
    int32_t code = put_header(stream, tag, size);
    if (!code)
        code = put_bytes(stream, b.data, b.length);
    // Zero to three bytes of padding; an empty block is a header alone.
    return code ? code : put_zeros(stream, size - b.length);
}

// Declared ahead because write_field and write_block recurse into each other.
int32_t write_block(qtk2_stream *stream, const qtk2_schema *schema, const void *record, size_plan *plan);

int32_t check_union(qtk2_stream *stream, const qtk2_schema *schema, const qtk2_field &f, const void *record)
{
    const qtk2_schema *chosen = nullptr;
    uint32_t set;
    // Only the number of set alternatives matters here; the chosen one is looked up again when the
    // union is written.
    union_member(record, f, &chosen, &set);
    if (set == 0) {
        qtk2_report(stream, QTK2_BAD_DATA, "Union '%s' has no set block", schema->union_name);
        return QTK2_BAD_DATA;
    }
    if (set > 1) {
        qtk2_report(stream, QTK2_BAD_DATA, "Union '%s' has more than one field set", schema->union_name);
        return QTK2_BAD_DATA;
    }
    return QTK2_OK;
}

inline int32_t write_scalar(qtk2_stream *stream, const qtk2_field &f, const void *record)
{
    uint32_t value = (uint32_t)qtk2_load_field(record, f.offset, f.record_width);
    // Checked before the value is narrowed to its payload width, since the casts below keep only
    // the low bytes: 300 in one byte would come out as 44. A maximum of 0 turns the check off.
    if (f.max && value > f.max) {
        qtk2_report(stream, QTK2_BAD_DATA, "Trying to write a value larger than %s for '%s'", f.limit, f.name);
        return QTK2_BAD_DATA;
    }
    if (f.payload_width == 1)
        return put_u8(stream, (uint8_t)value);
    if (f.payload_width == 2)
        return put_u16(stream, (uint16_t)value);
    return put_u32(stream, value);
}

int32_t write_field(qtk2_stream *stream, const qtk2_schema *schema, const qtk2_field &f, const void *record,
                    size_plan *plan)
{
    // A new field kind needs a case here and one in field_size_by, and both must treat null
    // pointers alike.
    switch (f.kind) {
    case QF_SCALAR:
        return write_scalar(stream, f, record);
    case QF_RESERVED:
        return put_zeros(stream, f.payload_width);
    case QF_STRING:
        return write_string_block(stream, field_at<qtk2_string>(record, f.offset));
    case QF_STRING_OPT: {
        const qtk2_string *s = field_at<const qtk2_string *>(record, f.offset);
        return s ? write_string_block(stream, *s) : QTK2_OK;
    }
    case QF_BYTES:
        return write_bytes_block(stream, f.tag, field_at<qtk2_bytes>(record, f.offset));
    case QF_BYTES_OPT: {
        const qtk2_bytes *b = field_at<const qtk2_bytes *>(record, f.offset);
        return b ? write_bytes_block(stream, f.tag, *b) : QTK2_OK;
    }
    case QF_BLOCK:
    case QF_BLOCK_OPT:
        return write_block(stream, f.child, field_at<const void *>(record, f.offset), plan);
    case QF_BLOCK_INLINE:
        return write_block(stream, f.child, (const uint8_t *)record + f.offset, plan);
    case QF_BLOCK_ARRAY: {
        const void *const *items = field_at<const void *const *>(record, f.offset);
        uint32_t n = count_of(record, f);
        for (uint32_t i = 0; items && i < n; ++i) {
            int32_t code = write_block(stream, f.child, items[i], plan);
            if (code)
                return code;
        }
        return QTK2_OK;
    }
    case QF_RECORD_ARRAY: {
        const uint8_t *items = field_at<const uint8_t *>(record, f.offset);
        uint32_t n = count_of(record, f);
        for (uint32_t i = 0; items && i < n; ++i) {
            int32_t code = write_block(stream, f.child, items + (uint64_t)i * f.child->record_size, plan);
            if (code)
                return code;
        }
        return QTK2_OK;
    }
    case QF_UNION: {
        // For schemas with the flag set, write_block has already made this check. Otherwise it
        // happens here, after the block's header and earlier fields have gone out.
        if (!schema->union_checked_first) {
            int32_t code = check_union(stream, schema, f, record);
            if (code)
                return code;
        }
        const qtk2_schema *chosen = nullptr;
        uint32_t set;
        // Exactly one alternative is set by now, so both the member and its schema are non-null.
        const void *member = union_member(record, f, &chosen, &set);
        return write_block(stream, chosen, member, plan);
    }
    case QF_BYTE_ARRAY: {
        uint32_t n = count_of(record, f);
        int32_t code = put_bytes(stream, field_at<const uint8_t *>(record, f.offset), n);
        return code ? code : put_zeros(stream, padded4(n) - n);
    }
    case QF_WORD_ARRAY: {
        const uint32_t *values = field_at<const uint32_t *>(record, f.offset);
        uint32_t n = count_of(record, f);
        // A null array still puts `count` zero words, because the size was computed from the count
        // alone. Block arrays differ: with a null pointer they are sized as 0 and write nothing.
        for (uint32_t i = 0; i < n; ++i) {
            int32_t code = put_u32(stream, values ? values[i] : 0);
            if (code)
                return code;
        }
        return QTK2_OK;
    }
    }
    return QTK2_OK;
}

int32_t write_block(qtk2_stream *stream, const qtk2_schema *schema, const void *record, size_plan *plan)
{
    // Returning before `next` moves matters: planning made no entry for a null record either, so
    // the two walks stay in step.
    if (!record)
        return QTK2_OK;
    int32_t code = put_u32(stream, qtk2_tag_of(schema->tag));
    if (code)
        return code;
    // A failure here leaves the tag in the stream but no size. Nothing is rolled back on any
    // error, so after a non-zero code the buffer holds a partial container.
    if (schema->union_checked_first) {
        for (uint32_t i = 0; i < schema->field_count; ++i) {
            if (schema->fields[i].kind == QF_UNION) {
                code = check_union(stream, schema, schema->fields[i], record);
                if (code)
                    return code;
            }
        }
    }
    // Each block must take exactly one entry, in planning order; skipping one would give every
    // later block its neighbour's size. Without a plan, the subtree below this block is measured
    // again here.
    code = put_u32(stream, plan ? plan->sizes[plan->next++] : qtk2_schema_payload_size(schema, record));
    for (uint32_t i = 0; !code && i < schema->field_count; ++i) {
        const qtk2_field &f = schema->fields[i];
        // Scalars go straight to their writer, skipping the switch in write_field.
        code = f.kind == QF_SCALAR ? write_scalar(stream, f, record) : write_field(stream, schema, f, record, plan);
    }
    return code;
}

// One block and everything below it, sized before any byte goes out.
int32_t write_root(qtk2_stream *stream, const qtk2_schema *schema, const void *record)
{
    if (!record)
        return QTK2_OK;
    // The plan lives on the stack, a little over 4 KB, and serves this one call.
    size_plan plan;
    plan_block(plan, schema, record);
    // An overfull plan is dropped entirely, since the blocks past its room have no entry to read.
    return write_block(stream, schema, record, plan.complete ? &plan : nullptr);
}

} // namespace

// Gives the payload without the block's own 8-byte header, recursing through field_size for nested
// blocks. The record must not be null, as its fields are read without a test.
uint32_t qtk2_schema_payload_size(const qtk2_schema *schema, const void *record)
{
    uint32_t size = 0;
    for (uint32_t i = 0; i < schema->field_count; ++i)
        size += field_size(schema->fields[i], record);
    return size;
}

// The caller has to set stream->user beforehand, as it is passed to the first allocation.
// `release` and `error` may be null, `alloc` may not. A failed allocation here is told only by the
// return code, without calling `error`, and leaves the capacity at 0.
int32_t qtk2_stream_init_writer(qtk2_stream *stream, qtk2_alloc_fn alloc, qtk2_release_fn release,
                                qtk2_error_fn error)
{
    stream->alloc = alloc;
    stream->release = release;
    stream->error = error;
    stream->capacity = 0;
    stream->size = 0;
    stream->position = 0;
    stream->buffer = (uint8_t *)alloc(stream->user, FIRST_BUFFER);
    if (!stream->buffer)
        return QTK2_OUT_OF_MEMORY;
    stream->capacity = FIRST_BUFFER;
    return QTK2_OK;
}

int32_t qtk2_put_u8(qtk2_stream *stream, uint8_t value)
{
    return put_u8(stream, value);
}

int32_t qtk2_put_u16(qtk2_stream *stream, uint16_t value)
{
    return put_u16(stream, value);
}

int32_t qtk2_put_u32(qtk2_stream *stream, uint32_t value)
{
    return put_u32(stream, value);
}

// A null root writes nothing and returns QTK2_OK, as in the other block writers below.
int32_t qtk2_write(qtk2_stream *stream, const qtk2_block *root)
{
    return write_root(stream, &QTK2_SCHEMA_QTK2, root);
}

int32_t qtk2_write_string(qtk2_stream *stream, const qtk2_string *string)
{
    return string ? write_string_block(stream, *string) : QTK2_OK;
}

int32_t qtk2_write_type(qtk2_stream *stream, const qtk2_type *type)
{
    return write_root(stream, &QTK2_SCHEMA_TYPE, type);
}

int32_t qtk2_write_member(qtk2_stream *stream, const qtk2_member *member)
{
    return write_root(stream, &QTK2_SCHEMA_TPSE, member);
}

int32_t qtk2_write_tpge(qtk2_stream *stream, const qtk2_tpge *tpge)
{
    return write_root(stream, &QTK2_SCHEMA_TPGE, tpge);
}

int32_t qtk2_write_relo(qtk2_stream *stream, const qtk2_relo *relo)
{
    return write_root(stream, &QTK2_SCHEMA_RELO, relo);
}

int32_t qtk2_write_vela(qtk2_stream *stream, const qtk2_vela *vela)
{
    return write_root(stream, &QTK2_SCHEMA_VELA, vela);
}

int32_t qtk2_write_ubuf(qtk2_stream *stream, const qtk2_ubuf *ubuf)
{
    return write_root(stream, &QTK2_SCHEMA_UBUF, ubuf);
}

int32_t qtk2_write_ssym(qtk2_stream *stream, const qtk2_ssym *ssym)
{
    return write_root(stream, &QTK2_SCHEMA_SSYM, ssym);
}

int32_t qtk2_write_ebin(qtk2_stream *stream, const qtk2_ebin *ebin)
{
    return write_root(stream, &QTK2_SCHEMA_EBIN, ebin);
}

int32_t qtk2_write_ccom(qtk2_stream *stream, const qtk2_ccom *ccom)
{
    return write_root(stream, &QTK2_SCHEMA_CCOM, ccom);
}

// PSIR is a raw byte block without a schema, so it bypasses the plan and takes its size from its
// length.
int32_t qtk2_write_psir(qtk2_stream *stream, const qtk2_bytes *psir)
{
    return psir ? write_bytes_block(stream, "PSIR", *psir) : QTK2_OK;
}

int32_t qtk2_write_mtse(qtk2_stream *stream, const qtk2_mtse *mtse)
{
    return write_root(stream, &QTK2_SCHEMA_MTSE, mtse);
}

uint32_t qtk2_type_size(const qtk2_type *type)
{
    // The TYPE payload is the member block with its header.
    uint32_t payload = qtk2_schema_payload_size(&QTK2_SCHEMA_TYPE, type);
    // Takes off the member's 8-byte header: a TYPE payload of 48 gives 40. With no member the
    // payload is 0, and the test keeps the subtraction from wrapping.
    return payload >= 8 ? payload - 8 : 0;
}

// Adds up the symbols' payloads without their headers: two symbols of 20 and 24 bytes give 44,
// while as child blocks they occupy 60. Null entries are skipped, but `ssym` itself must not be
// null.
uint32_t qtk2_symbols_size(const qtk2_ssym *ssym)
{
    uint32_t size = 0;
    for (uint32_t i = 0; ssym->symbols && i < ssym->count; ++i)
        if (ssym->symbols[i])
            size += qtk2_schema_payload_size(&QTK2_SCHEMA_SYMB, ssym->symbols[i]);
    return size;
}

// Like the size functions after it, this returns the payload alone, so the whole block takes 8
// bytes more, and it needs a non-null record.
uint32_t qtk2_ebin_size(const qtk2_ebin *ebin)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_EBIN, ebin);
}

uint32_t qtk2_cver_size(const qtk2_cver *cver)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_CVER, cver);
}

uint32_t qtk2_cfra_size(const qtk2_cfra *cfra)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_CFRA, cfra);
}

uint32_t qtk2_ctsc_size(const qtk2_ctsc *ctsc)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_CTSC, ctsc);
}

uint32_t qtk2_ctse_size(const qtk2_ctse *ctse)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_CTSE, ctse);
}

uint32_t qtk2_cgeo_size(const qtk2_cgeo *cgeo)
{
    return qtk2_schema_payload_size(&QTK2_SCHEMA_CGEO, cgeo);
}
