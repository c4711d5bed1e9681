#pragma once
#include "gles/GLESTypes.h"
#include "gles/IGlesContext.h"
#include "gles/IProgramObject.h"

#include <memory>

namespace gles {

// The program of a resource query: reports a shader's name or an unknown
// one and gives null. Callers hold the share group's lock.
std::shared_ptr<IProgramObject> _program_for_resource_query(IGlesContext& context, GLuint program,
                                                            const char* entryPoint);
// The name query's interfaces; reports the others and gives false.
bool _is_named_resource_interface(IGlesContext& context, GLenum programInterface, const char* entryPoint);

} // namespace gles
