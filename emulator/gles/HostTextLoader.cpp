#include "gles/HostTextLoader.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IGlesContext.h"
#include "gles/SafeMemoryBlock.h"

namespace gles {

std::string loadHostText(IGlesContext& context, const HostTextQuery& query, GLuint name, GLint* length)
{
    GLint reported = 0;
    GLsizei written = 0;
    (context.getGLFunctionProxy().get()->*query.lengthQuery)(name, query.lengthParameter, &reported);
    if (reported < 0) {
        return std::string();
    }
    SafeMemoryBlock buffer(static_cast<uint64_t>(reported));
    buffer.fill(' ');
    // The driver is told only the size really allocated (0 when the
    // allocation failed).
    const GLsizei capacity = static_cast<GLsizei>(buffer.length());
    char* text = static_cast<char*>(static_cast<void*>(buffer));
    (context.getGLFunctionProxy().get()->*query.textQuery)(name, capacity, &written, text);
    if (written < 0) {
        written = 0;
    }
    if (written > capacity) {
        written = capacity;
    }
    if (written > 0 && text[written - 1] == '\0') {
        --written;
    }
    if (length != nullptr) {
        *length = reported;
    }
    return written > 0 ? std::string(text, static_cast<size_t>(written)) : std::string();
}

} // namespace gles
