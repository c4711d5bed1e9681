#pragma once
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <memory>

namespace egl {
namespace imagekhr {

class IImageKHRInstance;

// The EGL side of EGL images: checks each request, has the source class
// build the image, and maps handles to images per display.
class IImageManager {
public:
    static IImageManager* instance();

    virtual ~IImageManager() = default;
    virtual void* createImageKHR(EGLDisplay display, EGLContext context, EGLenum target, EGLClientBuffer buffer,
                                 const EGLint* attributes) = 0;
    virtual EGLBoolean destroyImageKHR(EGLDisplay display, EGLImageKHR image) = 0;
    virtual std::shared_ptr<IImageKHRInstance> getImage(EGLDisplay display, EGLImageKHR image) const = 0;
    virtual std::shared_ptr<IImageKHRInstance> getImage(EGLImageKHR image) const = 0;
};

} // namespace imagekhr
} // namespace egl
