#pragma once
#include "gles/GLESTypes.h"

namespace gles {

class IGlesContext;

// The 2.0 refusal of a transform-feedback entry point; true when it refused.
bool refuseFeedbackOnEs2(IGlesContext& context, const char* function, unsigned id, const char* text, bool override,
                         bool fatal = false);

} // namespace gles
