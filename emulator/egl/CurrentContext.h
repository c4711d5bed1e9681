#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class GLES32ApiInterface;

namespace std {
class exception;
}

namespace gles {
class IGlesContext;
}

namespace egl {

// The calling thread's current OpenGL ES API object, kept so that an ES call
// on an unchanged current context skips the lookups through the EGL
// implementation, the EGL context and the ES context. The first call after
// a make-current fills it; a change of the thread's current context, the
// release of its record and the end of the thread empty it. An entry holds
// only while its epoch is the global one, which moves whenever records may
// go behind a thread's back (the store cleared or destroyed, the EGL
// implementation replaced).
//
// 'admitted' has CALL_ANY set for any cached object and one bit per version
// set whose core functions the object admits without asking its gate; only
// the library's own API object gets those bits, since its gate depends on
// nothing but the context's type.
enum : uint32_t {
    CALL_ANY = 1u << 0,
    CALL_20_30_31_32 = 1u << 1,
    CALL_30_31_32 = 1u << 2,
    CALL_31_32 = 1u << 3,
    CALL_32 = 1u << 4,
};

// Plain data, so that the thread's copy needs no initialisation wrapper and
// is still readable in the thread-exit clean-up. Initial-exec: every ES call
// reads it, and a fixed offset from the thread pointer spares the call to
// the TLS descriptor; the few bytes fit the static TLS that the loader
// keeps for libraries opened later.
struct CallCache {
    uint64_t epoch;
    GLES32ApiInterface* api;
    uint32_t admitted;
    // Noted by the slow path's context lookup for the fill that follows it.
    uint64_t pendingEpoch;
    const gles::IGlesContext* pendingContext;
};

extern __thread CallCache callCache __attribute__((tls_model("initial-exec")));
extern std::atomic<uint64_t> callCacheEpoch;

// Whether the cached object admits a call of the version set 'bit'.
inline bool cacheAdmits(uint32_t bit)
{
    const CallCache& cache = callCache;
    return (cache.admitted & bit) != 0 && cache.epoch == callCacheEpoch.load(std::memory_order_acquire);
}

// The cached object when it admits a call of the version set 'bit', else null.
inline GLES32ApiInterface* cachedGlesApi(uint32_t bit)
{
    const CallCache& cache = callCache;
    if ((cache.admitted & bit) != 0 && cache.epoch == callCacheEpoch.load(std::memory_order_acquire))
        return cache.api;
    return nullptr;
}

// Empties the calling thread's entry.
void forgetCachedGlesApi();
// Makes every thread's entry miss.
void invalidateCachedGlesApis();

// The slow path of an ES call. The current ES context of the calling thread;
// throws std::runtime_error "FATAL: No EGL context available for type
// GLES32Api when calling <function>" when there is none.
gles::IGlesContext& currentGlesContext(const char* function);
// The context's API object after its gate admitted 'versions' (null for an
// extension function, which has no gate); fills the thread's entry.
GLES32ApiInterface& gatedGlesApi(gles::IGlesContext& context, const std::vector<unsigned int>* versions);
// Where a wrapper writes a record: its entry point, its source file, its
// signature and the line of the statement. One per statement, so that the
// wrapper's common path keeps nothing of it in registers.
struct WrapperSite {
    const char* function;
    const char* file;
    const char* signature;
    int line;
};

// The whole slow path of a wrapper, out of line: the current context, the
// "CALLING <function> (<function> <line>)" TRACE record at the site, then the
// gate.
GLES32ApiInterface& tracedGlesApi(const WrapperSite& site, const std::vector<unsigned int>* versions)
    __attribute__((noinline, cold));
// The FATAL record of an exception that a wrapper caught ('caught' null when
// it was no std::exception). Never throws: the wrappers are called as plain
// C functions.
void logCaughtException(const WrapperSite& site, const std::exception* caught) noexcept
    __attribute__((noinline, cold));

} // namespace egl
