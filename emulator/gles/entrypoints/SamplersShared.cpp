#include "gles/entrypoints/SamplersShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IGlesContext.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace gles {

namespace {

bool oneOf(GLint value, std::initializer_list<GLenum> set)
{
    return std::find(set.begin(), set.end(), static_cast<GLenum>(value)) != set.end();
}

const std::initializer_list<GLenum> KEPT_PNAMES = {
    GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,      GL_TEXTURE_WRAP_T,     GL_TEXTURE_WRAP_R,
    GL_TEXTURE_MIN_LOD,    GL_TEXTURE_MAX_LOD,    GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_COMPARE_FUNC};
// GL_CLAMP_TO_BORDER is kept too: the desktop sampler has it, so the
// emulated one must say so.
const std::initializer_list<GLenum> WRAPS = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE};
const std::initializer_list<GLenum> MAG_FILTERS = {GL_NEAREST, GL_LINEAR};
const std::initializer_list<GLenum> MIN_FILTERS = {GL_NEAREST,
                                                   GL_LINEAR,
                                                   GL_NEAREST_MIPMAP_NEAREST,
                                                   GL_LINEAR_MIPMAP_NEAREST,
                                                   GL_NEAREST_MIPMAP_LINEAR,
                                                   GL_LINEAR_MIPMAP_LINEAR};
const std::initializer_list<GLenum> COMPARE_MODES = {GL_COMPARE_REF_TO_TEXTURE, GL_NONE};
const std::initializer_list<GLenum> COMPARE_FUNCS = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};

// Whether an enum-valued parameter takes the value; true for the others.
bool valueInSet(GLenum pname, GLint value)
{
    switch (pname) {
    case GL_TEXTURE_WRAP_S: case GL_TEXTURE_WRAP_T: case GL_TEXTURE_WRAP_R: return oneOf(value, WRAPS);
    case GL_TEXTURE_MIN_FILTER: return oneOf(value, MIN_FILTERS);
    case GL_TEXTURE_MAG_FILTER: return oneOf(value, MAG_FILTERS);
    case GL_TEXTURE_COMPARE_MODE: return oneOf(value, COMPARE_MODES);
    case GL_TEXTURE_COMPARE_FUNC: return oneOf(value, COMPARE_FUNCS);
    default: return true;
    }
}

struct SetterNames {
    const char* entry;
    const char* success;
    const char* gles2Text;
    khrdebug::MessageId gles2Id;
};

SetterNames namesOf(SamplerSetter setter)
{
    switch (setter) {
    case SamplerSetter::F:
        return {"glSamplerParameterf", "_on_successful_gl_sampler_parameterf",
                "GLES: (%s %i) glSamplerParameterf() is not supported for GLES2.0 contexts", 9352};
    case SamplerSetter::Fv:
        return {"glSamplerParameterfv", "_on_successful_gl_sampler_parameterfv",
                "GLES: (%s %i) glSamplerParameterfv() is unsupported for GLES2.0 contexts", 9353};
    case SamplerSetter::I:
        return {"glSamplerParameteri", "_on_successful_gl_sampler_parameteri",
                "GLES: (%s %i) glSamplerParameteri() is not supported for GLES2.0 contexts", 9360};
    case SamplerSetter::Iv:
    default:
        return {"glSamplerParameteriv", "_on_successful_gl_sampler_parameteriv",
                "GLES: (%s %i) glSamplerParameteriv() is not supported for GLES2.0 contexts", 9361};
    }
}

// Step 5: which pnames the setter takes, and whether their values are tested.
bool pnameAccepted(SamplerSetter setter, ContextType type, GLenum pname, bool& testValues)
{
    const bool kept = oneOf(static_cast<GLint>(pname), KEPT_PNAMES);
    const bool border = pname == GL_TEXTURE_BORDER_COLOR; // the vector forms' own pname
    switch (setter) {
    case SamplerSetter::F:
        testValues = false;
        return kept;
    case SamplerSetter::Fv:
        testValues = false;
        return type > 30 || kept || border;
    case SamplerSetter::I:
        testValues = true;
        return kept || pname == GL_TEXTURE_SRGB_DECODE_EXT;
    case SamplerSetter::Iv:
    default:
        testValues = true;
        return type > 30 || kept || border || pname == GL_TEXTURE_SRGB_DECODE_EXT;
    }
}

