#pragma once
#include "VornExport.h"

#include <atomic>

namespace egl {

class IApi;

// Creates, hands out and releases the one EGL implementation of the process.
class ApiProvider {
public:
    // Never null; lets the exceptions of creation pass.
    VORN_EXPORT static IApi* instance();
    VORN_EXPORT static void release();
};

// The unique owner of the one EGL implementation. Every ES call reads it
// without a lock while another thread may be creating the object, so the
// pointer is an atomic one; otherwise it behaves as a unique_ptr.
class ApiOwner {
public:
    constexpr ApiOwner() noexcept = default;
    VORN_EXPORT ~ApiOwner();
    ApiOwner(const ApiOwner&) = delete;
    ApiOwner& operator=(const ApiOwner&) = delete;

    IApi* get() const noexcept { return m_api.load(std::memory_order_acquire); }
    IApi* operator->() const noexcept { return get(); }
    explicit operator bool() const noexcept { return get() != nullptr; }
    // Deletes the object held before, if any.
    VORN_EXPORT void reset(IApi* api = nullptr) noexcept;
    // Gives the object up without deleting it.
    VORN_EXPORT IApi* release() noexcept;

private:
    std::atomic<IApi*> m_api{nullptr};
};

} // namespace egl

// Owns the one EGL implementation once it exists.
extern VORN_EXPORT egl::ApiOwner eglAPISingleton;
