#pragma once
#include "gles/ContextType.h"

#include <map>
#include <memory>
#include <vector>

typedef struct __GLXcontextRec* GLXContext;

namespace egl {

class IPlatformConfig;
class IPlatformDisplay;
class IPlatformSurface;

// One desktop GLX context. It holds its display, so the X connection
// outlives it.
class IPlatformContext {
public:
    virtual ~IPlatformContext() = default;
    virtual void wait() const = 0;
    virtual void waitNative() const = 0;
    virtual GLXContext getNativeHandle() const = 0;
    virtual gles::ContextType getContextType() const = 0;
    virtual bool isRobust() const = 0;

    // Empty when the driver refuses the desktop level of the type.
    static std::shared_ptr<IPlatformContext> createOpenGLContext(const std::shared_ptr<IPlatformDisplay>& display,
                                                                 const IPlatformConfig& config,
                                                                 const std::shared_ptr<IPlatformContext>& share,
                                                                 gles::ContextType type, bool robust);
    // Null context and surfaces release the thread's current context.
    static bool makeContextCurrent(const IPlatformDisplay& display, const IPlatformContext* context,
                                   const IPlatformSurface* draw, const IPlatformSurface* read);
};

// The GLX_ARB_create_context attribute list of each context type.
extern const std::map<gles::ContextType, std::vector<int>> CREATE_CONTEXT_ATTRIBS_PER_CONTEXT_TYPE;

} // namespace egl
