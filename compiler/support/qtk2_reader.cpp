// Container reader: the mirror of the writer, walking the same block
// schemas. Every block is read from a sub-stream that ends where the block
// ends; a block may not claim more bytes than its parent has left, and no
// count taken from the input allocates more than the input could hold.
#include <cstring>

#include "support/qtk2.h"
#include "support/qtk2_schema.h"

namespace {

// Yields 0 when the position is at or past the end, so the unsigned subtraction cannot wrap to a
// huge number.
uint32_t remaining(const qtk2_stream *stream)
{
    return stream->position < stream->size ? stream->size - stream->position : 0;
}

// Zeroed memory from the stream's callback; null when the size cannot be
// expressed or the callback fails.
void *allocate(qtk2_stream *stream, uint64_t size)
{
    // A size of 0 is refused too, so callers deal with an empty array before asking. The 64-bit
    // parameter lets a count times a record size be tested before it is narrowed for the callback.
    if (size == 0 || size > UINT32_MAX)
        return nullptr;
    // The clearing below matters: an absent optional child leaves its pointer untouched, and that
    // pointer has to read as null.
    void *p = stream->alloc(stream->user, (uint32_t)size);
    if (p)
        memset(p, 0, (size_t)size);
    return p;
}

// Copies a value into a record known just by a schema offset. The type of the value must match the
// field at that offset, since nothing here checks it.
template <typename T>
void store_at(void *record, uint16_t offset, T value)
{
    memcpy((uint8_t *)record + offset, &value, sizeof(T));
}

int32_t unexpected(qtk2_stream *stream, const char *tag)
{
    qtk2_report(stream, QTK2_BAD_DATA, "Unexpected block type (was expecting %s)", tag);
    return QTK2_BAD_DATA;
}

// Checks a structured child's declared size against its minimum and
// against what its parent has left.
int32_t check_block_size(qtk2_stream *stream, const qtk2_schema *schema, uint32_t size)
{
    if (size < qtk2_schema_min_size(schema)) {
        qtk2_report(stream, QTK2_BAD_DATA, "Reported size for block %s is smaller than expected", schema->tag);
        return QTK2_BAD_DATA;
    }
    // Compared with what is left after the header: with 20 bytes left, a declared 24 is refused.
    // read_payload adds the size to the position without a test of its own and relies on this one.
    if (size > remaining(stream)) {
        qtk2_report(stream, QTK2_BAD_DATA, "Reported size for block %s is larger than its enclosing data",
                    schema->tag);
        return QTK2_BAD_DATA;
    }
    return QTK2_OK;
}

// Blocks may nest this deep. Well-formed containers stay far below; the
// limit keeps a crafted input from exhausting the stack.
const uint32_t MAX_DEPTH = 512;

int32_t read_payload(qtk2_stream *stream, const qtk2_schema *schema, void *record, uint32_t size, uint32_t depth);

// Reads a child block whose header has been read and checked.
int32_t read_child(qtk2_stream *stream, const qtk2_schema *schema, void *record, uint32_t size, uint32_t depth)
{
    int32_t code = check_block_size(stream, schema, size);
    return code ? code : read_payload(stream, schema, record, size, depth);
}

// Reads the next header; a different tag (or the end of the parent) is
// reported as an unexpected block.
int32_t expect_header(qtk2_stream *stream, const char *tag, uint32_t *size)
{
    // At the end of the parent the header reads as tag 0 with a success code; the comparison below
    // then turns that into the report of a missing block.
    uint32_t found;
    int32_t code = qtk2_read_header(stream, &found, size);
    if (code)
        return code;
    if (found != qtk2_tag_of(tag))
        return unexpected(stream, tag);
    return QTK2_OK;
}

// Reads the next header when its tag is `tag`; otherwise puts it back and
// sets *present to 0.
int32_t peek_header(qtk2_stream *stream, const char *tag, uint32_t *size, bool *present)
{
    // Absence is no error, and the end of the parent counts as absence. One to seven leftover
    // bytes, however, are a failed header even for an optional block; *present is then left unset,
    // so callers test the code first.
    uint32_t start = stream->position;
    uint32_t found;
    int32_t code = qtk2_read_header(stream, &found, size);
    if (code)
        return code;
    *present = found != 0 && found == qtk2_tag_of(tag);
    if (!*present)
        stream->position = start;
    return QTK2_OK;
}

int32_t read_bytes_payload(qtk2_stream *stream, uint32_t size, qtk2_bytes *out)
{
    // The record's length and pointer are set together after the copy succeeded, so a failure
    // never leaves a length without data.
    const uint8_t *data = nullptr;
    int32_t code = qtk2_get_bytes(stream, size, &data);
    if (code)
        return code;
    out->length = size;
    out->data = data;
    return QTK2_OK;
}

// Reads `count` child blocks of one kind into preallocated records.
int32_t read_children(qtk2_stream *stream, const qtk2_schema *schema, uint8_t *records, void **pointers,
                      uint32_t count, uint32_t depth)
{
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t size;
        int32_t code = expect_header(stream, schema->tag, &size);
        if (code)
            return code;
        // Records lie one after another, record_size bytes apart, in memory the caller sized for
        // count of them. The pointer slot is filled before the child is read, so after a failure
        // the slots up to the failing child are set and the later ones are still null.
        uint8_t *record = records + (uint64_t)i * schema->record_size;
        if (pointers)
            pointers[i] = record;
        code = read_child(stream, schema, record, size, depth);
        if (code)
            return code;
    }
    return QTK2_OK;
}

