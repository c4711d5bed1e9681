#pragma once
#include "gles/GLESTypes.h"
#include "gles/IBufferObject.h"

namespace gles {

// The value a buffer parameter query reports, from the emulated object.
inline int64_t bufferParameterValue(const IBufferObject& buffer, GLenum pname)
{
    const bool mapped = buffer.isMappingActive();
    switch (pname) {
    case GL_BUFFER_SIZE:
        return int64_t(buffer.getSize());
    case GL_BUFFER_USAGE:
        return buffer.getUsage();
    case GL_BUFFER_ACCESS_OES:
        return mapped ? GL_WRITE_ONLY_OES : GL_READ_WRITE;
    case GL_BUFFER_MAPPED:
        return mapped ? 1 : 0;
    case GL_BUFFER_ACCESS_FLAGS:
        return mapped ? int64_t(buffer.getMappingAccessFlags()) : 0;
    case GL_BUFFER_MAP_LENGTH:
        return mapped ? buffer.getMappingLength() : 0;
    case GL_BUFFER_MAP_OFFSET:
        return mapped ? buffer.getMappingOffset() : 0;
    default:
        return 0;
    }
}

} // namespace gles
