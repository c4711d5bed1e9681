#pragma once
// What the OpenGL ES 3.1 entry points share: the refusal of older contexts,
// which a direct caller of the API object can still reach past the wrappers.
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {

inline bool isEs31Context(const IGlesContext& context) { return context.getType() > 30; }

// The pop rule: given what the API object's own glGetError took from the
// slot, a nonzero error is put back without override. True when nothing was
// pending.
inline bool restorePoppedError(IGlesContext& context, GLenum error)
{
    if (error != GL_NO_ERROR) {
        context.getErrorStack().addCallResult(error, false);
        return false;
    }
    return true;
}

} // namespace gles
