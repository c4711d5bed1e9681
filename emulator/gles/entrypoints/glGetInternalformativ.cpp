/*
 * Answers queries about the sample counts that a renderable format supports. The arguments run
 * through a chain of checks, and the first failure ends the call with params untouched. A call
 * that passes goes to the host driver when the context supports
 * IGlesContext::INTERNALFORMAT_QUERY; otherwise the answer is worked out here from the kind of
 * format and the context's getMaxSamples() value.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/TextureFormatPredicates.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/StateSetterShared.h"

namespace gles {

void GLES32Api::glGetInternalformativ(GLenum target, GLenum internalformat, GLenum pname, GLsizei bufSize,
                                      GLint* params)
{
    VORN_TRACE(LOG_GLES,
               "GLES: (%s %i) glGetInternalformativ(target=[%x] internalformat=[%x] pname=[%x] bufSize=[%d] params=[%p])",
               __func__, __LINE__, target, internalformat, pname, bufSize, static_cast<void*>(params));
    hostBackendCommitChanges(m_context);
    const ContextType type = m_context.getType();
    if (int(type) <= 29) {
        VORN_REPORT(ERROR, m_context, 9280, MEDIUM,
                    "GLES: (%s %i) glGetInternalFormativ() not supported for GLES2.0 contexts", __func__, __LINE__);
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // Clearing bit 0x2 folds GL_TEXTURE_2D_MULTISAMPLE_ARRAY (0x9102) onto
    // GL_TEXTURE_2D_MULTISAMPLE (0x9100), so one comparison accepts both. Type 30 fails the first
    // test, which leaves ES 3.0 contexts with GL_RENDERBUFFER alone.
    const bool multisampleTexture = int(type) > 30 && (target & ~GLenum(0x2)) == GL_TEXTURE_2D_MULTISAMPLE;
    if (target != GL_RENDERBUFFER && !multisampleTexture) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 10276,
                           "GLES: (%s %i) Target [%d] is not equal to GL_RENDERBUFFER nor GL_TEXTURE_2D_MULTISAMPLE (in "
                           "ES 3.1 contexts)",
                           __func__, __LINE__, int(target));
        return;
    }
    // Passing one of the three tests is enough; the format is refused when it fails them all.
    if (!_shared_is_texture_internalformat_stencil_renderable(internalformat, type) &&
        !_shared_is_texture_internalformat_depth_renderable(internalformat, type) &&
        !_shared_is_texture_internalformat_color_renderable(internalformat, 0, type)) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 9559,
                           "GLES: (%s %i) Internalformat [%d] is not color-, depth or stencil-renderable", __func__,
                           __LINE__, int(internalformat));
        return;
    }
    if (pname != GL_SAMPLES && pname != GL_NUM_SAMPLE_COUNTS) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_ENUM, 9856,
                           "GLES: (%s %i) pname [%d] is invalid (is not one of GL_NUM_SAMPLE_COUNTS or GL_SAMPLES",
                           __func__, __LINE__, int(pname));
        return;
    }
    if (bufSize < 0) {
        VORN_SETTER_REFUSE(m_context, GL_INVALID_VALUE, 12625, "GLES: (%s %i) Value of bufSize [%d] is less than 0",
                           __func__, __LINE__, bufSize);
        return;
    }
    // The driver receives bufSize and params as the caller gave them, zero and null included,
    // because the test for those comes later and guards the local answer.
    if (m_context.supportsExtension(IGlesContext::INTERNALFORMAT_QUERY)) {
        m_context.glProxy()->glGetInternalformativ(target, internalformat, pname, bufSize, params);
        return;
    }
    const bool integer = _shared_is_sized_internalformat_signed_integer(internalformat) ||
                         _shared_is_sized_internalformat_unsigned_integer(internalformat);
    // The local answers are written to params[0], so a zero size or a null pointer ends the call
    // here without an error.
    if (bufSize == 0 || params == nullptr) {
        return;
    }
    if (pname == GL_NUM_SAMPLE_COUNTS) {
        params[0] = integer ? 0 : 1;
        return;
    }
    // An integer format has no sample counts where it cannot be multisampled.
    if (integer && (type == CONTEXT_TYPE_GLES30 || target == GL_RENDERBUFFER)) {
        return;
    }
    // The fallback offers one sample count, the maximum, so a single element is written however
    // large bufSize is.
    params[0] = m_context.getImplementationDependentConstants().getMaxSamples();
}

} // namespace gles