void callDesktop(IGlesContext& context, const SamplerSetterCall& call)
{
    const auto gl = context.getGLFunctionProxy();
    switch (call.setter) {
    case SamplerSetter::F: gl->glSamplerParameterf(call.sampler, call.pname, call.lod); break;
    case SamplerSetter::Fv: gl->glSamplerParameterfv(call.sampler, call.pname, call.floats); break;
    case SamplerSetter::I: gl->glSamplerParameteri(call.sampler, call.pname, call.enumValue); break;
    case SamplerSetter::Iv:
        // The pure-integer forms reach the desktop as such, so that integer
        // textures see the same border colour.
        switch (call.ints_mode) {
        case BorderColourInts::Signed: gl->glSamplerParameterIiv(call.sampler, call.pname, call.ints); break;
        case BorderColourInts::Unsigned:
            gl->glSamplerParameterIuiv(call.sampler, call.pname, reinterpret_cast<const GLuint*>(call.ints));
            break;
        case BorderColourInts::Normalised: gl->glSamplerParameteriv(call.sampler, call.pname, call.ints); break;
        }
        break;
    }
}

void storeBorderColour(ISamplerObject& sampler, const SamplerSetterCall& call)
{
    float colour[4];
    for (int i = 0; i < 4; ++i) {
        if (call.setter == SamplerSetter::Fv) {
            colour[i] = call.floats[i];
        } else {
            colour[i] = borderColourComponent(call.ints[i], call.ints_mode);
        }
    }
    sampler.setBorderColorEXT(colour);
}

} // namespace

