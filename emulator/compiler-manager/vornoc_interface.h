#pragma once
// Records of the compiler library's plain-function interface. They cross
// between separately built libraries: field order and widths are fixed.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vornoc_api_version {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
} vornoc_api_version;

typedef struct vornoc_core_entry {
    const char* core;
    const char* revision;
} vornoc_core_entry;

typedef struct vornoc_capabilities {
    uint32_t core_count;
    vornoc_core_entry* cores;
    uint32_t binary_output_supported;
    uint32_t padding; // capability_count sits at offset 24
    uint32_t capability_count;
    const char** capabilities;
} vornoc_capabilities;

typedef struct vornoc_inputs {
    const char* source;
    uint32_t option_count;
    const char** options;
    const char* core;
    const char* revision;
    uint32_t binary_output;
} vornoc_inputs;

typedef struct vornoc_statistics_entry {
    uint32_t string_count;
    char** strings;
} vornoc_statistics_entry;

typedef struct vornoc_outputs {
    uint32_t statistics_count;
    vornoc_statistics_entry* statistics;
    uint32_t binary_size;
    unsigned char* binary;
    uint32_t error_count;
    char** errors;
    uint32_t warning_count;
    char** warnings;
} vornoc_outputs;

typedef void (*vornoc_get_api_version_fn)(vornoc_api_version*);
typedef int (*vornoc_compile_fn)(vornoc_inputs*, vornoc_outputs*);
typedef int (*vornoc_release_outputs_fn)(vornoc_outputs*);
typedef int (*vornoc_get_capabilities_fn)(vornoc_capabilities*);
typedef int (*vornoc_release_capabilities_fn)(vornoc_capabilities*);

#ifdef __cplusplus
}
static_assert(sizeof(vornoc_api_version) == 12, "record layout");
static_assert(sizeof(vornoc_inputs) == 48, "record layout");
static_assert(sizeof(vornoc_outputs) == 64, "record layout");
static_assert(sizeof(vornoc_statistics_entry) == 16, "record layout");
static_assert(sizeof(vornoc_capabilities) == 40, "record layout");
static_assert(offsetof(vornoc_capabilities, capability_count) == 24, "record layout");
static_assert(offsetof(vornoc_capabilities, capabilities) == 32, "record layout");
static_assert(offsetof(vornoc_outputs, warnings) == 56, "record layout");
static_assert(offsetof(vornoc_inputs, binary_output) == 40, "record layout");
#endif