// Reads `count` child blocks of one kind: an array of records, or (with
// `pointers`) an array of pointers to them. A count of 0 gives no array.
int32_t read_array(qtk2_stream *stream, const qtk2_schema *schema, uint32_t count, bool pointers, void **out,
                   uint32_t depth)
{
    *out = nullptr;
    if (count == 0)
        return QTK2_OK;
    // Each child needs at least its header and fixed part: a count that
    // promises more than the payload holds fails before allocating.
    uint64_t least = 8 + (uint64_t)qtk2_schema_min_size(schema);
    // With a fixed part of 8 bytes a child needs at least 16, so a count of 100 is refused when
    // fewer than 1600 bytes remain. The product is taken in 64 bits so that a large count cannot
    // wrap past the test.
    if ((uint64_t)count * least > remaining(stream))
        return unexpected(stream, schema->tag);
    // One allocation holds both parts, the pointer table first and the records behind it. With 3
    // children and 8-byte pointers the records begin at byte 24. The table has to come first
    // because the address handed back is used as the pointer array.
    uint64_t pointer_bytes = pointers ? (uint64_t)count * sizeof(void *) : 0;
    uint8_t *memory = (uint8_t *)allocate(stream, pointer_bytes + (uint64_t)count * schema->record_size);
    if (!memory) {
        qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for block %s", schema->tag);
        return QTK2_OUT_OF_MEMORY;
    }
    *out = memory;
    return read_children(stream, schema, memory + pointer_bytes, pointers ? (void **)memory : nullptr, count,
                         depth + 1);
}

