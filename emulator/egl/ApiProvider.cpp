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
    return eglAPISingleton.get();
}

void ApiProvider::release()
{
    if (!eglAPISingleton)
        return;
    eglAPISingleton->releaseAll();
    std::unique_ptr<IApi> released(std::move(eglAPISingleton));
}

} // namespace egl
