/*
 * Copies a byte range between two bound buffer objects on the desktop driver, then repeats the
 * copy on the data the emulator caches for them. The entry point checks context version, targets,
 * signs, bindings, ranges, overlap and mapping in that order, so the first failed check decides
 * the error the application gets. The shared context's lock is held from the target check to the
 * end, which keeps the driver call and the cache update together.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/IndexedBufferReadBack.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

bool isCopyTarget(ContextType type, GLenum target)
{
    // GL_TEXTURE_BUFFER is refused in every context version, even if isGenericBufferTarget() would
    // accept it.
    return target != GL_TEXTURE_BUFFER && type > 29 && isGenericBufferTarget(type, target);
}

} // namespace

void _on_successful_gl_copy_buffer_sub_data(IGlesContext& context, const std::shared_ptr<IBufferObject>& readBuffer,
                                            const std::shared_ptr<IBufferObject>& writeBuffer, GLenum, GLenum,
                                            GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size)
{
    const char* source = readBuffer->getData();
    if (source == nullptr) {
        VORN_REPORT(ERROR, context, 9766, MEDIUM, "GLES: (%s %i) No data cached in the buffer object.", __func__,
                    __LINE__);
        return;
    }
    // The caller has already refused negative values and ranges past the end of either buffer, so
    // the casts to size_t cannot turn a negative offset into a huge one.
    writeBuffer->setData(source + readOffset, size_t(writeOffset), size_t(size));
    // The lambda ignores the region key, so the flag is cleared on a visited region whether or not
    // the copy touched its bytes.
    writeBuffer->forEachFixedTypeRegion(
        [](const IBufferObject::RegionKey&, size_t, const IBufferObject::RegionPtr& region) {
            region->setConvertedToGlFloat(false);
            return true;
        });
}

void GLES32Api::glCopyBufferSubData(GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset,
                                    GLsizeiptr size)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glCopyBufferSubData(readTarget=[%x] writeTarget=[%x] readOffset=[%d] writeOffset=[%d] "
               "size=[%d])",
               __func__, __LINE__, readTarget, writeTarget, int(readOffset), int(writeOffset), int(size));
    hostBackendCommitChanges(m_context);
    const ContextType type = m_context.getType();
    if (type <= 29) {
        VORN_REPORT(ERROR, m_context, 9092, MEDIUM,
                    "GLES: (%s %i) glCopyBufferSubData() unsupported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (!isCopyTarget(type, readTarget) || !isCopyTarget(type, writeTarget)) {
        VORN_REFUSE(m_context, GL_INVALID_ENUM, 12320, __func__, "Unknown buffer binding target.");
        return;
    }
    if (readOffset < 0 || writeOffset < 0 || size < 0) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9600, __func__, "Invalid value of an argument");
        return;
    }
    auto readBuffer = _shared_get_bound_buffer(m_context, readTarget);
    auto writeBuffer = _shared_get_bound_buffer(m_context, writeTarget);
    if (!readBuffer || !writeBuffer) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 10296, __func__, "Targets cannot be bound to 0.");
        return;
    }
    // Adding as uint64_t avoids signed overflow, and works only because negative values were
    // refused above. For a 64-byte buffer, offset 48 with size 16 gives 64 and passes, while size
    // 17 gives 65 and is refused.
    if (uint64_t(readOffset) + uint64_t(size) > readBuffer->getSize() ||
        uint64_t(writeOffset) + uint64_t(size) > writeBuffer->getSize()) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 9815, __func__,
                    "Offset+size exceeds the size of the buffer object bound to appropriate target.");
        return;
    }
    // One buffer may be bound to both targets, so the object ids are compared and not the targets.
    // Copies between different buffers skip the overlap test.
    if (readBuffer->getGlesId() == writeBuffer->getGlesId() && rangesOverlap(readOffset, size, writeOffset, size)) {
        VORN_REFUSE(m_context, GL_INVALID_VALUE, 10041, __func__, "Read and write ranges overlap.");
        return;
    }
    if (writeBuffer->isMappingActive() || readBuffer->isMappingActive()) {
        VORN_REFUSE(m_context, GL_INVALID_OPERATION, 9824, __func__, "One of the targeted buffer objects is mapped.");
        return;
    }
    // The source's CPU copy is what the destination's copy takes.
    readBackShaderWritableBuffer(m_context, *readBuffer);
    m_context.glProxy()->glCopyBufferSubData(readTarget, writeTarget, readOffset, writeOffset, size);
    // After a failed driver call the cached data must stay as it is, or it would hold bytes the
    // desktop buffer never received.
    if (m_context.getErrorStack().lastResult() == GL_NO_ERROR) {
        _on_successful_gl_copy_buffer_sub_data(m_context, readBuffer, writeBuffer, readTarget, writeTarget, readOffset,
                                               writeOffset, size);
    }
}

} // namespace gles