// Reads one schema field at the stream's position and stores it in the record. Array kinds take
// their count from the record, not from the stream, so the schema must list the count field before
// the array that uses it.
int32_t read_field(qtk2_stream *stream, const qtk2_field &f, void *record, uint32_t depth)
{
    switch (f.kind) {
    case QF_SCALAR: {
        uint32_t value = 0;
        int32_t code;
        // The width in the stream and the width in the record are separate: a one-byte value may
        // land in a 32-bit field, so it is widened here and stored by record_width.
        if (f.payload_width == 1) {
            uint8_t v;
            code = qtk2_get_u8(stream, &v);
            value = v;
        } else if (f.payload_width == 2) {
            uint16_t v;
            code = qtk2_get_u16(stream, &v);
            value = v;
        } else {
            code = qtk2_get_u32(stream, &value);
        }
        if (code)
            return code;
        // Stored before the limit is tested, so a record may hold an out-of-range value after a
        // failure. The limit itself is accepted: with a max of 3, the value 3 passes and 4 fails.
        // A max of 0 means that no limit is checked.
        qtk2_store_field(record, f.offset, f.record_width, value);
        if (f.max && value > f.max) {
            qtk2_report(stream, QTK2_BAD_DATA, "Value read for '%s' larger than %s", f.name, f.limit);
            return QTK2_BAD_DATA;
        }
        return QTK2_OK;
    }
    case QF_RESERVED: {
        for (uint32_t i = 0; i < f.payload_width; ++i) {
            uint8_t v;
            int32_t code = qtk2_get_u8(stream, &v);
            if (code)
                return code;
            if (v) {
                qtk2_report(stream, QTK2_BAD_DATA, "Padding is not set to zero in field 'reserved'");
                return QTK2_BAD_DATA;
            }
        }
        return QTK2_OK;
    }
    case QF_STRING: {
        uint32_t size;
        int32_t code = expect_header(stream, "STRI", &size);
        if (code)
            return code;
        // The string is stored whatever the outcome; after a failed read the field holds length 0
        // and null text.
        qtk2_string s = {0, nullptr};
        code = qtk2_read_string(stream, &s, size);
        store_at(record, f.offset, s);
        return code;
    }
    case QF_STRING_OPT: {
        uint32_t size;
        bool present;
        int32_t code = peek_header(stream, "STRI", &size, &present);
        // An absent string leaves with QTK2_OK, as the code is 0 in that case, and the record
        // keeps its null pointer.
        if (code || !present)
            return code;
        qtk2_string *s = (qtk2_string *)allocate(stream, sizeof(qtk2_string));
        if (!s) {
            qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for block STRI");
            return QTK2_OUT_OF_MEMORY;
        }
        store_at(record, f.offset, s);
        return qtk2_read_string(stream, s, size);
    }
    case QF_BYTES: {
        uint32_t size;
        int32_t code = expect_header(stream, f.tag, &size);
        if (code)
            return code;
        qtk2_bytes b = {0, nullptr};
        code = read_bytes_payload(stream, size, &b);
        store_at(record, f.offset, b);
        return code;
    }
    case QF_BYTES_OPT: {
        uint32_t size;
        bool present;
        int32_t code = peek_header(stream, f.tag, &size, &present);
        if (code || !present)
            return code;
        qtk2_bytes *b = (qtk2_bytes *)allocate(stream, sizeof(qtk2_bytes));
        if (!b) {
            qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for block %s", f.tag);
            return QTK2_OUT_OF_MEMORY;
        }
        // Linked into the record before its contents are read, so the allocation stays reachable
        // from there if the read fails.
        store_at(record, f.offset, b);
        return read_bytes_payload(stream, size, b);
    }
    case QF_BLOCK:
    case QF_BLOCK_OPT: {
        uint32_t size;
        int32_t code;
        if (f.kind == QF_BLOCK) {
            code = expect_header(stream, f.child->tag, &size);
        } else {
            bool present;
            code = peek_header(stream, f.child->tag, &size, &present);
            if (!code && !present)
                return QTK2_OK;
        }
        if (code)
            return code;
        // Tested before the allocation, so a block with an impossible size costs no memory.
        // read_payload is then called directly, since read_child would repeat the test.
        code = check_block_size(stream, f.child, size);
        if (code)
            return code;
        void *child = allocate(stream, f.child->record_size);
        if (!child) {
            qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for block %s", f.child->tag);
            return QTK2_OUT_OF_MEMORY;
        }
        store_at(record, f.offset, child);
        return read_payload(stream, f.child, child, size, depth + 1);
    }
    case QF_BLOCK_INLINE: {
        uint32_t size;
        int32_t code = expect_header(stream, f.child->tag, &size);
        // An inline child lives inside the parent's record at f.offset, so nothing is allocated
        // and no pointer is stored. It still has its own header and counts as one level of
        // nesting.
        return code ? code : read_child(stream, f.child, (uint8_t *)record + f.offset, size, depth + 1);
    }
    case QF_BLOCK_ARRAY:
    case QF_RECORD_ARRAY: {
        uint32_t count = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
        void *array = nullptr;
        // QF_BLOCK_ARRAY yields an array of pointers to records, QF_RECORD_ARRAY the records
        // themselves. The array is stored even when a child failed, which keeps the part already
        // read reachable.
        int32_t code = read_array(stream, f.child, count, f.kind == QF_BLOCK_ARRAY, &array, depth);
        store_at(record, f.offset, array);
        return code;
    }
    case QF_UNION: {
        uint32_t tag, size;
        int32_t code = qtk2_read_header(stream, &tag, &size);
        if (code)
            return code;
        const qtk2_alternative *match = nullptr;
        // Tag 0 means the parent has ended; it skips the search and ends in the error below,
        // because a union needs one alternative. The pointers of the alternatives not chosen are
        // left as they were, null in a cleared record.
        for (uint32_t a = 0; tag && a < f.alternative_count; ++a)
            if (qtk2_tag_of(f.alternatives[a].schema->tag) == tag)
                match = &f.alternatives[a];
        if (!match) {
            qtk2_report(stream, QTK2_BAD_DATA, "Expected chunk not found");
            return QTK2_BAD_DATA;
        }
        code = check_block_size(stream, match->schema, size);
        if (code)
            return code;
        void *member = allocate(stream, match->schema->record_size);
        if (!member) {
            qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for optional_block %s",
                        match->schema->tag);
            return QTK2_OUT_OF_MEMORY;
        }
        store_at(record, match->offset, member);
        return read_payload(stream, match->schema, member, size, depth + 1);
    }
    case QF_BYTE_ARRAY: {
        uint32_t count = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
        // Tested before allocating, so the count cannot ask for more memory than the input has
        // bytes.
        if (count > remaining(stream))
            return QTK2_BAD_DATA;
        uint8_t *bytes = nullptr;
        if (count) {
            bytes = (uint8_t *)allocate(stream, count);
            if (!bytes) {
                qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for binary");
                return QTK2_OUT_OF_MEMORY;
            }
            memcpy(bytes, stream->buffer + stream->position, count);
            stream->position += count;
        }
        store_at(record, f.offset, bytes);
        // Positions count from the start of the whole buffer, also in a sub-stream, so that is
        // what the padding aligns to. Five bytes read from position 16 end at 21, and three zero
        // bytes must follow up to 24.
        while (stream->position % 4) {
            uint8_t pad;
            int32_t code = qtk2_get_u8(stream, &pad);
            if (code)
                return code;
            if (pad) {
                qtk2_report(stream, QTK2_BAD_DATA, "Padding is not set to zero in field '%s'", f.name);
                return QTK2_BAD_DATA;
            }
        }
        return QTK2_OK;
    }
    case QF_WORD_ARRAY: {
        uint32_t count = (uint32_t)qtk2_load_field(record, f.count_offset, f.count_width);
        // Widened before multiplying: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
        // pass.
        if ((uint64_t)count * 4 > remaining(stream))
            return QTK2_BAD_DATA;
        uint32_t *values = nullptr;
        if (count) {
            values = (uint32_t *)allocate(stream, (uint64_t)count * 4);
            if (!values) {
                qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for binary");
                return QTK2_OUT_OF_MEMORY;
            }
            // The return codes can be ignored, because the test above has made sure that all count
            // words are there.
            for (uint32_t i = 0; i < count; ++i)
                qtk2_get_u32(stream, &values[i]);
        }
        store_at(record, f.offset, values);
        return QTK2_OK;
    }
    }
    return QTK2_OK;
}

