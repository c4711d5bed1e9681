#include "gles/entrypoints/VertexArrayShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"
#include "gles/LogAndPost.h"
#include "platform/CriticalSection.h"

namespace gles {

void shared_glGenVertexArrays(IGlesContext& context, GLsizei n, GLuint* arrays)
{
    if (n < 0) {
        context.getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        return;
    }
    context.glProxy()->glGenVertexArrays(n, arrays);
    if (context.getErrorStack().lastResult() != GL_NO_ERROR) {
        return;
    }
    const auto& limits = context.getImplementationDependentConstants();
    for (GLsizei i = 0; i < n; ++i) {
        if (context.getVertexArrayObject(arrays[i])) {
            VORN_REPORT(WARNING, context, 12642, LOW,
                        "GLES: (%s %i) Vertex array object [%d] already created, overriding internal representation",
                        "_on_successful_gl_gen_vertex_arrays", __LINE__, int(arrays[i]));
        }
        context.setVertexArrayObject(arrays[i],
                                     IVertexArrayObject::create(GLuint(limits.getMaxVertexAttribs()),
                                                                GLuint(limits.getMaxVertexAttribBindings())));
    }
    // The program records live in the share group; the OES twins come here
    // without the entry point's lock, so it is taken for the walk itself.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    // One reference for the walk's function to hold: it fits the function's
    // own storage, so the walk allocates nothing for it.
    const struct {
        IGlesContext& context;
        GLsizei n;
        const GLuint* arrays;
    } call{context, n, arrays};
    context.getSharedContext()->forEachProgramObject([&call](GLuint, std::shared_ptr<IProgramObject> program) {
        for (GLsizei i = 0; program && i < call.n; ++i) {
            const auto object = call.context.getVertexArrayObject(call.arrays[i]);
            if (program->getProgramObjectVAOBinding(object.get())) {
                VORN_REPORT(WARNING, call.context, 12640, LOW,
                            "GLES: (%s %i) VAO and program object binding already exists for VAO with id [%d]",
                            "operator()", __LINE__, int(call.arrays[i]));
            }
            program->setProgramObjectVAOBinding(object, IProgramObjectVAOBinding::create(&call.context));
        }
        return true;
    });
}

} // namespace gles
