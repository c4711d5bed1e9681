#pragma once
// Sizes and shapes of vertex component types and shading-language variable
// types. An unrecognised type is reported on the context and answered with
// the function's fallback; no GL error is recorded.
#include "gles/GLESTypes.h"

namespace gles {
class IGlesContext;
}

// Bytes of a vertex component type; 0 when not recognised.
GLint _shared_get_gles_type_size(GLenum type, gles::IGlesContext& context);
// Bytes of a shading-language variable type; 1 when not recognised.
GLint _shared_get_size_of_type(GLenum type, gles::IGlesContext& context);
// GL_FLOAT, GL_INT or GL_UNSIGNED_INT; 0 when not recognised.
GLenum _shared_get_base_type_for_type(GLenum type, gles::IGlesContext& context);
// Components of one vector (of one column for a matrix); 0 when not recognised.
GLint _shared_get_components_count_for_type(GLenum type, gles::IGlesContext& context);
