/*
 * Gives test programs a few C entry points into the emulator's internals: one hands out addresses
 * of internal functions, the other two write or read state of the OpenGL ES context current on the
 * calling thread. The variable hooks look that context up at each call and pass it to
 * setTestVariable or getTestVariable, which do the work. What value points to depends on the id. A
 * query puts one pointer-sized word in *result, but on a failure it logs and leaves *result
 * untouched, so a caller should set it beforehand.
 */
#include "gles/UnitTestHooks.h"

#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "egl/IApi.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IShaderObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"

// Provided by the texture and buffer entry points when they are linked in;
// only their addresses are handed out here.
bool _shared_is_format_type_internalformat_correct(gles::ContextType, GLenum, GLenum, GLenum) __attribute__((weak));
bool _shared_get_format_and_type_compatible_with_internalformat(gles::ContextType, bool, GLenum, GLenum*, GLenum*)
    __attribute__((weak));

namespace gles {

namespace {

const char* const GET_VARIABLE = "_unit_test_get_variable";

IGlesContext* currentContext()
{
    egl::Context* context = egl::ApiProvider::instance()->getCurrentContext();
    return context ? &context->getGLESContext() : nullptr;
}

// Takes no arguments and looks the context up when it runs, not when its address is handed out;
// without a current context it does nothing.
void checkAndEnableAvailableExtensionsIntegrationTestHelper()
{
    if (IGlesContext* context = currentContext()) {
        context->checkAndEnableExtensions();
    }
}

// The word is either an address or a 0/1 flag, so a test that asks for a flag must compare the
// pointer value itself and not dereference it.
void storeWord(void** result, uintptr_t word) { *result = reinterpret_cast<void*>(word); }

} // namespace

void setTestVariable(IGlesContext* context, _gles30_test_variable_id id, void* value)
{
    if (context == nullptr || id != TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION) {
        return;
    }
    bool on = false;
    // True is only a request: the flag goes on if the GL function proxy exists and reports one of
    // the two extensions. False always turns it off.
    if (*static_cast<const bool*>(value)) {
        auto gl = context->getGLFunctionProxy();
        on = gl && (gl->hasExtension("GL_EXT_texture_storage") || gl->hasExtension("ARB_texture_storage"));
    }
    context->setExtensionSupported(IGlesContext::TEXTURE_STORAGE, on);
}

void getTestVariable(IGlesContext* context, _gles30_test_variable_id id, void* value, void** result)
{
    if (context == nullptr) {
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) Could not find active context.", GET_VARIABLE, __LINE__);
        return;
    }
    switch (id) {
    case TEST_VARIABLE_SHADER_SOURCE_FOR_GL: {
        const GLuint name = *static_cast<const GLuint*>(value);
        std::shared_ptr<IShaderObject> shader = context->getSharedContext()->getShaderObject(name);
        if (!shader) {
            VORN_ERROR(LOG_GLES, "GLES: (%s %i) Given parameter is not shader object id", GET_VARIABLE, __LINE__);
            return;
        }
        const std::string& source = shader->getShaderSourceForGl();
        if (source.empty()) {
            VORN_ERROR(LOG_GLES, "GLES: (%s %i) There is not any shader code for given shader object", GET_VARIABLE,
                       __LINE__);
            return;
        }
        // Hands out the address of the characters, not a copy, so it is good only while that
        // string lives unchanged.
        storeWord(result, reinterpret_cast<uintptr_t>(source.data()));
        return;
    }
    case TEST_VARIABLE_FIXED_REGION_CONVERTED_TO_FLOAT: {
        // Three words: the first two form the key pair of the region, the third is the region
        // index. The buffer is whichever one is bound to GL_ARRAY_BUFFER.
        const uint32_t* keys = static_cast<const uint32_t*>(value);
        std::shared_ptr<IBufferObject> buffer = _shared_get_bound_buffer(*context, GL_ARRAY_BUFFER);
        if (!buffer) {
            VORN_ERROR(LOG_GLES, "GLES: (%s %i) Given target is not bound to any buffer object", GET_VARIABLE, __LINE__);
            return;
        }
        auto region = buffer->getFixedTypeRegion({keys[0], keys[1]}, keys[2]);
        if (!region) {
            VORN_ERROR(LOG_GLES, "GLES: (%s %i) Region index [%d] does not exist", GET_VARIABLE, __LINE__, int(keys[2]));
            return;
        }
        storeWord(result, region->isConvertedToGlFloat() ? 1 : 0);
        return;
    }
    case TEST_VARIABLE_BOUND_BUFFER_DATA: {
        std::shared_ptr<IBufferObject> buffer = _shared_get_bound_buffer(*context, *static_cast<const GLenum*>(value));
        if (!buffer) {
            VORN_ERROR(LOG_GLES, "GLES: (%s %i) Given target is not bound to any buffer object", GET_VARIABLE, __LINE__);
            return;
        }
        storeWord(result, reinterpret_cast<uintptr_t>(buffer->getData()));
        return;
    }
    // Reads back the flag that setTestVariable writes; value is not looked at here.
    case TEST_VARIABLE_TEXTURE_STORAGE_EXTENSION:
        storeWord(result, context->supportsExtension(IGlesContext::TEXTURE_STORAGE) ? 1 : 0);
        return;
    }
}

} // namespace gles

void _unit_test_get_function_pointer(const gles::_gles30_test_function_id& id, void** function)
{
    switch (id) {
    case gles::TEST_FUNCTION_IS_FORMAT_TYPE_INTERNALFORMAT_CORRECT:
        // A weak function that was not linked in has a null address; *function then keeps what the
        // caller put there, as it does for an unknown id.
        if (_shared_is_format_type_internalformat_correct) {
            *function = reinterpret_cast<void*>(&_shared_is_format_type_internalformat_correct);
        }
        break;
    case gles::TEST_FUNCTION_GET_FORMAT_AND_TYPE_COMPATIBLE_WITH_INTERNALFORMAT:
        if (_shared_get_format_and_type_compatible_with_internalformat) {
            *function = reinterpret_cast<void*>(&_shared_get_format_and_type_compatible_with_internalformat);
        }
        break;
    case gles::TEST_FUNCTION_CHECK_AND_ENABLE_AVAILABLE_EXTENSIONS:
        *function = reinterpret_cast<void*>(&gles::checkAndEnableAvailableExtensionsIntegrationTestHelper);
        break;
    }
}

void _unit_test_set_variable(const gles::_gles30_test_variable_id& id, void* value)
{
    gles::setTestVariable(gles::currentContext(), id, value);
}

void _unit_test_get_variable(const gles::_gles30_test_variable_id& id, void* value, void** result)
{
    gles::getTestVariable(gles::currentContext(), id, value, result);
}
