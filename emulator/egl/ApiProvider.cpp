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

// The exported owner is a plain unique_ptr, yet the ordinary path reads it
// without the lock: reads and the one publishing store go through atomic
// accesses to its pointer, so a first creation racing a reader is safe.
static_assert(sizeof(std::unique_ptr<IApi>) == sizeof(IApi*), "unique_ptr must be a bare pointer");

static IApi* const* singletonSlot()
{
    return reinterpret_cast<IApi* const*>(&eglAPISingleton);
}

IApi* ApiProvider::instance()
{
    if (IApi* api = __atomic_load_n(singletonSlot(), __ATOMIC_ACQUIRE))
        return api;
    std::lock_guard<std::mutex> guard(creationMutex);
    if (IApi* api = __atomic_load_n(singletonSlot(), __ATOMIC_ACQUIRE))
        return api;
    Platform::initialize();
    IApi* created = new Api();
    // eglAPISingleton is empty here, so storing the pointer makes it the owner.
    __atomic_store_n(const_cast<IApi**>(singletonSlot()), created, __ATOMIC_RELEASE);
    static ReleaseAtExit releaseAtExit;
    return created;
}

void ApiProvider::release()
{
    if (releasedAtExit || !eglAPISingleton)
        return;
    eglAPISingleton->releaseAll();
    std::unique_ptr<IApi> released(std::move(eglAPISingleton));
}

} // namespace egl