// Reads a block's payload of `size` bytes at the stream's position: the
// parent moves past it at once and the fields come from a sub-stream that
// ends with the block. Bytes after the last field are skipped.
int32_t read_payload(qtk2_stream *stream, const qtk2_schema *schema, void *record, uint32_t size, uint32_t depth)
{
    // The outermost block has depth 0 and each nested one adds 1, so a block at depth 512 is still
    // read and one at 513 is refused.
    if (depth > MAX_DEPTH) {
        qtk2_report(stream, QTK2_BAD_DATA, "Blocks nested too deeply in block %s", schema->tag);
        return QTK2_BAD_DATA;
    }
    // The copy shares the buffer and callbacks but has its own position and end, so a field cannot
    // read into the next block. The size must already have been checked against the parent. The
    // parent's position is past the block even when one of its fields fails.
    qtk2_stream sub = *stream;
    sub.size = stream->position + size;
    stream->position += size;
    for (uint32_t i = 0; i < schema->field_count; ++i) {
        int32_t code = read_field(&sub, schema->fields[i], record, depth);
        if (code)
            return code;
    }
    return QTK2_OK;
}

// Linear search over the schema table by stored tag; null when no schema has it.
const qtk2_schema *schema_for(uint32_t tag)
{
    for (uint32_t i = 0; i < QTK2_SCHEMA_COUNT; ++i)
        if (qtk2_tag_of(QTK2_ALL_SCHEMAS[i]->tag) == tag)
            return QTK2_ALL_SCHEMAS[i];
    return nullptr;
}

// Named block readers: the header has been read; the payload size given.
int32_t read_named(qtk2_stream *stream, const qtk2_schema *schema, void *out, uint32_t size)
{
    // The whole record is cleared, so out must point to the record type that belongs to the
    // schema. Optional children that do not appear then read as null, and earlier contents are
    // overwritten without being released.
    memset(out, 0, schema->record_size);
    return read_child(stream, schema, out, size, 0);
}

