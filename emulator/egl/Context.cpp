/*
 * Ties an OpenGL ES context to its EGL context, from creation through being current to release.
 * The constructor creates the ES context, isMadeCurrent and setNotCurrent take and drop the
 * surfaces, and the destructor takes everything down in a fixed order.
 */
#include "egl/Context.h"

#include "egl/linux/PlatformContext.h"
#include "gles/IGlesContext.h"

namespace egl {

std::shared_ptr<Context> Context::create(Display& display, Config& config, Context* share,
                                         const std::shared_ptr<IPlatformContext>& platformContext)
{
    return std::shared_ptr<Context>(new EGLContextObjectImpl(display, config, share, platformContext));
}

std::unique_ptr<gles::IGlesContext> EGLContextObjectImpl::allocateNewGlesContext(Context& context, Context* share,
                                                                                 gles::ContextType type)
{
    // A named null pointer gives both arms of the conditional an lvalue, so a reference is passed
    // on and no unique_ptr has to be copied.
    static const std::unique_ptr<gles::IGlesContext> NULL_UNIQUE_CONTEXT_PTR;
    return gles::IGlesContext::create(context, share ? share->getGLESContextPtr() : NULL_UNIQUE_CONTEXT_PTR, type);
}

// The platform context must not be null. Its type is read from the parameter because
// m_platformContext, declared after m_glesContext, is not yet constructed at that point.
EGLContextObjectImpl::EGLContextObjectImpl(Display& display, Config& config, Context* share,
                                           const std::shared_ptr<IPlatformContext>& platformContext)
    : m_handle(this), m_config(config), m_display(display),
      m_glesContext(allocateNewGlesContext(*this, share, platformContext->getContextType())),
      m_platformContext(platformContext)
{
    m_glesContext->setEGLEnabled();
}

EGLContextObjectImpl::~EGLContextObjectImpl()
{
    // The ES context is released and destroyed while the surfaces and the platform context are
    // still held. Implicit destruction would run in reverse declaration order and drop the
    // platform context first.
    m_glesContext->doRelease();
    m_glesContext.reset();
    m_draw.reset();
    m_read.reset();
    m_platformContext.reset();
}

bool EGLContextObjectImpl::isMadeCurrent(const std::shared_ptr<Surface>& draw, const std::shared_ptr<Surface>& read)
{
    // Stored before the call below, so the ES context can already reach the new surfaces through
    // this object. They stay stored when the result is false.
    m_draw = draw;
    m_read = read;
    try {
        m_glesContext->doOnMakeCurrent();
    } catch (const gles::HostDriverUnusableError&) {
        // The driver cannot carry the context: eglMakeCurrent reports it
        // as lost rather than the process ending.
        return false;
    }
    return true;
}

void EGLContextObjectImpl::setNotCurrent()
{
    m_draw.reset();
    m_read.reset();
}

} // namespace egl
