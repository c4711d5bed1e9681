/*
 * Appends bit fields to a word array that comes from a pool and doubles when full. Every append
 * goes through word_stream_put_bits, which makes sure the following word exists and is zero before
 * it lets word_stream_write_bits_at merge the field in. Initialise the stream successfully before
 * any other call, and convert to little-endian bytes after the last write or patch.
 */
#include "support/word_stream.h"

#include <cstring>

#include "support/mem_pool.h"

namespace {

const uint64_t INITIAL_WORDS = 32;

uint32_t field_mask(uint32_t width)
{
    // Width 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

} // namespace

int32_t word_stream_init(word_stream *stream, mem_pool *pool)
{
    stream->pool = pool;
    stream->word_count = 0;
    stream->bit_offset = 0;
    stream->capacity = 0;
    stream->words = (uint32_t *)pool_alloc(pool, INITIAL_WORDS * sizeof(uint32_t));
    if (!stream->words)
        return 0;
    stream->capacity = INITIAL_WORDS;
    // Writes keep the bits around a field, so a word has to be zero before its first field.
    stream->words[0] = 0;
    return 1;
}

// Overwrites w bits at bit o of word i and keeps their neighbours. With o 28, w 8, v 0xAB, word i
// gets 0xB in its top four bits and word i + 1 gets 0xA in its lowest four.
void word_stream_write_bits_at(word_stream *stream, uint64_t i, uint32_t o, uint32_t w, uint32_t v)
{
    uint32_t m = field_mask(w);
    uint32_t *words = stream->words;
    words[i] = ((v & m) << o) | (words[i] & ~(m << o));
    if (o + w > 32) {
        // A straddling field of at most 32 bits implies o of at least 1, so this shift stays
        // within 1 to 31.
        uint32_t shift = 32 - o;
        words[i + 1] = ((v & m) >> shift) | (words[i + 1] & ~(m >> shift));
    }
}

uint32_t word_stream_read_bits_at(const word_stream *stream, uint64_t i, uint32_t o, uint32_t w)
{
    return (stream->words[i] >> o) & field_mask(w);
}

int32_t word_stream_put_bits(word_stream *stream, uint32_t width, uint32_t value)
{
    uint64_t o = stream->bit_offset;
    uint64_t n = stream->word_count;
    // A field that exactly fills the word takes the path below: offset 24 plus 8 moves on to the
    // next word at offset 0.
    if (o + width < 32) {
        word_stream_write_bits_at(stream, n, (uint32_t)o, width, value);
        stream->bit_offset = o + width;
        return 1;
    }
    // Growth comes before any write, so a failed allocation leaves the stream as it was. Growing
    // replaces the words pointer, so pointers fetched earlier refer to the old block.
    if (n + 1 >= stream->capacity) {
        uint64_t capacity = stream->capacity * 2;
        uint32_t *words = (uint32_t *)pool_alloc(stream->pool, capacity * sizeof(uint32_t));
        if (!words)
            return 0;
        memcpy(words, stream->words, stream->capacity * sizeof(uint32_t));
        stream->words = words;
        stream->capacity = capacity;
    }
    stream->words[n + 1] = 0;
    word_stream_write_bits_at(stream, n, (uint32_t)o, width, value);
    stream->word_count = n + 1;
    stream->bit_offset = o + width - 32;
    return 1;
}

int32_t word_stream_put_u8(word_stream *stream, uint32_t value)
{
    return word_stream_put_bits(stream, 8, value);
}

int32_t word_stream_put_u16(word_stream *stream, uint32_t value)
{
    return word_stream_put_bits(stream, 16, value);
}

int32_t word_stream_put_u32(word_stream *stream, uint32_t value)
{
    return word_stream_put_bits(stream, 32, value);
}

uint64_t word_stream_current_word(const word_stream *stream)
{
    return stream->word_count;
}

uint64_t word_stream_word_count(const word_stream *stream)
{
    return stream->word_count;
}

uint64_t word_stream_bit_offset(const word_stream *stream)
{
    return stream->bit_offset;
}

// Whole bytes only: 2 words and 20 bits give 8 + 2 = 10.
uint64_t word_stream_size_bytes(const word_stream *stream)
{
    return stream->word_count * 4 + stream->bit_offset / 8;
}

uint32_t *word_stream_words(word_stream *stream)
{
    return stream->words;
}

uint32_t *words_store_little_endian(uint32_t *words, uint64_t count)
{
    unsigned char *bytes = (unsigned char *)words;
    for (uint64_t i = 0; i < count; ++i) {
        // The word is read before its bytes are overwritten in place. On a big-endian host this
        // swaps the bytes, so a second call would undo the first.
        uint32_t w = words[i];
        bytes[4 * i + 0] = (unsigned char)(w & 0xFF);
        bytes[4 * i + 1] = (unsigned char)((w >> 8) & 0xFF);
        bytes[4 * i + 2] = (unsigned char)((w >> 16) & 0xFF);
        bytes[4 * i + 3] = (unsigned char)(w >> 24);
    }
    return words;
}

uint32_t *word_stream_little_endian_words(word_stream *stream)
{
    return words_store_little_endian(stream->words, stream->word_count);
}
