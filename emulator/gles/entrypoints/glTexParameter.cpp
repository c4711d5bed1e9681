/*
 * Checks GLES texture parameter calls against the rules of the context's version, then writes
 * accepted values to the bound texture through its ITextureParameters setters; sRGB decode goes to
 * the native driver instead. The scalar entry points turn their argument into an integer, a float
 * and an enum, and onGLESTexParameter uses whichever form the name needs. Border colours have four
 * components, so the vector calls take a second path that ends in setBorderColorEXT. A failed
 * check records a GL error and stores nothing.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/EntrypointsShared.h"
#include "gles/ErrorStack.h"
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
#include <cstdint>

namespace gles {

namespace {

template <std::size_t N>
bool in(const GLenum (&table)[N], GLenum value)
{
    return std::find(table, table + N, value) != table + N;
}

// The target tables are not the whole rule: targetAndPnameValid adds GL_TEXTURE_EXTERNAL_OES for
// all three versions and further targets for some.
const GLenum validGLES20Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP};
const GLenum validGLES30Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP};
const GLenum validGLES31Targets[] = {GL_TEXTURE_2D, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP,
                                     GL_TEXTURE_2D_MULTISAMPLE};
const GLenum validGLES20Pnames[] = {GL_TEXTURE_MIN_FILTER, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_WRAP_S,
                                    GL_TEXTURE_WRAP_T};
const GLenum validGLES30Pnames[] = {
    GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_COMPARE_MODE, GL_TEXTURE_MAG_FILTER,
    GL_TEXTURE_MAX_LEVEL,  GL_TEXTURE_MAX_LOD,      GL_TEXTURE_MIN_FILTER,   GL_TEXTURE_MIN_LOD,
    GL_TEXTURE_SWIZZLE_R,  GL_TEXTURE_SWIZZLE_G,    GL_TEXTURE_SWIZZLE_B,    GL_TEXTURE_SWIZZLE_A,
    GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,       GL_TEXTURE_WRAP_R};
// GL_TEXTURE_SRGB_DECODE_EXT and GL_TEXTURE_BORDER_COLOR stand in no other name table, so
// onGLESTexParameter refuses both with GL_INVALID_ENUM on a 3.0 context. A border colour from a
// vector call does not pass through these tables and is accepted from 3.0 on.
const GLenum validGLES31Pnames[] = {
    GL_DEPTH_STENCIL_TEXTURE_MODE, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_COMPARE_MODE,
    GL_TEXTURE_MAG_FILTER,         GL_TEXTURE_MAX_LEVEL,  GL_TEXTURE_MAX_LOD,      GL_TEXTURE_MIN_FILTER,
    GL_TEXTURE_MIN_LOD,            GL_TEXTURE_SWIZZLE_R,  GL_TEXTURE_SWIZZLE_G,    GL_TEXTURE_SWIZZLE_B,
    GL_TEXTURE_SWIZZLE_A,          GL_TEXTURE_WRAP_S,     GL_TEXTURE_WRAP_T,       GL_TEXTURE_WRAP_R,
    GL_TEXTURE_SRGB_DECODE_EXT,    GL_TEXTURE_BORDER_COLOR};
const GLenum validGLTextureMagFilterParams[] = {GL_NEAREST, GL_LINEAR};
const GLenum validGLTextureMinFilterParams[] = {GL_NEAREST,
                                                GL_LINEAR,
                                                GL_NEAREST_MIPMAP_NEAREST,
                                                GL_LINEAR_MIPMAP_NEAREST,
                                                GL_NEAREST_MIPMAP_LINEAR,
                                                GL_LINEAR_MIPMAP_LINEAR};
const GLenum validGLTextureExternalMinFilterParams[] = {GL_NEAREST, GL_LINEAR};
const GLenum validGLTextureWrapParams[] = {GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_REPEAT, GL_CLAMP_TO_BORDER};
// GL_OES_EGL_image_external allows an external texture no other wrap mode, so GL_REPEAT passes for
// a 2D texture and fails for an external one.
const GLenum validGLTextureExternalWrapParams[] = {GL_CLAMP_TO_EDGE};
const GLenum validGLTextureSwizzleParams[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
const GLenum validGLTextureCompareModeParams[] = {GL_COMPARE_REF_TO_TEXTURE, GL_NONE};
const GLenum validGLTextureCompareFuncParams[] = {GL_LEQUAL, GL_GEQUAL,   GL_LESS,   GL_GREATER,
                                                  GL_EQUAL,  GL_NOTEQUAL, GL_ALWAYS, GL_NEVER};
const GLenum validGLDepthStencilTextureModeParams[] = {GL_DEPTH_COMPONENT, GL_STENCIL_INDEX};

// Checks only whether target and name exist for this version; the value is left to valueValid. The
// type is the version times ten, so 31 takes the first branch and anything below 30 the last. The
// target is tested first, so a call with both wrong is logged as a bad target.
bool targetAndPnameValid(IGlesContext& context, GLenum target, GLenum pname)
{
    const ContextType type = context.getType();
    const char* function = nullptr;
    bool targetValid = false;
    bool pnameValid = false;
    if (type > 30) {
        function = "areArgumentsValidForGLES31";
        targetValid = in(validGLES31Targets, target) || target == GL_TEXTURE_EXTERNAL_OES
                      || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
        pnameValid = in(validGLES31Pnames, pname);
    } else if (type == 30) {
        function = "areArgumentsValidForGLES30";
        targetValid = in(validGLES30Targets, target) || target == GL_TEXTURE_EXTERNAL_OES;
        pnameValid = in(validGLES30Pnames, pname);
    } else {
        function = "areArgumentsValidForGLES20";
        // OES_texture_3D brings 3D textures and their third wrap direction to 2.0 contexts, hence
        // the additions to the core tables.
        targetValid = in(validGLES20Targets, target) || target == GL_TEXTURE_3D || target == GL_TEXTURE_EXTERNAL_OES;
        pnameValid = in(validGLES20Pnames, pname) || pname == GL_TEXTURE_WRAP_R;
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

// The switch only chooses a message and an error code; the report is made once at the end. For
// filters and wraps the target decides the table: GL_LINEAR_MIPMAP_LINEAR as minification filter
// passes for GL_TEXTURE_2D and gives GL_INVALID_ENUM for GL_TEXTURE_EXTERNAL_OES.
bool valueValid(IGlesContext& context, GLenum target, GLenum pname, GLint intParam, GLenum enumParam)
{
    const bool external = target == GL_TEXTURE_EXTERNAL_OES;
    const char* text = nullptr;
    GLenum error = GL_INVALID_ENUM;
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
        if (!in(validGLTextureMagFilterParams, enumParam)) {
            text = "param for GL_TEXTURE_MAG_FILTER is incorrect";
        }
        break;
    case GL_TEXTURE_MIN_FILTER:
        if (external && !in(validGLTextureExternalMinFilterParams, enumParam)) {
            text = "param for GL_TEXTURE_MIN_FILTER with target of GL_TEXTURE_EXTERNAL_OES is incorrect";
        } else if (!external && !in(validGLTextureMinFilterParams, enumParam)) {
            text = "param for GL_TEXTURE_MIN_FILTER is incorrect";
        }
        break;
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_WRAP_R:
        if (external && !in(validGLTextureExternalWrapParams, enumParam)) {
            text = "param for GL_TEXTURE_WRAP with target of GL_TEXTURE_EXTERNAL_OES is incorrect";
        } else if (!external && !in(validGLTextureWrapParams, enumParam)) {
            text = "param for GL_TEXTURE_WRAP is incorrect";
        }
        break;
    case GL_TEXTURE_BASE_LEVEL:
    case GL_TEXTURE_MAX_LEVEL:
        // A level is a number and not an enum, hence GL_INVALID_VALUE. The sign test must come
        // before store, which casts the level to GLuint: -1 would turn into 4294967295.
        if (intParam < 0) {
            text = "GL_TEXTURE_BASE_LEVEL and GL_TEXTURE_MAX_LEVEL must be non negative";
            error = GL_INVALID_VALUE;
        }
        break;
    case GL_TEXTURE_COMPARE_MODE:
        if (!in(validGLTextureCompareModeParams, enumParam)) {
            text = "param for GL_TEXTURE_COMPARE_MODE is incorrect";
        }
        break;
    case GL_TEXTURE_COMPARE_FUNC:
        if (!in(validGLTextureCompareFuncParams, enumParam)) {
            text = "param for GL_TEXTURE_COMPARE_FUNC is incorrect";
        }
        break;
    case GL_TEXTURE_SWIZZLE_R:
    case GL_TEXTURE_SWIZZLE_G:
    case GL_TEXTURE_SWIZZLE_B:
    case GL_TEXTURE_SWIZZLE_A:
        if (!in(validGLTextureSwizzleParams, enumParam)) {
            text = "param for GL_TEXTURE_SWIZZLE is incorrect";
        }
        break;
    case GL_DEPTH_STENCIL_TEXTURE_MODE:
        if (!in(validGLDepthStencilTextureModeParams, enumParam)) {
            text = "param for GL_DEPTH_STENCIL_TEXTURE_MODE is incorrect";
        }
        break;
    default:
        break;
    }
    if (text != nullptr) {
        glErrorAndLog(context, error, text, "areArgumentsValid", __LINE__);
        return false;
    }
    return true;
}

// Passes on the one form of the value that the name calls for: the float for the LOD limits, the
// integer for the levels, the enum for the rest. Nothing is checked here, so it must follow
// valueValid; a name without a case is dropped silently.
void store(ITextureParameters& p, GLenum pname, GLint intParam, GLfloat floatParam, GLenum enumParam)
{
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER: p.setTextureMagFilter(enumParam); break;
    case GL_TEXTURE_MIN_FILTER: p.setTextureMinFilter(enumParam); break;
    case GL_TEXTURE_WRAP_S: p.setTextureWrapS(enumParam); break;
    case GL_TEXTURE_WRAP_T: p.setTextureWrapT(enumParam); break;
    case GL_TEXTURE_WRAP_R: p.setTextureWrapR(enumParam); break;
    case GL_TEXTURE_MIN_LOD: p.setTextureMinLod(floatParam); break;
    case GL_TEXTURE_MAX_LOD: p.setTextureMaxLod(floatParam); break;
    case GL_TEXTURE_BASE_LEVEL: p.setTextureBaseLevel(static_cast<GLuint>(intParam)); break;
    case GL_TEXTURE_MAX_LEVEL: p.setTextureMaxLevel(static_cast<GLuint>(intParam)); break;
    case GL_TEXTURE_COMPARE_MODE: p.setTextureCompareMode(enumParam); break;
    case GL_TEXTURE_COMPARE_FUNC: p.setTextureCompareFunc(enumParam); break;
    case GL_TEXTURE_SWIZZLE_R: p.setTextureSwizzleR(enumParam); break;
    case GL_TEXTURE_SWIZZLE_G: p.setTextureSwizzleG(enumParam); break;
    case GL_TEXTURE_SWIZZLE_B: p.setTextureSwizzleB(enumParam); break;
    case GL_TEXTURE_SWIZZLE_A: p.setTextureSwizzleA(enumParam); break;
    case GL_DEPTH_STENCIL_TEXTURE_MODE: p.setDepthStencilTextureMode(enumParam); break;
    default: break;
    }
}

// A multisample texture has no sampler state and only the one level: ES
// refuses the sampler-state names on its targets and a base level other than
// 0. The desktop driver never sees these calls to refuse them itself.
bool multisampleRulesMet(IGlesContext& context, GLenum target, GLenum pname, GLint intParam)
{
    if (target != GL_TEXTURE_2D_MULTISAMPLE && target != GL_TEXTURE_2D_MULTISAMPLE_ARRAY) {
        return true;
    }
    // Swizzle, maximum level and depth-stencil mode are texture state rather than sampler state
    // and fall to the default, which accepts them.
    switch (pname) {
    case GL_TEXTURE_MIN_FILTER: case GL_TEXTURE_MAG_FILTER: case GL_TEXTURE_WRAP_S: case GL_TEXTURE_WRAP_T:
    case GL_TEXTURE_WRAP_R: case GL_TEXTURE_MIN_LOD: case GL_TEXTURE_MAX_LOD: case GL_TEXTURE_COMPARE_MODE:
    case GL_TEXTURE_COMPARE_FUNC: case GL_TEXTURE_BORDER_COLOR:
        glErrorAndLog(context, GL_INVALID_ENUM, "Pname is sampler state, which a multisample texture has not",
                      "areArgumentsValid", __LINE__);
        return false;
    case GL_TEXTURE_BASE_LEVEL:
        if (intParam != 0) {
            glErrorAndLog(context, GL_INVALID_OPERATION, "The base level of a multisample texture must be 0",
                          "areArgumentsValid", __LINE__);
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Turns a float parameter into an enum by cutting off the fraction and keeping the low 32 bits.
// 9729.0 gives 0x2601, which is GL_LINEAR, 9728.9 gives 9728, which is GL_NEAREST, and -1.0 gives
// 0xFFFFFFFF.
GLenum floatToEnum(GLfloat v)
{
    const double t = std::trunc(static_cast<double>(v));
    // C++ leaves the conversion of NaN or an out-of-range value to int64_t undefined, so these and
    // the infinities give 0. The upper bound is 2^63 itself, excluded by >=, since the largest
    // int64_t has no exact double.
    if (std::isnan(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) {
        return 0;
    }
    // Going through int64_t keeps negative values defined; casting a double such as -1.0 straight
    // to an unsigned type is not.
    return static_cast<GLenum>(static_cast<uint64_t>(static_cast<int64_t>(t)));
}

// The border-colour paths read no target table; a target the unit does not
// bind is refused as the scalar path would refuse it.
std::shared_ptr<ITextureObject> borderColourTexture(IGlesContext& context, GLenum target)
{
    std::shared_ptr<ITextureObject> texture;
    // The switch keeps unknown targets away from getBoundTexture. They leave texture null, just as
    // an empty binding does, and the one test below reports both; a null result tells the caller
    // that the error is already recorded.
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

// Common end of the scalar calls and of the vector calls for names other than the border colour.
// The three value arguments are the same parameter in three forms, and the name decides which one
// is used.
void onGLESTexParameter(IGlesContext& context, GLenum target, GLenum pname, GLint intParam, GLfloat floatParam,
                        GLenum enumParam)
{
    // Contexts of a share group can use the same texture, so the lock covers the checks, the
    // lookup and the store as one step. It is the section that onGLESTexStorage2D and
    // onGLESTexStorage3D take too.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // Order matters: valueValid presumes a known name, and short-circuiting stops at the first
    // failure, so these checks record one error at most.
    if (!targetAndPnameValid(context, target, pname) || !valueValid(context, target, pname, intParam, enumParam)
        || !multisampleRulesMet(context, target, pname, intParam)) {
        return;
    }
    // sRGB decode has no case in store, so it must branch off before it; the driver gets the
    // integer form, whose value is not tested here.
    if (pname == GL_TEXTURE_SRGB_DECODE_EXT) {
        context.glProxy()->glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, intParam);
        return;
    }
    // Only the scalar calls get here with a border colour, and one value cannot fill four
    // components, so nothing is stored.
    if (pname == GL_TEXTURE_BORDER_COLOR) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture) {
        return;
    }
    store(texture->getParameters(), pname, intParam, floatParam, enumParam);
    // The external texture's own parameters are written first; the internal set is kept in step
    // with them, and is touched only while an EGL image is attached.
    if (texture->getTextureTarget() == GL_TEXTURE_EXTERNAL_OES && texture->getEGLImageAttachedTo()) {
        // The image's internal 2D texture samples in the external one's stead.
        store(texture->getParamsofInternalTex2DofTexExtOES(), pname, intParam, floatParam, enumParam);
    }
}

// Integer border colours: the plain form takes normalised signed values as
// ES converts them; the pure-integer forms keep the integers themselves.
void onGLESTexParameteriv(IGlesContext& context, GLenum target, GLenum pname, const GLint* params,
                          BorderColourInts ints)
{
    // Tested before the first read of params. The code below reads params[0] for any name and four
    // entries only for the border colour.
    if (params == nullptr) {
        glErrorAndLog(context, GL_INVALID_VALUE, "params is nullptr", "onGLESTexParameteriv", __LINE__);
        return;
    }
    if (pname != GL_TEXTURE_BORDER_COLOR) {
        onGLESTexParameter(context, target, pname, params[0], static_cast<GLfloat>(params[0]),
                           static_cast<GLenum>(params[0]));
        return;
    }
    if (context.getType() < 30) {
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    // The border colour counts as sampler state, so multisample targets stop here with
    // GL_INVALID_ENUM. The 0 fills the base level argument, which plays no part for this name.
    if (!multisampleRulesMet(context, target, pname, 0)) {
        return;
    }
    const std::shared_ptr<ITextureObject> texture = borderColourTexture(context, target);
    if (!texture) {
        return;
    }
    float colour[4];
    for (int i = 0; i < 4; ++i) {
        // The same bits mean different colours by entry point, so ints travels down from it:
        // Normalised from glTexParameteriv, Signed and Unsigned from the Iiv and Iuiv calls.
        colour[i] = borderColourComponent(params[i], ints);
    }
    texture->getParameters().setBorderColorEXT(colour);
}

// Levels use the integer from the shared rounding helper, enums the truncated floatToEnum value
// and LOD limits the float itself, so all three are passed on and the name picks one later.
void GLES32Api::glTexParameterf(GLenum target, GLenum pname, GLfloat param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexParameterf(target=[%x] pname=[%x] params=[%f])", __func__, __LINE__,
               target, pname, static_cast<double>(param));
    onGLESTexParameter(m_context, target, pname, _shared_clamp_to_nearest_integer_value(param), param,
                       floatToEnum(param));
}

void GLES32Api::glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexParameterfv(target=[%x] pname=[%x] params=[%p])", __func__, __LINE__,
               target, pname, static_cast<const void*>(params));
    if (params == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "params is nullptr", "onGLESTexParameterfv", __LINE__);
        return;
    }
    if (pname != GL_TEXTURE_BORDER_COLOR) {
        onGLESTexParameter(m_context, target, pname, _shared_clamp_to_nearest_integer_value(params[0]), params[0],
                           floatToEnum(params[0]));
        return;
    }
    if (m_context.getType() < 30) {
        m_context.getErrorStack().addCallResult(GL_INVALID_OPERATION, false);
        return;
    }
    if (!multisampleRulesMet(m_context, target, pname, 0)) {
        return;
    }
    if (const std::shared_ptr<ITextureObject> texture = borderColourTexture(m_context, target)) {
        // Float colours go in as they are, without the conversion that integer colours need;
        // params must point to four floats.
        texture->getParameters().setBorderColorEXT(params);
    }
}

void GLES32Api::glTexParameteri(GLenum target, GLenum pname, GLint param)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexParameteri(target=[%x] pname=[%x] params=[%d])", __func__, __LINE__,
               target, pname, param);
    onGLESTexParameter(m_context, target, pname, param, static_cast<GLfloat>(param), static_cast<GLenum>(param));
}

void GLES32Api::glTexParameteriv(GLenum target, GLenum pname, const GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexParameteriv(target=[%x] pname=[%x] params=[%p])", __func__, __LINE__,
               target, pname, static_cast<const void*>(params));
    onGLESTexParameteriv(m_context, target, pname, params, BorderColourInts::Normalised);
}

void GLES32Api::glTexParameterIivEXT(GLenum target, GLenum pname, const GLint* params)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glTexParameterIivEXT(target=[%x] pname=[%x] params=[%p])", __func__,
               __LINE__, target, pname, static_cast<const void*>(params));
    // Tested ahead of the common function because here the whole entry point needs 3.0, not just
    // the border colour.
    if (m_context.getType() < 30) {
        glErrorAndLog(m_context, GL_INVALID_ENUM,
                      "Entrypoint glTexParameterIivEXT is available only on context types not lesser than 3.0.",
                      "glTexParameterIivEXT", __LINE__);
        return;
    }
    onGLESTexParameteriv(m_context, target, pname, params, BorderColourInts::Signed);
}

// Copies the unsigned values to a local signed array, since onGLESTexParameteriv takes GLint; the
// Unsigned tag tells borderColourComponent how to read the bits. 0xFFFFFFFF travels as -1.
void GLES32Api::glTexParameterIuivEXT(GLenum target, GLenum pname, const GLuint* params)
{
    if (m_context.getType() < 30) {
        glErrorAndLog(m_context, GL_INVALID_ENUM,
                      "Entrypoint glTexParameterIuivEXT is available only on context types not lesser than 3.0.",
                      "glTexParameterIuivEXT", __LINE__);
        return;
    }
    // The copy below reads params[0], so the null test in onGLESTexParameteriv would come too
    // late.
    if (params == nullptr) {
        glErrorAndLog(m_context, GL_INVALID_VALUE, "params is nullptr", "onGLESTexParameteriv", __LINE__);
        return;
    }
    GLint local[4] = {static_cast<GLint>(params[0]), 0, 0, 0};
    // For other names the caller may pass one value only, so reading params[1] to params[3] would
    // run past its array.
    if (pname == GL_TEXTURE_BORDER_COLOR) {
        for (int i = 1; i < 4; ++i) {
            local[i] = static_cast<GLint>(params[i]);
        }
    }
    onGLESTexParameteriv(m_context, target, pname, local, BorderColourInts::Unsigned);
}

} // namespace gles
