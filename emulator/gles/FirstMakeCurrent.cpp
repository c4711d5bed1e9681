/*
 * Brings a desktop GL context that has just become current into step with an ES context object.
 * The entry point first fills the implementation limits, then resets the texture units and builds
 * the system framebuffer, and only then compares desktop state with the context's values. Integer
 * state goes through tables whose rows pair a desktop query with a context getter and a corrective
 * call; a mismatch there is reported and corrected, while boolean state, float state and
 * capabilities are corrected without a message from here. For the scissor size and the viewport
 * the flow is reversed: the context adopts what the desktop holds.
 */
#include "gles/FirstMakeCurrent.h"

#include "gles3x_proxy/GLES32Api.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/BoundBuffer.h"
#include "gles/ErrorStack.h"
#include "gles/IBlendingInfo.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISamplerObject.h"
#include "gles/ISystemFBO.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace gles {

namespace {

// The messages carry this one name even when a helper formats them, so the line number printed
// beside it is what tells the places apart.
const char* const FUNCTION_NAME = "init_context_data_from_within_active_context";

// Banners printed; only the first context of the process prints one.
int n_runs = 0;

// Floating-point state differs only beyond this; a NaN difference counts as equal.
bool differs(float desktop, float context) { return std::fabs(desktop - context) > 0.0001f; }

// Colours are set whole when any channel differs.
template <class ContextChannel>
bool anyChannelDiffers(const GLfloat (&desktop)[4], ContextChannel contextChannel)
{
    for (int i = 0; i < 4; ++i) {
        if (differs(desktop[i], contextChannel(i))) {
            return true;
        }
    }
    return false;
}

// glGetString returns null when it fails, and printing a null through %s is undefined, so a
// visible word takes its place.
const char* text(const GLubyte* value) { return value ? reinterpret_cast<const char*>(value) : "NULL"; }

// The OpenGL ES name of the buffer the context has bound to a target.
GLuint boundBufferName(IGlesContext& context, GLenum target)
{
    // No bound buffer becomes 0, the value GL itself reports for an empty binding, so an unbound
    // target on both sides compares as equal.
    std::shared_ptr<IBufferObject> buffer = contextBoundBuffer(context, target);
    return buffer ? buffer->getGlesId() : 0;
}

} // namespace

// Skips the call when the capability already has the wanted value, for example dither read as 1
// and wanted as 1. Both values must be 0 or 1: the comparison is exact, and a wanted value other
// than 1 disables.
void _configure_mode_if_needed(IGlesContext& context, unsigned int capability, unsigned char current,
                               unsigned char wanted)
{
    if (current == wanted) {
        return;
    }
    // The ES entry points own the capability rule and the mode set.
    GLES32ApiInterface& api = context.getGlesApi();
    if (wanted == 1) {
        api.glEnable(capability);
    } else {
        api.glDisable(capability);
    }
}

