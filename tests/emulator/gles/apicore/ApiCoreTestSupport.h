#pragma once
// A real OpenGL ES context, never made current, with its API object: enough
// for the parts of the API core that touch neither the desktop driver nor
// EGL.
#include "gles3x_proxy/GLES32Api.h"
#include "gles/ContextImpl.h"
#include "gles/ErrorStack.h"

#include "../context/ContextTestSupport.h"

#include <memory>

namespace gles { namespace test {

struct ApiContext {
    UnusedEglContext egl;
    std::unique_ptr<ContextImpl> context;
    GLES32Api* api = nullptr;

    explicit ApiContext(ContextType type = CONTEXT_TYPE_GLES32)
        : context(std::make_unique<ContextImpl>(egl, nullptr, type))
    {
        api = dynamic_cast<GLES32Api*>(&context->getGlesApi());
        context->filterControl().enable();
    }

    GLenum error() { return context->getErrorStack().popCallResult(); }
    khrdebug::IMessageStore& store() { return context->messageStore(); }
};

}} // namespace gles::test
