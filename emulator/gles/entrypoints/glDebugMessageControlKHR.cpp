#include "gles3x_proxy/GLES32Api.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/MessageStore.h"

#include <stdexcept>
#include <vector>

namespace gles {

namespace {

const khrdebug::MessageSource ALL_SOURCES[] = {
    khrdebug::MessageSource::API,         khrdebug::MessageSource::APPLICATION,
    khrdebug::MessageSource::OTHER,       khrdebug::MessageSource::SHADER_COMPILER,
    khrdebug::MessageSource::THIRD_PARTY, khrdebug::MessageSource::WINDOW_SYSTEM,
};

const khrdebug::MessageSeverity ALL_SEVERITIES[] = {khrdebug::HIGH, khrdebug::LOW, khrdebug::MEDIUM,
                                                    khrdebug::NOTIFICATION};

// Applies 'apply' to every value when the enum is GL_DONT_CARE, else to the
// one value it names; false for an enum outside the debug enums.
template <typename E, typename Convert, typename Apply, typename All>
bool forEachNamed(GLenum value, Convert convert, const All& all, Apply apply)
{
    if (value == GL_DONT_CARE) {
        for (E each : all) {
            apply(each);
        }
        return true;
    }
    E named;
    try {
        named = convert(value);
    } catch (const std::out_of_range&) {
        return false;
    }
    apply(named);
    return true;
}

} // namespace

void GLES32Api::glDebugMessageControlKHR(GLenum source, GLenum type, GLenum severity, GLsizei count,
                                         const GLuint* ids, GLboolean enabled)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glDebugMessageControlKHR(...)", __func__, __LINE__);
    hostBackendCommitChanges(m_context);
    auto& errors = m_context.getErrorStack();
    auto& filters = m_context.filterControl();
    const bool enable = enabled != GL_FALSE;

    if (count > 0 && (source == GL_DONT_CARE || type == GL_DONT_CARE || severity != GL_DONT_CARE)) {
        errors.addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    std::vector<khrdebug::MessageType> allTypes;
    for (int t = int(khrdebug::MessageType::ERROR); t <= int(khrdebug::MessageType::POP_GROUP); ++t) {
        allTypes.push_back(khrdebug::MessageType(t));
    }
    if (!forEachNamed<khrdebug::MessageType>(type, khrdebug::toType, allTypes,
                                             [&](khrdebug::MessageType t) { filters.setTypeFiltering(t, enable); })) {
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (!forEachNamed<khrdebug::MessageSource>(source, khrdebug::toSource, ALL_SOURCES, [&](khrdebug::MessageSource s) {
            filters.setSourceFiltering(s, enable);
        })) {
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (!forEachNamed<khrdebug::MessageSeverity>(severity, khrdebug::toSeverity, ALL_SEVERITIES,
                                                 [&](khrdebug::MessageSeverity s) {
                                                     filters.setSeverityFiltering(s, enable);
                                                 })) {
        errors.addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (count > 0) {
        filters.setIdsFiltering(std::vector<khrdebug::MessageId>(ids, ids + count), enable);
    }
    if (count < 0) {
        errors.addCallResult(GL_INVALID_VALUE, false);
    }
}

} // namespace gles
