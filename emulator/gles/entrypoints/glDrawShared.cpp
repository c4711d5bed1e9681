/*
 * Carries a draw from its checks to the desktop call. _shared_gl_draw holds the group's section,
 * tests arguments and state in a fixed order and converts fixed-point attributes where the desktop
 * needs it; _call_underlying_gl_implementation then finds the stage programs and draws, with
 * temporary texture and attribute changes where required. What both learn is kept in the context's
 * KeptDrawChecks, good only while drawInputCount() stays the same, and drawArraysAsKept draws from
 * it without repeating the work. Temporary desktop changes are undone after the draw.
 */
#include "gles/entrypoints/glDrawShared.h"

#include "egl/imagekhr/IImageKHRInstance.h"
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/DrawInputs.h"
#include "gles/EGLImage.h"
#include "gles/IBufferObject.h"
#include "gles/IFramebufferObject.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/IVertexArrayObject.h"
#include "gles/SafeMemoryBlock.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "gles/entrypoints/FramebufferShared.h"
#include "gles/entrypoints/ProgramsShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace gles {

namespace {

// The desktop capability with a settable restart index, which stands in for the fixed-index mode
// of OpenGL ES.
constexpr GLenum DESKTOP_PRIMITIVE_RESTART = 0x8F9D;

// Reports made by the helpers carry this name too.
const char* const kDraw = "_shared_gl_draw";

bool isArrayPath(_shared_draw_execution_path path)
{
    return path == DRAW_ARRAYS || path == DRAW_ARRAYS_INSTANCED || path == DRAW_ARRAYS_INDIRECT;
}

bool isIndexedPath(_shared_draw_execution_path path)
{
    // Whatever isArrayPath does not list counts as indexed and has its index type checked, so a
    // new array path must be added there.
    return !isArrayPath(path);
}

// Bytes of one value of a shader variable's type, for the transform
// feedback size rule.
int32_t shaderTypeSize(GLenum type)
{
    // Sizes are components times 4, tightly packed: GL_FLOAT_MAT3x4 has 12 components and takes 48
    // bytes.
    switch (type) {
    case GL_FLOAT:
    case GL_INT:
    case GL_UNSIGNED_INT:
    case GL_BOOL:
        return 4;
    case GL_FLOAT_VEC2:
    case GL_INT_VEC2:
    case GL_UNSIGNED_INT_VEC2:
    case GL_BOOL_VEC2:
        return 8;
    case GL_FLOAT_VEC3:
    case GL_INT_VEC3:
    case GL_UNSIGNED_INT_VEC3:
    case GL_BOOL_VEC3:
        return 12;
    case GL_FLOAT_VEC4:
    case GL_INT_VEC4:
    case GL_UNSIGNED_INT_VEC4:
    case GL_BOOL_VEC4:
    case GL_FLOAT_MAT2:
        return 16;
    case GL_FLOAT_MAT2x3:
    case GL_FLOAT_MAT3x2:
        return 24;
    case GL_FLOAT_MAT2x4:
    case GL_FLOAT_MAT4x2:
        return 32;
    case GL_FLOAT_MAT3:
        return 36;
    case GL_FLOAT_MAT3x4:
    case GL_FLOAT_MAT4x3:
        return 48;
    case GL_FLOAT_MAT4:
        return 64;
    // A type not listed counts as 0 bytes, so it cannot make a draw fail the size test.
    default:
        return 0;
    }
}

// Whether the bound transform feedback buffers hold what an array draw of
// `count` vertices writes. Sizes are worked out in 64 bits so that no large
// count wraps a product into a small one.
bool transformFeedbackBuffersLargeEnough(IGlesContext& context, GLsizei count)
{
    auto& store = *context.getSharedContext();
    auto program = store.getProgramObject(context.getUsedProgramObjectID());
    auto feedback = context.getTransformFeedbackObject(context.getBoundTransformFeedbackObjectId());
    auto pipeline = store.getProgramPipelineObject(context.getBoundProgramPipelineObjectID());
    // Without a program source or a feedback object no size can be worked out; that is reported,
    // but the draw is let through.
    if ((!program && !pipeline) || !feedback) {
        VORN_REPORT(ERROR, context, 9765, MEDIUM,
                    "GLES: (%s %i) No current program found or no transform feedback object is bound", kDraw, __LINE__);
        return true;
    }
    // With only a pipeline, the varyings are those of its vertex stage program.
    if (!program) {
        program = store.getProgramObject(pipeline->getVertexShaderStageProgramID());
        if (!program) {
            return true;
        }
    }
    const GLuint varyings = program->getNumberOfTransformFeedbackVaryings();
    // Bytes that varying i needs: one of size 2 and type GL_FLOAT_VEC4 with a count of 3 needs 2 *
    // 16 * 3 = 96.
    auto required = [&](GLuint i) {
        auto varying = program->getOrAllocateTransformFeedbackVaryings(i);
        return int64_t(varying->getSize()) * shaderTypeSize(varying->getType()) * int64_t(count);
    };
    const GLenum mode = context.getTransformFeedbackOperatingMode();
    // Separate mode sets varying i against binding point i. The loop runs on after a shortfall, so
    // the sizes of the remaining varyings are reported as well.
    if (mode == GL_SEPARATE_ATTRIBS) {
        bool enough = true;
        for (GLuint i = 0; i < varyings; ++i) {
            auto point = feedback->getAttribBinding(i);
            // A missing binding point counts as 0 bytes, which is enough only for a varying that
            // needs none.
            const int64_t size = point ? point->getBufferBindingRangeSize() : 0;
            const int64_t need = required(i);
            VORN_REPORT(INFO, context, 10105, NOTIFICATION,
                        "GLES: (%s %i) Required buffer size [%lld] for varying [%d], buffer size is [%lld]", kDraw,
                        __LINE__, static_cast<long long>(need), int(i), static_cast<long long>(size));
            enough = enough && need <= size;
        }
        return enough;
    }
    // Interleaved mode writes all varyings to binding point 0, so their sum is what has to fit.
    if (mode == GL_INTERLEAVED_ATTRIBS) {
        int64_t total = 0;
        for (GLuint i = 0; i < varyings; ++i) {
            total += required(i);
        }
        auto point = feedback->getAttribBinding(0);
        const int64_t size0 = point ? point->getBufferBindingRangeSize() : 0;
        VORN_REPORT(INFO, context, 10342, NOTIFICATION,
                    "GLES: (%s %i) Total required buffer size [%lld], buffer '0' size is [%lld]", kDraw, __LINE__,
                    static_cast<long long>(total), static_cast<long long>(size0));
        return total <= size0;
    }
    return true;
}

bool isAllowedMode(ContextType type, GLenum mode)
{
    // Modes 0 to 6 pass on any context. A type above 30 adds 10 to 14, the adjacency modes and
    // patches; 7 to 9, the desktop's quads and polygons, pass on none.
    return mode <= GL_TRIANGLE_FAN || (type > 30 && mode >= GL_LINES_ADJACENCY && mode <= GL_PATCHES);
}

// Re-enables the desktop restart capability when an array draw ends, by
// whatever way it ends.
class RestartSuspension {
public:
    // Construction changes nothing on the desktop; only suspend() does.
    explicit RestartSuspension(IGlesContext& context)
        : m_context(context)
    {
    }
    // A copy would carry the flag along and enable the capability a second time when destroyed.
    RestartSuspension(const RestartSuspension&) = delete;
    RestartSuspension& operator=(const RestartSuspension&) = delete;
    ~RestartSuspension()
    {
        // Without a suspension the capability is left alone, since it need not have been on.
        if (m_suspended) {
            m_context.glProxy()->glEnable(DESKTOP_PRIMITIVE_RESTART);
        }
    }
    void suspend()
    {
        m_context.glProxy()->glDisable(DESKTOP_PRIMITIVE_RESTART);
        m_suspended = true;
    }

private:
    IGlesContext& m_context;
    bool m_suspended = false;
};

GLenum textureBindingQuery(GLenum target)
{
    switch (target) {
    case GL_TEXTURE_2D:
        return GL_TEXTURE_BINDING_2D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_2D_ARRAY:
        return GL_TEXTURE_BINDING_2D_ARRAY;
    case GL_TEXTURE_2D_MULTISAMPLE:
        return GL_TEXTURE_BINDING_2D_MULTISAMPLE;
    case GL_TEXTURE_2D_MULTISAMPLE_ARRAY:
        return GL_TEXTURE_BINDING_2D_MULTISAMPLE_ARRAY;
    case GL_TEXTURE_CUBE_MAP_ARRAY:
        return GL_TEXTURE_BINDING_CUBE_MAP_ARRAY;
    case GL_TEXTURE_BUFFER:
        return GL_TEXTURE_BINDING_BUFFER;
    // No query known: the caller then leaves the texture bound.
    default:
        return 0;
    }
}

// Desktop textures unbound for the length of one draw, to be bound again.
// A draw with more than the fixed room keeps the rest on the heap.
struct UnboundTextures {
    // Room for the usual draw without a heap allocation.
    static constexpr size_t CAPACITY = 96;
    struct Entry {
        GLint unit;
        GLenum target;
        GLint name;
    } entries[CAPACITY];
    // Counts the filled entries; the rest of the array is not initialised and must not be read.
    size_t size = 0;
    std::vector<Entry> more;

