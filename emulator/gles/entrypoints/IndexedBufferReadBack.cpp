#include "gles/entrypoints/IndexedBufferReadBack.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IImplementationDependentValues.h"

#include <algorithm>

namespace gles {

namespace {

// Reads through the generic binding point, so that the application's indexed
// bindings, ranges included, stay as it made them on the desktop side.
template <typename BindingSet>
void readBack(IGlesContext& context, GLenum target, const std::shared_ptr<BindingSet>& set, GLint count)
{
    auto gl = context.getGLFunctionProxy();
    auto previous = context.getBufferObjectTargetBinding(target);
    for (GLint index = 0; set && index < count; ++index) {
        auto point = set->getBinding(GLuint(index));
        auto buffer = point ? point->getBindingPointBufferObjectDescriptor() : nullptr;
        if (!buffer) {
            continue;
        }
        gl->glBindBuffer(target, buffer->getGlId());
        if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
            continue;
        }
        GLint size = -1;
        gl->glGetBufferParameteriv(target, GL_BUFFER_SIZE, &size);
        if (size <= 0) {
            continue;
        }
        void* mapped = gl->glMapBufferRange(target, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
        if (context.getErrorStack().lastResult() == GL_NO_ERROR && mapped != nullptr) {
            // Never more than either store holds.
            const size_t length = std::min<size_t>(size_t(buffer->getSize()), size_t(size));
            buffer->setData(static_cast<const char*>(mapped), length);
        }
        gl->glUnmapBuffer(target);
    }
    gl->glBindBuffer(target, previous ? previous->getGlId() : 0);
}

} // namespace

void readBackShaderWritableBuffer(IGlesContext& context, IBufferObject& buffer)
{
    if (!buffer.mayHoldShaderWrites() || buffer.getSize() == 0) {
        return;
    }
    // Through the copy-read point, which no draw or dispatch reads.
    auto gl = context.getGLFunctionProxy();
    auto previous = context.getBufferObjectTargetBinding(GL_COPY_READ_BUFFER);
    gl->glBindBuffer(GL_COPY_READ_BUFFER, buffer.getGlId());
    if (context.getErrorStack().lastResult() == GL_NO_ERROR) {
        GLint size = -1;
        gl->glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
        if (size > 0) {
            void* mapped = gl->glMapBufferRange(GL_COPY_READ_BUFFER, 0, GLsizeiptr(size), GL_MAP_READ_BIT);
            if (context.getErrorStack().lastResult() == GL_NO_ERROR && mapped != nullptr) {
                buffer.setData(static_cast<const char*>(mapped), std::min<size_t>(buffer.getSize(), size_t(size)));
            }
            gl->glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
    }
    gl->glBindBuffer(GL_COPY_READ_BUFFER, previous ? previous->getGlId() : 0);
}

void readBackShaderWrittenBuffers(IGlesContext& context)
{
    const auto& limits = context.getImplementationDependentConstants();
    readBack(context, GL_SHADER_STORAGE_BUFFER, context.getShaderStorageObject(context.getBoundShaderStorageObjectId()),
             limits.getMaxShaderStorageBufferBindings());
    readBack(context, GL_ATOMIC_COUNTER_BUFFER, context.getAtomicCounterObject(context.getBoundAtomicCounterObjectId()),
             limits.getMaxAtomicCounterBufferBindings());
}

} // namespace gles