// A block that carries its own header: the record is cleared before the
// header is read, so a bad header leaves it empty.
int32_t read_headed(qtk2_stream *stream, const qtk2_schema *schema, void *out)
{
    uint32_t size;
    memset(out, 0, schema->record_size);
    int32_t code = expect_header(stream, schema->tag, &size);
    return code ? code : read_child(stream, schema, out, size, 0);
}

} // namespace

void qtk2_stream_init_reader(qtk2_stream *stream, qtk2_alloc_fn alloc, qtk2_release_fn release,
                             qtk2_error_fn error, const uint8_t *bytes, uint32_t length)
{
    // The input must stay valid while the stream is being read. Strings and byte arrays are copied
    // into memory from alloc, so the finished records do not point into it.
    stream->alloc = alloc;
    stream->release = release;
    stream->error = error;
    stream->buffer = (uint8_t *)bytes;
    stream->capacity = length;
    stream->size = length;
    stream->position = 0;
}

int32_t qtk2_get_u8(qtk2_stream *stream, uint8_t *value)
{
    if (remaining(stream) < 1)
        return QTK2_BAD_DATA;
    *value = stream->buffer[stream->position++];
    return QTK2_OK;
}

int32_t qtk2_get_u16(qtk2_stream *stream, uint16_t *value)
{
    if (remaining(stream) < 2)
        return QTK2_BAD_DATA;
    // Low byte first, whatever the byte order of the host: 34 12 gives 0x1234.
    const uint8_t *p = stream->buffer + stream->position;
    *value = (uint16_t)(p[0] | p[1] << 8);
    stream->position += 2;
    return QTK2_OK;
}

int32_t qtk2_get_u32(qtk2_stream *stream, uint32_t *value)
{
    if (remaining(stream) < 4)
        return QTK2_BAD_DATA;
    // Each byte is cast before its shift; a top byte of 0x80 or more would otherwise be shifted
    // into the sign bit of an int. The bytes 78 56 34 12 give 0x12345678.
    const uint8_t *p = stream->buffer + stream->position;
    *value = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    stream->position += 4;
    return QTK2_OK;
}

int32_t qtk2_read_header(qtk2_stream *stream, uint32_t *tag, uint32_t *size)
{
    // An ended stream is a success with tag 0 and size 0, which is how callers learn that no block
    // follows. The size is passed on as declared; comparing it with the remaining bytes is left to
    // the caller.
    uint32_t left = remaining(stream);
    *tag = 0;
    *size = 0;
    if (left == 0)
        return QTK2_OK;
    if (left < 4) {
        qtk2_report(stream, QTK2_BAD_DATA, "Stream truncated");
        return QTK2_BAD_DATA;
    }
    // Four to seven bytes hold a tag but no complete size. The position has not moved at this
    // point.
    if (left < 8)
        return QTK2_BAD_DATA;
    qtk2_get_u32(stream, tag);
    qtk2_get_u32(stream, size);
    return QTK2_OK;
}

int32_t qtk2_read_string(qtk2_stream *stream, qtk2_string *out, uint32_t size)
{
    // The size is checked against the input before anything is allocated
    // for it.
    if (remaining(stream) < size) {
        qtk2_report(stream, QTK2_BAD_DATA, "Could not read entire binary chunk");
        return QTK2_BAD_DATA;
    }
    if (size == 0) {
        // No room even for the terminator.
        qtk2_report(stream, QTK2_BAD_DATA, "Data for binary 'stri' was not null-terminated");
        return QTK2_BAD_DATA;
    }
    char *text = (char *)allocate(stream, size);
    if (!text) {
        qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for binary");
        return QTK2_OUT_OF_MEMORY;
    }
    memcpy(text, stream->buffer + stream->position, size);
    stream->position += size;
    // The terminator has to be the last byte of the payload, which also bounds the strlen below.
    if (text[size - 1] != 0) {
        qtk2_report(stream, QTK2_BAD_DATA, "Data for binary 'stri' was not null-terminated");
        return QTK2_BAD_DATA;
    }
    out->text = text;
    // The length ends at the first zero, so zero padding inside the payload is not counted: a
    // payload of 8 bytes holding "hello" and three zeros gives length 5.
    out->length = (uint32_t)strlen(text);
    return QTK2_OK;
}