    void add(const Entry& entry)
    {
        if (size < CAPACITY) {
            entries[size++] = entry;
        } else {
            more.push_back(entry);
        }
    }
    // Last unbound first: a unit and target unbound twice gets its first
    // name back.
    template <typename Rebind>
    void rebindAll(Rebind rebind) const
    {
        // The heap part was filled after the array, so it goes first. If one unit was recorded
        // with name 5 and then with 0, because it was already unbound, binding 0 and then 5 ends
        // with 5.
        for (size_t i = more.size(); i-- > 0;) {
            rebind(more[i]);
        }
        for (size_t i = size; i-- > 0;) {
            rebind(entries[i]);
        }
    }
};

// The programs whose samplers a draw reads: the one in use, or the stages of
// the bound pipeline (vertex, fragment, compute). Plain pointers: the group's
// lock keeps them in the group; a draw that leaves it for the desktop call
// reads none of them after that call.
size_t stagePrograms(IGlesContext& context, GLuint usedProgram, IProgramObject* (&out)[3])
{
    const ISharedContext& store = *context.getSharedContext();
    // A program found here is the only stage entry, and the pipeline is not looked at.
    if (IProgramObject* program = store.findProgramObject(usedProgram)) {
        out[0] = program;
        return 1;
    }
    size_t n = 0;
    if (const IProgramPipelineObject* pipeline =
            store.findProgramPipelineObject(context.getBoundProgramPipelineObjectID())) {
        // Names of 0 or without an object are skipped, so the output has no gaps from index 0. A
        // program that serves two stages is listed twice, and its samplers are then visited twice.
        for (GLuint name : {pipeline->getVertexShaderStageProgramID(), pipeline->getFragmentShaderStageProgramID(),
                            pipeline->getComputeShaderStageProgramID()}) {
            if (name != 0) {
                if (IProgramObject* program = store.findProgramObject(name)) {
                    out[n++] = program;
                }
            }
        }
    }
    return n;
}

// What a geometry or tessellation evaluation stage in use hands to transform
// feedback; NO_FEEDBACK_PRIMITIVE_MODE when neither stage is in use.
GLenum emittingStageMode(IGlesContext& context)
{
    const ISharedContext& store = *context.getSharedContext();
    const GLuint usedProgram = context.getUsedProgramObjectID();
    if (const IProgramObject* used = store.findProgramObject(usedProgram)) {
        // The program in use answers first; the pipeline is asked only if this program has no such
        // stage.
        if (used->getFeedbackPrimitiveMode() != IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE) {
            return used->getFeedbackPrimitiveMode();
        }
    }
    const IProgramPipelineObject* pipeline = store.findProgramPipelineObject(context.getBoundProgramPipelineObjectID());
    GLuint pipelineProgram = 0; // the program the pipeline puts in use
    if (pipeline) {
        // Takes the first stage name that is not 0, in the order compute, vertex, fragment. With
        // no compute stage and vertex program 4 the result is 4, and the pipeline's other stages
        // count only if 4 is also the used program's id.
        for (GLuint name : {pipeline->getComputeShaderStageProgramID(), pipeline->getVertexShaderStageProgramID(),
                            pipeline->getFragmentShaderStageProgramID()}) {
            if (pipelineProgram == 0) {
                pipelineProgram = name;
            }
        }
    }
    // A program of glUseProgram takes precedence over the bound pipeline.
    if (pipeline && pipelineProgram == usedProgram) {
        // Geometry is asked first because it runs after tessellation, so its output is what
        // feedback captures when both stages are there.
        for (GLuint name : {pipeline->getGeometryShaderStageProgramID(), pipeline->getTessEvaluationShaderStageProgramID()}) {
            const IProgramObject* program = name != 0 ? store.findProgramObject(name) : nullptr;
            if (program && program->getFeedbackPrimitiveMode() != IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE) {
                return program->getFeedbackPrimitiveMode();
            }
        }
    }
    return IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE;
}

// Separate vertex and fragment programs of the bound pipeline, with nothing
// in use through glUseProgram: whether their interfaces match, without which
// ES draws nothing. The desktop driver does not hold them to that.
bool pipelineInterfacesMatch(IGlesContext& context)
{
    // The common case of no pipeline leaves before any lookup in the store.
    if (context.getBoundProgramPipelineObjectID() == 0) {
        return true;
    }
    const ISharedContext& store = *context.getSharedContext();
    const IProgramPipelineObject* pipeline = store.findProgramPipelineObject(context.getBoundProgramPipelineObjectID());
    if (pipeline == nullptr || storedUsedProgram(context) != 0) {
        return true;
    }
    const GLuint vertexName = pipeline->getVertexShaderStageProgramID();
    const GLuint fragmentName = pipeline->getFragmentShaderStageProgramID();
    // One program for both stages had its interface matched when it was linked, and a missing
    // stage leaves nothing to compare.
    if (vertexName == 0 || fragmentName == 0 || vertexName == fragmentName) {
        return true;
    }
    IProgramObject* vertex = store.findProgramObject(vertexName);
    IProgramObject* fragment = store.findProgramObject(fragmentName);
    // A name without an object is not treated as a mismatch here.
    if (vertex == nullptr || fragment == nullptr) {
        return true;
    }
    // True only when no geometry or tessellation stage sits between the two, so that the fragment
    // stage reads the vertex outputs directly.
    const bool adjacent = pipeline->getGeometryShaderStageProgramID() == 0 &&
                          pipeline->getTessControlShaderStageProgramID() == 0 &&
                          pipeline->getTessEvaluationShaderStageProgramID() == 0;
    return interfacesMatch(fragment->inputVariables(), vertex->outputVariables(), adjacent);
}

const char* const kHost = "_call_underlying_gl_implementation";

// Unit 0's 2D texture is looked up before a sampling draw: what is missing
// is reported, and a texture found has its desktop texture made.
void lookAtUnitZero2D(IGlesContext& context)
{
    const auto texture = context.getTextureUnitData(0).getBoundTexture2D();
    if (!texture) {
        VORN_REPORT(ERROR, context, 8337, MEDIUM, "GLES: (%s %i) Cannot find descriptor for texture target GL_TEXTURE_2D",
                    kHost, __LINE__);
        return;
    }
    // The unit can hold a texture whose name the group no longer lists; that is reported and no
    // desktop texture is made for it.
    if (!context.getSharedContext()->getTextureObject(texture->getGLESid())) {
        VORN_REPORT(ERROR, context, 8336, MEDIUM,
                    "GLES: (%s %i) Cannot find descriptor for texture object %d currently bound to GL_TEXTURE_2D target",
                    kHost, __LINE__, int(texture->getGLESid()));
        return;
    }
    IAPIBackend::instance()->getTextureGLidTEMPORARY(context, texture);
}

// A texture that is not complete under its sampler state is unbound on the
// desktop for the draw, so that the draw samples it as OpenGL ES defines.
void unbindIncompleteTextures(IGlesContext& context, const IProgramObject& program, UnboundTextures& unbound)
{
    // The visitor captures one reference, so that its std::function keeps it
    // in place and no draw allocates for it.
    struct Pass {
        IGlesContext& context;
        const IProgramObject& program;
        UnboundTextures& unbound;
    } pass{context, program, unbound};
    program.findTextureSamplerLocations()->forEach([&pass](GLint location) {
        IGlesContext& context = pass.context;
        UnboundTextures& unbound = pass.unbound;
        GLApiInterface* gl = context.glProxy();
        const IUniformProperties* uniform = pass.program.findUniformPropertiesLocation(location);
        if (!uniform) {
            VORN_REPORT(ERROR, context, 8516, MEDIUM,
                        "GLES: (%s %i) Could not find uniform descriptor for uniform index [%d]", "operator()",
                        __LINE__, int(location));
            return true;
        }
        const GLint unit = uniform->getSamplerAssignedTextureUnit();
        const GLenum target = uniform->getSamplerTextureType();
        // The sign is tested before the cast, as a negative unit would become a large unsigned
        // one.
        if (unit < 0 || !context.isTextureUnit(GLuint(unit))) {
            return true;
        }
        auto& unitData = context.getTextureUnitData(GLuint(unit));
        auto texture = unitData.getBoundTexture(target);
        if (!texture) {
            VORN_REPORT(ERROR, context, 12355, MEDIUM, "GLES: (%s %i) Unrecognized texture target [%d]", "operator()",
                        __LINE__, int(target));
            return true;
        }
        // The desktop samples an EGL image bound to the unit's external target
        // through the unit's default 2D texture: the image's picture is what
        // must be complete then.
        if (target == GL_TEXTURE_2D && texture->getGLESid() == 0) {
            if (const auto& external = unitData.getBoundTextureExternalOES()) {
                if (const auto& image = external->getEGLImageAttachedTo()) {
                    // The picture replaces the texture under test only when an external texture,
                    // its image and the picture all exist; otherwise the default texture itself is
                    // tested.
                    if (auto picture = image->getInternalTexture2D()) {
                        texture = std::move(picture);
                    }
                }
            }
        }
        // The unit's sampler object is passed along because, where one is bound, its filters and
        // wraps overrule the texture's own, and completeness depends on them.
        if (texture->isTextureComplete(unitData.getBoundSampler())) {
            return true;
        }
        VORN_REPORT(
            WARNING, context, 12646, LOW,
            "GLES: (%s %i) Warning: texture bound to texture unit [%d] is NOT texture-filterable. Unbinding for "
            "the time of the draw call to match GLES3 behavior",
            "operator()", __LINE__, int(unit));
        // Selected before the query and the unbinding, which both act on the active unit. The
        // caller puts the application's active unit back after the draw.
        gl->glActiveTexture(GL_TEXTURE0 + GLenum(unit));
        const GLenum query = textureBindingQuery(target);
        if (query == 0) {
            return true;
        }
        GLint name = 0;
        // The name is asked of the driver and not taken from the texture record, since the desktop
        // target may hold another picture than the record names. What was really bound is what
        // goes back.
        gl->glGetIntegerv(query, &name);
        unbound.add({unit, target, name});
        gl->glBindTexture(target, 0);
        return true;
    });
}

// Magnification and minification filters, then the S and T wraps.
void readSampling(const ITextureObject& texture, GLenum params[4])
{
    const auto& p = texture.getParameters();
    // This order is shared with bindOnUnit, which takes the values by position.
    params[0] = p.getTextureMagFilter();
    params[1] = p.getTextureMinFilter();
    params[2] = p.getTextureWrapS();
    params[3] = p.getTextureWrapT();
}

// Binds a desktop 2D texture on a unit with the sampling parameters read by
// readSampling; unknown ones (0) are left alone unless every one is forced.
void bindOnUnit(GLApiInterface& gl, GLint unit, GLuint name, const GLenum params[4], bool force)
{
    // The active unit stays changed on return; drawWithAdjustments sets it back once the draw is
    // over.
    gl.glActiveTexture(GL_TEXTURE0 + GLenum(unit));
    gl.glBindTexture(GL_TEXTURE_2D, name);
    if (!force && (params[0] == 0 || params[1] == 0 || params[2] == 0 || params[3] == 0))
        return;
    // These calls write to the texture object bound just above and not to the unit, so the binding
    // has to come first.
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(params[0]));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(params[1]));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(params[2]));
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(params[3]));
}

