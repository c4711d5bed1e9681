/*
 * Lets C and C++ callers list the available compilers and run them by index. Call
 * vorncm_initialize_libraries first, get matching indices from vorncm_get_compilers, then query or
 * compile with an index.
 */
#pragma once
// The compiler manager's plain-function interface. It works on one
// process-wide manager and takes no lock: calls must not overlap.
#include "vornoc_interface.h"

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vorncm_version {
    uint32_t major;
    uint32_t minor;
    uint32_t patch;
} vorncm_version;

#define VORNCM_EXPORT __attribute__((visibility("default")))

// Calling it again installs a new catalogue, and indices from then on refer to that one.
VORNCM_EXPORT bool vorncm_initialize_libraries(const char* path);
VORNCM_EXPORT void vorncm_release_libraries(void);
VORNCM_EXPORT void vorncm_get_manager_version(vorncm_version* version);
// A null text filter matches every compiler; min_api_version 0 sets no lower limit.
VORNCM_EXPORT void vorncm_get_compilers(unsigned int** ids, unsigned int* count, const char* driver_name,
                                        const char* core_name, const char* core_revision, const char* api_name,
                                        const char* binary_output, unsigned int min_api_version);
// Takes the address of the pointer that vorncm_get_compilers filled.
VORNCM_EXPORT void vorncm_release_compilers(unsigned int** ids, unsigned int count);
VORNCM_EXPORT const char* vorncm_get_driver_name(unsigned int index);
VORNCM_EXPORT const char* vorncm_get_core_name(unsigned int index);
VORNCM_EXPORT const char* vorncm_get_core_revision(unsigned int index);
// The returned texts belong to the manager and must not be freed.
VORNCM_EXPORT const char* vorncm_get_api_name(unsigned int index);
VORNCM_EXPORT unsigned int vorncm_get_highest_api_version(unsigned int index);
VORNCM_EXPORT const char* vorncm_get_extensions(unsigned int index);
VORNCM_EXPORT bool vorncm_is_binary_output_supported(unsigned int index);
VORNCM_EXPORT bool vorncm_is_prerotate_supported(unsigned int index);
VORNCM_EXPORT bool vorncm_is_undefine_supported(unsigned int index);
// True means the compiler ran; errors in the source are found in outputs.
VORNCM_EXPORT bool vorncm_compile(vornoc_outputs* outputs, const char* source, const char* shader_type,
                                  const char** kernel_names, int kernel_count, bool binary_output, bool prerotate,
                                  char** defines, int define_count, unsigned int index);
VORNCM_EXPORT void vorncm_release_compiler_outputs(vornoc_outputs* outputs);

#ifdef __cplusplus
}
#endif
