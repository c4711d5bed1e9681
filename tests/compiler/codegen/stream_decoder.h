// Test-only decoder of an encoded code stream: walks the words by their
// tags and takes every field apart again, so that tests can check what the
// encoder wrote without restating its bit arithmetic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct decoded_register_word {
    uint32_t source0;
    uint32_t source1;           // or bits 11-15 of the inline constant
    uint32_t dest;
    uint32_t inline_flag;
};

struct decoded_vector_source {
    uint32_t modifier;
    uint32_t mode;
    uint32_t swizzle;
};

struct decoded_unit {
    bool present;
    bool vector;
    decoded_register_word regs;
    uint32_t opcode_low;
    // vector units
    uint32_t op_size;
    decoded_vector_source sources[2];
    uint32_t inline_bits_8_10;  // second source in the inline form
    uint32_t inline_bits_0_7;
    uint32_t dest_mode;
    uint32_t out_modifier;
    uint32_t write_mask;
    // scalar units
    uint32_t scalar_sources[2];
    uint32_t inline_bits_0_4;
    uint32_t dest_is_32;
    uint32_t component;
};

struct decoded_branch {
    bool present;
    bool compact;
    uint32_t op;
    uint32_t target_tag;
    uint32_t sub_kind;
    int32_t offset;             // sign-extended
    uint32_t truth;
    uint64_t raw;
    uint64_t field_bit;         // absolute bit of the field in the stream
};

struct decoded_word {
    uint64_t first_word;        // index of the word's first 32-bit word
    uint32_t quads;
    uint32_t tag;
    uint32_t next_tag;
    uint32_t kind;              // 1 arithmetic, 2 load/store, 4 texture
    decoded_unit units[5];      // V0, S0, V1, S1, LUT
    decoded_branch branch;
    uint16_t last_quad_halves[8];
    uint64_t ls_slots[2];       // the two 60-bit load/store slots
    uint32_t ls_opcode[2];
};

// Reads a field of up to 64 bits at an absolute bit position.
uint64_t stream_bits(const std::vector<uint32_t> &words, uint64_t bit, uint32_t width);

// Decodes the words [0, count); false with a reason on a malformed stream.
bool decode_stream(const std::vector<uint32_t> &words, std::vector<decoded_word> *out, std::string *error);

// The invariants every function's stream keeps: each word's next tag is
// the tag of the word after it (or 1 where a block ends, 0 at the end), and
// every branch lands on a word start. Returns an empty string when they hold.
std::string check_stream_invariants(const std::vector<decoded_word> &words, const std::vector<bool> &ends_block);