// The desktop driver has no external textures: for the draw, the unit's 2D
// target holds the texture standing for the external image, sampled with
// the external texture's filters and wraps.
void bindExternalSubstitutes(IGlesContext& context, const IProgramObject& program)
{
    // Two references: within std::function's own storage.
    program.findExternalTextureSamplerLocations()->forEach([&context, &program](GLint location) {
        GLApiInterface* gl = context.glProxy();
        const IUniformProperties* uniform = program.findUniformPropertiesLocation(location);
        if (!uniform) {
            VORN_REPORT(ERROR, context, 8552, MEDIUM,
                        "GLES: (%s %i) Could not retrieve descriptor of external texture sampler uniform at location "
                        "[%d]",
                        "operator()", __LINE__, int(location));
            return true;
        }
        const GLint unit = uniform->getSamplerAssignedTextureUnit();
        if (unit < 0 || !context.isTextureUnit(GLuint(unit))) {
            return true;
        }
        // Defaults for a unit without an external texture: its 2D target gets name 0, and the zero
        // parameters keep bindOnUnit from setting any.
        GLuint name = 0;
        GLenum params[4] = {0, 0, 0, 0};
        auto external = context.getTextureUnitData(GLuint(unit)).getBoundTextureExternalOES();
        if (!external) {
            VORN_REPORT(ERROR, context, 8512, MEDIUM,
                        "GLES: (%s %i) Could not find texture binding for GL_TEXTURE_EXTERNAL_OES texture target",
                        "operator()", __LINE__);
        } else {
            const auto& image = external->getEGLImageAttachedTo();
            // An external texture with no image attached is drawn with the context's default
            // texture for that case.
            auto substitute = image ? image->getInternalTexture2D() : context.getEGLImageDefaultTextureObject();
            if (substitute) {
                name = IAPIBackend::instance()->getTextureGLidTEMPORARY(context, substitute);
            }
            // Taken from the external texture and not from its substitute, as the application set
            // its filters and wraps there.
            readSampling(*external, params);
        }
        bindOnUnit(*gl, unit, name, params, false);
        return true;
    });
}

// Puts the unit's own 2D texture and its parameters back after the draw.
void restoreExternalSubstitutes(IGlesContext& context, const IProgramObject& program)
{
    program.findExternalTextureSamplerLocations()->forEach([&context, &program](GLint location) {
        GLApiInterface* gl = context.glProxy();
        const IUniformProperties* uniform = program.findUniformPropertiesLocation(location);
        if (!uniform) {
            VORN_REPORT(ERROR, context, 8550, MEDIUM,
                        "GLES: (%s %i) Could not retrieve descriptor for an external texture sampler uniform",
                        "operator()", __LINE__);
            return true;
        }
        const GLint unit = uniform->getSamplerAssignedTextureUnit();
        if (unit < 0 || !context.isTextureUnit(GLuint(unit))) {
            return true;
        }
        GLuint name = 0;
        GLenum params[4] = {0, 0, 0, 0};
        auto& unitData = context.getTextureUnitData(GLuint(unit));
        // What goes back is worked out from the unit's record, so bindExternalSubstitutes has
        // nothing to save and the two functions share no state.
        auto own = unitData.getBoundTexture2D();
        // Under the default 2D texture the commit keeps an external image's
        // picture on the desktop unit: that is what goes back.
        if (own && own->getGLESid() == 0) {
            if (const auto& external = unitData.getBoundTextureExternalOES()) {
                // Only a named external texture counts here; under external texture 0 the unit's
                // own default 2D texture goes back.
                if (external->getGLESid() != 0 && external->getEGLImageAttachedTo()) {
                    if (auto picture = external->getEGLImageAttachedTo()->getInternalTexture2D()) {
                        own = std::move(picture);
                    }
                }
            }
        }
        if (!own) {
            VORN_REPORT(ERROR, context, 8553, MEDIUM,
                        "GLES: (%s %i) Could not retrieve descriptor of texture bound to GL_TEXTURE_2D texture target "
                        "of texture unit [%x]",
                        "operator()", __LINE__, unsigned(GL_TEXTURE0 + GLenum(unit)));
        } else {
            name = IAPIBackend::instance()->getTextureGLidTEMPORARY(context, own);
            readSampling(*own, params);
        }
        // Forced, because the texture put back can be the very picture the draw has just sampled
        // with the external texture's parameters, and it must get its own again.
        bindOnUnit(*gl, unit, name, params, true);
        return true;
    });
}

// ------------------------------------------------ disabled-attribute feed

// Components and base type of an attribute type a program declares.
struct AttributeShape {
    // For a matrix, the components of one column.
    GLint components;
    GLenum baseType;
};

