#include "gles/entrypoints/VertexArrayShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LoggingManager.h"
#include "gles3x_proxy/GLES32ApiInterface.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace gles {

void shared_glDeleteVertexArrays(IGlesContext& context, GLsizei n, const GLuint* arrays, DroppedVertexArrays* dropped)
{
    if (n < 0) {
        context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    // Most calls name no 0: their own array is the copy without zeros, and
    // no list is made for it.
    std::vector<GLuint> nonzero;
    const GLuint* names = arrays;
    GLsizei count = n;
    if (std::find(arrays, arrays + n, 0u) != arrays + n) {
        std::copy_if(arrays, arrays + n, std::back_inserter(nonzero), [](GLuint name) { return name != 0; });
        names = nonzero.data();
        count = GLsizei(nonzero.size());
    }
    if (count == 0) {
        return;
    }
    context.glProxy()->glDeleteVertexArrays(count, names);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    // Declared before the section, so freed after it.
    DroppedVertexArrays ownDropped;
    if (dropped == nullptr) {
        dropped = &ownDropped;
    }
    // Buffers and program records belong to the share group.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    for (const GLuint* it = names; it != names + count; ++it) {
        const GLuint name = *it;
        auto object = context.getVertexArrayObject(name);
        if (!object) {
            VORN_TRACE(LOG_GLES,
                       "GLES: (%s %i) Request to remove vertex array object [%d] even though it does not exist",
                       "_on_successful_gl_delete_vertex_arrays", __LINE__, int(name));
            continue;
        }
        if (context.getBoundVertexArrayObjectId() == name) {
            auto& api = context.getGlesApi();
            if (context.getType() == 20) {
                api.glBindVertexArrayOES(0);
            } else {
                api.glBindVertexArray(0);
            }
        }
        if (auto elements = object->getElementArrayBuffer()) {
            object->setElementArrayBuffer(nullptr);
            context.getSharedContext()->releaseBufferObject(context, elements);
        }
        context.eraseVertexArrayObjects(name);
        const IVertexArrayObject* key = object.get();
        context.getSharedContext()->forEachProgramObject([key](GLuint, std::shared_ptr<IProgramObject> program) {
            if (program) {
                program->removeProgramObjectVAOBinding(key);
            }
            return true;
        });
        dropped->keep(std::move(object));
    }
}

} // namespace gles
