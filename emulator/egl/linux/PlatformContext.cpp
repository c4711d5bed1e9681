/*
 * Creates GLX contexts that back GLES contexts, and binds and destroys them. createOpenGLContext
 * first asks glXCreateContextAttribsARB for the desktop GL version assigned to the GLES type. If
 * that gives nothing and robustness is not wanted, it makes a plain context and keeps it only if
 * readContextVersion finds the version high enough. The result is wrapped in a PlatformContext,
 * which owns the GLX context and shares ownership of the display.
 */
#include "egl/linux/PlatformContext.h"

#include "egl/ApiProvider.h"
#include "egl/IApi.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"

#include <GL/glx.h>
#include <GL/glxext.h>
#include <X11/Xlib.h>

namespace egl {

// Zero-terminated lists of name and value pairs. The major and minor version must stay the first
// two pairs, because the fallback in createOpenGLContext reads them at positions 1 and 3.
const std::map<gles::ContextType, std::vector<int>> CREATE_CONTEXT_ATTRIBS_PER_CONTEXT_TYPE = {
    {gles::CONTEXT_TYPE_GLES20, {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 0, 0}},
    {gles::CONTEXT_TYPE_GLES30,
     {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
      GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0}},
    {gles::CONTEXT_TYPE_GLES31,
     {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
      GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0}},
    {gles::CONTEXT_TYPE_GLES32,
     {GLX_CONTEXT_MAJOR_VERSION_ARB, 4, GLX_CONTEXT_MINOR_VERSION_ARB, 3, GLX_CONTEXT_PROFILE_MASK_ARB,
      GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB, 0}},
};

namespace {

// Holding the display by shared_ptr keeps it alive until the destructor has used it to release the
// GLX context.
class PlatformContext : public IPlatformContext {
public:
    PlatformContext(const std::shared_ptr<IPlatformDisplay>& display, GLXContext context, gles::ContextType type,
                    bool robust)
        : m_display(display), m_context(context), m_type(type), m_robust(robust)
    {
    }
    ~PlatformContext() override
    {
        // Once the connection is closed there is no display left to pass to GLX, so the context is
        // just dropped.
        if (m_display->isConnectionClosed())
            return;
        ::Display* dpy = m_display->getNativeHandle();
        // The driver only marks a context destroyed while current and never
        // frees it; on unload the calling thread may still have it current.
        if (glXGetCurrentContext() == m_context)
            glXMakeContextCurrent(dpy, 0, 0, nullptr);
        glXDestroyContext(dpy, m_context);
    }
    void wait() const override { glXWaitGL(); }
    void waitNative() const override { glXWaitX(); }
    GLXContext getNativeHandle() const override { return m_context; }
    gles::ContextType getContextType() const override { return m_type; }
    bool isRobust() const override { return m_robust; }

private:
    std::shared_ptr<IPlatformDisplay> m_display;
    GLXContext m_context;
    gles::ContextType m_type;
    bool m_robust;
};

// Reads the version of a context that is not current: it is bound briefly
// to a 1x1 pbuffer and the caller's binding is put back afterwards.
bool readContextVersion(::Display* dpy, GLXFBConfig config, GLXContext context, int& major, int& minor)
{
    const int pbufferAttributes[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, 0};
    GLXPbuffer pbuffer = glXCreatePbuffer(dpy, config, pbufferAttributes);
    if (pbuffer == 0)
        return false;
    ::Display* previousDisplay = glXGetCurrentDisplay();
    // The binding has to be saved before the context is made current below, which replaces it.
    GLXContext previousContext = glXGetCurrentContext();
    GLXDrawable previousDraw = glXGetCurrentDrawable();
    GLXDrawable previousRead = glXGetCurrentReadDrawable();
    bool ok = false;
    if (glXMakeContextCurrent(dpy, pbuffer, pbuffer, context)) {
        typedef void (*GetIntegerv)(unsigned int, int*);
        auto getIntegerv = reinterpret_cast<GetIntegerv>(
            glXGetProcAddressARB(reinterpret_cast<const unsigned char*>("glGetIntegerv")));
        // If the function is not found or the binding failed, major and minor keep the caller's
        // values and the result is false.
        if (getIntegerv != nullptr) {
            getIntegerv(0x821B /* GL_MAJOR_VERSION */, &major);
            getIntegerv(0x821C /* GL_MINOR_VERSION */, &minor);
            ok = true;
        }
    }
    // The earlier binding may belong to another display, so it is restored on its own. Without
    // one, the context is released, so that it is not left current on the calling thread.
    if (previousContext != nullptr)
        glXMakeContextCurrent(previousDisplay, previousDraw, previousRead, previousContext);
    else
        glXMakeContextCurrent(dpy, 0, 0, nullptr);
    glXDestroyPbuffer(dpy, pbuffer);
    return ok;
}

} // namespace

// Returns null when no suitable context can be made and leaves the choice of error to the caller.
// A type missing from the version table makes at() throw.
std::shared_ptr<IPlatformContext> IPlatformContext::createOpenGLContext(
    const std::shared_ptr<IPlatformDisplay>& display, const IPlatformConfig& config,
    const std::shared_ptr<IPlatformContext>& share, gles::ContextType type, bool robust)
{
    ::Display* dpy = display->getNativeHandle();
    GLXFBConfig fbconfig = config.getNativeHandle();
    GLXContext shareContext = share ? share->getNativeHandle() : nullptr;
    std::vector<int> attributes = CREATE_CONTEXT_ATTRIBS_PER_CONTEXT_TYPE.at(type);
    if (robust) {
        // The terminating 0 is overwritten by the flag's name, then its value and a new terminator
        // follow. For GLES20 the list 'major 3, minor 0, 0' becomes 'major 3, minor 0, flags,
        // robust bit, 0'.
        attributes.back() = GLX_CONTEXT_FLAGS_ARB;
        attributes.push_back(GLX_CONTEXT_ROBUST_ACCESS_BIT_ARB);
        attributes.push_back(0);
    }
    GLXContext context = nullptr;
    auto createContextAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        glXGetProcAddressARB(reinterpret_cast<const unsigned char*>("glXCreateContextAttribsARB")));
    if (createContextAttribs != nullptr) {
        IApi* api = ApiProvider::instance();
        // A refused version raises an X error; the caller chooses the EGL
        // error, so the thread's error is put back as it was.
        const EGLint saved = api->eglGetError();
        context = createContextAttribs(dpy, fbconfig, shareContext, True, attributes.data());
        // The refusal may arrive late. Without waiting here, its error could be recorded after the
        // saved one is put back and overwrite it.
        XSync(dpy, False);
        api->setError(saved);
    }
    if (context == nullptr) {
        // The older call below takes no attribute list, so it cannot ask for robust access.
        if (robust)
            return nullptr;
        int renderTypeBits = 0;
        if (glXGetFBConfigAttrib(dpy, fbconfig, GLX_RENDER_TYPE, &renderTypeBits) != 0)
            return nullptr;
        int renderType;
        if (renderTypeBits & GLX_RGBA_BIT)
            renderType = GLX_RGBA_TYPE;
        else if (renderTypeBits & GLX_COLOR_INDEX_BIT)
            renderType = GLX_COLOR_INDEX_TYPE;
        else
            return nullptr;
        context = glXCreateNewContext(dpy, fbconfig, renderType, shareContext, True);
        if (context == nullptr)
            return nullptr;
        int major = 0, minor = 0;
        readContextVersion(dpy, fbconfig, context, major, minor);
        // For GLES30, which needs 3.3, a 3.2 context is refused and 4.0 accepted. If the version
        // could not be read, it is still 0.0 and the context is refused as well.
        if (major < attributes[1] || (major == attributes[1] && minor < attributes[3])) {
            glXDestroyContext(dpy, context);
            return nullptr;
        }
    }
    return std::shared_ptr<IPlatformContext>(new PlatformContext(display, context, type, robust));
}

// Null arguments become 0 or null for GLX; passing null for the context and both surfaces releases
// the thread's current context.
bool IPlatformContext::makeContextCurrent(const IPlatformDisplay& display, const IPlatformContext* context,
                                          const IPlatformSurface* draw, const IPlatformSurface* read)
{
    return glXMakeContextCurrent(display.getNativeHandle(), draw ? draw->getNativeHandle() : 0,
                                 read ? read->getNativeHandle() : 0,
                                 context ? context->getNativeHandle() : nullptr) == True;
}

} // namespace egl
