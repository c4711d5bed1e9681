#include "egl/ApiProvider.h"

#include "egl/Api.h"
#include "egl/linux/Platform.h"

#include <mutex>

std::unique_ptr<egl::IApi> eglAPISingleton;

namespace egl {

namespace {
// Serialises a first creation racing from two threads; the ordinary path
// reads the pointer without it.
std::mutex creationMutex;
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

IApi* ApiProvider::instance()
{
    if (IApi* api = eglAPISingleton.get())
        return api;
    std::lock_guard<std::mutex> guard(creationMutex);
    if (IApi* api = eglAPISingleton.get())
        return api;
    Platform::initialize();
    eglAPISingleton.reset(new Api());
    static ReleaseAtExit releaseAtExit;
    return eglAPISingleton.get();
}

void ApiProvider::release()
{
    if (releasedAtExit || !eglAPISingleton)
        return;
    eglAPISingleton->releaseAll();
    std::unique_ptr<IApi> released(std::move(eglAPISingleton));
}

} // namespace egl
