#pragma once
#include "VornExport.h"

#include <cstdint>

namespace gles {

class IGlesContext;

enum _gles30_test_function_id : int32_t {
    TEST_FUNCTION_IS_FORMAT_TYPE_INTERNALFORMAT_CORRECT = 0,
    TEST_FUNCTION_GET_FORMAT_AND_TYPE_COMPATIBLE_WITH_INTERNALFORMAT = 1,
    TEST_FUNCTION_CHECK_AND_ENABLE_AVAILABLE_EXTENSIONS = 3,
};

enum _gles30_test_variable_id : int32_t {
    TEST_VARIABLE_SHADER_SOURCE_FOR_GL = 2,
    TEST_VARIABLE_FIXED_REGION_CONVERTED_TO_FLOAT = 4,
    TEST_VARIABLE_BOUND_BUFFER_DATA = 5,
    TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION = 6,
};

// The hooks' work on a given context (null: none is current).
void setTestVariable(IGlesContext* context, _gles30_test_variable_id id, void* value);
void getTestVariable(IGlesContext* context, _gles30_test_variable_id id, void* value, void** result);

} // namespace gles

// Exported for test programs that load the library; they act on the calling
// thread's current OpenGL ES context.
extern "C" {
VORN_EXPORT void _unit_test_get_function_pointer(const gles::_gles30_test_function_id& id, void** function);
VORN_EXPORT void _unit_test_set_variable(const gles::_gles30_test_variable_id& id, void* value);
VORN_EXPORT void _unit_test_get_variable(const gles::_gles30_test_variable_id& id, void* value, void** result);
}
