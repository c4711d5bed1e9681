/*
 * Implements the three kinds of EGL surface, each the owner of one platform object. A static
 * create() takes over the platform window, pixmap or pbuffer and wraps it; size queries are then
 * answered from that object. Each getAttribute() handles what is particular to its kind and passes
 * the rest to commonAttribute(), which reports settings stored in the base class. Pbuffers also
 * record a mipmap level and whether they are bound as a texture.
 */
#include "egl/Surface.h"

#include "egl/Display.h"
#include "egl/linux/PlatformDisplay.h"

namespace egl {

namespace {
// EGL reports resolutions and ratios scaled by EGL_DISPLAY_SCALING.
int scaled(double value)
{
    // EGL_DISPLAY_SCALING is 10000, so a ratio of 1.5 is reported as 15000; the cast drops any
    // remaining fraction toward zero.
    return static_cast<int>(value * EGL_DISPLAY_SCALING);
}
} // namespace

// The object's address serves as the handle, so it is unique among living surfaces. Display and
// config are kept as references and must outlive the surface.
Surface::Surface(Display& display, Config& config) : m_handle(this), m_display(display), m_config(config) {}

void Surface::commonAttribute(int attribute, int& value) const
{
    switch (attribute) {
    case EGL_SWAP_BEHAVIOR:
        value = m_swapPreserved ? EGL_BUFFER_PRESERVED : EGL_BUFFER_DESTROYED;
        break;
    case EGL_MULTISAMPLE_RESOLVE:
        value = m_resolve == MULTISAMPLE_RESOLVE_BOX ? EGL_MULTISAMPLE_RESOLVE_BOX : EGL_MULTISAMPLE_RESOLVE_DEFAULT;
        break;
    // Reached when neither the surface kind nor this switch handles the attribute: value keeps
    // what the caller put there.
    default:
        break;
    }
}

// ---- window

std::shared_ptr<Surface> EGLWindowSurfaceObject::create(Display& display, Config& config,
                                                        std::unique_ptr<IPlatformWindow>&& window)
{
    // The constructor is private, which rules out std::make_shared here. Ownership of the window
    // moves on into the surface.
    return std::shared_ptr<Surface>(new EGLWindowSurfaceObject(display, config, std::move(window)));
}

EGLWindowSurfaceObject::EGLWindowSurfaceObject(Display& display, Config& config,
                                               std::unique_ptr<IPlatformWindow>&& window)
    : Surface(display, config), m_window(std::move(window))
{
}

bool EGLWindowSurfaceObject::isStillValid() const
{
    // The native window can disappear while this object still exists, so the platform is asked on
    // each call and no answer is stored.
    return m_window->isValidNativeWindow();
}

bool EGLWindowSurfaceObject::isSameWindow(unsigned long window) const
{
    return m_window->isSameWindow(window);
}

void EGLWindowSurfaceObject::getAttribute(int attribute, int& value) const
{
    switch (attribute) {
    case EGL_HEIGHT: value = m_window->getHeight(); break;
    case EGL_WIDTH: value = m_window->getWidth(); break;
    case EGL_LARGEST_PBUFFER: value = 0; break;
    case EGL_HORIZONTAL_RESOLUTION: value = scaled(m_window->getHorizontalResolution()); break;
    case EGL_VERTICAL_RESOLUTION: value = scaled(m_window->getVerticalResolution()); break;
    case EGL_PIXEL_ASPECT_RATIO: value = scaled(m_window->getPixelAspectRatio()); break;
    default: commonAttribute(attribute, value); break;
    }
}

// ---- pixmap

std::shared_ptr<Surface> EGLPixmapSurfaceObject::create(Display& display, Config& config,
                                                        std::unique_ptr<IPlatformPixmap>&& pixmap)
{
    return std::shared_ptr<Surface>(new EGLPixmapSurfaceObject(display, config, std::move(pixmap)));
}

EGLPixmapSurfaceObject::EGLPixmapSurfaceObject(Display& display, Config& config,
                                               std::unique_ptr<IPlatformPixmap>&& pixmap)
    : Surface(display, config), m_pixmap(std::move(pixmap))
{
}

bool EGLPixmapSurfaceObject::isStillValid() const
{
    // The question concerns the native pixmap id on the display's connection, not the wrapper,
    // which exists either way.
    return IPlatformPixmap::isValidPixmap(m_display.getPlatformDisplay(), m_pixmap->getNativePixmap());
}

bool EGLPixmapSurfaceObject::isSamePixmap(unsigned long pixmap) const
{
    return m_pixmap->isSamePixmap(pixmap);
}

void EGLPixmapSurfaceObject::getAttribute(int attribute, int& value) const
{
    switch (attribute) {
    case EGL_HEIGHT: value = m_pixmap->getHeight(); break;
    case EGL_WIDTH: value = m_pixmap->getWidth(); break;
    case EGL_LARGEST_PBUFFER: value = 0; break;
    case EGL_HORIZONTAL_RESOLUTION:
    case EGL_VERTICAL_RESOLUTION:
    // A pixmap has no physical size on a screen, so all three measures report EGL_UNKNOWN.
    case EGL_PIXEL_ASPECT_RATIO: value = EGL_UNKNOWN; break;
    default: commonAttribute(attribute, value); break;
    }
}

// ---- pbuffer

std::shared_ptr<Surface> EGLPbufferSurfaceObject::create(Display& display, Config& config,
                                                         std::unique_ptr<IPlatformPBuffer>&& pbuffer)
{
    return std::shared_ptr<Surface>(new EGLPbufferSurfaceObject(display, config, std::move(pbuffer)));
}

EGLPbufferSurfaceObject::EGLPbufferSurfaceObject(Display& display, Config& config,
                                                 std::unique_ptr<IPlatformPBuffer>&& pbuffer)
    : Surface(display, config), m_pbuffer(std::move(pbuffer))
{
}

void EGLPbufferSurfaceObject::setMipmapLevel(unsigned int level)
{
    // Kept here as well as passed on, because getAttribute() reports this copy.
    m_mipmapLevel = level;
    m_pbuffer->setMipmapLevel(m_display.getPlatformDisplay(), level);
}

void EGLPbufferSurfaceObject::getAttribute(int attribute, int& value) const
{
    const PBufferSettings& settings = m_pbuffer->getPBufferSettings();
    switch (attribute) {
    case EGL_HEIGHT: value = settings.height; break;
    case EGL_WIDTH: value = settings.width; break;
    case EGL_LARGEST_PBUFFER: value = settings.largestPbuffer ? 1 : 0; break;
    case EGL_TEXTURE_FORMAT:
        // Translates the settings code: 1 gives EGL_TEXTURE_RGB, 2 gives EGL_TEXTURE_RGBA, and any
        // other value, 0 included, gives EGL_NO_TEXTURE.
        value = settings.textureFormat == 1 ? EGL_TEXTURE_RGB
                                            : (settings.textureFormat == 2 ? EGL_TEXTURE_RGBA : EGL_NO_TEXTURE);
        break;
    case EGL_TEXTURE_TARGET: value = settings.textureTarget == 1 ? EGL_TEXTURE_2D : EGL_NO_TEXTURE; break;
    case EGL_MIPMAP_TEXTURE: value = m_pbuffer->isMipmapped(m_display.getPlatformDisplay()) ? 1 : 0; break;
    // The level the application set is reported back even though the
    // platform pbuffer has no mipmaps to select from.
    case EGL_MIPMAP_LEVEL: value = static_cast<int>(m_mipmapLevel); break;
    case EGL_HORIZONTAL_RESOLUTION:
    case EGL_VERTICAL_RESOLUTION:
    case EGL_PIXEL_ASPECT_RATIO: value = EGL_UNKNOWN; break;
    default: commonAttribute(attribute, value); break;
    }
}

int EGLPbufferSurfaceObject::bindTexImage()
{
    // The platform's EGL code goes back to the caller unchanged. m_bound is touched only on
    // EGL_SUCCESS, so a failed second bind leaves an existing binding recorded.
    const int code = m_pbuffer->bindTexImage(m_display.getPlatformDisplay());
    if (code == EGL_SUCCESS)
        m_bound = true;
    return code;
}

int EGLPbufferSurfaceObject::releaseTexImage()
{
    // A failed release leaves m_bound as it was, so a bound pbuffer still counts as bound.
    const int code = m_pbuffer->releaseTexImage(m_display.getPlatformDisplay());
    if (code == EGL_SUCCESS)
        m_bound = false;
    return code;
}

} // namespace egl
