// Data layout after emission: every recorded code relocation receives its
// symbol's address, and the module's per-thread data size is fixed.
#pragma once

#include <cstdint>

struct code_reloc;
struct word_stream;

// Fields of up to 64 bits that may cross 32-bit words, least significant
// bit first.
uint64_t stream_read_bits(const word_stream *stream, uint64_t word, uint32_t bit, uint32_t count);
void stream_write_bits(word_stream *stream, uint64_t word, uint32_t bit, uint32_t count, uint64_t value);

// Adds the address (with the field's previous content as addend) into the
// field the relocation names. `uniform_aligned` marks a uniform-space symbol
// aligned to 65536, whose address counts in units of 64 KiB for kinds 2-4.
// 0 for a kind without a field or a field outside the stream.
int32_t reloc_patch(const code_reloc *reloc, uint64_t address, int32_t uniform_aligned);

struct data_sizes {
    uint32_t size_word;         // data size without the render-target area
    uint32_t per_thread;        // with it
};

// `mrt_area`: a fragment stage on hardware with feature 2 whose module
// writes several render targets.
data_sizes layout_data_sizes(uint32_t data_size, uint32_t stack_bytes, int32_t mrt_area);
