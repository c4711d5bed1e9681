/*
 * Declares the window, pixmap and pbuffer surfaces of the EGL layer as interfaces, together with
 * their GLX implementations. Callers go through the static createSurface functions, which return a
 * null pointer when no drawable could be made. Each implementation holds a shared display, so the
 * display object outlives the drawable its destructor releases. Window and pixmap surfaces also
 * keep the X id they were made from, whereas a pbuffer keeps a settings record.
 */
#pragma once
#include <memory>

class SafeMemoryBlock;

namespace egl {

class IPlatformConfig;
class IPlatformDisplay;

// A GLX drawable behind an EGL surface.
class IPlatformSurface {
public:
    // Virtual because the factories hand out implementations through pointers to the interfaces.
    virtual ~IPlatformSurface() = default;
    // The id of the GLX drawable, which is not the X window or pixmap id the surface was made
    // from.
    virtual unsigned long getNativeHandle() const = 0;
    // The implementations below send nothing and report success.
    virtual bool flushContents() = 0;
};

class IPlatformWindow : public IPlatformSurface {
public:
    virtual bool isValidNativeWindow() const = 0;
    virtual bool isSameWindow(unsigned long window) const = 0;
    // The size is asked for at every call and not cached, so a resized window reports its new
    // size. It is 0 when neither GLX nor X can tell.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual double getHorizontalResolution() const = 0; // pixels per metre
    virtual double getVerticalResolution() const = 0;
    virtual double getPixelAspectRatio() const = 0;
    virtual unsigned long getNativeWindow() const = 0;

    // Tests an id before a surface exists for it; the member of the same name tests the surface's
    // own window.
    static bool isValidNativeWindow(const IPlatformDisplay& display, unsigned long window);
    // The surface owns the GLX window it creates, while the X window stays with the caller.
    static std::unique_ptr<IPlatformWindow> createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                          const IPlatformConfig& config, unsigned long window);
};

class IPlatformPixmap : public IPlatformSurface {
public:
    virtual unsigned long getNativePixmap() const = 0;
    virtual bool isSamePixmap(unsigned long pixmap) const = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;

    static bool isValidPixmap(const IPlatformDisplay& display, unsigned long pixmap);
    // True when the configuration can draw to pixmaps and its visual has the same depth as the
    // pixmap.
    static bool isCompatibleWithConfig(const IPlatformDisplay& display, const IPlatformConfig& config,
                                       unsigned long pixmap);
    static std::unique_ptr<IPlatformPixmap> createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                          const IPlatformConfig& config, unsigned long pixmap);
    // Writes a block of width x height 32-bit TrueColor pixels (0x00RRGGBB
    // in host order, top row first) into a pixmap of depth 24 or 32.
    static bool convertPixmapDataFromRGB8(const IPlatformDisplay& display, unsigned long pixmap, unsigned int width,
                                          unsigned int height, SafeMemoryBlock& block);
};

// The self-test fills this by position, so the order of the fields matters.
struct PBufferSettings {
    int width;
    int height;
    // When set, a request beyond the configuration's limits is cut down to them; otherwise it
    // fails.
    bool largestPbuffer;
    bool mipmapTexture;
    int textureTarget; // 1: EGL_TEXTURE_2D, 0: EGL_NO_TEXTURE
    int textureFormat; // 0: EGL_NO_TEXTURE, 1: EGL_TEXTURE_RGB, 2: EGL_TEXTURE_RGBA
};

class IPlatformPBuffer : public IPlatformSurface {
public:
    // Writing through this reference changes only the stored record; the GLX pbuffer keeps the
    // size it was created with.
    virtual PBufferSettings& getPBufferSettings() = 0;
    virtual const PBufferSettings& getPBufferSettings() const = 0;
    // Returns an EGL error code. The implementation below refuses both binding and releasing with
    // EGL_BAD_SURFACE.
    virtual int bindTexImage(const IPlatformDisplay& display) = 0;
    virtual int releaseTexImage(const IPlatformDisplay& display) = 0;
    virtual bool isMipmapped(const IPlatformDisplay& display) const = 0;
    virtual int getMipmapLevel(const IPlatformDisplay& display) const = 0;
    virtual void setMipmapLevel(const IPlatformDisplay& display, unsigned int level) = 0;

    static std::unique_ptr<IPlatformPBuffer> createSurface(const std::shared_ptr<IPlatformDisplay>& display,
                                                           const IPlatformConfig& config,
                                                           const PBufferSettings& settings);
};

class PlatformWindow : public IPlatformWindow {
public:
    PlatformWindow(const std::shared_ptr<IPlatformDisplay>& display, unsigned long window, unsigned long glxWindow);
    ~PlatformWindow() override;
    unsigned long getNativeHandle() const override { return m_handle; }
    bool flushContents() override { return true; }
    bool isValidNativeWindow() const override;
    bool isSameWindow(unsigned long window) const override { return window == m_window; }
    int getWidth() const override;
    int getHeight() const override;
    double getHorizontalResolution() const override;
    double getVerticalResolution() const override;
    double getPixelAspectRatio() const override;
    unsigned long getNativeWindow() const override { return m_window; }

private:
    // Shared ownership keeps the display object alive until the destructor has used it to destroy
    // the GLX window.
    std::shared_ptr<IPlatformDisplay> m_display;
    unsigned long m_window;
    unsigned long m_handle;
};

class PlatformPixmap : public IPlatformPixmap {
public:
    PlatformPixmap(const std::shared_ptr<IPlatformDisplay>& display, unsigned long pixmap, unsigned long glxPixmap);
    ~PlatformPixmap() override;
    unsigned long getNativeHandle() const override { return m_handle; }
    bool flushContents() override { return true; }
    unsigned long getNativePixmap() const override { return m_pixmap; }
    bool isSamePixmap(unsigned long pixmap) const override { return pixmap == m_pixmap; }
    int getWidth() const override;
    int getHeight() const override;

private:
    std::shared_ptr<IPlatformDisplay> m_display;
    unsigned long m_pixmap;
    // Created for this surface and destroyed with it, unlike m_pixmap, which is only remembered
    // for comparison and size queries.
    unsigned long m_handle;
};

class PlatformPBuffer : public IPlatformPBuffer {
public:
    PlatformPBuffer(const std::shared_ptr<IPlatformDisplay>& display, const PBufferSettings& requested,
                    unsigned long pbuffer);
    ~PlatformPBuffer() override;
    unsigned long getNativeHandle() const override { return m_handle; }
    bool flushContents() override { return true; }
    PBufferSettings& getPBufferSettings() override { return m_settings; }
    const PBufferSettings& getPBufferSettings() const override { return m_settings; }
    int bindTexImage(const IPlatformDisplay& display) override;
    int releaseTexImage(const IPlatformDisplay& display) override;
    bool isMipmapped(const IPlatformDisplay& display) const override;
    int getMipmapLevel(const IPlatformDisplay& display) const override;
    void setMipmapLevel(const IPlatformDisplay& display, unsigned int level) override;

    // Copies the request and replaces its size with what GLX reports for the finished pbuffer. A
    // request 5000 wide, cut to a limit of 4096, is then recorded as 4096. It is static because
    // the constructor calls it while the members are still being set up.
    static PBufferSettings getUpdatedSettings(const PBufferSettings& requested, const IPlatformDisplay& display,
                                              unsigned long pbuffer);

private:
    std::shared_ptr<IPlatformDisplay> m_display;
    PBufferSettings m_settings;
    unsigned long m_handle;
};

} // namespace egl
