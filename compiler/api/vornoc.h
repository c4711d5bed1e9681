// The compiler library's plain-function interface: the records that cross
// between the library and its loader. Field order, widths and the 64-bit
// layout are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct vornoc_api_version {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
};

struct vornoc_core_pair {
    const char *core;
    const char *revision;
};

struct vornoc_capabilities {
    uint32_t core_count;
    vornoc_core_pair *cores;
    uint32_t binary_output_supported;
    uint32_t reserved;          // keeps capability_count at offset 24
    uint32_t capability_count;
    const char **capabilities;
};

struct vornoc_inputs {
    const char *source;
    uint32_t option_count;
    const char **options;
    const char *core;
    const char *revision;
    uint32_t binary_output;
};

struct vornoc_statistics_entry {
    uint32_t string_count;
    char **strings;
};

struct vornoc_outputs {
    uint32_t statistics_count;
    vornoc_statistics_entry *statistics;
    uint32_t binary_size;
    uint8_t *binary;
    uint32_t error_count;
    char **errors;
    uint32_t warning_count;
    char **warnings;
};

void vornoc_get_api_version(vornoc_api_version *version);
uint32_t vornoc_compile(const vornoc_inputs *in, vornoc_outputs *out);
uint32_t vornoc_get_capabilities(vornoc_capabilities *capabilities);
uint32_t vornoc_release_capabilities(vornoc_capabilities *capabilities);
uint32_t vornoc_release_outputs(vornoc_outputs *outputs);

} // extern "C"

// Gives the calling thread's spare pool blocks, which it keeps between
// compiles, back to the heap: for tests that count the heap's blocks.
void release_spare_pool_blocks();

static_assert(sizeof(vornoc_api_version) == 12, "record layout");
static_assert(sizeof(vornoc_inputs) == 48 && offsetof(vornoc_inputs, binary_output) == 40, "record layout");
static_assert(sizeof(vornoc_outputs) == 64 && offsetof(vornoc_outputs, warnings) == 56, "record layout");
static_assert(sizeof(vornoc_statistics_entry) == 16, "record layout");
static_assert(sizeof(vornoc_capabilities) == 40 && offsetof(vornoc_capabilities, capability_count) == 24 &&
                  offsetof(vornoc_capabilities, capabilities) == 32,
              "record layout");

enum {
    VORNOC_OK = 0,
    VORNOC_UNKNOWN_CORE = 1,
    VORNOC_BAD_ARGUMENTS = 2,
    VORNOC_OUT_OF_MEMORY = 4,
    VORNOC_CORE_COUNT = 27,
    VORNOC_CAPABILITY_STRINGS = 12,
    VORNOC_STATISTICS_STRINGS = 30
};

// The steps of vornoc_compile that tests reach without the loader.
struct vornoc_core_row {
    const char *core;
    const char *revision;
    uint32_t hw_id;
};
extern const vornoc_core_row vornoc_core_table[VORNOC_CORE_COUNT];

// The "#define"/"#undef" prelude of the option pairs, '=' turned into a
// space; *length counts the terminating NUL. Null with *length 0 when there
// is none; *status VORNOC_OUT_OF_MEMORY when it could not be allocated.
char *vornoc_build_prelude(uint32_t option_count, const char *const *options, uint32_t *length, uint32_t *status);

// Splits the log text into messages (a line beginning with a number starts
// one; other lines continue the one before). 0 or VORNOC_OUT_OF_MEMORY.
// The statistics entries of the variants with any cycles. 0 or
// VORNOC_OUT_OF_MEMORY.
struct shader_statistics;
uint32_t vornoc_copy_statistics(const shader_statistics statistics[4], vornoc_outputs *out);

uint32_t vornoc_split_messages(const char *text, uint32_t error_count, uint32_t warning_count, vornoc_outputs *out);
