#pragma once
#include "egl/EGLTypes.h"

namespace egl {

// EGL images are not offered yet: every request fails the way EGL fails an
// image it does not support, after the display has been validated.
EGLImage refuseImageCreation(EGLDisplay dpy);
EGLBoolean refuseImageDestruction(EGLDisplay dpy);

} // namespace egl