AttributeShape attributeShape(GLenum type)
{
    // A matrix type is named columns by rows, and each column is an attribute of its own:
    // GL_FLOAT_MAT2x3 gives 3 components, GL_FLOAT_MAT3x2 gives 2.
    switch (type) {
    case GL_FLOAT:
        return {1, GL_FLOAT};
    case GL_FLOAT_VEC2:
    case GL_FLOAT_MAT2:
    case GL_FLOAT_MAT2x3:
    case GL_FLOAT_MAT2x4:
        return {type == GL_FLOAT_VEC2 || type == GL_FLOAT_MAT2 ? 2 : type == GL_FLOAT_MAT2x3 ? 3 : 4, GL_FLOAT};
    case GL_FLOAT_VEC3:
    case GL_FLOAT_MAT3:
    case GL_FLOAT_MAT3x2:
    case GL_FLOAT_MAT3x4:
        return {type == GL_FLOAT_MAT3x2 ? 2 : type == GL_FLOAT_MAT3x4 ? 4 : 3, GL_FLOAT};
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT4:
    case GL_FLOAT_MAT4x2:
    case GL_FLOAT_MAT4x3:
        return {type == GL_FLOAT_MAT4x2 ? 2 : type == GL_FLOAT_MAT4x3 ? 3 : 4, GL_FLOAT};
    case GL_INT:
        return {1, GL_INT};
    case GL_INT_VEC2:
        return {2, GL_INT};
    case GL_INT_VEC3:
        return {3, GL_INT};
    case GL_INT_VEC4:
        return {4, GL_INT};
    case GL_UNSIGNED_INT:
        return {1, GL_UNSIGNED_INT};
    case GL_UNSIGNED_INT_VEC2:
        return {2, GL_UNSIGNED_INT};
    case GL_UNSIGNED_INT_VEC3:
        return {3, GL_UNSIGNED_INT};
    case GL_UNSIGNED_INT_VEC4:
        return {4, GL_UNSIGNED_INT};
    // A type not listed is treated as four floats.
    default:
        return {4, GL_FLOAT};
    }
}

// Declared ahead because verticesRead needs it before its definition further down.
bool indexRange(IGlesContext& context, const _shared_gl_draw_call_arguments* args, uint32_t& lo, uint32_t& hi);

// Vertices a draw reads: up to first + count for array draws, up to the
// largest index plus one for indexed draws. 0 when it cannot be known
// (indirect draws).
uint64_t verticesRead(IGlesContext& context, _shared_draw_execution_path path,
                      const _shared_gl_draw_call_arguments* args)
{
    if (path == DRAW_ARRAYS || path == DRAW_ARRAYS_INSTANCED) {
        // The feed fills its arrays from vertex 0, so the vertices before first count too: first 2
        // and count 3 give 5.
        return uint64_t(args->first) + uint64_t(args->count);
    }
    uint32_t lo = 0;
    uint32_t hi = 0;
    // The path tests come first and keep indexRange away from indirect records, which carry
    // neither a count nor indices.
    if (path == DRAW_ARRAYS_INDIRECT || path == DRAW_ELEMENTS_INDIRECT || !indexRange(context, args, lo, hi)) {
        return 0;
    }
    // A largest index of 9 means 10 vertices. The sum is made in 64 bits, so the largest 32-bit
    // index does not wrap to 0.
    return uint64_t(hi) + 1;
}

// Some desktop drivers do not feed an attribute that a program reads but
// whose array is disabled from its current value. For the draw, each such
// attribute reads an array of its own in the context's scratch block,
// holding its current value once per vertex the draw reads; afterwards the
// desktop array is disabled and set back to what the application gave it.
class DisabledAttributeFeed {
public:
    // Size of the fixed attribute array; prepare caps the number of active attributes to it.
    static constexpr GLuint MAX_ATTRIBUTES = 64;

    // False when nothing may be drawn.
    bool prepare(IGlesContext& context, const IProgramObject& program, _shared_draw_execution_path path,
                 const _shared_gl_draw_call_arguments* args)
    {
        const GLuint vertexArrayName = context.getBoundVertexArrayObjectId();
        m_binding = program.getProgramObjectVAOBinding(context.findVertexArrayObject(vertexArrayName));
        // Without the binding it is unknown which attributes are disabled. The draw is dropped
        // before any desktop state has been touched.
        if (!m_binding) {
            VORN_REPORT(ERROR, context, 8263, MEDIUM,
                        "GLES: (%s %i) Binding of program object with id [%d] and VAO with id [%d] not found", kHost,
                        __LINE__, int(context.getUsedProgramObjectID()), int(vertexArrayName));
            return false;
        }
        // The cap keeps the writes to m_attributes within bounds.
        const GLint active = std::min<GLint>(program.getNumberOfActiveAttributes(), GLint(MAX_ATTRIBUTES));
        const uint64_t vertices = verticesRead(context, path, args);
        uint64_t total = 0;
        for (GLint j = 0; j < active; ++j) {
            if (!m_binding->isAttributeDisabled(GLuint(j)) || !context.hasGenericVertexAttributeData(GLuint(j))) {
                continue;
            }
            const AttributeShape shape = attributeShape(program.getActiveAttributeType(GLuint(j)));
            // The running total is the byte offset of this attribute's array in the scratch block.
            // With 3 vertices, a two-component attribute starts at 0 and takes 24 bytes, and a
            // four-component one after it starts at 24 and brings the total to 72.
            m_attributes[m_count++] = {GLuint(j), shape, total};
            total += vertices * uint64_t(shape.components) * 4;
        }
        // No attribute to feed, or a vertex count that cannot be known. Clearing the count also
        // makes finish() do nothing.
        if (m_count == 0 || vertices == 0) {
            m_count = 0;
            return true;
        }
        SafeMemoryBlock& scratch = context.getVertexAttributeDataBuffer();
        // The block belongs to the context and is reused by later draws; it is replaced only when
        // too small.
        if (scratch.length() < total) {
            SafeMemoryBlock grown(total);
            if (grown.length() != total) {
                m_count = 0; // no memory: the draw goes ahead without the feed
                return true;
            }
            SafeMemoryBlock::swap(scratch, grown);
        }
        GLApiInterface* gl = context.glProxy();
        GLint previousArrayBuffer = 0;
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArrayBuffer);
        // With no array buffer bound, the pointers given below are read as client memory addresses
        // and not as offsets into a buffer.
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        for (size_t a = 0; a < m_count; ++a) {
            const Attribute& attribute = m_attributes[a];
            const auto& value = *context.getGenericVertexAttributeData(attribute.index);
            char* out = static_cast<char*>(scratch.getPointer(int64_t(attribute.offset)));
            // The current value is copied as raw 32-bit words, so float, signed and unsigned
            // values go through the same code unchanged.
            uint32_t words[4];
            for (unsigned c = 0; c < 4; ++c) {
                words[c] = value.getUInt(c);
            }
            const size_t element = size_t(attribute.shape.components) * 4;
            for (uint64_t v = 0; v < vertices; ++v) {
                // Only the declared components are copied: a two-component attribute takes the
                // first 8 of the 16 bytes.
                std::memcpy(out + v * element, words, element);
            }
            gl->glEnableVertexAttribArray(attribute.index);
            // Integer attributes need the other call, as glVertexAttribPointer would convert the
            // values to floats. The stride of 0 stands for tightly packed in both.
            if (attribute.shape.baseType == GL_FLOAT) {
                gl->glVertexAttribPointer(attribute.index, attribute.shape.components, GL_FLOAT, GL_FALSE, 0, out);
            } else {
                gl->glVertexAttribIPointer(attribute.index, attribute.shape.components, attribute.shape.baseType, 0,
                                           out);
            }
        }
        // The attribute pointers set above have already recorded that they use no buffer, so this
        // does not affect them.
        gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousArrayBuffer));
        return true;
    }

    void finish(IGlesContext& context)
    {
        // Zero also covers a feed that was never prepared, so the caller can call this after any
        // draw.
        if (m_count == 0) {
            return;
        }
        GLApiInterface* gl = context.glProxy();
        GLint previousArrayBuffer = 0;
        gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousArrayBuffer);
        auto vertexArray = context.getVertexArrayObject(context.getBoundVertexArrayObjectId());
        for (size_t a = 0; a < m_count; ++a) {
            const GLuint index = m_attributes[a].index;
            // Done before the record is looked up, so that the array is off again even when there
            // is no record to restore from.
            gl->glDisableVertexAttribArray(index);
            auto record = vertexArray ? vertexArray->getVertexAttributeData(index) : nullptr;
            if (!record) {
                continue;
            }
            auto buffer = record->getArrayBufferObjectDescriptor();
            // A pointer call captures the buffer bound at that moment, so the attribute's own
            // buffer must be bound before its pointer is set again.
            gl->glBindBuffer(GL_ARRAY_BUFFER, buffer ? buffer->getGlId() : 0);
            if (record->isInteger()) {
                gl->glVertexAttribIPointer(index, record->getNumberOfComponents(), record->getType(),
                                           record->getStride(), record->getOffset());
            } else {
                GLenum type = record->getType();
                // Without that extension the desktop cannot read GL_FIXED. The data was converted
                // to floats on upload, so the attribute has to be declared GL_FLOAT.
                if (type == GL_FIXED && !context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
                    type = GL_FLOAT;
                }
                gl->glVertexAttribPointer(index, record->getNumberOfComponents(), type,
                                          record->isNormalized() ? GL_TRUE : GL_FALSE, record->getStride(),
                                          record->getOffset());
            }
        }
        gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(previousArrayBuffer));
    }