void setSamplerParameter(IGlesContext& context, const SamplerSetterCall& call)
{
    const SetterNames names = namesOf(call.setter);
    if (call.setter != SamplerSetter::Fv) {
        hostBackendCommitChanges(context);
    }
    if (context.getType() < 30) {
        VORN_REPORT(ERROR, context, names.gles2Id, MEDIUM, names.gles2Text, names.entry, __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    if (call.setter == SamplerSetter::Fv) {
        hostBackendCommitChanges(context);
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const std::shared_ptr<ISamplerObject> sampler = context.getSharedContext()->getSamplerObject(call.sampler);
    if (!sampler) {
        VORN_REPORT(ERROR, context, 10115, MEDIUM, "GLES: (%s %i) Sampler [%d] was not generated", names.entry,
                    __LINE__, call.sampler);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    bool testValues = false;
    if (!pnameAccepted(call.setter, context.getType(), call.pname, testValues)) {
        VORN_REPORT(ERROR, context, 9589, MEDIUM, "GLES: (%s %i) Invalid pname [%d].", names.entry, __LINE__,
                    call.pname);
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (testValues && !valueInSet(call.pname, call.enumValue)) {
        VORN_REPORT(ERROR, context, 9587, MEDIUM, "GLES: (%s %i) Invalid param [%d] for pname [%d].", names.entry,
                    __LINE__, call.enumValue, call.pname);
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    callDesktop(context, call);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    const GLenum value = static_cast<GLenum>(call.enumValue);
    if (!valueInSet(call.pname, call.enumValue)) {
        VORN_REPORT(ERROR, context, 12577, MEDIUM, "GLES: (%s %i) Unsupported param [%d] for pname [%d]",
                    names.success, __LINE__, call.enumValue, call.pname);
        return;
    }
    switch (call.pname) {
    case GL_TEXTURE_MIN_FILTER: sampler->setTextureMinFilter(value); break;
    case GL_TEXTURE_MAG_FILTER: sampler->setTextureMagFilter(value); break;
    case GL_TEXTURE_WRAP_S: sampler->setTextureWrapS(value); break;
    case GL_TEXTURE_WRAP_T: sampler->setTextureWrapT(value); break;
    case GL_TEXTURE_WRAP_R: sampler->setTextureWrapR(value); break;
    case GL_TEXTURE_COMPARE_MODE: sampler->setTextureCompareMode(value); break;
    case GL_TEXTURE_COMPARE_FUNC: sampler->setTextureCompareFunc(value); break;
    case GL_TEXTURE_MIN_LOD: sampler->setTextureMinLod(call.lod); break;
    case GL_TEXTURE_MAX_LOD: sampler->setTextureMaxLod(call.lod); break;
    case GL_TEXTURE_BORDER_COLOR:
        if (call.setter == SamplerSetter::Fv || call.setter == SamplerSetter::Iv) {
            storeBorderColour(*sampler, call);
        }
        break;
    default:
        if (call.setter == SamplerSetter::Fv) {
            VORN_REPORT(WARNING, context, 12579, LOW, "GLES: (%s %i) Unsupported pname [%d]", names.success,
                        __LINE__, call.pname);
        } else {
            VORN_REPORT(ERROR, context, 12579, MEDIUM, "GLES: (%s %i) Unsupported pname [%d]", names.success,
                        __LINE__, call.pname);
        }
        break;
    }
}

void getSamplerParameter(IGlesContext& context, GLuint name, GLenum pname, GLint* ints, GLfloat* floats,
                         BorderColourInts intsMode)
{
    const char* entry = ints ? "glGetSamplerParameteriv" : "glGetSamplerParameterfv";
    hostBackendCommitChanges(context);
    if (context.getType() < 30) {
        if (ints) {
            VORN_REPORT(ERROR, context, 9298, MEDIUM,
                        "GLES: (%s %i) glGetSamplerParameteriv() not supported for GLES2.0 contexts", entry, __LINE__);
        } else {
            VORN_REPORT(ERROR, context, 9297, MEDIUM,
                        "GLES: (%s %i) glGetSamplerParameterfv() is not supported for GLES2.0 contexts", entry,
                        __LINE__);
        }
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const std::shared_ptr<ISamplerObject> sampler = context.getSharedContext()->getSamplerObject(name);
    if (!sampler) {
        VORN_REPORT(ERROR, context, 8481, MEDIUM, "GLES: (%s %i) Could not find descriptor for sampler object [%d]",
                    entry, __LINE__, name);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    GLenum value = 0;
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER: value = sampler->getTextureMinFilter(); break;
    case GL_TEXTURE_MAG_FILTER: value = sampler->getTextureMagFilter(); break;
    case GL_TEXTURE_WRAP_S: value = sampler->getTextureWrapS(); break;
    case GL_TEXTURE_WRAP_T: value = sampler->getTextureWrapT(); break;
    case GL_TEXTURE_WRAP_R: value = sampler->getTextureWrapR(); break;
    case GL_TEXTURE_COMPARE_MODE: value = sampler->getTextureCompareMode(); break;
    case GL_TEXTURE_COMPARE_FUNC: value = sampler->getTextureCompareFunc(); break;
    case GL_TEXTURE_MIN_LOD:
    case GL_TEXTURE_MAX_LOD: {
        const float lod = pname == GL_TEXTURE_MIN_LOD ? sampler->getTextureMinLod() : sampler->getTextureMaxLod();
        if (ints) {
            *ints = static_cast<GLint>(std::max(-2147483648.0, std::min(2147483647.0, std::floor(double(lod)))));
        } else {
            *floats = lod;
        }
        return;
    }
    case GL_TEXTURE_BORDER_COLOR: {
        float colour[4];
        sampler->getBorderColorEXT(colour);
        for (int i = 0; i < 4; ++i) {
            if (ints) {
                ints[i] = borderColourInteger(colour[i], intsMode);
            } else {
                floats[i] = colour[i];
            }
        }
        return;
    }
    default:
        VORN_REPORT(ERROR, context, 12345, MEDIUM, "GLES: (%s %i) Unrecognized pname [%d]", entry, __LINE__, pname);
        context.getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        return;
    }
    if (ints) {
        *ints = static_cast<GLint>(value);
    } else {
        *floats = static_cast<GLfloat>(value);
    }
}

} // namespace gles
