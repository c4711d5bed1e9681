/*
 * Checks attribute indices and mirrors accepted pointer calls in the bound vertex array object. A
 * pointer call updates the binding point, the attribute record and, for GL_FIXED data in a buffer,
 * a list of regions kept by that buffer. Callers check the index first and record last, after the
 * driver has accepted the call, because the recorder does not validate its arguments.
 */
#include "gles/entrypoints/VertexAttribShared.h"

#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"
#include "gles/entrypoints/BufferShared.h"

namespace gles {

bool checkAttributeIndex(IGlesContext& context, GLuint index, const char* function)
{
    const GLint limit = context.getImplementationDependentConstants().getMaxVertexAttribs();
    // A limit that is not positive refuses every index, and it is tested before the cast to
    // unsigned.
    if (limit > 0 && index < GLuint(limit)) {
        return true;
    }
    VORN_REFUSE(context, GL_INVALID_VALUE, 9528, function, "Index [%d] is larger than MAX_VERTEX_ATTRIBS [%d]",
                int(index), int(limit));
    return false;
}

void _on_successful_vertex_attrib_pointer_call(IGlesContext& context, GLboolean normalized, bool integer,
                                               const GLvoid* pointer, GLint size, GLsizei stride, GLenum type,
                                               GLuint index, const std::shared_ptr<IBufferObject>& buffer)
{
    const GLuint vertexArrayName = context.getBoundVertexArrayObjectId();
    auto vertexArray = context.getVertexArrayObject(vertexArrayName);
    if (!vertexArray) {
        return;
    }
    // From ES 3.1 on, attributes read through binding points, and a pointer call sets the one with
    // the attribute's own index.
    if (context.getType() > 30) {
        vertexArray->getIndexedBindingPoint(index).buffer = buffer;
        const GLint bindings = context.getImplementationDependentConstants().getMaxVertexAttribBindings();
        for (GLint i = 0; i < bindings; ++i) {
            auto record = vertexArray->getVertexAttributeData(GLuint(i));
            // Other attributes may already read through this binding point: if attribute 5 uses
            // binding 2, a pointer call for index 2 changes the buffer of attribute 5 as well.
            if (record && record->getIndexBindingPoint() == index) {
                record->setArrayBufferObjectDescriptor(buffer);
            }
        }
    }
    auto record = vertexArray->getVertexAttributeData(index);
    // A record is created on demand only when there is a buffer to note in it.
    if (!record) {
        if (!buffer) {
            return;
        }
        VORN_REPORT(INFO, context, 8582, NOTIFICATION, "GLES: (%s %i) Creating new descriptor for VAA [%d]", __func__,
                    __LINE__, int(index));
        record = IVertexAttributeData::create();
        vertexArray->setVertexAttributeData(index, record);
    }
    record->setArrayBufferObjectDescriptor(buffer);
    record->setInteger(integer);
    record->setNormalized(normalized != GL_FALSE);
    record->setNumberOfComponents(size);
    record->setOffset(pointer);
    record->setStride(stride);
    record->setType(type);
    // A pointer call ties the attribute back to its own binding point, replacing any mapping set
    // before.
    record->setIndexBindingPoint(index);
    if (type != GL_FIXED || !buffer) {
        return;
    }
    // With a buffer bound, the pointer is a byte offset into it. An offset equal to the size
    // already warns, since no byte is left to read; the region is still registered.
    if (reinterpret_cast<uintptr_t>(pointer) >= buffer->getSize()) {
        VORN_REPORT(WARNING, context, 12643, LOW,
                    "GLES: (%s %i) Vertex attribute pointer offset exceed buffer object size! This could potentially "
                    "cause a crash in the driver layer!",
                    __func__, __LINE__);
    }
    auto region = IBufferObjectFixedTypeRegion::create(pointer, size, stride, GL_FIXED);
    // Regions count as equal by offset, component count and stride. The vertex array and the index
    // are not compared, so a second attribute with the same layout adds no second region.
    auto found = buffer->find([&](const IBufferObject::RegionKey&, size_t, IBufferObject::RegionPtr candidate) {
        return candidate->getOffset() == region->getOffset() &&
               candidate->getNumberOfComponents() == region->getNumberOfComponents() &&
               candidate->getStride() == region->getStride();
    });
    if (found) {
        VORN_REPORT(INFO, context, 8215, NOTIFICATION,
                    "GLES: (%s %i) A fixed type region decriptor has already been found - nothing to be done. "
                    "[offset=%p n_components=%d stride=%d vaa_index=%d vao_index=%d]",
                    __func__, __LINE__, pointer, size, stride, int(index), int(vertexArrayName));
        return;
    }
    VORN_REPORT(INFO, context, 8228, NOTIFICATION,
                "GLES: (%s %i) Adding a new fixed type region descriptor: [offset=%p n_components=%d stride=%d "
                "vaa_index=%d vao_index=%d]",
                __func__, __LINE__, pointer, size, stride, int(index), int(vertexArrayName));
    buffer->appendRegionDescriptor({vertexArrayName, index}, region);
}

} // namespace gles
