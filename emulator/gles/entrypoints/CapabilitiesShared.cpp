#include "gles/entrypoints/CapabilitiesShared.h"

#include "gl_error_proxy/GLErrorProxy.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"

#include "gles/ErrorStack.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include <memory>

namespace gles {

namespace {

// The sample-shading refusal names a 2.0 context also when a 3.0 one is refused.
constexpr const char* SAMPLE_SHADING_REFUSAL = "GL_MIN_SAMPLE_SHADING_VALUE_OES mode not supported for GLES2.0 context";

} // namespace

constexpr CapabilityEntry CAPABILITIES[] = {
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX, DESKTOP_PRIMITIVE_RESTART, 30,
     30, 8995, "GL_PRIMITIVE_RESTART_FIXED_INDEX mode not supported for GLES2.0 context", 8996,
     "GL_PRIMITIVE_RESTART_FIXED_INDEX mode not supported for GLES2.0 contexts"},
    {GL_CULL_FACE, IGlesContext::MODE_CULL_FACE, GL_CULL_FACE, 20, 20, 0, nullptr, 0, nullptr},
    {GL_BLEND, IGlesContext::MODE_BLEND, GL_BLEND, 20, 20, 0, nullptr, 0, nullptr},
    {GL_DITHER, IGlesContext::MODE_DITHER, GL_DITHER, 20, 20, 0, nullptr, 0, nullptr},
    {GL_STENCIL_TEST, IGlesContext::MODE_STENCIL_TEST, GL_STENCIL_TEST, 20, 20, 0, nullptr, 0, nullptr},
    {GL_DEPTH_TEST, IGlesContext::MODE_DEPTH_TEST, GL_DEPTH_TEST, 20, 20, 0, nullptr, 0, nullptr},
    {GL_SCISSOR_TEST, IGlesContext::MODE_SCISSOR_TEST, GL_SCISSOR_TEST, 20, 20, 0, nullptr, 0, nullptr},
    {GL_POLYGON_OFFSET_FILL, IGlesContext::MODE_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL, 20, 20, 0, nullptr, 0,
     nullptr},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, IGlesContext::MODE_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_COVERAGE, 20, 20, 0,
     nullptr, 0, nullptr},
    {GL_SAMPLE_COVERAGE, IGlesContext::MODE_SAMPLE_COVERAGE, GL_SAMPLE_COVERAGE, 20, 20, 0, nullptr, 0, nullptr},
    {GL_RASTERIZER_DISCARD, IGlesContext::MODE_RASTERIZER_DISCARD, GL_RASTERIZER_DISCARD, 30, 30, 9001,
     "GL_RASTERIZER_DISCARD mode not supported for GLES2.0 context", 9008,
     "GL_RASTERIZER_DISCARD mode not supported for GLES2.0 contexts"},
    {GL_SAMPLE_MASK, IGlesContext::MODE_SAMPLE_MASK, GL_SAMPLE_MASK, 20, 20, 0, nullptr, 0, nullptr},
    {GL_SAMPLE_SHADING, IGlesContext::MODE_SAMPLE_SHADING, GL_SAMPLE_SHADING, 20, 30, 8979, SAMPLE_SHADING_REFUSAL,
     8979, SAMPLE_SHADING_REFUSAL},
};

static_assert(sizeof(CAPABILITIES) / sizeof(CAPABILITIES[0]) == 13, "CAPABILITY_SLOTS names every entry");

namespace {
constexpr bool everyModeHasItsBit()
{
    for (const CapabilityEntry& entry : CAPABILITIES) {
        if (uint32_t(entry.mode) >= 32)
            return false;
    }
    return true;
}
} // namespace

// The common switch relies on it: the mode set's own range tests fold away.
static_assert(everyModeHasItsBit(), "every mode of the table has a bit in the context's mode set");

const CapabilityEntry* const CAPABILITY_SLOTS[32] = {
    nullptr, nullptr, &CAPABILITIES[4], nullptr,
    &CAPABILITIES[0], nullptr, nullptr, nullptr,
    nullptr, nullptr, &CAPABILITIES[3], nullptr,
    &CAPABILITIES[1], &CAPABILITIES[8], nullptr, nullptr,
    &CAPABILITIES[12], &CAPABILITIES[7], nullptr, &CAPABILITIES[6],
    &CAPABILITIES[9], nullptr, nullptr, nullptr,
    &CAPABILITIES[10], nullptr, nullptr, &CAPABILITIES[11],
    nullptr, nullptr, &CAPABILITIES[2], &CAPABILITIES[5]};