namespace {

// ------------------------------------------------------ initial-state checks

using Reader = GLint (*)(IGlesContext& context);
using Corrector = void (*)(IGlesContext& context, GLApiInterface& gl);

// One row of an initial-state table. The getter and the corrector are plain function pointers, so
// the lambdas in the tables cannot capture; everything they need comes in through the context and
// the proxy.
struct StateCheck {
    GLenum parameter;
    const char* name;
    khrdebug::MessageId id;
    Reader contextValue;
    Corrector correct;
};

// Serves four rows, because GL sets the four blend factors in one call. If several factors differ,
// each differing row reports its own message and repeats this same call, which changes nothing the
// second time.
void blendFunction(IGlesContext& c, GLApiInterface& gl)
{
    const IBlendingInfo& b = c.getBlendingInfo();
    gl.glBlendFuncSeparate(b.getPixelArithmeticForSrcRgb(), b.getPixelArithmeticForDstRgb(),
                           b.getPixelArithmeticForSrcAlpha(), b.getPixelArithmeticForDstAlpha());
}

void blendEquation(IGlesContext& c, GLApiInterface& gl)
{
    const IBlendingInfo& b = c.getBlendingInfo();
    gl.glBlendEquationSeparate(b.getBlendEquationRgb(), b.getBlendEquationAlpha());
}

// The separate variants with GL_BACK leave the front face alone. The front rows have correctors of
// their own, so a difference on one side never rewrites the other.
void backStencilOp(IGlesContext& c, GLApiInterface& gl)
{
    gl.glStencilOpSeparate(GL_BACK, c.getStencilBackFail(), c.getStencilBackPassDepthFail(),
                           c.getStencilBackPassDepthPass());
}

void backStencilFunc(IGlesContext& c, GLApiInterface& gl)
{
    gl.glStencilFuncSeparate(GL_BACK, c.getStencilBackFunc(), GLint(c.getStencilBackRef()), c.getStencilBackValueMask());
}

void frontStencilOp(IGlesContext& c, GLApiInterface& gl)
{
    gl.glStencilOpSeparate(GL_FRONT, c.getStencilFail(), c.getStencilPassDepthFail(), c.getStencilPassDepthPass());
}

void frontStencilFunc(IGlesContext& c, GLApiInterface& gl)
{
    gl.glStencilFuncSeparate(GL_FRONT, c.getStencilFunc(), GLint(c.getStencilRef()), c.getStencilValueMask());
}

// #PNAME keeps the constant's spelling, so the message shows the GL name rather than its number.
// The target has to be the one whose binding PNAME queries; nothing checks that the two belong
// together.
#define BUFFER_CHECK(PNAME, TARGET, ID)                                                                            \
    {PNAME, #PNAME, ID, [](IGlesContext& c) { return GLint(boundBufferName(c, TARGET)); },                          \
     [](IGlesContext& c, GLApiInterface& gl) { gl.glBindBuffer(TARGET, boundBufferName(c, TARGET)); }}
// For pixel storage one constant serves both as the query and as the argument of glPixelStorei, so
// no separate target is needed.
#define PIXEL_STORE_CHECK(PNAME, GETTER, ID)                                                                       \
    {PNAME, #PNAME, ID, [](IGlesContext& c) { return GLint(c.getPixelStoreProperties().GETTER()); },                \
     [](IGlesContext& c, GLApiInterface& gl) { gl.glPixelStorei(PNAME, c.getPixelStoreProperties().GETTER()); }}
#define BLEND_CHECK(PNAME, GETTER, ID, CORRECT)                                                                    \
    {PNAME, #PNAME, ID, [](IGlesContext& c) { return GLint(c.getBlendingInfo().GETTER()); }, CORRECT}
// The corrector is a parameter here because one GL call may cover several rows. A lambda passed
// for it must keep its commas inside parentheses, or the preprocessor would split it into further
// arguments.
#define STATE_CHECK(PNAME, GETTER, ID, CORRECT) {PNAME, #PNAME, ID, [](IGlesContext& c) { return GLint(c.GETTER()); }, CORRECT}

// Row order is the order of reports and corrections, while the array of reads next to it sets the
// order of the queries. A parameter added to the checks must be added to the reads as well;
// otherwise its desktop value counts as 0.
const StateCheck ES31_CHECKS[] = {
    BUFFER_CHECK(GL_SHADER_STORAGE_BUFFER_BINDING, GL_SHADER_STORAGE_BUFFER, 0x2989),
    BUFFER_CHECK(GL_DISPATCH_INDIRECT_BUFFER_BINDING, GL_DISPATCH_INDIRECT_BUFFER, 0x2975),
    BUFFER_CHECK(GL_ATOMIC_COUNTER_BUFFER_BINDING, GL_ATOMIC_COUNTER_BUFFER, 0x2962),
    BUFFER_CHECK(GL_DRAW_INDIRECT_BUFFER_BINDING, GL_DRAW_INDIRECT_BUFFER, 0x2976),
};
const GLenum ES31_READS[] = {GL_DISPATCH_INDIRECT_BUFFER_BINDING, GL_SHADER_STORAGE_BUFFER_BINDING,
                             GL_ATOMIC_COUNTER_BUFFER_BINDING, GL_DRAW_INDIRECT_BUFFER_BINDING};

// Looks only at the active texture unit, which is also the unit that a GL_SAMPLER_BINDING query
// refers to. Having no sampler gives 0, the name GL uses for an empty binding.
GLint boundSamplerName(IGlesContext& c)
{
    auto sampler = c.getActiveTextureUnit().getBoundSampler();
    return sampler ? GLint(sampler->getId()) : 0;
}

const StateCheck ES30_CHECKS[] = {
    BUFFER_CHECK(GL_COPY_READ_BUFFER_BINDING, GL_COPY_READ_BUFFER, 0x2969),
    BUFFER_CHECK(GL_COPY_WRITE_BUFFER_BINDING, GL_COPY_WRITE_BUFFER, 0x2970),
    STATE_CHECK(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, getFragmentShaderDerivativeHint, 0x2978,
                [](IGlesContext& c, GLApiInterface& gl) {
                    gl.glHint(GL_FRAGMENT_SHADER_DERIVATIVE_HINT, c.getFragmentShaderDerivativeHint());
                }),
    PIXEL_STORE_CHECK(GL_PACK_ROW_LENGTH, getPackRowLength, 0x2982),
    PIXEL_STORE_CHECK(GL_PACK_SKIP_PIXELS, getPackSkipPixels, 0x2983),
    PIXEL_STORE_CHECK(GL_PACK_SKIP_ROWS, getPackSkipRows, 0x2984),
    BUFFER_CHECK(GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_PACK_BUFFER, 0x2985),
    BUFFER_CHECK(GL_PIXEL_UNPACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER, 0x2986),
    {GL_SAMPLER_BINDING, "GL_SAMPLER_BINDING", 0x2988, boundSamplerName,
     [](IGlesContext& c, GLApiInterface& gl) { gl.glBindSampler(c.getActiveTextureUnitIndex(), GLuint(boundSamplerName(c))); }},
    BUFFER_CHECK(GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_TRANSFORM_FEEDBACK_BUFFER, 0x3003),
    BUFFER_CHECK(GL_UNIFORM_BUFFER_BINDING, GL_UNIFORM_BUFFER, 0x3004),
    PIXEL_STORE_CHECK(GL_UNPACK_IMAGE_HEIGHT, getUnpackImageHeight, 0x3006),
    PIXEL_STORE_CHECK(GL_UNPACK_ROW_LENGTH, getUnpackRowLength, 0x3007),
    PIXEL_STORE_CHECK(GL_UNPACK_SKIP_IMAGES, getUnpackSkipImages, 0x3008),
    PIXEL_STORE_CHECK(GL_UNPACK_SKIP_PIXELS, getUnpackSkipPixels, 0x3009),
    PIXEL_STORE_CHECK(GL_UNPACK_SKIP_ROWS, getUnpackSkipRows, 0x3010),
};
const GLenum ES30_READS[] = {GL_COPY_READ_BUFFER_BINDING, GL_COPY_WRITE_BUFFER_BINDING,
                             GL_FRAGMENT_SHADER_DERIVATIVE_HINT, GL_PACK_ROW_LENGTH, GL_PACK_SKIP_ROWS,
                             GL_PACK_SKIP_PIXELS, GL_PIXEL_PACK_BUFFER_BINDING, GL_PIXEL_UNPACK_BUFFER_BINDING,
                             GL_SAMPLER_BINDING, GL_TRANSFORM_FEEDBACK_BUFFER_BINDING, GL_UNIFORM_BUFFER_BINDING,
                             GL_UNPACK_IMAGE_HEIGHT, GL_UNPACK_SKIP_IMAGES, GL_UNPACK_ROW_LENGTH,
                             GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS};

// The all-types block up to the renderbuffer binding; the scissor size is
// taken over between it and the stencil rows.
const StateCheck COMMON_CHECKS_BEFORE_SCISSOR[] = {
    BUFFER_CHECK(GL_ARRAY_BUFFER_BINDING, GL_ARRAY_BUFFER, 0x2961),
    BLEND_CHECK(GL_BLEND_DST_ALPHA, getPixelArithmeticForDstAlpha, 0x2963, blendFunction),
    BLEND_CHECK(GL_BLEND_DST_RGB, getPixelArithmeticForDstRgb, 0x2964, blendFunction),
    BLEND_CHECK(GL_BLEND_EQUATION_ALPHA, getBlendEquationAlpha, 0x2965, blendEquation),
    BLEND_CHECK(GL_BLEND_EQUATION_RGB, getBlendEquationRgb, 0x2966, blendEquation),
    BLEND_CHECK(GL_BLEND_SRC_ALPHA, getPixelArithmeticForSrcAlpha, 0x2967, blendFunction),
    BLEND_CHECK(GL_BLEND_SRC_RGB, getPixelArithmeticForSrcRgb, 0x2968, blendFunction),
    STATE_CHECK(GL_CULL_FACE_MODE, getCullFaceMode, 0x2971,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glCullFace(c.getCullFaceMode()); }),
    STATE_CHECK(GL_CURRENT_PROGRAM, getUsedProgramObjectID, 0x2972,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glUseProgram(c.getUsedProgramObjectID()); }),
};
// GL_DEPTH_CLEAR_VALUE (a float) sits here, between the program and depth function rows.
const StateCheck COMMON_CHECKS_AFTER_DEPTH_CLEAR[] = {
    STATE_CHECK(GL_DEPTH_FUNC, getDepthFunc, 0x2974,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glDepthFunc(c.getDepthFunc()); }),
    BUFFER_CHECK(GL_ELEMENT_ARRAY_BUFFER_BINDING, GL_ELEMENT_ARRAY_BUFFER, 0x2977),
    STATE_CHECK(GL_FRONT_FACE, getFrontFace, 0x2979,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glFrontFace(c.getFrontFace()); }),
    STATE_CHECK(GL_GENERATE_MIPMAP_HINT, getGenerateMipmapHint, 0x2980,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glHint(GL_GENERATE_MIPMAP_HINT, c.getGenerateMipmapHint()); }),
    PIXEL_STORE_CHECK(GL_PACK_ALIGNMENT, getPackAlignment, 0x2981),
};
// GL names the front-face stencil state without the word front, so the GL_STENCIL_FAIL to
// GL_STENCIL_VALUE_MASK rows use the front correctors. Three operations are set by one call and
// function, reference and mask by another, hence two shared correctors for each face.
const StateCheck COMMON_CHECKS_AFTER_SCISSOR[] = {
    STATE_CHECK(GL_STENCIL_BACK_FAIL, getStencilBackFail, 0x2990, backStencilOp),
    STATE_CHECK(GL_STENCIL_BACK_PASS_DEPTH_FAIL, getStencilBackPassDepthFail, 0x2992, backStencilOp),
    STATE_CHECK(GL_STENCIL_BACK_PASS_DEPTH_PASS, getStencilBackPassDepthPass, 0x2993, backStencilOp),
    STATE_CHECK(GL_STENCIL_BACK_FUNC, getStencilBackFunc, 0x2991, backStencilFunc),
    STATE_CHECK(GL_STENCIL_BACK_REF, getStencilBackRef, 0x2994, backStencilFunc),
    STATE_CHECK(GL_STENCIL_BACK_VALUE_MASK, getStencilBackValueMask, 0x2995, backStencilFunc),
    STATE_CHECK(GL_STENCIL_CLEAR_VALUE, getStencilClearValue, 0x2996,
                [](IGlesContext& c, GLApiInterface& gl) { gl.glClearStencil(c.getStencilClearValue()); }),
    STATE_CHECK(GL_STENCIL_FAIL, getStencilFail, 0x2997, frontStencilOp),
    STATE_CHECK(GL_STENCIL_PASS_DEPTH_FAIL, getStencilPassDepthFail, 0x2999, frontStencilOp),
    STATE_CHECK(GL_STENCIL_PASS_DEPTH_PASS, getStencilPassDepthPass, 0x3000, frontStencilOp),
    STATE_CHECK(GL_STENCIL_FUNC, getStencilFunc, 0x2998, frontStencilFunc),
    STATE_CHECK(GL_STENCIL_REF, getStencilRef, 0x3001, frontStencilFunc),
    STATE_CHECK(GL_STENCIL_VALUE_MASK, getStencilValueMask, 0x3002, frontStencilFunc),
    PIXEL_STORE_CHECK(GL_UNPACK_ALIGNMENT, getUnpackAlignment, 0x3005),
};