int32_t qtk2_get_bytes(qtk2_stream *stream, uint32_t length, const uint8_t **out)
{
    *out = nullptr;
    // An empty block is valid and gives a null pointer, so callers must go by the return code and
    // not by the pointer. It also keeps a size of 0 away from allocate, which would answer with
    // null.
    if (length == 0)
        return QTK2_OK;
    if (remaining(stream) < length) {
        qtk2_report(stream, QTK2_BAD_DATA, "Could not read entire binary chunk");
        return QTK2_BAD_DATA;
    }
    uint8_t *bytes = (uint8_t *)allocate(stream, length);
    if (!bytes) {
        qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for binary");
        return QTK2_OUT_OF_MEMORY;
    }
    memcpy(bytes, stream->buffer + stream->position, length);
    stream->position += length;
    *out = bytes;
    return QTK2_OK;
}

int32_t qtk2_read(qtk2_stream *stream, qtk2_block **root)
{
    *root = nullptr;
    uint32_t size;
    int32_t code = expect_header(stream, "QTK2", &size);
    if (code)
        return code;
    code = check_block_size(stream, &QTK2_SCHEMA_QTK2, size);
    if (code)
        return code;
    // From here on *root stays set even if a later block fails, and the tree may then be partly
    // filled. The return code decides whether it can be used.
    qtk2_block *block = (qtk2_block *)allocate(stream, sizeof(qtk2_block));
    if (!block) {
        qtk2_report(stream, QTK2_OUT_OF_MEMORY, "Could not allocate memory for root block QTK2");
        return QTK2_OUT_OF_MEMORY;
    }
    *root = block;
    return read_payload(stream, &QTK2_SCHEMA_QTK2, block, size, 0);
}

// The readers for a type, a member and a relo consume their own header. The block readers that
// follow take the size from a header the caller has already read.
int32_t qtk2_read_type(qtk2_stream *stream, qtk2_type *out)
{
    return read_headed(stream, &QTK2_SCHEMA_TYPE, out);
}

int32_t qtk2_read_member(qtk2_stream *stream, qtk2_member *out)
{
    return read_headed(stream, &QTK2_SCHEMA_TPSE, out);
}

int32_t qtk2_read_relo(qtk2_stream *stream, qtk2_relo *out)
{
    return read_headed(stream, &QTK2_SCHEMA_RELO, out);
}

int32_t qtk2_read_vela(qtk2_stream *stream, qtk2_vela *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_VELA, out, size);
}

int32_t qtk2_read_mtse(qtk2_stream *stream, qtk2_mtse *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_MTSE, out, size);
}

int32_t qtk2_read_tpge(qtk2_stream *stream, qtk2_tpge *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_TPGE, out, size);
}

int32_t qtk2_read_symbols(qtk2_stream *stream, qtk2_ssym *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_SSYM, out, size);
}

int32_t qtk2_read_ubuf(qtk2_stream *stream, qtk2_ubuf *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_UBUF, out, size);
}

int32_t qtk2_read_ebin(qtk2_stream *stream, qtk2_ebin *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_EBIN, out, size);
}

int32_t qtk2_read_ebin_list(qtk2_stream *stream, uint32_t *count, qtk2_ebin ***ebins)
{
    *count = 0;
    *ebins = nullptr;
    int32_t code = qtk2_get_u32(stream, count);
    if (code)
        return code;
    void *array = nullptr;
    // read_array rejects a count the remaining bytes cannot hold, but *count keeps the number as
    // read. After a failure *ebins may therefore be null beside a count above zero.
    code = read_array(stream, &QTK2_SCHEMA_EBIN, *count, true, &array, 0);
    *ebins = (qtk2_ebin **)array;
    return code;
}

int32_t qtk2_read_cfra(qtk2_stream *stream, qtk2_cfra *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_CFRA, out, size);
}

int32_t qtk2_read_ccom(qtk2_stream *stream, qtk2_ccom *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_CCOM, out, size);
}

int32_t qtk2_read_cgeo(qtk2_stream *stream, qtk2_cgeo *out, uint32_t size)
{
    return read_named(stream, &QTK2_SCHEMA_CGEO, out, size);
}

// Takes the tag as the 32-bit number that qtk2_read_header returns, not as four characters.
uint32_t qtk2_min_size(uint32_t tag)
{
    const qtk2_schema *schema = schema_for(tag);
    return schema ? qtk2_schema_min_size(schema) : 0;
}
