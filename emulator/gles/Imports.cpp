#include "gles/Imports.h"

#include "gl_native_proxy/GLNativeProxy.h"
#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"
#include "platform/SharedLibrary.h"

#include <vector>

namespace gles {

// Destroyed in reverse order at unload: the proxy, the library record (the
// library itself stays loaded), the lock, the list.
static const std::vector<std::string> LIBRARY_SEARCH_LIST = {"libGL_wrapper.so", "libGL.so.1", "libGL.so"};
static platform::CriticalSection singletonCS;
static std::shared_ptr<platform::SharedLibrary> GL_DLL;
static std::shared_ptr<GLApiInterface> GL_API_INSTANCE;

// Caller holds singletonCS.
static void openLibrary()
{
    if (GL_DLL)
        return;
    std::shared_ptr<platform::SharedLibrary> library = std::make_shared<platform::SharedLibrary>(LIBRARY_SEARCH_LIST);
    if (!library->isValid())
        VORN_FATAL(LOG_GLES,
                   "GLES: (%s %i) No desktop OpenGL library could be opened (tried libGL_wrapper.so, libGL.so.1, "
                   "libGL.so): every desktop GL function is missing",
                   "openLibrary", __LINE__);
    GL_DLL = library;
}

std::shared_ptr<GLApiInterface> GLES30Imports::getNativeLibraryHandle()
{
    platform::CriticalSection::Lock lock(singletonCS);
    openLibrary();
    if (!GL_API_INSTANCE)
        GL_API_INSTANCE = std::make_shared<GLNativeProxy>(std::shared_ptr<platform::SharedLibraryIntf>(GL_DLL));
    return GL_API_INSTANCE;
}

std::string GLES30Imports::getNativeLibraryFilename()
{
    platform::CriticalSection::Lock lock(singletonCS);
    openLibrary();
    return GL_DLL->getFilename("glGetError", nullptr);
}

void GLES30Imports::releaseNativeLibrary()
{
    std::shared_ptr<GLApiInterface> released;
    platform::CriticalSection::Lock lock(singletonCS);
    released.swap(GL_API_INSTANCE);
    // The proxy goes outside the lock: a getter on another thread need not
    // wait for its destruction.
    lock.leave();
}

} // namespace gles