#undef BUFFER_CHECK
#undef PIXEL_STORE_CHECK
#undef BLEND_CHECK
#undef STATE_CHECK

const GLenum COMMON_INTEGER_READS[] = {
    GL_ACTIVE_TEXTURE, GL_ARRAY_BUFFER_BINDING, GL_BLEND_DST_ALPHA, GL_BLEND_DST_RGB, GL_BLEND_EQUATION_ALPHA,
    GL_BLEND_EQUATION_RGB, GL_BLEND_SRC_ALPHA, GL_BLEND_SRC_RGB, GL_CULL_FACE_MODE, GL_CURRENT_PROGRAM,
    /* GL_DEPTH_CLEAR_VALUE is read as a float in its place */ GL_DEPTH_FUNC, GL_ELEMENT_ARRAY_BUFFER_BINDING,
    GL_FRONT_FACE, GL_GENERATE_MIPMAP_HINT, GL_PACK_ALIGNMENT, GL_RENDERBUFFER_BINDING,
    /* GL_SCISSOR_BOX, four values, in its place */ GL_STENCIL_BACK_FAIL, GL_STENCIL_BACK_FUNC,
    GL_STENCIL_BACK_PASS_DEPTH_FAIL, GL_STENCIL_BACK_PASS_DEPTH_PASS, GL_STENCIL_BACK_REF, GL_STENCIL_BACK_VALUE_MASK,
    GL_STENCIL_CLEAR_VALUE, GL_STENCIL_FAIL, GL_STENCIL_FUNC, GL_STENCIL_PASS_DEPTH_FAIL, GL_STENCIL_PASS_DEPTH_PASS,
    GL_STENCIL_REF, GL_STENCIL_VALUE_MASK, GL_UNPACK_ALIGNMENT};

