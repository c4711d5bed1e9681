/*
 * Answers the GL identification strings from the emulator's own data. Vendor and renderer come
 * from values prepared at load time, the version follows the context type, and the extension list
 * is taken from the context. An unknown name records GL_INVALID_ENUM and returns null.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "platform/Version.h"

#include <string>

namespace gles {

// Built once at library load; the answers identify the emulator, never the
// desktop driver underneath, and stay valid while the library is loaded.
const char* const vendor_query_response = platform::getVendorName();
// Kept as a namespace-scope string because glGetString hands out its c_str(); a string built
// inside the call would be destroyed on return and leave the caller with a dangling pointer.
const std::string product_name = std::string(platform::getProductName()) + " " + platform::getVersion();

namespace {

// Returns string literals, so the pointer may be kept after the call.
const char* versionText(ContextType type)
{
    switch (type) {
    case CONTEXT_TYPE_GLES20:
        return "OpenGL ES 2.0";
    case CONTEXT_TYPE_GLES30:
        return "OpenGL ES 3.0";
    case CONTEXT_TYPE_GLES31:
        return "OpenGL ES 3.1";
    case CONTEXT_TYPE_GLES32:
        return "OpenGL ES 3.2";
    }
    // Reached only for a value outside the four cases, which is then reported as ES 2.0.
    return "OpenGL ES 2.0";
}

// GL returns strings as unsigned bytes; only the pointer type changes, nothing is copied.
const GLubyte* bytes(const char* text) { return reinterpret_cast<const GLubyte*>(text); }

} // namespace

const GLubyte* GLES32Api::glGetString(GLenum name)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetString(name=[0x%x])", __func__, __LINE__, name);
    hostBackendCommitChanges(m_context);
    switch (name) {
    case GL_VENDOR:
        return bytes(vendor_query_response);
    case GL_RENDERER:
        return bytes(product_name.c_str());
    case GL_VERSION:
        return bytes(versionText(m_context.getType()));
    case GL_EXTENSIONS:
        return bytes(m_context.getActiveExtensions().c_str());
    case GL_SHADING_LANGUAGE_VERSION:
        return bytes("OpenGL ES GLSL ES 3.00");
    default:
        break;
    }
    VORN_REPORT(ERROR, m_context, 12344, MEDIUM, "GLES: (%s %i) Unrecognized name [%d] requested", __func__, __LINE__,
                int(name));
    m_context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
    return nullptr;
}

} // namespace gles
