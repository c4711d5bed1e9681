#include "gles3x_proxy/GLES32Api.h"

#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/LoggingManager.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

namespace {

inline void desktopBufferSubData(IGlesContext& context, GLenum target, GLintptr offset, GLsizeiptr size,
                                 const GLvoid* data)
{
    context.glProxy()->glBufferSubData(target, offset, size, data);
}

// The error proxy's common path inline.
inline void desktopBufferSubData(ContextImpl& context, GLenum target, GLintptr offset, GLsizeiptr size,
                                 const GLvoid* data)
{
    GLErrorProxyInline(*context.errorProxy()).glBufferSubData(target, offset, size, data);
}

// The target's check, and the buffer bound to an accepted target. Over the
// library's own context one lookup of the target serves both.
struct TargetCheck {
    bool accepted;
    int slot;
};

inline TargetCheck checkTarget(IGlesContext& context, GLenum target)
{
    return {isGenericBufferTarget(context.getType(), target), -1};
}

inline TargetCheck checkTarget(ContextImpl& context, GLenum target)
{
    const int slot = ContextImpl::genericBufferSlot(context.getType(), target);
    return {slot >= 0, slot};
}

inline IBufferObject* boundBuffer(IGlesContext& context, GLenum target, TargetCheck)
{
    return findBoundBuffer(context, target);
}

inline IBufferObject* boundBuffer(ContextImpl& context, GLenum target, TargetCheck check)
{
    if (target == GL_ELEMENT_ARRAY_BUFFER && context.getBoundVertexArrayObjectId() != 0)
        return _shared_find_bound_buffer(context, target);
    return context.boundBufferAtSlot(check.slot);
}

template <typename Context>
[[gnu::noinline, gnu::cold]] void refuseBeyondEnd(Context& context, GLintptr offset, GLsizeiptr size,
                                                  const IBufferObject& buffer)
{
    // Both are non-negative, so the unsigned sum cannot wrap.
    const uint64_t end = uint64_t(offset) + uint64_t(size);
    VORN_REFUSE(context, GL_INVALID_VALUE, 9814, "glBufferSubData", "offset+size (%lld) extend beyond buffer size (%lld)",
                static_cast<long long>(end), static_cast<long long>(buffer.getSize()));
}

// The checks and the write, with the share group's section held. Over the
// library's own context (Context = ContextImpl) the target's buffer and the
// desktop call are reached without virtual calls or a search; the bound
// buffer is found by pointer, since the binding holds it while the section
// is held.
template <typename Context>
[[gnu::always_inline]] inline void bufferSubData(Context& context, GLenum target, GLintptr offset, GLsizeiptr size,
                                                 const GLvoid* data)
{
    const TargetCheck check = checkTarget(context, target);
    if (!check.accepted) {
        VORN_REFUSE(context, GL_INVALID_ENUM, 10278, "glBufferSubData", "Target [%d] is unsupported", int(target));
        return;
    }
    if (size < 0 || offset < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9749, "glBufferSubData", "Negative size [%d] or offset [%d]", int(size),
                    int(offset));
        return;
    }
    IBufferObject* buffer = boundBuffer(context, target, check);
    if (!buffer) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8214, "glBufferSubData", "0 is bound to target");
        return;
    }
    switch (buffer->writeRange(offset, size, data)) {
    case IBufferObject::RangeWrite::Written:
        break;
    case IBufferObject::RangeWrite::NoSource:
        // Nothing to read the bytes from: the desktop driver keeps its bytes
        // and so does the CPU copy.
        return;
    case IBufferObject::RangeWrite::BeyondEnd:
        refuseBeyondEnd(context, offset, size, *buffer);
        return;
    case IBufferObject::RangeWrite::Mapped:
        VORN_REFUSE(context, GL_INVALID_OPERATION, 10100, "glBufferSubData",
                    "Requested range is being mapped (at least partially)");
        return;
    }
    desktopBufferSubData(context, target, offset, size, data);
}

[[gnu::noinline]] void bufferSubDataThroughInterface(IGlesContext& context, GLenum target, GLintptr offset,
                                                      GLsizeiptr size, const GLvoid* data)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    bufferSubData(context, target, offset, size, data);
}

} // namespace

void GLES32Api::glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const GLvoid* data)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glBufferSubData(target=[%x] offset=[%d] size=[%d] data=[%p])", __func__,
               __LINE__, target, int(offset), int(size), data);
    hostBackendCommitChanges(m_context);
    SharedContext* const group = m_impl != nullptr ? m_impl->ownSharedContext() : nullptr;
    if (__builtin_expect(group == nullptr, 0)) {
        bufferSubDataThroughInterface(m_context, target, offset, size, data);
        return;
    }
    // A plain hold: nothing here leaves the section before the end.
    SectionHold hold(sectionOf(*group));
    bufferSubData(*m_impl, target, offset, size, data);
}

} // namespace gles
