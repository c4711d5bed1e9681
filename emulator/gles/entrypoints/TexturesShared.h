#pragma once
// Helpers that several texture and sampler entry points share.
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// Records a pixel-store value the desktop driver accepted.
void _on_successful_gl_pixel_storei(IGlesContext& context, GLenum pname, GLint param);

} // namespace gles

namespace gles {

// How an integer border colour becomes the stored floats.
enum class BorderColourInts { Normalised, Signed, Unsigned };

// One integer border colour component as stored, and back: normalised
// values map [-1, 1] onto the signed 32-bit range as ES converts them; the
// pure-integer forms keep the integer value.
float borderColourComponent(GLint value, BorderColourInts ints);
GLint borderColourInteger(float value, BorderColourInts ints);

void onGLESTexParameter(IGlesContext& context, GLenum target, GLenum pname, GLint intParam, GLfloat floatParam,
                        GLenum enumParam);
void onGLESTexParameteriv(IGlesContext& context, GLenum target, GLenum pname, const GLint* params,
                          BorderColourInts ints);
void onGLESGetTexParameter(IGlesContext& context, GLenum target, GLenum pname, GLint* intResult,
                           GLfloat* floatResult);
void onGLESGetTexParameteriv(IGlesContext& context, GLenum target, GLenum pname, GLint* params,
                             BorderColourInts ints);

} // namespace gles