// Desktop values read for one block, by parameter.
class DesktopValues {
public:
    // Starts empty for the common block, which is filled one value at a time so that the float and
    // four-value queries can be slipped in between.
    DesktopValues() = default;

    // Reads a whole block in its order.
    template <size_t N>
    DesktopValues(GLApiInterface& gl, const GLenum (&parameters)[N])
    {
        for (GLenum parameter : parameters) {
            read(gl, parameter);
        }
    }

    void read(GLApiInterface& gl, GLenum parameter)
    {
        // A query that fails writes nothing to its output, so such a parameter is recorded as 0
        // and compared as if the desktop had returned 0.
        GLint value = 0;
        gl.glGetIntegerv(parameter, &value);
        m_values.push_back({parameter, value});
    }
    GLint get(GLenum parameter) const
    {
        // A linear search over a few dozen entries at most. The first entry wins if a parameter
        // was read twice, and a parameter that was never read gives 0, which looks the same as a
        // real zero.
        for (const auto& entry : m_values) {
            if (entry.first == parameter) {
                return entry.second;
            }
        }
        return 0;
    }

private:
    std::vector<std::pair<GLenum, GLint>> m_values;
};

void warnAndPost(IGlesContext& context, khrdebug::MessageId id, const char* message)
{
    // The finished text goes in as an argument of %s, so a percent sign inside it is not taken for
    // a conversion.
    VORN_REPORT(WARNING, context, id, LOW, "%s", message);
}

