/*
 * Puts GLX pixmaps over X pixmaps that the caller owns, and copies pixel blocks into such pixmaps.
 * A caller can first test a pixmap and its fit with a configuration, then create the surface,
 * which looks up the visual again for itself. Sizes and depths come from the X server through one
 * geometry helper. The surface shares its display, so the connection object is still there when
 * the destructor gives back the GLX pixmap.
 */
#include "egl/linux/Platform.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"
#include "gles/LoggingManager.h"
#include "gles/SafeMemoryBlock.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <functional>

namespace egl {

namespace {

// Holds a value and runs its cleanup once at the end of the scope, unless it was marked released
// or has no cleanup. Copying is disabled because two copies would both clean up the same value.
template <typename T>
class AutoCleanup {
public:
    AutoCleanup(T value, std::function<void(T)> cleanup, bool released, T leaveBehind)
        : m_value(value), m_cleanup(std::move(cleanup)), m_released(released), m_leaveBehind(leaveBehind)
    {
    }
    ~AutoCleanup()
    {
        if (!m_released && m_cleanup)
            m_cleanup(m_value);
        m_released = true;
        m_value = m_leaveBehind;
    }
    AutoCleanup(const AutoCleanup&) = delete;
    AutoCleanup& operator=(const AutoCleanup&) = delete;
    T get() const { return m_value; }

private:
    T m_value;
    std::function<void(T)> m_cleanup;
    bool m_released;
    T m_leaveBehind;
};

// A configuration without an X visual gives a holder around null that is already marked released,
// so XFree is never called on null. Callers test get(), not the returned pointer.
std::unique_ptr<AutoCleanup<XVisualInfo*>> autoCleaningGetVisualInfo(::Display* dpy, GLXFBConfig config)
{
    XVisualInfo* info = glXGetVisualFromFBConfig(dpy, config);
    return std::unique_ptr<AutoCleanup<XVisualInfo*>>(new AutoCleanup<XVisualInfo*>(
        info, [](XVisualInfo* v) { XFree(v); }, info == nullptr, nullptr));
}

struct Geometry {
    unsigned int width = 0, height = 0, depth = 0;
};

// The fields of out may be used only when this returns true; root, position and border are fetched
// because Xlib requires somewhere to put them.
bool getGeometry(::Display* dpy, unsigned long drawable, Geometry& out)
{
    Window root;
    int x, y;
    unsigned int border;
    return XGetGeometry(dpy, drawable, &root, &x, &y, &out.width, &out.height, &border, &out.depth) != 0;
}

} // namespace

bool IPlatformPixmap::isValidPixmap(const IPlatformDisplay& display, unsigned long pixmap)
{
    Geometry geometry;
    return getGeometry(display.getNativeHandle(), pixmap, geometry);
}

// The configuration must allow pixmap drawing and have an X visual, and the depth of the pixmap
// must equal that of the visual. Any query that fails counts as incompatible.
bool IPlatformPixmap::isCompatibleWithConfig(const IPlatformDisplay& display, const IPlatformConfig& config,
                                             unsigned long pixmap)
{
    ::Display* dpy = display.getNativeHandle();
    int drawableType = 0;
    const int code = glXGetFBConfigAttrib(dpy, config.getNativeHandle(), GLX_DRAWABLE_TYPE, &drawableType);
    if (code != 0) {
        VORN_TRACE(LOG_EGL, "EGL: (%s %u) Could not get attribute GLX_DRAWABLE_TYPE from config %p due to %x",
                   "isCompatibleWithConfig", __LINE__, static_cast<void*>(config.getNativeHandle()), code);
        return false;
    }
    if (!(drawableType & GLX_PIXMAP_BIT))
        return false;
    auto visual = autoCleaningGetVisualInfo(dpy, config.getNativeHandle());
    if (visual->get() == nullptr)
        return false;
    Geometry geometry;
    if (!getGeometry(dpy, pixmap, geometry)) {
        VORN_DEBUG(LOG_EGL, "EGL: (%s %u) Could not get pixmap details from %x", "isCompatibleWithConfig", __LINE__,
                   static_cast<unsigned int>(pixmap));
        return false;
    }
    // Depths must be equal, not merely sufficient: a pixmap of depth 32 is refused for a visual of
    // depth 24.
    return static_cast<int>(geometry.depth) == visual->get()->depth;
}

std::unique_ptr<IPlatformPixmap> IPlatformPixmap::createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                                const IPlatformConfig& config, unsigned long pixmap)
{
    ::Display* dpy = display->getNativeHandle();
    auto visual = autoCleaningGetVisualInfo(dpy, config.getNativeHandle());
    if (visual->get() == nullptr)
        return nullptr;
    // This call takes a visual instead of the configuration itself, which is why the visual has to
    // stay alive until it returns. Its counterpart is the glXDestroyGLXPixmap in the destructor.
    const GLXPixmap glxPixmap =
        Platform::createDrawable(dpy, [&] { return glXCreateGLXPixmap(dpy, visual->get(), pixmap); });
    if (glxPixmap == 0)
        return nullptr;
    // The surface takes over the GLX pixmap only; the X pixmap remains the caller's to free.
    return std::unique_ptr<IPlatformPixmap>(new PlatformPixmap(display, pixmap, glxPixmap));
}

