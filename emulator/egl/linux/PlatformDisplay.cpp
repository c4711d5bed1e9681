/*
 * Wraps one X connection for the EGL layer, checking that it offers GLX 1.4 and keeping the list
 * of GLX extensions, which is empty until initialize() succeeds. An owned connection is closed by
 * the destructor. For a borrowed one the constructor registers an Xlib close hook and an entry in
 * a process-wide map guarded by one mutex. Whichever comes first, the hook or the destructor,
 * removes that entry, and the other then finds nothing to do.
 */
#include "egl/linux/PlatformDisplay.h"

#include "gles/GLExtensionStringParser.h"
#include "gles/LoggingManager.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

namespace egl {

namespace {

// The platform displays over connections the application owns, by
// connection and close hook, so that the hook finds the object it is for.
std::mutex lentConnectionsLock;
// Callers hold lentConnectionsLock for as long as they use the returned reference.
std::map<std::pair<_XDisplay*, int>, PlatformDisplay*>& lentConnections()
{
    // Never destroyed: the application may close its connection after the
    // library's static objects are gone.
    static auto* connections = new std::map<std::pair<_XDisplay*, int>, PlatformDisplay*>();
    return *connections;
}

// Several objects may share one connection, each with its own extension number, so closing it runs
// this once per object and the number picks the right one.
int onLentConnectionClosed(Display* display, XExtCodes* codes)
{
    std::lock_guard<std::mutex> guard(lentConnectionsLock);
    auto& connections = lentConnections();
    auto it = connections.find({display, codes->extension});
    if (it != connections.end()) {
        it->second->markConnectionClosed();
        connections.erase(it);
    }
    return 0;
}

} // namespace

// Null when no connection can be opened. The caller must close the result, or hand it to an object
// created with ownsConnection set.
_XDisplay* IPlatformDisplay::getDefaultDisplay()
{
    return XOpenDisplay(nullptr);
}

bool IPlatformDisplay::isValidNativeDisplay(_XDisplay* display)
{
    return display != nullptr;
}

void IPlatformDisplay::releaseDefaultDisplay(_XDisplay* display)
{
    XCloseDisplay(display);
}

std::shared_ptr<IPlatformDisplay> IPlatformDisplay::createFromNativeHandle(_XDisplay* display, bool ownsConnection)
{
    return std::make_shared<PlatformDisplay>(display, ownsConnection);
}

PlatformDisplay::PlatformDisplay(_XDisplay* display, bool ownsConnection)
    : m_display(display), m_ownsConnection(ownsConnection)
{
    // An application may close its own connection without eglTerminate;
    // Xlib tells us, so nothing is sent on it afterwards.
    if (ownsConnection || display == nullptr)
        return;
    XExtCodes* codes = XAddExtension(display);
    if (codes == nullptr)
        return;
    std::lock_guard<std::mutex> guard(lentConnectionsLock);
    m_hasCloseHook = true;
    m_closeHook = codes->extension;
    // The entry is in place before the hook is set, so a hook that fires finds its object.
    lentConnections()[{display, m_closeHook}] = this;
    XESetCloseDisplay(display, m_closeHook, &onLentConnectionClosed);
}

PlatformDisplay::~PlatformDisplay()
{
    if (m_hasCloseHook) {
        std::lock_guard<std::mutex> guard(lentConnectionsLock);
        // Nothing erased means the hook has already run and the connection is going or gone, so
        // Xlib must not be given the pointer again.
        if (lentConnections().erase({m_display, m_closeHook}) != 0)
            XESetCloseDisplay(m_display, m_closeHook, nullptr);
    }
    if (m_ownsConnection && m_display != nullptr)
        XCloseDisplay(m_display);
}

bool PlatformDisplay::initialize()
{
    int errorBase = 0, eventBase = 0;
    if (!glXQueryExtension(m_display, &errorBase, &eventBase)) {
        VORN_FATAL(LOG_EGL, "EGL: (%s %u) GLX not supported by the platform.", "initialize", __LINE__);
        return false;
    }
    int major = 0, minor = 0;
    if (!glXQueryVersion(m_display, &major, &minor)) {
        VORN_FATAL(LOG_EGL, "EGL: (%s %u) Failed to get GLX version.", "initialize", __LINE__);
        return false;
    }
    // Version 1.3 is refused here, while 1.4 and 2.0 pass.
    if (major <= 0 || (major == 1 && minor <= 3)) {
        VORN_FATAL(LOG_EGL,
                   "EGL: (%s %u) GLX returned version %i.%i which is unsupported. Minimum required version is 1.4.",
                   "initialize", __LINE__, major, minor);
        return false;
    }
    const char* extensions = glXQueryExtensionsString(m_display, XDefaultScreen(m_display));
    if (extensions == nullptr)
        extensions = "";
    m_extensions = GLExtensionStringParser(extensions).extensions();
    VORN_INFO(LOG_EGL, "EGL: GLX supports the following extensions: %s", extensions);
    return true;
}

bool PlatformDisplay::areSameDisplay(_XDisplay* other) const
{
    // Two null handles count as the same display, a null and a real one do not.
    if (m_display == nullptr || other == nullptr)
        return m_display == other;
    // A closed connection's address may come back for a new one.
    if (isConnectionClosed())
        return false;
    if (m_display == other)
        return true;
    // Separate connections match when their display names are equal as text, for example two
    // opened as ":0".
    return std::strcmp(XDisplayString(m_display), XDisplayString(other)) == 0;
}

} // namespace egl