private:
    struct Attribute {
        GLuint index;
        AttributeShape shape;
        // Byte offset of this attribute's values in the scratch block.
        uint64_t offset;
    };
    std::shared_ptr<IProgramObjectVAOBinding> m_binding;
    Attribute m_attributes[MAX_ATTRIBUTES];
    // Entries in use in m_attributes; zero means the desktop's attributes were left alone.
    size_t m_count = 0;
};

// ------------------------------------------------------- fixed-point data

const char* const kVisitor = "operator()";

// Smallest and largest index an indexed draw reads (the element buffer's
// copy or client memory); false when there is nothing to read.
bool indexRange(IGlesContext& context, const _shared_gl_draw_call_arguments* args, uint32_t& lo, uint32_t& hi)
{
    if (args->count <= 0) {
        return false;
    }
    // Bytes per index. A type other than the two named counts as 4; the shared draw has refused
    // invalid types before this is reached.
    const unsigned size = args->type == GL_UNSIGNED_BYTE ? 1 : args->type == GL_UNSIGNED_SHORT ? 2 : 4;
    const char* data = static_cast<const char*>(args->indices);
    // With an element buffer bound, indices is a byte offset into it; otherwise it stays an
    // address in client memory.
    if (auto elements = _shared_get_bound_buffer(context, GL_ELEMENT_ARRAY_BUFFER)) {
        const uint64_t offset = reinterpret_cast<uintptr_t>(args->indices);
        // The whole run must lie in the buffer: offset 4 with 6 two-byte indices ends at 16, so a
        // buffer of 16 bytes passes and one of 15 does not.
        if (offset + uint64_t(args->count) * size > elements->getSize()) {
            return false;
        }
        data = elements->getData() + offset;
    }
    if (data == nullptr) {
        return false;
    }
    // Starts as an inverted range, so that the first index sets both ends.
    lo = 0xFFFFFFFFu;
    hi = 0;
    for (GLsizei i = 0; i < args->count; ++i) {
        uint32_t index = 0;
        if (size == 1) {
            index = static_cast<unsigned char>(data[i]);
        } else if (size == 2) {
            uint16_t value;
            // Copied and not read through a typed pointer, since the offset need not be aligned
            // for the index type.
            std::memcpy(&value, data + 2 * size_t(i), 2);
            index = value;
        } else {
            std::memcpy(&index, data + 4 * size_t(i), 4);
        }
        lo = std::min(lo, index);
        hi = std::max(hi, index);
    }
    return true;
}

} // namespace

// Gives the first and last vertex of an indexed draw. When the indices cannot be read the result
// is 0 and -1, which callers take as empty because last is below first.
void _determine_draw_region_for_elements_drawing(const _shared_gl_draw_call_arguments* args, bool rangeDraw,
                                                 GLint* first, GLint* last, IGlesContext& context)
{
    uint32_t lo = 0;
    uint32_t hi = 0;
    if (!indexRange(context, args, lo, hi)) {
        *first = 0;
        *last = -1;
        return;
    }
    // Narrows the indices found to the range the application promised: indices 2 to 9 with a range
    // of 4 to 7 give 4 to 7. If the two do not overlap, such as 2 to 3 with 5 to 9, the result is
    // 5 and 3, again empty.
    if (rangeDraw) {
        lo = std::max(lo, args->start);
        hi = args->end >= hi ? hi : args->end;
    }
    *first = GLint(lo);
    *last = GLint(hi);
}

// The desktop attribute is declared GL_FLOAT: the region's bytes go to the
// desktop buffer with each fixed-point component of the range replaced by
// the float of the same value. The CPU copy keeps the application's bytes.
void _convert_gl_fixed_to_gl_float_and_upload(const std::shared_ptr<IBufferObject>& buffer,
                                              const std::shared_ptr<IBufferObjectFixedTypeRegion>& region,
                                              const std::shared_ptr<IVertexAttributeData>& record, GLintptr start,
                                              GLintptr end, IGlesContext& context)
{
    auto object = context.getSharedContext()->getBufferObject(buffer->getGlesId());
    if (!object) {
        VORN_REPORT(ERROR, context, 8329, MEDIUM, "GLES: (%s %i) Cannot find buffer object [ID=%d] descriptor",
                    __func__, __LINE__, int(buffer->getGlesId()));
        return;
    }
    const int64_t regionStart = int64_t(reinterpret_cast<uintptr_t>(region->getOffset()));
    const int64_t regionSize = region->getDeterminedSize();
    // A region that is empty or runs past the buffer's end is left alone, and stays marked as not
    // converted.
    if (regionStart < 0 || regionSize <= 0 || uint64_t(regionStart) + uint64_t(regionSize) > object->getSize()) {
        return;
    }
    SafeMemoryBlock converted(uint64_t(regionSize), object->getData() + regionStart);
    // No memory for the copy: nothing is uploaded and the region stays unconverted.
    if (converted.length() != uint64_t(regionSize)) {
        return;
    }
    const int64_t element = int64_t(record->getNumberOfComponents()) * 4;
    // A stride of 0 means tightly packed, so the distance between vertices is then the element's
    // own size.
    const int64_t spacing = record->getStride() != 0 ? record->getStride() : element;
    char* bytes = static_cast<char*>(static_cast<void*>(converted));
    // start and end are byte offsets in the buffer, and end lies just behind the last element, so
    // the test admits whole elements only.
    for (int64_t vertex = start; vertex + element <= end; vertex += spacing) {
        for (int64_t c = 0; c < element; c += 4) {
            const int64_t at = vertex + c - regionStart;
            // Components outside the region are skipped, because the copy holds only the region's
            // bytes.
            if (at < 0 || at + 4 > regionSize) {
                continue;
            }
            int32_t fixedValue;
            std::memcpy(&fixedValue, bytes + at, 4);
            // The value has 16 fraction bits: 98304 / 65536 gives 1.5. A float also takes 4 bytes,
            // so the result fits in place.
            const float value = float(fixedValue) / 65536.0f;
            std::memcpy(bytes + at, &value, 4);
        }
    }
    GLApiInterface* gl = context.glProxy();
    GLint previous = 0;
    gl->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    gl->glBindBuffer(GL_ARRAY_BUFFER, object->getGlId());
    // The whole region is sent, so data that lies between the fixed-point elements arrives
    // unchanged.
    gl->glBufferSubData(GL_ARRAY_BUFFER, regionStart, regionSize, bytes);
    gl->glBindBuffer(GL_ARRAY_BUFFER, GLuint(previous));
    // Lets later draws that read this region skip the conversion.
    region->setConvertedToGlFloat(true);
}