bool IPlatformPixmap::convertPixmapDataFromRGB8(const IPlatformDisplay& display, unsigned long pixmap,
                                                unsigned int width, unsigned int height, SafeMemoryBlock& block)
{
    ::Display* dpy = display.getNativeHandle();
    const int screen = XDefaultScreen(dpy);
    Geometry geometry;
    if (!getGeometry(dpy, pixmap, geometry))
        return false;
    if (geometry.depth != 24 && geometry.depth != 32)
        return false;
    // The masks describe the layout of the block's pixels: in 0x00336699 red is 0x33, green 0x66
    // and blue 0x99. Without a visual of this layout and depth the conversion is refused before
    // anything is drawn.
    XVisualInfo wanted = {};
    wanted.screen = screen;
    wanted.depth = static_cast<int>(geometry.depth);
    wanted.c_class = TrueColor;
    wanted.bits_per_rgb = 8;
    wanted.red_mask = 0xff0000;
    wanted.green_mask = 0xff00;
    wanted.blue_mask = 0xff;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(dpy, 0x17E, &wanted, &count);
    if (found == nullptr || count < 1) {
        if (found != nullptr)
            XFree(found);
        return false;
    }
    // The Visual belongs to the display connection, not to the list, so it stays valid after the
    // list is freed.
    Visual* visual = found[0].visual;
    XFree(found);
    // With 0 as bytes per line Xlib works out the row length from the width and the 32-bit
    // padding, so rows must follow each other without gaps. At 32 bits per pixel a width of 5
    // gives rows of 20 bytes.
    XImage* image = XCreateImage(dpy, visual, geometry.depth, ZPixmap, 0, static_cast<char*>(block.getPointer(0)),
                                 width, height, 32, 0);
    if (image == nullptr)
        return false;
    // The block holds 32-bit values in host order; Xlib swaps them for the
    // server when the orders differ.
    const uint32_t probe = 1;
    image->byte_order = *reinterpret_cast<const unsigned char*>(&probe) == 1 ? LSBFirst : MSBFirst;
    block.unlock();
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    XPutImage(dpy, pixmap, gc, image, 0, 0, 0, 0, width, height);
    // Waits until the server has handled the upload, so the pixels are in the pixmap when this
    // function returns.
    XSync(dpy, False);
    XFreeGC(dpy, gc);
    XDestroyImage(image);
    return true;
}

PlatformPixmap::PlatformPixmap(const std::shared_ptr<IPlatformDisplay>& display, unsigned long pixmap,
                               unsigned long glxPixmap)
    : m_display(display), m_pixmap(pixmap), m_handle(glxPixmap)
{
}

// The GLX pixmap goes with its surface rather than living on until the
// connection closes.
PlatformPixmap::~PlatformPixmap()
{
    if (!m_display->isConnectionClosed())
        glXDestroyGLXPixmap(m_display->getNativeHandle(), m_handle);
}

// GLX is asked first. The value starts at 0, so an answer GLX does not give falls through to the
// geometry of the X pixmap, and 0 comes back when that fails too.
int PlatformPixmap::getWidth() const
{
    unsigned int value = 0;
    glXQueryDrawable(m_display->getNativeHandle(), m_handle, GLX_WIDTH, &value);
    if (value != 0)
        return static_cast<int>(value);
    Geometry geometry;
    return getGeometry(m_display->getNativeHandle(), m_pixmap, geometry) ? static_cast<int>(geometry.width) : 0;
}

int PlatformPixmap::getHeight() const
{
    unsigned int value = 0;
    glXQueryDrawable(m_display->getNativeHandle(), m_handle, GLX_HEIGHT, &value);
    if (value != 0)
        return static_cast<int>(value);
    Geometry geometry;
    return getGeometry(m_display->getNativeHandle(), m_pixmap, geometry) ? static_cast<int>(geometry.height) : 0;
}

} // namespace egl
