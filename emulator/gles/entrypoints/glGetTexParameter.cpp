/*
 * Answers texture parameter queries for the texture bound to the active unit, mostly from the
 * emulator's own texture object. Border colour takes a separate path, because it has four
 * components and its integer form depends on the entry point; scalar names go through
 * onGLESGetTexParameter, which produces an integer and a float result together. The integer entry
 * points meet in onGLESGetTexParameteriv and differ in the BorderColourInts mode they pass.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/IGlesContext.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/LoggingManager.h"
#include "gles/Shared.h"
#include "gles/entrypoints/TexturesShared.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>

namespace gles {

namespace {

// The array is taken by reference so that N is deduced from it; a table can grow without a
// separate count to update.
template <std::size_t N>
bool in(const GLenum (&table)[N], GLenum value)
{
    return std::find(table, table + N, value) != table + N;
}

// These tables are not the full rules: targetAndPnameValid accepts further values beside them,
// such as GL_TEXTURE_EXTERNAL_OES for every context type.
const GLenum validGLES20Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP};
const GLenum validGLES30Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
const GLenum validGLES31Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D,
                                     GL_TEXTURE_CUBE_MAP};
const GLenum validGLES20Pnames[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                    GL_TEXTURE_WRAP_T};
// Border colour is in none of the name tables, so it has to be split off before
// targetAndPnameValid runs or it would be refused as an incorrect pname.
const GLenum validGLES30Pnames[] = {
    GL_TEXTURE_BASE_LEVEL,    GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_IMMUTABLE_LEVELS,
    GL_TEXTURE_IMMUTABLE_FORMAT, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MAX_LEVEL,  GL_TEXTURE_MAX_LOD,
    GL_TEXTURE_MIN_FILTER,    GL_TEXTURE_MIN_LOD,      GL_TEXTURE_SWIZZLE_R,    GL_TEXTURE_SWIZZLE_G,
    GL_TEXTURE_SWIZZLE_B,     GL_TEXTURE_SWIZZLE_A,    GL_TEXTURE_WRAP_S,       GL_TEXTURE_WRAP_T,
    GL_TEXTURE_WRAP_R};
// GL_TEXTURE_SRGB_DECODE_EXT is listed here only, so 2.0 and 3.0 contexts are refused before the
// driver would be asked for it.
const GLenum validGLES31Pnames[] = {
    GL_DEPTH_STENCIL_TEXTURE_MODE, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_COMPARE_MODE,
    GL_TEXTURE_IMMUTABLE_LEVELS,   GL_TEXTURE_IMMUTABLE_FORMAT, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MAX_LEVEL,
    GL_TEXTURE_MAX_LOD,            GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MIN_LOD,      GL_TEXTURE_SWIZZLE_R,
    GL_TEXTURE_SWIZZLE_G,          GL_TEXTURE_SWIZZLE_B,  GL_TEXTURE_SWIZZLE_A,    GL_TEXTURE_WRAP_S,
    GL_TEXTURE_WRAP_T,             GL_TEXTURE_WRAP_R,     GL_IMAGE_FORMAT_COMPATIBILITY_TYPE,
    GL_TEXTURE_SRGB_DECODE_EXT};

// Checks target and pname against the rules of the context's version and records GL_INVALID_ENUM
// on failure. The target is judged first, so when both are wrong only the target is reported. The
// caller must stop on false and record nothing more.
bool targetAndPnameValid(IGlesContext& context, GLenum target, GLenum pname)
{
    const ContextType type = context.getType();
    const char* function = nullptr;
    bool targetValid = false;
    bool pnameValid = false;
    // ES 3.2 shares the 3.1 rules, and its messages carry the GLES31 label too.
    if (type == 31 || type == 32) {
        function = "areArgumentsValidForGLES31";
        targetValid = in(validGLES31Targets, target) || target == GL_TEXTURE_EXTERNAL_OES
                      || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
        pnameValid = in(validGLES31Pnames, pname) || pname == GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES;
    } else if (type == 30) {
        function = "areArgumentsValidForGLES30";
        targetValid = in(validGLES30Targets, target) || target == GL_TEXTURE_EXTERNAL_OES;
        pnameValid = in(validGLES30Pnames, pname) || pname == GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES;
    } else {
        // Any type other than 30, 31 and 32 lands here and gets the ES 2.0 rules.
        function = "areArgumentsValidForGLES20";
        targetValid = in(validGLES20Targets, target) || target == GL_TEXTURE_3D || target == GL_TEXTURE_EXTERNAL_OES;
        pnameValid = in(validGLES20Pnames, pname) || pname == GL_TEXTURE_WRAP_R
                     || pname == GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES || pname == GL_TEXTURE_IMMUTABLE_FORMAT;
    }
    if (!targetValid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is incorrect", function, __LINE__);
        return false;
    }
    if (!pnameValid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Pname is incorrect", function, __LINE__);
        return false;
    }
    return true;
}

// Finds the texture for a border colour query. An unlisted target and a listed target with no
// texture object both end as null with GL_INVALID_ENUM already recorded, so callers only need to
// return.
std::shared_ptr<ITextureObject> borderColourTexture(IGlesContext& context, GLenum target)
{
    std::shared_ptr<ITextureObject> texture;
    switch (target) {
    case GL_TEXTURE_2D: case GL_TEXTURE_3D: case GL_TEXTURE_2D_ARRAY: case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_EXTERNAL_OES: case GL_TEXTURE_CUBE_MAP_ARRAY: case GL_TEXTURE_2D_MULTISAMPLE:
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        texture = context.getActiveTextureUnit().getBoundTexture(target);
        break;
    default:
        break;
    }
    if (!texture) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is incorrect", "areArgumentsValidForGLES31", __LINE__);
    }
    return texture;
}

} // namespace

// Produces one scalar parameter in both integer and float form. Except in the sRGB decode branch,
// both result pointers are written without a null check, so callers pass a dummy for the form they
// do not need. After a recorded error neither result has been written.
void onGLESGetTexParameter(IGlesContext& context, GLenum target, GLenum pname, GLint* intResult,
                           GLfloat* floatResult)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    if (!targetAndPnameValid(context, target, pname)) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    // Id 0 marks the default texture, which is refused for the two immutability names just like a
    // missing texture object.
    if ((pname == GL_TEXTURE_IMMUTABLE_LEVELS || pname == GL_TEXTURE_IMMUTABLE_FORMAT)
        && (!texture || texture->getGLESid() == 0)) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Must have non default texture bound to target for given pname",
                      "areArgumentsValid", __LINE__);
        return;
    }
    // The value is read from the native driver instead of the texture object, which is why this
    // comes before the test for a missing texture.
    if (pname == GL_TEXTURE_SRGB_DECODE_EXT) {
        GLint local = 0;
        context.glProxy()->glGetTexParameteriv(target, GL_TEXTURE_SRGB_DECODE_EXT, &local);
        if (intResult != nullptr) {
            *intResult = local;
        }
        if (floatResult != nullptr) {
            *floatResult = static_cast<GLfloat>(local);
        }
        return;
    }
    // The answer is a constant 1 for each accepted target, so no texture needs to be bound.
    if (pname == GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES) {
        *intResult = 1;
        *floatResult = 1.0f;
        return;
    }
    // With no texture object the results keep what they held and no error is recorded. The
    // parameter reads below depend on this exit.
    if (!texture) {
        return;
    }
    const ITextureParameters& p = texture->getParameters();
    // The LOD limits are stored as floats, so they are handled apart from the integer switch: the
    // float result is exact and the integer result is converted by the helper.
    if (pname == GL_TEXTURE_MIN_LOD || pname == GL_TEXTURE_MAX_LOD) {
        const float value = pname == GL_TEXTURE_MIN_LOD ? p.getTextureMinLod() : p.getTextureMaxLod();
        *floatResult = value;
        *intResult = _shared_clamp_to_nearest_integer_value(value);
        return;
    }
    GLuint value = 0;
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER: value = p.getTextureMagFilter(); break;
    case GL_TEXTURE_MIN_FILTER: value = p.getTextureMinFilter(); break;
    case GL_TEXTURE_WRAP_S: value = p.getTextureWrapS(); break;
    case GL_TEXTURE_WRAP_T: value = p.getTextureWrapT(); break;
    case GL_TEXTURE_WRAP_R: value = p.getTextureWrapR(); break;
    case GL_TEXTURE_COMPARE_MODE: value = p.getTextureCompareMode(); break;
    case GL_TEXTURE_COMPARE_FUNC: value = p.getTextureCompareFunc(); break;
    case GL_TEXTURE_SWIZZLE_R: value = p.getTextureSwizzleR(); break;
    case GL_TEXTURE_SWIZZLE_G: value = p.getTextureSwizzleG(); break;
    case GL_TEXTURE_SWIZZLE_B: value = p.getTextureSwizzleB(); break;
    case GL_TEXTURE_SWIZZLE_A: value = p.getTextureSwizzleA(); break;
    case GL_DEPTH_STENCIL_TEXTURE_MODE: value = p.getDepthStencilTextureMode(); break;
    case GL_TEXTURE_BASE_LEVEL: value = p.getTextureBaseLevel(); break;
    case GL_TEXTURE_MAX_LEVEL: value = p.getTextureMaxLevel(); break;
    case GL_IMAGE_FORMAT_COMPATIBILITY_TYPE: value = p.getImageFormatCompatibilityType(); break;
    case GL_TEXTURE_IMMUTABLE_FORMAT: value = texture->isImmutable() ? 1 : 0; break;
    case GL_TEXTURE_IMMUTABLE_LEVELS: value = texture->getImmutableLevels(); break;
    // The names accepted by the tables are all handled above or before the switch. A name added to
    // a table without a case here would be answered with 0.
    default: break;
    }
    *intResult = static_cast<GLint>(value);
    *floatResult = static_cast<GLfloat>(static_cast<GLint>(value));
}

// Common path of the integer getters. Scalar names are passed on with a dummy float, while border
// colour is read as four floats and converted one by one in the mode given by ints. That mode has
// no effect on scalar names.
void onGLESGetTexParameteriv(IGlesContext& context, GLenum target, GLenum pname, GLint* params,
                             BorderColourInts ints)
{
    if (params == nullptr) {
        glErrorAndLog(context, GL_INVALID_VALUE, "params is nullptr", "onGLESGetTexParameteriv", __LINE__);
        return;
    }
    if (pname != GL_TEXTURE_BORDER_COLOR) {
        GLfloat unused = 0.0f;
        onGLESGetTexParameter(context, target, pname, params, &unused);
        return;
    }
    // Reached by ES 2.0 contexts through glGetTexParameteriv; the two EXT getters turn them away
    // earlier with a different error.
    if (context.getType() < 30) {
        glErrorAndLog(context, GL_INVALID_OPERATION,
                      "This pname is available only on gles context type not lesser than 3.0",
                      "onGLESGetTexParameteriv", __LINE__);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = borderColourTexture(context, target);
    if (!texture) {
        return;
    }
    float colour[4];
    texture->getParameters().getBorderColorEXT(colour);
    // Writes four integers, so params must have room for four when the border colour is asked for.
    for (int i = 0; i < 4; ++i) {
        params[i] = borderColourInteger(colour[i], ints);
    }
}

// Float counterpart of onGLESGetTexParameteriv: the same checks in the same order, but the border
// colour components are handed over without conversion.
void GLES32Api::glGetTexParameterfv(GLenum target, GLenum pname, GLfloat* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetTexParameterfv(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    if (params == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "params is nullptr", "onGLESGetTexParameterfv", __LINE__);
        return;
    }
    if (pname != GL_TEXTURE_BORDER_COLOR) {
        // Takes the integer result, which onGLESGetTexParameter writes whether or not it is
        // wanted.
        GLint unused = 0;
        onGLESGetTexParameter(m_context, target, pname, &unused, params);
        return;
    }
    if (m_context.getType() < 30) {
        glErrorAndLog(m_context, GL_INVALID_OPERATION,
                      "This pname is available only on gles context type not lesser than 3.0",
                      "onGLESGetTexParameterfv", __LINE__);
        return;
    }
    if (const std::shared_ptr<ITextureObject> texture = borderColourTexture(m_context, target)) {
        float colour[4];
        texture->getParameters().getBorderColorEXT(colour);
        std::copy(colour, colour + 4, params);
    }
}

// Has no version check of its own, so ES 2.0 contexts can query scalar names here; only border
// colour is limited to 3.0 and up.
void GLES32Api::glGetTexParameteriv(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetTexParameteriv(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    onGLESGetTexParameteriv(m_context, target, pname, params, BorderColourInts::Normalised);
}

void GLES32Api::glGetTexParameterIivEXT(GLenum target, GLenum pname, GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetTexParameterIivEXT(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    // Applies to each pname and runs before the null check, so an ES 2.0 context that passes a
    // null params gets GL_INVALID_ENUM, not GL_INVALID_VALUE.
    if (m_context.getType() < 30) {
        glErrorAndLog(m_context, GL_INVALID_ENUM,
                      "Entrypoint glGetTexParameterIivEXT is available only on context types not lesser than 3.0.",
                      "glGetTexParameterIivEXT", __LINE__);
        return;
    }
    onGLESGetTexParameteriv(m_context, target, pname, params, BorderColourInts::Signed);
}

void GLES32Api::glGetTexParameterIuivEXT(GLenum target, GLenum pname, GLuint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glGetTexParameterIuivEXT(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<void*>(params));
    if (m_context.getType() < 30) {
        glErrorAndLog(m_context, GL_INVALID_ENUM,
                      "Entrypoint glGetTexParameterIuivEXT is available only on context types not lesser than 3.0.",
                      "glGetTexParameterIuivEXT", __LINE__);
        return;
    }
    // Must stay ahead of the first copy, which already reads from params.
    if (params == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "params is nullptr", "onGLESGetTexParameteriv", __LINE__);
        return;
    }
    // Only what the query wrote is copied: a failed query leaves the caller's array alone.
    GLint local[4];
    // Loads the caller's present values first, so that copying back after a failed query restores
    // them. If params[0] is 7 and the target is invalid, local[0] stays 7 and 7 is written back.
    // The count is 4 for border colour and 1 otherwise, in both copies, so a one-element array is
    // not overrun.
    std::copy(params, params + (pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1), local);
    onGLESGetTexParameteriv(m_context, target, pname, local, BorderColourInts::Unsigned);
    std::copy(local, local + (pname == GL_TEXTURE_BORDER_COLOR ? 4 : 1), params);
}

} // namespace gles
