/*
 * Extends the EGL entry points with the internal calls the library needs: turning handles into
 * objects, reading the current context and draw surface size, and recording errors.
 */
#pragma once
#include "egl/EGLTypes.h"
#include "egl_proxy/EGLApiInterface.h"

#include <memory>
#include <utility>

struct _XDisplay;

namespace egl {

class Context;
class Display;
class Extensions;

// The EGL implementation as the rest of the library sees it.
class IApi : public EGLApiInterface {
public:
    ~IApi() override = default;
    virtual void releaseAll() = 0;
    // A plain pointer that conveys no ownership, unlike the results of the two handle lookups.
    virtual Context* getCurrentContext() const = 0;
    virtual std::pair<int32_t, int32_t> getCurrentDrawSurfaceDimensions() const = 0;
    virtual void setError(int error) = 0;
    virtual std::shared_ptr<Context> getContextObjectFor(void* handle) = 0;
    virtual std::shared_ptr<Display> getDisplayObjectFor(void* handle) = 0;
    virtual const Extensions& getEGLExtensions() const = 0;
    virtual void addPlatformError(_XDisplay* display, int error) = 0;
};

} // namespace egl
