#pragma once
#include "gles/ContextType.h"

#include <memory>

namespace gles {

// Switches for the OpenGL ES argument checks of a few framebuffer and read
// entry points (the EGL image code turns some off around its own calls),
// and the depth-texture mode that follows the context's version.
class IContextModifiers {
public:
    static std::unique_ptr<IContextModifiers> create(ContextType type);

    virtual ~IContextModifiers() = default;
    virtual bool shouldExecuteGlBindFramebufferApiChecks() const = 0;
    virtual bool shouldExecuteGlBlitFramebufferApiChecks() const = 0;
    virtual bool shouldExecuteGlFramebufferRenderbufferApiChecks() const = 0;
    virtual bool shouldExecuteGlFramebufferTexture2DApiChecks() const = 0;
    virtual bool shouldExecuteGlReadBufferApiChecks() const = 0;
    virtual bool shouldExecuteGlReadPixelsApiChecks() const = 0;
    virtual bool shouldExecuteGlRenderbufferStorageApiChecks() const = 0;
    virtual bool shouldUseLuminanceDepthTextureMode() const = 0;
    virtual void setExecuteGlBindFramebufferApiChecks(bool on) = 0;
    virtual void setExecuteGlBlitFramebufferApiChecks(bool on) = 0;
    virtual void setExecuteGlFramebufferRenderbufferApiChecks(bool on) = 0;
    virtual void setExecuteGlFramebufferTexture2DApiChecks(bool on) = 0;
    virtual void setExecuteGlReadBufferApiChecks(bool on) = 0;
    virtual void setExecuteGlReadPixelsApiChecks(bool on) = 0;
    virtual void setExecuteGlRenderbufferStorageApiChecks(bool on) = 0;
    virtual void setUseLuminanceDepthTextureMode(bool on) = 0;
};

} // namespace gles