void reportIntegerDifference(IGlesContext& context, const char* name, const char* version, khrdebug::MessageId id,
                             GLint desktop, GLint esValue, int line)
{
    // snprintf cuts a longer text at 511 characters and still terminates it. Both values are
    // printed as signed, so a full 32-bit mask shows up as -1.
    char message[512];
    std::snprintf(message, sizeof(message),
                  "GLES: (%s %i) Underlying GL's initial %s parameter value [%d] is not equal to that guaranteed by %s! [%d]",
                  FUNCTION_NAME, line, name, desktop, version, esValue);
    warnAndPost(context, id, message);
}

// Compares each row's value in the snapshot with the context and corrects the desktop, never the
// context. The snapshot is not refreshed after a correction, so a later row still sees the value
// read at the start. With GL_UNPACK_ALIGNMENT read as 4 and held by the context as 1, the message
// shows [4] and [1], and glPixelStorei then sets 1.
template <size_t N>
void runChecks(IGlesContext& context, GLApiInterface& gl, const StateCheck (&checks)[N], const DesktopValues& desktop,
               const char* version)
{
    for (const StateCheck& check : checks) {
        const GLint d = desktop.get(check.parameter);
        // Compared as 32-bit patterns: a mask read as -1 equals 0xFFFFFFFF.
        if (uint32_t(d) == uint32_t(check.contextValue(context))) {
            continue;
        }
        reportIntegerDifference(context, check.name, version, check.id, d, check.contextValue(context), __LINE__);
        check.correct(context, gl);
    }
}

