// The X side of pixmap EGL images: whether a handle names a drawable, and
// its pixels as RGBA8888.
#include "egl/Display.h"
#include "egl/IApi.h"
#include "egl/ApiProvider.h"
#include "egl/imagekhr/ImageKhrSources.h"
#include "egl/linux/PlatformDisplay.h"
#include "gles/LoggingManager.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <new>

namespace egl {
namespace imagekhr {

// Only the status of XGetGeometry counts; the geometry itself is dropped. Status 0 means the
// server knows no drawable under this id.
bool ImageKHRInstancePixmap::isValidPixmapHandle(const Display& display, void* pixmap)
{
    ::Display* x = display.getPlatformDisplay().getNativeHandle();
    ::Window root = 0;
    int xPosition = 0;
    int yPosition = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    const Status status = XGetGeometry(x, ::Drawable(reinterpret_cast<uintptr_t>(pixmap)), &root, &xPosition,
                                       &yPosition, &width, &height, &border, &depth);
    // Waits for the server to work through all requests so far, so an X error from a bad id
    // reaches the error handler before the result is returned.
    XSync(x, False);
    return status != 0;
}

// The output arguments are written only after the copy has succeeded. A failure sets an EGL error,
// returns false and leaves them as the caller had them.
bool ImageKHRInstancePixmap::readPixmapRGBA8888Data(const Display& display, EGLClientBuffer pixmap,
                                                    std::unique_ptr<char[]>& data, unsigned& width, unsigned& height,
                                                    unsigned& bytesPerLine, GLenum& format)
{
    ::Display* x = display.getPlatformDisplay().getNativeHandle();
    const ::Drawable drawable = ::Drawable(reinterpret_cast<uintptr_t>(pixmap));
    ::Window root = 0;
    int xPosition = 0;
    int yPosition = 0;
    unsigned w = 0;
    unsigned h = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(x, drawable, &root, &xPosition, &yPosition, &w, &h, &border, &depth);
    // The mask asks for all 32 low planes. The plane layout of XYPixmap does not matter below,
    // because XGetPixel reassembles each pixel value.
    XImage* image = XGetImage(x, drawable, 0, 0, w, h, 0xFFFFFFFFul, XYPixmap);
    if (image == nullptr) {
        VORN_DEBUG(LOG_EGL, "WARNING: Could not retrieve XImage from pixmap");
        ApiProvider::instance()->setError(EGL_BAD_NATIVE_PIXMAP);
        return false;
    }
    // Rows are packed at 4 x width bytes; the 64-bit product cannot wrap.
    const size_t size = size_t(image->width) * size_t(image->height) * 4u;
    // An empty image still gets one byte, so data is not null on success. The nothrow form turns
    // lack of memory into EGL_BAD_ALLOC after the XImage is freed, rather than an exception that
    // would leak it.
    std::unique_ptr<char[]> pixels(new (std::nothrow) char[size == 0 ? 1 : size]);
    if (!pixels) {
        XDestroyImage(image);
        ApiProvider::instance()->setError(EGL_BAD_ALLOC);
        return false;
    }
    for (int row = 0; row < image->height; ++row) {
        for (int column = 0; column < image->width; ++column) {
            const unsigned long value = XGetPixel(image, column, row);
            // With a width of 10, row 2, column 3 starts at byte (2 * 10 + 3) * 4 = 92.
            char* at = pixels.get() + (size_t(row) * size_t(image->width) + size_t(column)) * 4u;
            // A value of 0x00112233 is stored as the bytes 11 22 33 FF. Alpha is forced to opaque,
            // whatever the top byte of the value holds.
            at[0] = char((value >> 16) & 0xFF);
            at[1] = char((value >> 8) & 0xFF);
            at[2] = char(value & 0xFF);
            at[3] = char(0xFF);
        }
    }
    data = std::move(pixels);
    width = unsigned(image->width);
    height = unsigned(image->height);
    bytesPerLine = unsigned(image->bytes_per_line);
    format = GL_RGBA;
    // This frees the XImage structure too, so its fields have to be read before this call.
    XDestroyImage(image);
    return true;
}

} // namespace imagekhr
} // namespace egl
