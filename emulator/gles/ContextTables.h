#pragma once
#include "gles/IGlesContext.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace gles {

// Desktop GL level (major * 10 + minor) whose functions each context type needs.
extern const std::map<ContextType, int> TYPE_TO_GL_TARGET_LEVEL;

// Desktop extension names that provide each probed capability, in byte-wise
// order. Names without the "GL_" prefix never match a desktop token.
extern const std::map<IGlesContext::Extension, std::set<std::string>> EXTENSION_GL_MAP;

// Extensions offered to OpenGL ES 2.0 contexts and to OpenGL ES 3.x
// contexts; an ES 3.0 context advertises the 3.x ones it can accept
// (GLES30_CONTEXT_EXTENSIONS, in the same order).
extern const std::vector<const char*> GLES20_EMBEDDED_EXTENSIONS;
extern const std::vector<const char*> GLES30_EMBEDDED_EXTENSIONS;
extern const std::vector<const char*> GLES30_CONTEXT_EXTENSIONS;

// The list a context of the type advertises.
const std::vector<const char*>& embeddedExtensions(ContextType type);

} // namespace gles
