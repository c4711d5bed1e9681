#pragma once
// The body of glEnableVertexAttribArray and glDisableVertexAttribArray.
// Over the library's own context it runs without a std::function, a
// reference count or a virtual call to the error proxy: applications switch
// their arrays around every draw.
#include "gl_error_proxy/GLErrorProxyInline.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextImpl.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"
#include "gles/SectionHold.h"
#include "gles/SharedContext.h"
#include "gles/entrypoints/BufferShared.h"
#include "platform/CriticalSection.h"

namespace gles {
namespace attrib_array {

template <bool Enable>
inline GLenum desktopSwitch(IGlesContext& context, GLuint index)
{
    GLApiInterface* const gl = context.glProxy();
    if (Enable) {
        gl->glEnableVertexAttribArray(index);
    } else {
        gl->glDisableVertexAttribArray(index);
    }
    return context.getErrorStack().lastResult();
}

template <bool Enable>
inline GLenum desktopSwitch(ContextImpl& context, GLuint index)
{
    GLErrorProxyInline gl(*context.errorProxy());
    if (Enable) {
        gl.glEnableVertexAttribArray(index);
    } else {
        gl.glDisableVertexAttribArray(index);
    }
    return gl.lastResult();
}

// Every program of the group records the attribute of the bound array as
// disabled or not, getting a record for the array when it has none; the
// array's reference is taken only to make one.
struct MarkInProgram {
    IGlesContext& context;
    GLuint arrayName;
    const IVertexArrayObject* array;
    GLuint index;
    bool disabled;

    void operator()(IProgramObject& program) const
    {
        if (IProgramObjectVAOBinding* binding = program.findProgramObjectVAOBinding(array)) {
            binding->setAttributeDisabled(index, disabled);
        } else {
            program.getOrAllocateProgramObjectVAOBinding(context.getVertexArrayObject(arrayName))
                ->setAttributeDisabled(index, disabled);
        }
    }
};

inline void markEveryProgram(const SharedContext& group, const MarkInProgram& mark) { group.visitEachProgram(mark); }

inline void markEveryProgram(const ISharedContext& group, const MarkInProgram& mark)
{
    group.forEachProgramObject([&mark](GLuint, std::shared_ptr<IProgramObject> program) {
        if (program) {
            mark(*program);
        }
        return true;
    });
}

template <bool Enable>
[[gnu::cold, gnu::noinline]] void refuseIndex(IGlesContext& context, GLuint index)
{
    if (Enable) {
        VORN_REFUSE(context, GL_INVALID_VALUE, 8328, "glEnableVertexAttribArray",
                    "Cannot enable vertex attribute array at index [%d]: Larger than GL_MAX_VERTEX_ATTRIBS",
                    int(index));
    } else {
        VORN_REFUSE(context, GL_INVALID_VALUE, 8472, "glDisableVertexAttribArray",
                    "Could not disable vertex attribute array [%d] - invalid value passed.", int(index));
    }
}

template <bool Enable>
[[gnu::cold, gnu::noinline]] void reportMissingArray(IGlesContext& context, GLuint name)
{
    if (Enable) {
        VORN_REPORT(FATAL, context, 9557, HIGH,
                    "GLES: (%s %i) Internal representation tells a non-existing VAO [%d] is currently bound!",
                    "_on_successful_gl_enable_vertex_attrib_array", __LINE__, int(name));
    } else {
        VORN_REPORT(ERROR, context, 9557, MEDIUM,
                    "GLES: (%s %i) Internal representation tells a non-existing VAO [%d] is currently bound!",
                    "_on_successful_gl_disable_vertex_attrib_array_call", __LINE__, int(name));
    }
}

[[gnu::cold, gnu::noinline]] inline void reportMissingRecord(IGlesContext& context, GLuint index)
{
    VORN_REPORT(ERROR, context, 8517, MEDIUM, "GLES: (%s %i) Could not find VA descriptor at index [%d]",
                "_on_successful_gl_enable_vertex_attrib_array", __LINE__, int(index));
}

// With the group's section held. A disable with no record for the index
// ends silently.
template <bool Enable, typename Context, typename Group>
[[gnu::always_inline]] inline void switchArray(Context& context, const Group& group, GLuint index)
{
    const GLint limit = context.getImplementationDependentConstants().getMaxVertexAttribs();
    if (limit <= 0 || index >= GLuint(limit)) {
        refuseIndex<Enable>(context, index);
        return;
    }
    if (desktopSwitch<Enable>(context, index) != GL_NO_ERROR) {
        return;
    }
    const GLuint arrayName = context.getBoundVertexArrayObjectId();
    IVertexArrayObject* const array = context.findVertexArrayObject(arrayName);
    if (!array) {
        reportMissingArray<Enable>(context, arrayName);
        return;
    }
    IVertexAttributeData* const record = array->findVertexAttributeData(index);
    if (!record) {
        if (Enable) {
            reportMissingRecord(context, index);
        }
        return;
    }
    record->setEnabled(Enable);
    markEveryProgram(group, MarkInProgram{context, arrayName, array, index, !Enable});
}

template <bool Enable>
[[gnu::noinline]] void switchThroughInterface(IGlesContext& context, GLuint index)
{
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    switchArray<Enable>(context, *context.getSharedContext(), index);
}

template <bool Enable>
[[gnu::always_inline]] inline void switchVertexAttribArray(IGlesContext& context, ContextImpl* impl, GLuint index)
{
    hostBackendCommitChanges(context);
    SharedContext* const group = impl != nullptr ? impl->ownSharedContext() : nullptr;
    if (__builtin_expect(group == nullptr, 0)) {
        switchThroughInterface<Enable>(context, index);
        return;
    }
    // A plain hold: nothing here leaves the section before the end.
    SectionHold hold(sectionOf(*group));
    switchArray<Enable>(*impl, *group, index);
}

} // namespace attrib_array
} // namespace gles
