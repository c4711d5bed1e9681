#include "gles3x_proxy/GLES32Api.h"

#include "gles/ContextImpl.h"
#include "gles/ErrorStack.h"
#include "gles/GlesApiFactory.h"
#include "gles/IGlesContext.h"

#include <memory>
#include <sstream>
#include <stdexcept>

namespace gles {

GLES32Api::GLES32Api(IGlesContext& context)
    : m_context(context), m_api(*this), m_impl(dynamic_cast<ContextImpl*>(&context))
{
}

GLES32Api::GLES32Api(IGlesContext& context, GLES32ApiInterface& api)
    : m_context(context), m_api(api), m_impl(dynamic_cast<ContextImpl*>(&context))
{
}

GLES32Api::~GLES32Api() = default;

GLES32ApiInterface& GLES32Api::getGlesApi() { return m_api; }

bool GLES32Api::hasVersion(int) const { return false; }

bool GLES32Api::hasExtension(const std::string&) const { return false; }

bool GLES32Api::throw_on_invalid_versions() const { return true; }

unsigned int GLES32Api::get_target_version() const
{
    switch (m_context.getType()) {
    case CONTEXT_TYPE_GLES20:
    case CONTEXT_TYPE_GLES30:
    case CONTEXT_TYPE_GLES31:
    case CONTEXT_TYPE_GLES32:
        return static_cast<unsigned int>(m_context.getType());
    }
    throw std::runtime_error("OOPS, Unknown ContextType value in GLES32Api::get_target_version()");
}

bool GLES32Api::checkAndThrowInUnsupportedAPIVersion(const std::vector<unsigned int>& versions)
{
    const unsigned int current = get_target_version();
    for (unsigned int version : versions) {
        if (version == current) {
            return true;
        }
    }
    if (!throw_on_invalid_versions()) {
        return false;
    }
    // The refusal replaces an error still pending from an earlier call.
    m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
    std::ostringstream text;
    text << "Invalid API version (current context: " << current << ", supported by method: ";
    for (unsigned int version : versions) {
        text << version << ", ";
    }
    text << ")";
    throw std::runtime_error(text.str());
}

namespace {

std::shared_ptr<GLES32ApiInterface> makeApi(IGlesContext& context) { return std::make_shared<GLES32Api>(context); }

// Contexts create their API object through this maker on first use.
[[maybe_unused]] const bool registered = (setGlesApiFactory(&makeApi), true);

} // namespace

} // namespace gles