void runInitialStateChecks(IGlesContext& context, GLApiInterface& gl)
{
    const ContextType type = context.getType();

    DesktopValues common;
    GLfloat depthClear = 0.0f;
    GLint scissorBox[4] = {0, 0, 0, 0};
    // The common values are all fetched before the first correction is made, so the later
    // comparisons describe the desktop as it was found and not as changed by an earlier row.
    for (GLenum parameter : COMMON_INTEGER_READS) {
        common.read(gl, parameter);
        if (parameter == GL_CURRENT_PROGRAM) {
            gl.glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClear);
        } else if (parameter == GL_RENDERBUFFER_BINDING) {
            gl.glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
        }
    }

    // The type grows with the ES version, so the blocks add up: a 3.1 context runs the 3.1 block,
    // the 3.0 block and the common one, while a 2.0 context runs only the common one.
    if (type > 30) {
        runChecks(context, gl, ES31_CHECKS, DesktopValues(gl, ES31_READS), "GL ES3.1");
    }
    if (type > 29) {
        runChecks(context, gl, ES30_CHECKS, DesktopValues(gl, ES30_READS), "GL ES3.0");
    }

    // The active texture is compared as a unit index but reported as read.
    const GLint activeTexture = common.get(GL_ACTIVE_TEXTURE);
    // The subtraction is unsigned on purpose. GL_TEXTURE2 less GL_TEXTURE0 is 33986 - 33984 = 2, a
    // unit index, while a failed read of 0 wraps to 4294933312, matches no unit and so leads to a
    // correction.
    if (uint32_t(activeTexture) - uint32_t(GL_TEXTURE0) != context.getActiveTextureUnitIndex()) {
        reportIntegerDifference(context, "GL_ACTIVE_TEXTURE", "GL ES3.0", 0x2960, activeTexture,
                                GLint(context.getActiveTextureUnitIndex()), __LINE__);
        gl.glActiveTexture(GL_TEXTURE0 + context.getActiveTextureUnitIndex());
    }
    runChecks(context, gl, COMMON_CHECKS_BEFORE_SCISSOR, common, "GL ES3.0");

    // Exact comparison; a NaN never equals.
    if (!(depthClear == context.getDepthClear())) {
        char message[512];
        std::snprintf(message, sizeof(message),
                      "GLES: (%s %i) Underlying GL's initial GL_DEPTH_CLEAR_VALUE parameter value [%f] is not equal to "
                      "that guaranteed by GL ES3.0! [%f]",
                      FUNCTION_NAME, __LINE__, double(depthClear), double(context.getDepthClear()));
        warnAndPost(context, 0x2973, message);
        gl.glClearDepth(double(context.getDepthClear()));
    }
    runChecks(context, gl, COMMON_CHECKS_AFTER_DEPTH_CLEAR, common, "GL ES3.0");

    // Only a bound renderbuffer is compared; with none the row is skipped.
    if (auto renderbuffer = context.getBoundRenderbuffer()) {
        const GLint d = common.get(GL_RENDERBUFFER_BINDING);
        const GLuint c = renderbuffer->getGlId();
        if (uint32_t(d) != c) {
            reportIntegerDifference(context, "GL_RENDERBUFFER_BINDING", "GL ES3.0", 0x2987, d, GLint(c), __LINE__);
            gl.glBindRenderbuffer(GL_RENDERBUFFER, c);
        }
    }

    // The size is taken over instead of compared: GL sets the initial scissor box from the window
    // at the first make-current, and no ES constant could stand for it. Only elements 2 and 3 are
    // used; the origin read with them is ignored.
    context.setScissorBoxSize(float(scissorBox[2]), float(scissorBox[3]));

    runChecks(context, gl, COMMON_CHECKS_AFTER_SCISSOR, common, "GL ES3.0");
}

// ------------------------------------------------------------ other steps

void alignBooleanState(IGlesContext& context, GLApiInterface& gl)
{
    GLboolean colorMask[4] = {0, 0, 0, 0};
    GLboolean invert = 0;
    gl.glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    gl.glGetBooleanv(GL_SAMPLE_COVERAGE_INVERT, &invert);

    // glColorMask takes the four channels together, so the first difference is enough to set them
    // all, and the loop ends there.
    for (int i = 0; i < 4; ++i) {
        if (context.getColorWriteMask(i) != colorMask[i]) {
            gl.glColorMask(context.getColorWriteMask(0), context.getColorWriteMask(1), context.getColorWriteMask(2),
                           context.getColorWriteMask(3));
            break;
        }
    }
    // For a context below ES 3.0 this step neither reads nor changes the depth mask.
    if (context.getType() > 29) {
        GLboolean depthMask = 0;
        gl.glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        if (context.getDepthWriteMask() != depthMask) {
            gl.glDepthMask(GLboolean(context.getDepthWriteMask()));
        }
    }
    // The context keeps the invert flag as a float, so the desktop's 0 or 1 is converted before
    // the exact comparison. glSampleCoverage sets value and flag together, which is why the
    // coverage value goes along even when only the flag differs.
    if (context.getSampleCoverageInvert() != float(invert)) {
        gl.glSampleCoverage(context.getSampleCoverageValue(), GLboolean(int(context.getSampleCoverageInvert())));
    }
}

