#pragma once
#include "VornExport.h"

#include <memory>

namespace egl {

class IApi;

// Creates, hands out and releases the one EGL implementation of the process.
class ApiProvider {
public:
    // Never null; lets the exceptions of creation pass.
    VORN_EXPORT static IApi* instance();
    VORN_EXPORT static void release();
};

} // namespace egl

// Owns the one EGL implementation once it exists.
extern VORN_EXPORT std::unique_ptr<egl::IApi> eglAPISingleton;
