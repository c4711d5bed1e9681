#pragma once
#include "gles/LoggingManager.h"
#include "platform/OwnCacheLine.h"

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
// The object admits CALL_ANY whenever it is cached, and each version set
// whose core functions it admits without asking its gate; only the library's
// own API object over the library's own context admits version sets, since
// its gate depends on nothing but the context's type, and only while that
// context's error proxy is over the native interface: a hit then also
// answers the proxy's own test.
//
// An entry is filled only while neither "libGLESv2" nor "GL-PROXY" traces,
// and LoggingManager::setThresholds moves the epoch: a hit also answers
// "not tracing", and the code after it tests no level.
enum : uint32_t {
    CALL_ANY,
    CALL_20_30_31_32,
    CALL_30_31_32,
    CALL_31_32,
    CALL_32,
    CALL_SETS
};

// Plain data, so that the thread's copy needs no initialisation wrapper and
// is still readable in the thread-exit clean-up. Initial-exec: every ES call
// reads it, and a fixed offset from the thread pointer spares the call to
// the TLS descriptor; the few bytes fit the static TLS that the loader
// keeps for libraries opened later.
struct CallCache {
    // Per call set, the epoch of the fill when the object admits the set,
    // else 0: one compare checks both.
    uint64_t admittedAt[CALL_SETS];
    GLES32ApiInterface* api;
    // Noted by the slow path's context lookup for the fill that follows it.
    uint64_t pendingEpoch;
    const gles::IGlesContext* pendingContext;
};

extern __thread CallCache callCache __attribute__((tls_model("initial-exec")));
// Read by every call: on a line of its own, away from the counters that
// bindings write.
extern platform::OwnCacheLine<std::atomic<uint64_t>> callCacheEpoch;

// Whether the cached object admits a call of the call set 'set'.
inline bool cacheAdmits(uint32_t set)
{
    const bool hit = callCache.admittedAt[set] == callCacheEpoch.load(std::memory_order_acquire);
    // Not a test: it tells the compiler what a hit implies, so that the
    // level tests of the callee inlined after it fold away.
    if (hit && (LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL) ||
                LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL)))
        __builtin_unreachable();
    return hit;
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
