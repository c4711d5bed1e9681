#pragma once
// The EGL types of the X11 platform. The system header's default Unix
// branch is used on purpose: its native types have the X11 ABI (a display
// pointer, window and pixmap ids of unsigned long) without pulling Xlib's
// macros (None, Bool, Status...) into every file that talks to EGL.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <map>

static_assert(sizeof(EGLNativeWindowType) == sizeof(unsigned long), "X11 window ids");
static_assert(sizeof(EGLNativePixmapType) == sizeof(unsigned long), "X11 pixmap ids");

struct _XDisplay;

namespace egl {
// An attribute map: EGL attribute to value, iterated in attribute order.
typedef std::map<int, int> AttributeMap;
} // namespace egl
