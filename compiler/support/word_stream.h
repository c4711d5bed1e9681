// A growable array of 32-bit words written bit by bit: fields of 1 to 32
// bits are appended least significant bit first and may straddle a word
// boundary; fields already written can be patched and read back.
#pragma once

#include <cstdint>

struct mem_pool;

struct word_stream {
    mem_pool *pool;
    uint64_t word_count;  // complete words, also the index of the word being filled
    uint64_t bit_offset;  // 0 to 31 inside the word being filled
    uint64_t capacity;    // in words
    uint32_t *words;
};

int32_t word_stream_init(word_stream *stream, mem_pool *pool);
int32_t word_stream_put_bits(word_stream *stream, uint32_t width, uint32_t value);
int32_t word_stream_put_u8(word_stream *stream, uint32_t value);
int32_t word_stream_put_u16(word_stream *stream, uint32_t value);
int32_t word_stream_put_u32(word_stream *stream, uint32_t value);
void word_stream_write_bits_at(word_stream *stream, uint64_t word_index, uint32_t bit_offset, uint32_t width,
                               uint32_t value);
uint32_t word_stream_read_bits_at(const word_stream *stream, uint64_t word_index, uint32_t bit_offset,
                                  uint32_t width);
uint64_t word_stream_current_word(const word_stream *stream);
uint64_t word_stream_word_count(const word_stream *stream);
uint64_t word_stream_bit_offset(const word_stream *stream);
uint64_t word_stream_size_bytes(const word_stream *stream);
uint32_t *word_stream_words(word_stream *stream);
uint32_t *words_store_little_endian(uint32_t *words, uint64_t count);
uint32_t *word_stream_little_endian_words(word_stream *stream);
