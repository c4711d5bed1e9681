#pragma once
#include "gles/GLESTypes.h"

#include <string>

class GLApiInterface;

namespace gles {

class IGlesContext;

// The host queries that read one info log or source text.
struct HostTextQuery {
    void (GLApiInterface::*lengthQuery)(GLuint, GLenum, GLint*);
    GLenum lengthParameter;
    void (GLApiInterface::*textQuery)(GLuint, GLsizei, GLsizei*, GLchar*);
};

// Reads a text from the host: length query, blank-filled buffer of that
// length, text query, trailing zero dropped. length (when not null)
// receives the reported length unless it is negative.
std::string loadHostText(IGlesContext& context, const HostTextQuery& query, GLuint name, GLint* length);

} // namespace gles