// Makes sure that the fixed-point data this draw reads from buffers is on the desktop as floats.
// The vertex range found for each attribute is turned into a byte range and looked up among the
// regions recorded on the buffer. A converted region that covers it ends the work; otherwise one
// is reused or created and then uploaded.
void _check_if_vaa_fixed_data_conversion_needed(const _analysis_results* analysis, IGlesContext& context,
                                                _shared_gl_draw_call_arguments* args, bool arrayDraw, bool rangeDraw)
{
    // The shared draw already holds this section when it calls here, so the section must allow the
    // same thread to enter twice.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    if (!analysis->vertexArrayObject) {
        return;
    }
    analysis->vertexArrayObject->forEachVertexAttributeData([&](GLuint index,
                                                                const std::shared_ptr<IVertexAttributeData>& record) {
        if (!record || record->getType() != GL_FIXED || !record->isEnabled()) {
            return true;
        }
        // Only data in buffer objects is converted; a client-memory array is reported and skipped.
        auto buffer = record->getArrayBufferObjectDescriptor();
        if (!buffer) {
            VORN_REPORT(ERROR, context, 8294, MEDIUM,
                        "GLES: (%s %i) Buffer object not defined for VAA - skipping! This could be an error - please "
                        "investigate.",
                        kVisitor, __LINE__);
            return true;
        }
        GLint first = 0;
        GLint last = -1;
        if (arrayDraw) {
            first = args->first;
            // Worked out in 64 bits before the cast: first 10 and count 5 give 14. A count of 0
            // gives first - 1, which the test below treats as empty.
            last = GLint(int64_t(args->first) + args->count - 1);
        } else {
            _determine_draw_region_for_elements_drawing(args, rangeDraw, &first, &last, context);
        }
        if (last < first) {
            return true; // nothing is read
        }
        // Offsets in 64 bits: no vertex number wraps them.
        const int64_t element = int64_t(record->getNumberOfComponents()) * 4;
        const int64_t spacing = record->getStride() != 0 ? record->getStride() : element;
        const int64_t base = int64_t(reinterpret_cast<uintptr_t>(record->getOffset()));
        // With offset 16, stride 0 and three components (12 bytes), vertices 2 to 4 cover the
        // bytes from 16 + 24 = 40 up to 16 + 48 + 12 = 76.
        const int64_t start = base + int64_t(first) * spacing;
        const int64_t end = base + int64_t(last) * spacing + element;
        auto region = buffer->find([&](const IBufferObject::RegionKey&, size_t, IBufferObject::RegionPtr candidate) {
            const int64_t offset = int64_t(reinterpret_cast<uintptr_t>(candidate->getOffset()));
            // A region whose size was still open gets it from this draw, reaching up to the last
            // byte read, provided that it is positive and fits 32 bits.
            if (candidate->getDeterminedSize() == 0 && end - offset > 0 && end - offset <= INT32_MAX) {
                candidate->setDeterminedSize(int32_t(end - offset));
            }
            const int64_t size = candidate->getDeterminedSize();
            if (size <= 0) {
                return false;
            }
            if (offset == start && offset + size == end && candidate->getStride() == record->getStride()) {
                VORN_REPORT(INFO, context, 8740, NOTIFICATION, "GLES: (%s %i) Exact buffer object store block match!",
                            kVisitor, __LINE__);
                return true;
            }
            // A larger region serves too if its elements fall on the same positions. With stride
            // 16 and a region at offset 0, a start of 32 matches but 36 does not, since 36 % 16 is
            // 4. The test for a positive spacing comes before the remainders.
            if (candidate->getStride() == record->getStride() && spacing > 0 && offset % spacing == start % spacing &&
                offset <= start && offset + size >= end) {
                VORN_REPORT(INFO, context, 9796, NOTIFICATION,
                            "GLES: (%s %i) Non-exact buffer object store block match!", kVisitor, __LINE__);
                return true;
            }
            return false;
        });
        if (region) {
            if (region->isConvertedToGlFloat()) {
                return true;
            }
            VORN_REPORT(INFO, context, 8452, NOTIFICATION, "GLES: (%s %i) Converting existing region descriptor.",
                        kVisitor, __LINE__);
        } else {
            // A region's size is stored in 32 bits, so a longer range is left without a region.
            if (end - start > INT32_MAX) {
                return true;
            }
            region =
                IBufferObjectFixedTypeRegion::create(reinterpret_cast<const void*>(uintptr_t(start)),
                                                     record->getNumberOfComponents(), record->getStride(), GL_FIXED);
            region->setDeterminedSize(int32_t(end - start));
            // Recorded under the vertex array and attribute, so that the search above finds it on
            // the next draw.
            buffer->appendRegionDescriptor({analysis->vertexArrayObjectId, index}, region);
        }
        _convert_gl_fixed_to_gl_float_and_upload(buffer, region, record, start, end, context);
        return true;
    });
}

// Fills the results with what a draw must know of its vertex arrays and buffers: which are mapped,
// and whether fixed-point data is present.
void _analyse(IGlesContext& context, _analysis_results* results)
{
    // Cleared first, because the two attribute flags are set only when the vertex array object is
    // found.
    results->vertexAttribArrayMapped = false;
    results->arrayBufferMapped = false;
    results->elementArrayBufferMapped = false;
    results->fixedTypeDataFound = false;
    results->vertexArrayObjectId = context.getBoundVertexArrayObjectId();
    results->vertexArrayObject = context.findVertexArrayObject(results->vertexArrayObjectId);
    if (!results->vertexArrayObject) {
        VORN_REPORT(FATAL, context, 8280, HIGH, "GLES: (%s %i) Bound VAO has no corresponding descriptor (%d)",
                    __func__, __LINE__, int(results->vertexArrayObjectId));
    } else {
        const IVertexArrayObject::RecordSummary summary = results->vertexArrayObject->summariseVertexAttributeData();
        results->fixedTypeDataFound = summary.fixedType;
        results->vertexAttribArrayMapped = summary.enabledArrayMapped;
    }
    // The bound-buffer lookup with what is already known: the element
    // buffer is the context's own with the default object and the object's
    // otherwise; the shared lookup reports a bound name without an object.
    const IBufferObject* arrayBuffer = context.findBufferObjectTargetBinding(GL_ARRAY_BUFFER);
    // Where the vertex array object is known, its own element buffer is read directly and the
    // shared lookup is not needed.
    const IBufferObject* elementBuffer =
        results->vertexArrayObjectId == 0 ? context.findBufferObjectTargetBinding(GL_ELEMENT_ARRAY_BUFFER)
        : results->vertexArrayObject != nullptr ? results->vertexArrayObject->findElementArrayBuffer()
                                                : _shared_find_bound_buffer(context, GL_ELEMENT_ARRAY_BUFFER);
    results->arrayBufferMapped = arrayBuffer != nullptr && arrayBuffer->isMappingActive();
    results->elementArrayBufferMapped = elementBuffer != nullptr && elementBuffer->isMappingActive();
}

