#include "egl/CurrentContext.h"

#include "egl/Api.h"
#include "egl/ApiProvider.h"
#include "egl/Context.h"
#include "gles/IGlesApiProvider.h"
#include "gles/GLCallTrace.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles3x_proxy/GLES32Api.h"
// After the ES headers, which the desktop ones would shadow.
#include "gl_error_proxy/GLErrorProxy.h"
#include "gles/ContextImpl.h"

#include <log4cplus/helpers/snprintf.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace egl {

__thread CallCache callCache __attribute__((tls_model("initial-exec"))) = {{0, 0, 0, 0, 0}, nullptr, 0, nullptr};
// Epoch 0 is never current: an empty entry never hits.
platform::OwnCacheLine<std::atomic<uint64_t>> callCacheEpoch{1};

void forgetCachedGlesApi()
{
    callCache = {{0, 0, 0, 0, 0}, nullptr, 0, nullptr};
}

void invalidateCachedGlesApis()
{
    callCacheEpoch.fetch_add(1, std::memory_order_acq_rel);
}

gles::IGlesContext& currentGlesContext(const char* function)
{
    // Taken before the lookup, so a clear racing with it leaves the fill stale.
    const uint64_t epoch = callCacheEpoch.load(std::memory_order_acquire);
    IApi* api = ApiProvider::instance();
    Context* eglContext = api->getCurrentContext();
    if (eglContext == nullptr)
        throw std::runtime_error(std::string("FATAL: No EGL context available for type GLES32Api when calling ") +
                                 function);
    gles::IGlesContext& context = eglContext->getGLESContext();
    // Only the library's own EGL implementation tells every change of the
    // current context to the cache; any other one is asked on each call.
    const bool cacheable = dynamic_cast<Api*>(api) != nullptr;
    callCache.pendingEpoch = cacheable ? epoch : 0;
    callCache.pendingContext = cacheable ? &context : nullptr;
    return context;
}

namespace {

// What a hit stands for (see CallCache).
bool tracing()
{
    return LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL) ||
           LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL);
}

// Whether the API object is over the library's own context and that
// context's error proxy over the native interface (see CallCache).
bool overNativeOwnContext(gles::GLES32Api& api)
{
    if (!api.overOwnContext())
        return false;
    const GLErrorProxy* proxy = api.ownContext()->errorProxy();
    return proxy != nullptr && proxy->overNative();
}

// One bit per call set (1 << CALL_...).
uint32_t admittedSets(GLES32ApiInterface& api)
{
    const uint32_t any = 1u << CALL_ANY;
    if (typeid(api) != typeid(gles::GLES32Api) || !overNativeOwnContext(static_cast<gles::GLES32Api&>(api)))
        return any;
    unsigned int version;
    try {
        version = api.get_target_version();
    } catch (...) {
        return any;
    }
    uint32_t admitted = any;
    if (version == 20 || version == 30 || version == 31 || version == 32)
        admitted |= 1u << CALL_20_30_31_32;
    if (version == 30 || version == 31 || version == 32)
        admitted |= 1u << CALL_30_31_32;
    if (version == 31 || version == 32)
        admitted |= 1u << CALL_31_32;
    if (version == 32)
        admitted |= 1u << CALL_32;
    return admitted;
}

} // namespace

GLES32ApiInterface& gatedGlesApi(gles::IGlesContext& context, const std::vector<unsigned int>* versions)
{
    GLES32ApiInterface& api = static_cast<gles::IGlesApiProvider&>(context).getGlesApi();
    if (versions != nullptr)
        api.checkAndThrowInUnsupportedAPIVersion(*versions);
    // A make-current during the calls above emptied the pending note.
    if (callCache.pendingContext == &context && callCache.pendingEpoch != 0 && !tracing()) {
        const uint64_t epoch = callCache.pendingEpoch;
        const uint32_t admitted = admittedSets(api);
        CallCache filled = {{0, 0, 0, 0, 0}, &api, 0, nullptr};
        for (uint32_t set = 0; set < CALL_SETS; ++set)
            filled.admittedAt[set] = (admitted >> set & 1u) != 0 ? epoch : 0;
        callCache = filled;
    }
    return api;
}

GLES32ApiInterface& tracedGlesApi(const WrapperSite& site, const std::vector<unsigned int>* versions)
{
    gles::IGlesContext& context = currentGlesContext(site.function);
    if (LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL)) {
        const log4cplus::Logger& logger = LoggingManager::prepared(LOG_GLES);
        if (logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))
            gles::gltrace::emit(logger, site.file, site.line, site.signature, "CALLING %s (%s %u)", site.function,
                                site.function, unsigned(site.line));
    }
    return gatedGlesApi(context, versions);
}

void logCaughtException(const WrapperSite& site, const std::exception* caught) noexcept
{
    try {
        if (!LoggingManager::enabled(LOG_GLES, log4cplus::FATAL_LOG_LEVEL))
            return;
        const log4cplus::Logger& logger = LoggingManager::prepared(LOG_GLES);
        if (!logger.isEnabledFor(log4cplus::FATAL_LOG_LEVEL))
            return;
        log4cplus::helpers::snprintf_buf buffer;
        const char* text =
            caught != nullptr
                ? buffer.print("Exception thrown in GLES32Api::%s -> %s", site.function, caught->what())
                : buffer.print("Exception of unexpected type thrown in GLES32Api::%s (%s %u)", site.function,
                               site.function, unsigned(site.line));
        log4cplus::detail::macro_forced_log(logger, log4cplus::FATAL_LOG_LEVEL, text, site.file, site.line,
                                            site.signature);
    } catch (...) {
    }
}

} // namespace egl

void LoggingManager::setThresholds(int32_t level, int32_t glLevel)
{
    expectedLevel = level;
    expectedGlLevel = glLevel;
    // After the stores: a fill that read the old thresholds noted an epoch
    // from before this move.
    egl::invalidateCachedGlesApis();
}
