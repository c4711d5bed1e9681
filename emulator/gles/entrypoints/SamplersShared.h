#pragma once
// The frame the sampler parameter setters and queries share.
#include "gles/GLESTypes.h"
#include "gles/entrypoints/TexturesShared.h"

namespace gles {

class IGlesContext;

enum class SamplerSetter { F, Fv, I, Iv };

// One call of a setter: the first value in its forms, the vector when there
// is one, and how an integer border colour is read.
struct SamplerSetterCall {
    SamplerSetter setter;
    GLuint sampler;
    GLenum pname;
    GLint enumValue;
    float lod;
    const GLfloat* floats;
    const GLint* ints;
    BorderColourInts ints_mode;
};

void setSamplerParameter(IGlesContext& context, const SamplerSetterCall& call);
// Queries: `ints` null asks for floats.
void getSamplerParameter(IGlesContext& context, GLuint sampler, GLenum pname, GLint* ints, GLfloat* floats,
                         BorderColourInts intsMode);

} // namespace gles
