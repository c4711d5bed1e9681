#pragma once
#include "gles/GLESTypes.h"

#include <functional>
#include <memory>

namespace gles {

class IGlesContext;
class IUniformProperties;

bool _is_uniform_sampler_type(GLenum type);
bool _is_uniform_image_type(GLenum type);

// The checks shared by the glUniform* value setters; runs action on the
// uniform at location of the program in use when they pass.
void do_uniform1x(IGlesContext& context, GLint location, GLsizei count,
                  std::function<void(std::shared_ptr<IUniformProperties>)> action);

// The glUniform1i rule: a sampler's value must name a texture unit. False
// (with the error recorded) when it does not.
bool checkSamplerValue(IGlesContext& context, const IUniformProperties& uniform, GLint value, const char* function,
                       int line);

} // namespace gles