namespace {

// The draw's look at its vertex arrays and buffers: the kept one while the
// draw-input count holds, otherwise a fresh one, kept for the next draws.
const _analysis_results& analysisFor(IGlesContext& context, KeptDrawChecks* kept, _analysis_results& fresh)
{
    // Read before the look, so that a change counted in the meantime leaves the kept copy out of
    // date instead of passing for current.
    const uint64_t inputs = drawInputCount();
    if (kept != nullptr && kept->inputs == inputs) {
        return kept->analysis;
    }
    _analyse(context, &fresh);
    if (kept != nullptr) {
        // A missing object is reported on every draw, so nothing is kept.
        kept->inputs = fresh.vertexArrayObject != nullptr ? inputs : 0;
        kept->analysis = fresh;
        // The program part was worked out for an earlier count; _call_underlying_gl_implementation
        // fills it in again.
        kept->programKept = false;
    }
    return fresh;
}

void issueDesktopDraw(GLApiInterface& gl, _shared_draw_execution_path path, const _shared_gl_draw_call_arguments* args)
{
    // Each path reads only its own fields of the record, so the others may stay zero.
    switch (path) {
    case DRAW_ARRAYS:
        gl.glDrawArrays(args->mode, args->first, args->count);
        break;
    case DRAW_ARRAYS_INSTANCED:
        gl.glDrawArraysInstanced(args->mode, args->first, args->count, args->instanceCount);
        break;
    case DRAW_ELEMENTS:
        gl.glDrawElements(args->mode, args->count, args->type, args->indices);
        break;
    case DRAW_ELEMENTS_INSTANCED:
        gl.glDrawElementsInstanced(args->mode, args->count, args->type, args->indices, args->instanceCount);
        break;
    case DRAW_RANGE_ELEMENTS:
        gl.glDrawRangeElements(args->mode, args->start, args->end, args->count, args->type, args->indices);
        break;
    case DRAW_ARRAYS_INDIRECT:
        gl.glDrawArraysIndirect(args->mode, args->indirect);
        break;
    case DRAW_ELEMENTS_INDIRECT:
        gl.glDrawElementsIndirect(args->mode, args->type, args->indirect);
        break;
    }
}

// The desktop draw with what has to be set up around it: the disabled
// attributes' feed, incomplete textures unbound and external samplers'
// stand-ins. Out of line, so that a draw that needs none of it keeps a
// small frame. False when nothing was drawn.
__attribute__((noinline)) bool drawWithAdjustments(IGlesContext& context, _shared_draw_execution_path path,
                                                   const _shared_gl_draw_call_arguments* args,
                                                   IProgramObject* const (&programs)[3], size_t stages,
                                                   const bool (&samplers)[3], const bool (&externals)[3],
                                                   bool feedDisabled)
{
    GLApiInterface* gl = context.glProxy();
    DisabledAttributeFeed feed;
    // Comes before the texture changes, so that a refusal can return with nothing to undo. The
    // caller has made sure that there is at least one stage, so programs[0] is set.
    if (feedDisabled && !feed.prepare(context, *programs[0], path, args)) {
        return false;
    }
    UnboundTextures unbound;
    bool anySamplers = false;
    for (size_t s = 0; s < stages; ++s) {
        if (samplers[s]) {
            anySamplers = true;
            lookAtUnitZero2D(context);
            // Runs before the external substitutes of the same stage are bound; otherwise this
            // pass could unbind a substitute from the unit's 2D target.
            unbindIncompleteTextures(context, *programs[s], unbound);
            if (externals[s]) {
                bindExternalSubstitutes(context, *programs[s]);
            }
        }
    }
    bool anyExternals = false;
    for (size_t s = 0; s < stages; ++s) {
        anyExternals = anyExternals || externals[s];
    }
    issueDesktopDraw(*gl, path, args);
    if (anySamplers) {
        // Undone ahead of the external restore below, which so has the last word on a 2D target
        // that both have changed.
        unbound.rebindAll([gl](const UnboundTextures::Entry& entry) {
            gl->glActiveTexture(GL_TEXTURE0 + GLenum(entry.unit));
            gl->glBindTexture(entry.target, GLuint(entry.name));
        });
        // Rebinding has moved the active unit; the application's own choice goes back.
        gl->glActiveTexture(GL_TEXTURE0 + context.getActiveTextureUnitIndex());
    }
    // The desktop arrays point into the context's scratch block, which a later draw may replace,
    // so they are set back right after the draw.
    feed.finish(context);
    for (size_t s = 0; s < stages; ++s) {
        if (externals[s]) {
            restoreExternalSubstitutes(context, *programs[s]);
        }
    }
    // The restore above selected units of its own, so the active unit has to be set once more.
    if (anyExternals) {
        gl->glActiveTexture(GL_TEXTURE0 + context.getActiveTextureUnitIndex());
    }
    return true;
}

// The desktop draw for the programs of the stages, with the adjustments their
// samplers and the driver need, then what a draw changes for EGL images.
void drawStages(IGlesContext& context, _shared_draw_execution_path path, const _shared_gl_draw_call_arguments* args,
                IProgramObject* const (&programs)[3], size_t stages, const bool (&samplers)[3],
                const bool (&externals)[3], bool feedDisabled)
{
    bool adjust = feedDisabled;
    for (size_t s = 0; s < stages; ++s) {
        adjust = adjust || samplers[s] || externals[s];
    }
    // The plain case goes straight to the desktop, with no state to save or restore.
    if (!adjust) {
        issueDesktopDraw(*context.glProxy(), path, args);
    } else if (!drawWithAdjustments(context, path, args, programs, stages, samplers, externals, feedDisabled)) {
        // Nothing was drawn, so no attachment has changed.
        return;
    }
    // The draw may have written to attachments that belong to an image. The test spares draws the
    // marking while no image exists.
    if (IEGLImage::anyImageAlive()) {
        IEGLImage::instance()->markFBOAttachmentsDirty(
            context, {IEGLImage::DIRTY_COLOR, IEGLImage::DIRTY_DEPTH, IEGLImage::DIRTY_STENCIL});
    }
}

// Whether the disabled-attribute feed is needed depends on the desktop driver, as noted in the
// implementation constants.
bool atiFeedApplies(IGlesContext& context) { return context.getImplementationDependentConstants().areAtiDriversUsed(); }

} // namespace

// Draws with the programs in use once the checks have passed. The caller must hold the group's
// section, since the programs are used through plain pointers here.
void _call_underlying_gl_implementation(IGlesContext& context, _shared_draw_execution_path path,
                                        const _shared_gl_draw_call_arguments* args)
{
    // A texture rendered to through a multisampled intermediate must hold
    // that rendering before a draw may sample it.
    mrtt_do_a_draw_call_resolve_check(context);
    KeptDrawChecks* kept = context.keptDrawChecks();
    const uint64_t inputs = drawInputCount();
    // An equal count means that nothing the kept checks depend on has changed since they were
    // made.
    const bool keptValid = kept != nullptr && kept->inputs == inputs;
    if (keptValid && kept->programKept) {
        // A kept program came from glUseProgram, so it is the only stage.
        IProgramObject* const programs[3] = {kept->program, nullptr, nullptr};
        const bool samplers[3] = {kept->samplers, false, false};
        const bool externals[3] = {kept->externals, false, false};
        drawStages(context, path, args, programs, 1, samplers, externals,
                   kept->feedCandidate && atiFeedApplies(context));
        return;
    }
    // Nothing below changes which program is in use.
    const unsigned usedProgram = context.getUsedProgramObjectID();
    // Neither a program nor a pipeline: the draw ends without an error or a report.
    if (usedProgram == 0 && context.getBoundProgramPipelineObjectID() == 0) {
        return;
    }
    IProgramObject* programs[3] = {};
    const size_t stages = stagePrograms(context, usedProgram, programs);
    // A name is set, but no object could be found for any stage.
    if (stages == 0) {
        VORN_REPORT(WARNING, context, 10054, LOW,
                    "GLES: (%s %i) Redundant draw call - no descriptor found for active program object", kHost,
                    __LINE__);
        return;
    }
    // The feed is considered only for a program made current by glUseProgram, with an array buffer
    // bound or the default vertex array in use. The driver has the final say.
    const bool feedCandidate =
        usedProgram != 0 &&
        (context.findBufferObjectTargetBinding(GL_ARRAY_BUFFER) != nullptr || context.getBoundVertexArrayObjectId() == 0);
    // A draw changes no program's sampler lists: asked once per stage.
    bool samplers[3] = {};
    bool externals[3] = {};
    for (size_t s = 0; s < stages; ++s) {
        samplers[s] = programs[s]->findTextureSamplerLocations()->count() > 0;
        externals[s] = programs[s]->findExternalTextureSamplerLocations()->count() > 0;
    }
    // Kept only for a program made current by glUseProgram: with a pipeline
    // bound the program may be a stage of it, looked up on every draw.
    if (keptValid && usedProgram != 0 && context.getBoundProgramPipelineObjectID() == 0) {
        kept->programKept = true;
        // A plain pointer that owns nothing. It may be used only while the kept count equals
        // drawInputCount().
        kept->program = programs[0];
        kept->samplers = samplers[0];
        kept->externals = externals[0];
        kept->feedCandidate = feedCandidate;
        // Plain means that nothing has to be set up around the desktop call, which is the
        // condition for the shortcut in drawArraysAsKept.
        kept->plain = !samplers[0] && !externals[0] && !(feedCandidate && atiFeedApplies(context));
    }
    drawStages(context, path, args, programs, stages, samplers, externals,
               feedCandidate && atiFeedApplies(context));
}

