/*
 * Catches Xlib errors, logs them and turns those with a counterpart into EGL errors, and also
 * swaps buffers through GLX. The handler has to be installed by initialize() first. It keeps a
 * count and the last converted error per thread, so code that issues an X request can take the
 * count, sync, and then ask whether its request failed and with which EGL error.
 */
#include "egl/linux/Platform.h"

#include "egl/ApiProvider.h"
#include "egl/IApi.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"
#include "gles/LoggingManager.h"

#include <GL/glx.h>

namespace egl {

const std::map<int, const char*> XERROR_MESSAGES = {
    {BadRequest, "BadRequest"},   {BadValue, "BadValue"},       {BadWindow, "BadWindow"},
    {BadPixmap, "BadPixmap"},     {BadAtom, "BadAtom"},         {BadCursor, "BadCursor"},
    {BadFont, "BadFont"},         {BadMatch, "BadMatch"},       {BadDrawable, "BadDrawable"},
    {BadAccess, "BadAccess"},     {BadAlloc, "BadAlloc"},       {BadColor, "BadColor"},
    {BadGC, "BadGC"},             {BadIDChoice, "BadIDChoice"}, {BadName, "BadName"},
    {BadLength, "BadLength"},     {BadImplementation, "BadImplementation"},
};

// Codes missing here, such as BadGC or BadAtom, are logged and counted but set no EGL error.
const std::map<int, int> XERROR_CONVERSIONS = {
    {BadRequest, EGL_BAD_ACCESS},   {BadValue, EGL_BAD_PARAMETER},   {BadWindow, EGL_BAD_NATIVE_WINDOW},
    {BadPixmap, EGL_BAD_NATIVE_PIXMAP}, {BadMatch, EGL_BAD_MATCH}, {BadDrawable, EGL_BAD_SURFACE},
    {BadAccess, EGL_BAD_ACCESS},    {BadAlloc, EGL_BAD_ALLOC},       {BadName, EGL_BAD_PARAMETER},
    {BadLength, EGL_BAD_PARAMETER},
};

namespace {
// Errors the handler met on this thread, and the EGL error of the last one
// (0 when it has none).
thread_local unsigned long t_xErrors = 0;
thread_local int t_lastXErrorAsEGL = 0;
} // namespace

unsigned long Platform::xErrorCount()
{
    return t_xErrors;
}

// If the count was 4 and a BadAlloc makes it 5, the result is EGL_BAD_ALLOC. If a BadGC then
// follows, the last error has no conversion and the result is 'otherwise'.
int Platform::eglErrorOfXErrorsSince(unsigned long count, int otherwise)
{
    return t_xErrors != count && t_lastXErrorAsEGL != 0 ? t_lastXErrorAsEGL : otherwise;
}

void Platform::initialize()
{
    // Xlib's default handler ends the process on a protocol error, so this has to run before any
    // request that may be refused.
    XSetErrorHandler(&Platform::x11ErrorHandler);
}

int Platform::x11ErrorHandler(::Display* display, XErrorEvent* event)
{
    auto name = XERROR_MESSAGES.find(event->error_code);
    VORN_FATAL(LOG_EGL,
               "EGL: X11 Generated an error:\n    Display:  %p\n    Type:     %x\n    Resource: %x\n    Serial:   "
               "%x\n    Error:    %x (%s)\n    Request:  %x\n    Minor:    %x",
               static_cast<void*>(event->display), event->type, static_cast<unsigned int>(event->resourceid),
               static_cast<unsigned int>(event->serial), event->error_code,
               name != XERROR_MESSAGES.end() ? name->second : "UNKNOWN", event->request_code, event->minor_code);
    auto converted = XERROR_CONVERSIONS.find(event->error_code);
    // Counted before the conversion is looked at, so createDrawable also notices errors without an
    // EGL equivalent.
    ++t_xErrors;
    t_lastXErrorAsEGL = converted != XERROR_CONVERSIONS.end() ? converted->second : 0;
    if (converted != XERROR_CONVERSIONS.end())
        ApiProvider::instance()->addPlatformError(display, converted->second);
    return 0;
}

bool Platform::swapBuffers(const IPlatformDisplay& display, IPlatformSurface& surface)
{
    // GLX returns no result for a swap; a refusal shows up only as an X error, not in the return
    // value.
    glXSwapBuffers(display.getNativeHandle(), surface.getNativeHandle());
    return true;
}

} // namespace egl
