/*
 * Resolves a buffer target, asking the bound vertex array first for GL_ELEMENT_ARRAY_BUFFER; for
 * that target the context's own binding answers only when no such array exists.
 */
#include "gles/BoundBuffer.h"

#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IVertexArrayObject.h"

namespace gles {

std::shared_ptr<IBufferObject> contextBoundBuffer(IGlesContext& context, GLenum target)
{
    if (target == GL_ELEMENT_ARRAY_BUFFER) {
        if (auto vertexArray = context.getVertexArrayObject(context.getBoundVertexArrayObjectId())) {
            return vertexArray->getElementArrayBuffer();
        }
    }
    return context.getBufferObjectTargetBinding(target);
}

} // namespace gles
