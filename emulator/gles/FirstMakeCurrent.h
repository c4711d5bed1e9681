#pragma once

namespace gles {

class IGlesContext;

// Aligns the desktop context that was just made current for the first time
// with the OpenGL ES context's initial state, reads the limits and makes the
// system framebuffer. Leaves the context's error slot empty.
void init_context_data_from_within_active_context(IGlesContext& context);

} // namespace gles