void alignFloatState(IGlesContext& context, GLApiInterface& gl)
{
    GLfloat blendColor[4] = {0, 0, 0, 0};
    GLfloat clearColor[4] = {0, 0, 0, 0};
    // A depth range is clamped to 0 to 1, so -1 matches no value the context can hold. Should the
    // query write nothing, the comparison still fails and glDepthRange is called.
    GLfloat depthRange[2] = {-1.0f, -1.0f};
    GLfloat lineWidth = 0.0f;
    GLfloat offsetFactor = -1.0f;
    GLfloat offsetUnits = -1.0f;
    GLfloat coverage = 0.0f;
    gl.glGetFloatv(GL_BLEND_COLOR, blendColor);
    gl.glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    gl.glGetFloatv(GL_DEPTH_RANGE, depthRange);
    gl.glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    gl.glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &offsetFactor);
    gl.glGetFloatv(GL_POLYGON_OFFSET_UNITS, &offsetUnits);
    gl.glGetFloatv(GL_SAMPLE_COVERAGE_VALUE, &coverage);

    // Near and far share one call, so a difference in either sets both; polygon offset factor and
    // units are treated alike. The tolerance is absolute: a line width of 1.00005 passes for 1,
    // while 1.001 is set again.
    if (differs(depthRange[0], context.getDepthRangeNear()) || differs(depthRange[1], context.getDepthRangeFar())) {
        gl.glDepthRange(double(context.getDepthRangeNear()), double(context.getDepthRangeFar()));
    }
    if (differs(lineWidth, context.getLineWidth())) {
        gl.glLineWidth(context.getLineWidth());
    }
    if (differs(offsetFactor, context.getPolygonOffsetFactor()) || differs(offsetUnits, context.getPolygonOffsetUnits())) {
        gl.glPolygonOffset(context.getPolygonOffsetFactor(), context.getPolygonOffsetUnits());
    }
    if (differs(coverage, context.getSampleCoverageValue())) {
        gl.glSampleCoverage(context.getSampleCoverageValue(), GLboolean(int(context.getSampleCoverageInvert())));
    }
    const IBlendingInfo& blending = context.getBlendingInfo();
    if (anyChannelDiffers(blendColor, [&](int i) { return blending.getBlendingColor(i); })) {
        gl.glBlendColor(blending.getBlendingColor(0), blending.getBlendingColor(1), blending.getBlendingColor(2),
                        blending.getBlendingColor(3));
    }
    if (anyChannelDiffers(clearColor, [&](int i) { return context.getClearColor(i); })) {
        gl.glClearColor(context.getClearColor(0), context.getClearColor(1), context.getClearColor(2),
                        context.getClearColor(3));
    }
}

void alignCapabilities(IGlesContext& context, GLApiInterface& gl)
{
    struct Capability {
        GLenum capability;
        GLboolean wanted;
    };
    // The wanted values are the initial state that ES prescribes, in which dithering alone is on.
    // They are fixed here and not read from the context.
    static const Capability capabilities[] = {
        {GL_BLEND, 0},           {GL_CULL_FACE, 0},        {GL_DEPTH_TEST, 0},
        {GL_DITHER, 1},          {GL_POLYGON_OFFSET_FILL, 0}, {GL_SAMPLE_ALPHA_TO_COVERAGE, 0},
        {GL_SAMPLE_COVERAGE, 0}, {GL_SCISSOR_TEST, 0},     {GL_STENCIL_TEST, 0},
    };
    // The 9 is the number of rows in the table above. A new row needs this size and both loop
    // bounds changed with it, or it would be neither queried nor set.
    GLboolean current[9];
    for (int i = 0; i < 9; ++i) {
        current[i] = gl.glIsEnabled(capabilities[i].capability);
    }
    // A Mesa desktop context does not take these queries well; both count as off.
    const bool queryRestart = context.getType() > 29 && !context.getImplementationDependentConstants().isMesaDriverUsed();
    GLboolean primitiveRestart = 0;
    GLboolean rasterizerDiscard = 0;
    if (queryRestart) {
        primitiveRestart = gl.glIsEnabled(GL_PRIMITIVE_RESTART);
        rasterizerDiscard = gl.glIsEnabled(GL_RASTERIZER_DISCARD);
    }
    for (int i = 0; i < 9; ++i) {
        _configure_mode_if_needed(context, capabilities[i].capability, current[i], capabilities[i].wanted);
    }
    if (queryRestart) {
        _configure_mode_if_needed(context, GL_PRIMITIVE_RESTART, primitiveRestart, 0);
        _configure_mode_if_needed(context, GL_RASTERIZER_DISCARD, rasterizerDiscard, 0);
    }
}

} // namespace