namespace {

// The refusals live out of line, so that the common switch keeps few
// registers of its own. The two debug capabilities, which the table does
// not hold, are handled there too, so that the common switch does not test
// for them first.
[[gnu::cold, gnu::noinline]] void switchOtherCapability(IGlesContext& context, GLenum cap, bool enable, const char* function)
{
    if (cap == GL_DEBUG_OUTPUT) {
        if (enable)
            context.filterControl().enable();
        else
            context.filterControl().disable();
        return;
    }
    if (cap == GL_DEBUG_OUTPUT_SYNCHRONOUS) {
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    VORN_REPORT(ERROR, context, 12342, MEDIUM, "GLES: (%s %i) Unrecognized mode [%d] requested", function, __LINE__,
                int(cap));
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
}

[[gnu::cold, gnu::noinline]] void refuseNewerCapability(IGlesContext& context, const CapabilityEntry& entry,
                                                         bool enable, const char* function)
{
    VORN_REPORT(ERROR, context, enable ? entry.enableRefusalId : entry.disableRefusalId, MEDIUM,
                "GLES: (%s %i) %s", function, __LINE__, enable ? entry.enableRefusal : entry.disableRefusal);
    context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
}

} // namespace

namespace {

// The desktop switch and the mode set: over the library's own context
// (ContextImpl) direct calls, over any other one the interface's. The
// switch answers the error slot's last result.
inline GLenum desktopSwitch(IGlesContext& context, GLenum cap, bool enable)
{
    if (enable)
        context.glProxy()->glEnable(cap);
    else
        context.glProxy()->glDisable(cap);
    return context.getErrorStack().lastResult();
}

// common: the error proxy's inline path as the caller answered it (false:
// ask at the call).
inline GLenum desktopSwitch(ContextImpl& context, GLenum cap, bool enable, bool common = false)
{
    GLErrorProxyInline proxy(*context.errorProxy(), common);
    if (enable)
        proxy.glEnable(cap);
    else
        proxy.glDisable(cap);
    return proxy.lastResult();
}

inline void recordMode(IGlesContext& context, IGlesContext::Mode mode, bool enable)
{
    if (enable)
        context.enableMode(mode);
    else
        context.disableMode(mode);
}

inline void recordMode(ContextImpl& context, IGlesContext::Mode mode, bool enable)
{
    if (enable)
        context.ContextImpl::enableMode(mode);
    else
        context.ContextImpl::disableMode(mode);
}

template <typename Context>
[[gnu::always_inline]] inline void switchOn(Context& context, IGlesContext& refusing, GLenum cap, bool enable,
                                            const char* function)
{
    const CapabilityEntry* entry = findCapability(cap);
    if (entry == nullptr) {
        switchOtherCapability(refusing, cap, enable, function);
        return;
    }
    if (entry->switchableFrom > 20 && int(context.getType()) < entry->switchableFrom) {
        refuseNewerCapability(refusing, *entry, enable, function);
        return;
    }
    // Blending is also switched per draw buffer, past the record, so a
    // recorded GL_BLEND may no longer hold for every draw buffer.
    if (context.isModeEnabled(entry->mode) == enable && entry->mode != IGlesContext::MODE_BLEND)
        return;
    if (desktopSwitch(context, entry->desktopCap, enable) != GL_NO_ERROR)
        return;
    recordMode(context, entry->mode, enable);
}

} // namespace

template <bool enable>
void switchOwnCapability(ContextImpl& context, GLenum cap, bool common)
{
    const CapabilityEntry* entry = findCapability(cap);
    if (__builtin_expect(entry == nullptr, 0))
        return switchOtherCapability(context, cap, enable, enable ? "glEnable" : "glDisable");
    // Every context type is at least 2.0, so an entry switchable from 2.0
    // passes this test without asking for it first.
    if (__builtin_expect(int(context.getType()) < entry->switchableFrom, 0))
        return refuseNewerCapability(context, *entry, enable, enable ? "glEnable" : "glDisable");
    // Blending is also switched per draw buffer, past the record, so a
    // recorded GL_BLEND may no longer hold for every draw buffer.
    const IGlesContext::Mode mode = entry->mode;
    if (uint32_t(mode) >= 32)
        __builtin_unreachable(); // everyModeHasItsBit
    if (context.isModeEnabled(mode) == enable && mode != IGlesContext::MODE_BLEND)
        return;
    if (desktopSwitch(context, entry->desktopCap, enable, common) != GL_NO_ERROR)
        return;
    recordMode(context, mode, enable);
}

template void switchOwnCapability<true>(ContextImpl& context, GLenum cap, bool common);
template void switchOwnCapability<false>(ContextImpl& context, GLenum cap, bool common);

void switchCapability(IGlesContext& context, GLenum cap, bool enable, const char* function)
{
    switchOn(context, context, cap, enable, function);
}

void switchCapability(ContextImpl* impl, IGlesContext& context, GLenum cap, bool enable, const char* function)
{
    if (impl != nullptr)
        switchOn(*impl, context, cap, enable, function);
    else
        switchOn(context, context, cap, enable, function);
}

} // namespace gles
