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

// Extensions advertised by OpenGL ES 2.0 contexts and by all others.
extern const std::vector<const char*> GLES20_EMBEDDED_EXTENSIONS;
extern const std::vector<const char*> GLES30_EMBEDDED_EXTENSIONS;

} // namespace gles