void init_context_data_from_within_active_context(IGlesContext& context)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) init_context_data_from_within_active_context()", FUNCTION_NAME, __LINE__);
    // The local shared pointer keeps the proxy alive for the whole function, since every step
    // below works through the plain reference taken from it.
    std::shared_ptr<GLApiInterface> proxy = context.getGLFunctionProxy();
    GLApiInterface& gl = *proxy;
    IErrorStack& errors = context.getErrorStack();

    // Has to come first: alignCapabilities and the driver test further down ask this object
    // whether Mesa is in use.
    context.getImplementationDependentConstants().reset(gl, context, context.getType(),
                                                         context.supportsExtension(IGlesContext::ES2_COMPATIBILITY));
    // Discards the errors recorded up to here, those of the limit queries included. The loop stops
    // at the first GL_NO_ERROR.
    while (errors.popCallResult() != GL_NO_ERROR) {
    }

    if (n_runs == 0) {
        const GLubyte* renderer = gl.glGetString(GL_RENDERER);
        const GLubyte* vendor = gl.glGetString(GL_VENDOR);
        const GLubyte* version = gl.glGetString(GL_VERSION);
        const GLubyte* language = gl.glGetString(GL_SHADING_LANGUAGE_VERSION);
        std::printf("GL renderer: [%s]\nGL vendor:[%s]\nGL version: [%s]\nGL shading language version: [%s]\n",
                    text(renderer), text(vendor), text(version), text(language));
        // Standard output may be buffered, so the flush makes the banner appear at once, even if
        // the process ends abruptly later.
        std::fflush(stdout);
        ++n_runs;
    }

    // The state checks ask the context for its active unit and that unit's sampler, so the units
    // are reset before those checks run.
    context.resetTextureUnits();

    VORN_REPORT(INFO, context, 0x2546, NOTIFICATION, "GLES: (%s %i) Initializing system FBO!", FUNCTION_NAME, __LINE__);
    // ES framebuffer 0 is backed by a real framebuffer object on the desktop side. GL_FRAMEBUFFER
    // binds that object for drawing and reading at once, so the context must record both bindings
    // below to match. Framebuffer object 0 has to exist by then, because it is dereferenced for
    // each of them.
    context.recreateSystemFBO();
    gl.glBindFramebuffer(GL_FRAMEBUFFER, context.getSystemFBO()->getFboId());
    IFramebufferObject* defaultFramebuffer = context.getFramebufferObject(0);
    context.bindDrawFramebuffer(*defaultFramebuffer);
    context.bindReadFramebuffer(*defaultFramebuffer);

    alignBooleanState(context, gl);
    alignFloatState(context, gl);
    runInitialStateChecks(context, gl);
    alignCapabilities(context, gl);

    // ES always takes the point size from gl_PointSize and provides gl_PointCoord. Desktop GL
    // honours the shader's size only with the first switch on, and a compatibility profile needs
    // the second for point coordinates.
    gl.glEnable(GL_VERTEX_PROGRAM_POINT_SIZE);
    gl.glEnable(GL_POINT_SPRITE);
    // ES 3.0 filters cube maps across face edges; an ES 2.0 context, which
    // has no such rule, samples each face alone with its wrap modes.
    if (context.getType() > 29) {
        gl.glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    }
    // A core profile rejects GL_POINT_SPRITE with an error. On Mesa whatever the steps so far have
    // recorded is dropped here, by looking at the last result and popping until it is clear.
    if (context.getImplementationDependentConstants().isMesaDriverUsed()) {
        while (errors.lastResult() != GL_NO_ERROR) {
            errors.popCallResult();
        }
    }
    // While this is off, desktop GL stores colours in sRGB attachments without encoding them from
    // linear.
    gl.glDisable(GL_FRAMEBUFFER_SRGB);

    context.setViewportXY(0.0f, 0.0f);
    context.setViewportSize(0.0f, 0.0f);
    GLint viewport[4] = {0, 0, 0, 0};
    // Like the scissor size, the initial viewport comes from the window, so the context copies it
    // from the desktop. If the query writes nothing, the zero viewport set just before remains.
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    context.setViewportXY(float(viewport[0]), float(viewport[1]));
    context.setViewportSize(float(viewport[2]), float(viewport[3]));

    context.resetGenericVertexAttributes();
    context.resetUniformBindingPoints();
    context.resetShaderStorageBindingPoints();
    context.resetAtomicCounterBindingPoints();

    errors.popCallResult();
}

} // namespace gles
