#include "egl/ApiProvider.h"

#include "egl/Api.h"
#include "egl/CurrentContext.h"
#include "egl/linux/Platform.h"

#include <memory>
#include <mutex>

// Constant-initialised: empty before any static initialiser of the library
// runs; its destructor deletes whatever it still holds at unload.
egl::ApiOwner eglAPISingleton;

namespace egl {

namespace {
// Serialises a first creation racing from two threads, and release against
// creation; the ordinary path reads the pointer without it. Recursive, since
// releasing the objects may reach the EGL implementation again.
std::recursive_mutex creationMutex;
// Set once the objects were released at exit; a plain flag, so it can be
// read after every static object has gone.
bool releasedAtExit = false;

// Registered when the implementation is first made, after every static
// table of the library exists, so it runs before any of them is destroyed:
// the objects are released while the tables they use are still there.
struct ReleaseAtExit {
    ~ReleaseAtExit()
    {
        ApiProvider::release();
        releasedAtExit = true;
    }
};
} // namespace

ApiOwner::~ApiOwner() { reset(); }

// Either way the ES calls' cached API objects may belong to the object that
// goes, so they stop being used.
void ApiOwner::reset(IApi* api) noexcept
{
    delete m_api.exchange(api, std::memory_order_acq_rel);
    invalidateCachedGlesApis();
}

IApi* ApiOwner::release() noexcept
{
    IApi* api = m_api.exchange(nullptr, std::memory_order_acq_rel);
    invalidateCachedGlesApis();
    return api;
}

IApi* ApiProvider::instance()
{
    if (IApi* api = eglAPISingleton.get())
        return api;
    std::lock_guard<std::recursive_mutex> guard(creationMutex);
    if (IApi* api = eglAPISingleton.get())
        return api;
    Platform::initialize();
    std::unique_ptr<IApi> created(new Api());
    IApi* api = created.get();
    eglAPISingleton.reset(created.release());
    static ReleaseAtExit releaseAtExit;
    return api;
}

void ApiProvider::release()
{
    if (releasedAtExit)
        return;
    std::lock_guard<std::recursive_mutex> guard(creationMutex);
    IApi* api = eglAPISingleton.get();
    if (!api)
        return;
    api->releaseAll();
    // Emptied before the object goes, so no reader finds it half destroyed.
    std::unique_ptr<IApi> released(eglAPISingleton.release());
}

} // namespace egl