// The common path of the checked draws. The first test that fails sets the error and ends the call
// with nothing drawn, so the order of the tests decides which error the application sees.
void _shared_gl_draw(IGlesContext& context, _shared_draw_execution_path path, _shared_gl_draw_call_arguments* args)
{
    const ContextType type = context.getType();
    // Contexts up to 29 get only the plain array and indexed draws. The indirect paths pass too,
    // because _shared_indirect_draw has already tested the version for them.
    const bool allowed = type > 29 || path == DRAW_ARRAYS || path == DRAW_ELEMENTS || path == DRAW_ARRAYS_INDIRECT ||
                         path == DRAW_ELEMENTS_INDIRECT;
    if (!allowed) {
        VORN_REPORT(ERROR, context, 8305, MEDIUM, "GLES: (%s %i) Call not supported for a GLES2.0 context!", kDraw,
                    __LINE__);
        context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
        return;
    }
    // Held to the end, desktop call included, so that another context of the group cannot change
    // the objects between check and draw.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    if (context.getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_ACTIVE) {
        // Transform feedback captures what the last stage before rasterisation
        // emits: a geometry or tessellation evaluation stage where there is
        // one, the draw's primitives otherwise.
        const GLenum emitted = emittingStageMode(context);
        const bool stageEmits = emitted != IProgramObject::NO_FEEDBACK_PRIMITIVE_MODE;
        // With feedback begun for GL_TRIANGLES, a GL_TRIANGLE_STRIP draw is refused. If a geometry
        // stage emits triangles, the draw's own mode is not compared.
        if ((path == DRAW_ARRAYS || path == DRAW_ARRAYS_INSTANCED) &&
            (stageEmits ? emitted : args->mode) != context.getTransformFeedbackPrimitiveMode()) {
            VORN_REFUSE(context, GL_INVALID_OPERATION, 10097, kDraw,
                        "Requested mode [%d] is different from the one used for currently active TF [%d] "
                        "(DrawArrays()/DrawArraysInstanced() )",
                        int(args->mode), int(context.getTransformFeedbackPrimitiveMode()));
            return;
        }
        // While feedback is active only the two direct array paths may go on; the indirect array
        // draw is refused as well.
        if (path != DRAW_ARRAYS && path != DRAW_ARRAYS_INSTANCED) {
            VORN_REFUSE(context, GL_INVALID_OPERATION, 8723, kDraw,
                        "DrawElements() / DrawElementsInstanced() / DrawRangeElements() called while TF is active and "
                        "nt paused.");
            return;
        }
        // Behind such a stage the draw's count says nothing of how many
        // vertices are captured; what does not fit is left unwritten.
        if (!stageEmits && !transformFeedbackBuffersLargeEnough(context, args->count)) {
            VORN_REFUSE(context, GL_INVALID_OPERATION, 8296, kDraw, "Buffer too small for transform feedback");
            return;
        }
    }
    if (!isAllowedMode(type, args->mode)) {
        VORN_REFUSE(context, GL_INVALID_ENUM, 12566, kDraw, "Unsupported mode requested [%d]", int(args->mode));
        return;
    }
    // Relies on the order of the path values, with the direct draws up to DRAW_RANGE_ELEMENTS.
    // Indirect records carry no count of their own.
    if (path <= DRAW_RANGE_ELEMENTS && args->count < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 8578, kDraw, "Count [%d] is negative", args->count);
        return;
    }
    if ((path == DRAW_ARRAYS_INSTANCED || path == DRAW_ELEMENTS_INSTANCED) && args->instanceCount < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 9876, kDraw, "Primcount is negative [%d]", args->instanceCount);
        return;
    }
    if ((path == DRAW_ARRAYS || path == DRAW_ARRAYS_INSTANCED) && args->first < 0) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 8745, kDraw, "first [%d] is negative", args->first);
        return;
    }
    // An equal start and end is valid and names a single vertex.
    if (path == DRAW_RANGE_ELEMENTS && args->end < args->start) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 8728, kDraw, "end [%d] < start [%d]", int(args->end), int(args->start));
        return;
    }
    if (isIndexedPath(path) && args->type != GL_UNSIGNED_BYTE && args->type != GL_UNSIGNED_SHORT &&
        args->type != GL_UNSIGNED_INT) {
        VORN_REFUSE(context, GL_INVALID_ENUM, 10358, kDraw, "Type [%d] is invalid", int(args->type));
        return;
    }
    // Declared ahead of the tests that follow, so that any return from here on turns a suspended
    // capability back on.
    RestartSuspension restart(context);
    if (context.isModeEnabled(IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX)) {
        if (isIndexedPath(path)) {
            // OpenGL ES restarts at the largest value of the index type. The desktop's restart
            // index is a setting that does not follow the type, so it is set for each indexed
            // draw: 0xFFFF for two-byte indices, for instance.
            const GLuint index = args->type == GL_UNSIGNED_BYTE    ? 0xFFu
                                 : args->type == GL_UNSIGNED_SHORT ? 0xFFFFu
                                                                   : 0xFFFFFFFFu;
            context.glProxy()->glPrimitiveRestartIndex(index);
        } else {
            // Restart concerns indices only, so an array draw runs with it off.
            restart.suspend();
        }
    }
    // Filled only when no kept analysis applies. The reference below may point to it, so it has to
    // live until the end of the draw.
    _analysis_results fresh;
    const _analysis_results& analysis = analysisFor(context, context.keptDrawChecks(), fresh);
    // OpenGL ES refuses draws that read from a mapped buffer; the flag covers the buffers behind
    // the enabled attributes.
    if (analysis.vertexAttribArrayMapped) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8243, kDraw,
                    "At least one VAA is currently mapped - cannot continue.");
        return;
    }
    if (analysis.arrayBufferMapped) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8584, kDraw,
                    "Current buffer object bound to array target is mapped!");
        return;
    }
    if (path == DRAW_ARRAYS_INDIRECT || path == DRAW_ELEMENTS_INDIRECT) {
        // Looked up on each indirect draw, as the kept analysis does not cover this target.
        const IBufferObject* indirect = context.findBufferObjectTargetBinding(GL_DRAW_INDIRECT_BUFFER);
        if (indirect != nullptr && indirect->isMappingActive()) {
            VORN_REFUSE(context, GL_INVALID_OPERATION, 8585, kDraw,
                        "Current buffer object bound to draw indirect target is mapped!");
            return;
        }
    }
    // A mapped element buffer matters only to draws that read indices, so array draws pass.
    if (isIndexedPath(path) && analysis.elementArrayBufferMapped) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 8592, kDraw,
                    "Current buffer object bound to element array target is mapped while instancing is used!");
        return;
    }
    const IFramebufferObject* framebuffer = context.getBoundDrawFramebuffer();
    if (framebuffer != nullptr && !framebuffer->isComplete()) {
        VORN_REFUSE(context, GL_INVALID_FRAMEBUFFER_OPERATION, 8596, kDraw,
                    "Currently bound framebuffer object is not FBO-complete!");
        return;
    }
    // With that extension the desktop reads GL_FIXED itself. Otherwise the floats have to be in
    // the buffers before the desktop draw, so this comes ahead of it.
    if (analysis.fixedTypeDataFound && !context.supportsExtension(IGlesContext::ES2_COMPATIBILITY)) {
        _check_if_vaa_fixed_data_conversion_needed(&analysis, context, args,
                                                   path == DRAW_ARRAYS || path == DRAW_ARRAYS_INSTANCED,
                                                   path == DRAW_RANGE_ELEMENTS);
    }
    // Refused here because the desktop would draw with mismatched stages.
    if (!pipelineInterfacesMatch(context)) {
        VORN_REFUSE(context, GL_INVALID_OPERATION, 0x2005, kDraw,
                    "Mismatch between vertex shader outputs and fragment shader inputs of the bound pipeline");
        return;
    }
    _call_underlying_gl_implementation(context, path, args);
}

// Draws with the results kept from an earlier draw when they still hold. False means that nothing
// was drawn and no error was set, so glDrawArrays goes on to the full path, which raises the
// errors and refreshes what is kept.
bool drawArraysAsKept(ContextImpl& context, GLenum mode, GLint first, GLsizei count)
{
    // Null when the context has no shared group of the library's own; the full path then does the
    // draw.
    SharedContext* const group = context.ownSharedContext();
    // Without a lock: the mode, the transform-feedback status and the
    // pipeline binding are the thread's own, the two counts atomics.
    if (group == nullptr || mode > GL_TRIANGLE_FAN || first < 0 || count < 0 ||
        context.isModeEnabled(IGlesContext::MODE_PRIMITIVE_RESTART_FIXED_INDEX) ||
        context.ContextImpl::getTransformFeedbackStatus() == IGlesContext::TFO_STATUS_ACTIVE ||
        context.ContextImpl::getBoundProgramPipelineObjectID() != 0 ||
        group->SharedContext::hasTextureToMultisampledRTTMappings() || IEGLImage::anyImageAlive()) {
        return false;
    }
    // What was kept, and the framebuffer's verdict, are read under the
    // group's section, as the whole path reads them, and the desktop draw is
    // made under it too: the driver does not guard a draw against another
    // context of the group changing the objects it reads (a draw made after
    // leaving the section crashed inside the driver now and then, with
    // eight threads in one group).
    SectionHold hold(sectionOf(*group));
    // Naming the class in these calls binds them directly, without virtual dispatch.
    const KeptDrawChecks& kept = *context.ContextImpl::keptDrawChecks();
    const IFramebufferObject* framebuffer = context.getBoundDrawFramebuffer();
    // An equal count vouches for the analysis and the program. The framebuffer is asked afresh,
    // and a mapped element buffer is left out because an array draw reads no indices.
    const bool asKept = kept.inputs == drawInputCount() && kept.programKept && kept.plain &&
                        !kept.analysis.vertexAttribArrayMapped && !kept.analysis.arrayBufferMapped &&
                        !kept.analysis.fixedTypeDataFound && (framebuffer == nullptr || framebuffer->isComplete());
    if (!asKept) {
        return false;
    }
    // No images have to be marked dirty afterwards, as drawStages does, because the shortcut is
    // not taken while one is alive.
    GLErrorProxyInline(*context.errorProxy()).glDrawArrays(mode, first, count);
    return true;
}

} // namespace gles
